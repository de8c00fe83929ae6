// File_Speex: the header packets of a Speex stream (Ogg, or the .spx files made of
// it): the identification header (encoder version, rate, channels, bit rate, VBR) and
// the comment packet.
#pragma once

#include "parsers/audio/File__Xiph_Header.h"

namespace QuorvintaLib {

class File_Speex : public File__Xiph_Header {
public:
    File_Speex();

    void Read_Identification_Header() override;
    void Read_Comment_Header() override;
};

} // namespace QuorvintaLib
