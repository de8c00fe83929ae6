// File_Celt: the header packets of a CELT stream in Ogg: the identification header
// (sampling rate, channels) and the comment packet, whose "CELT x.y.z (...)" text names
// the encoder.
#pragma once

#include "parsers/audio/File__Xiph_Header.h"

namespace QuorvintaLib {

class File_Celt : public File__Xiph_Header {
public:
    File_Celt();

    void Read_Identification_Header() override;
    void Read_Comment_Header() override;
};

} // namespace QuorvintaLib
