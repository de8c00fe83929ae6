// File_DvDif: the DIF block structure (IEC 61834-2, SMPTE 314M) that the block framing,
// the order checks and the whole-frame step share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace QuorvintaLib::DvDif_Layout {

constexpr std::uint64_t Block_Size = 80;
constexpr std::uint64_t Block_Data_Bytes = 77;
// A frame start is recognised by the IDs of the first eight blocks of a DIF sequence.
constexpr std::uint64_t Frame_Start_Bytes = 8 * Block_Size;

// The blocks of a DIF sequence in their order: header, subcode 0 and 1, VAUX 0 to 2,
// then nine groups of one audio block and fifteen video blocks. A frame start is
// recognised by the first eight.
struct Block_Id_Row {
    std::uint8_t Section_Type;
    std::uint8_t Block_Number;
};
constexpr std::size_t Sequence_Blocks = 150;
constexpr std::array<Block_Id_Row, Sequence_Blocks> Sequence_Layout = [] {
    std::array<Block_Id_Row, Sequence_Blocks> rows{};
    rows[0] = {0, 0};
    rows[1] = {1, 0};
    rows[2] = {1, 1};
    for (std::uint8_t i = 0; i < 3; ++i)
        rows[3 + i] = {2, i};
    for (std::uint8_t group = 0; group < 9; ++group) {
        rows[6 + group * 16] = {3, group};
        for (std::uint8_t i = 0; i < 15; ++i)
            rows[7 + group * 16 + i] = {4, std::uint8_t(group * 15 + i)};
    }
    return rows;
}();

// The blocks of a DIF sequence whose content the block readers read: header, subcode,
// VAUX and the audio blocks (for their AAUX pack). Video blocks carry nothing they read.
constexpr std::array<std::uint8_t, 15> Read_Blocks = {0, 1, 2, 3, 4, 5, 6, 22, 38, 54, 70, 86, 102, 118, 134};

} // namespace QuorvintaLib::DvDif_Layout
