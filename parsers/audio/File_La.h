// File_La: LA audio files ("LA0" and the minor version): channels, sampling
// rate, bit depth and samples of the header.
#pragma once

#include "parsers/audio/File__Lossless_Header.h"

namespace QuorvintaLib {

class File_La : public File__Lossless_Header {
public:
    File_La();

    void Read_File_Header() override;
    void On_Conclude() override;
};

} // namespace QuorvintaLib
