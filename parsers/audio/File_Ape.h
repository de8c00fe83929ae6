// File_Ape: Monkey's Audio files ("MAC "): the header of either layout (the
// descriptor form from version 3980 on, the older one with its stored WAVE header and seek
// table), the compression level and the samples of all frames.
#pragma once

#include "parsers/audio/File__Lossless_Header.h"

namespace QuorvintaLib {

class File_Ape : public File__Lossless_Header {
public:
    File_Ape();

    void Read_File_Header() override;
    void On_Conclude() override;
};

// 1000 "Fast" to 5000 "Insane"; empty for any other level.
const char16_t* Ape_Compression_Level_Name(std::uint16_t level);
} // namespace QuorvintaLib
