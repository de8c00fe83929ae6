// File_Eia608: the CEA-608 (EIA-608) line-21 closed-caption decoder. Its carriers hand it
// one byte pair per feed, the two bytes of one field of one frame. It follows the caption
// commands on four caption channels (CC1 to CC4) and four text channels (T1 to T4),
// keeps each channel's screens (15 rows of 32 cells, displayed and non-displayed
// memories) and gathers extended data service packets; once populated it reports one
// Text stream per channel that a caption command opened.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

// One character cell: a Unicode character (U+0020 = empty) and its attribute: bits 0-2
// colour (white, green, blue, cyan, red, yellow, magenta), 0x10 underline, 0x20 italics.
struct Caption608_Cell {
    char16_t Character = u' ';
    std::uint8_t Attribute = 0;
};

using Caption608_Row = std::array<Caption608_Cell, 32>;
using Caption608_Memory = std::array<Caption608_Row, 15>;

// One caption or text channel.
struct Caption608_Channel {
    Caption608_Memory Displayed{};
    // Pop-on loading memory; caption channels only (null for a text channel).
    std::unique_ptr<Caption608_Memory> Non_Displayed;
    std::uint8_t Loading = 0;      // characters go to the non-displayed memory
    std::uint32_t Column = 0;      // 0 to 32 (32: past the last column)
    std::uint32_t Row = 14;        // 0 to 14
    std::uint8_t Attribute = 0;
    std::uint32_t Roll_Up_Rows = 0; // 2, 3 or 4 in roll-up mode; 15 in text mode
    std::uint8_t Active = 0;

    // The memory that characters and row edits act on.
    Caption608_Memory& Loading_Memory() { return Loading && Non_Displayed ? *Non_Displayed : Displayed; }
};

class File_Eia608 : public File__Analyze {
public:
    File_Eia608();
    ~File_Eia608() override;

    // 0: field 1 (CC1, CC2, T1, T2); 1: field 2 (CC3, CC4, T3, T4); 255: not given, then
    // taken from the first miscellaneous control code.
    std::uint8_t Field_Number = 255;

    void On_Input_Start() override;
    void On_Position_Reset() override;
    void On_Raw_Buffer() override;
    void On_Populate_Streams() override;
    void On_Pass_Done() override;

    // ---- Decoding ----------------------------------------------------------------------
    void Read_Control_Pair(std::uint8_t c1, std::uint8_t c2);
    void Read_Preamble_Address(std::uint8_t c, std::uint8_t c2);
    void Read_Mid_Row_Or_Special(std::uint8_t c2);
    void Read_Extended_Set_1(std::uint8_t c2);
    void Read_Extended_Set_2(std::uint8_t c2);
    void Run_Command(std::uint8_t c2);
    void Apply_Tab_Offset(std::uint8_t c2);
    void Put_Basic_Char(std::uint8_t byte);
    void Put_Char(char16_t character);
    void Read_Xds_Pair(std::uint8_t x1, std::uint8_t x2);
    void Close_Xds_Packet();
    void Carriage_Return(Caption608_Channel& channel);
    // The channel that characters and commands address now; null when absent.
    Caption608_Channel* Current_Channel();
    // The channel at `index`, made when absent.
    Caption608_Channel& Open_Channel(std::size_t index);

    // ---- State -------------------------------------------------------------------------
    std::uint8_t Channel_Bit = 0;  // 0: data channel 1, 1: data channel 2
    std::uint8_t Text_Mode = 0;    // 0: caption mode, 1: text mode
    // Index: channel bit + 2 x text mode (CC data channel 1, 2, then text 1, 2).
    std::vector<std::unique_ptr<Caption608_Channel>> Channels;
    std::array<std::uint8_t, 2> Last_Control_Pair{0, 0};
    std::vector<std::vector<std::uint8_t>> Xds_Packets;
    std::int32_t Xds_Current = -1;
    // Where each packet of Xds_Packets lies (its position + 1; 0: none), by its class
    // (start code 1 to 13, odd) and type: a packet is looked for at every start and
    // continue code, and there may be hundreds.
    std::array<std::uint16_t, 7 * 256> Xds_Index{};
    static std::size_t Xds_Key(std::uint8_t start_code, std::uint8_t type)
    {
        return std::size_t(start_code >> 1) * 256 + type;
    }
    bool Pair_Decoded = false;     // this pass decoded a pair: the frame timing advances
};

} // namespace QuorvintaLib
