// File_Tak: TAK files ("tBaK"): the metadata objects before the audio (stream and
// encoder information, seek table, stored WAVE header), up to the end object.
#pragma once

#include <array>
#include <cstdint>

#include "parsers/audio/File__Tagged_Audio.h"

namespace QuorvintaLib {

// Bits per sample by the 2-bit code; 0 for code 3 (none).
extern const std::array<std::uint8_t, 4> Tak_Bit_Depths;

class File_Tak : public File__Tagged_Audio {
public:
    File_Tak();

    void Read_File_Header() override;
    bool Check_Element_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;

    // Input position where the object read says it ends.
    std::uint64_t Object_End = 0;

    void Read_End();
    void Read_Stream_Info();
    void Read_Seek_Table();
    void Read_Wave_Metadata();
    void Read_Encoder_Info();
};

} // namespace QuorvintaLib
