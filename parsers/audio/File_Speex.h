// File_Speex: the header packets of a Speex stream (Ogg, or the .spx files made of
// it): the identification header (encoder version, rate, channels, bit rate, VBR) and
// the comment packet.
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Speex : public File__Analyze {
public:
    File_Speex();

    bool Identification_Done = false;

    void Read_Element_Header() override;
    void Read_Element_Body() override;

    void Read_Identification_Header();
    void Read_Comment_Header();
};

} // namespace QuorvintaLib
