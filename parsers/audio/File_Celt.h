// File_Celt: the header packets of a CELT stream in Ogg: the identification header
// (sampling rate, channels) and the comment packet, whose "CELT x.y.z (...)" text names
// the encoder.
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Celt : public File__Analyze {
public:
    File_Celt();

    bool Identification_Done = false;

    void Read_Element_Header() override;
    void Read_Element_Body() override;

    void Read_Identification_Header();
    void Read_Comment_Header();
};

} // namespace QuorvintaLib
