// File_Rar: RAR archives of the block format that begins with the 7-byte marker
// "Rar!" 1A 07 00: every block header is read and the packed data after it passed by
// jumps, without extracting anything.
#pragma once

#include <cstdint>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Rar : public File__Analyze {
public:
    File_Rar();
    bool Check_File_Header() override;
    bool Check_Element_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;

    // The trace name of a block type; empty for an unknown one.
    static const char16_t* Block_Name(std::uint8_t type);

    std::uint8_t Head_Type = 0;
    std::uint16_t Head_Flags = 0;
    std::uint64_t Add_Size = 0;
    bool Has_Add_Size = false;
    bool Large_Sizes = false;
    bool Unicode_Name = false;
    bool Has_Salt = false;
    bool Has_Ext_Time = false;

private:
    void Read_File_Block_Header(std::uint16_t header_size);
};

} // namespace QuorvintaLib
