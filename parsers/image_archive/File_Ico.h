// File_Ico: Windows icon and cursor files: the 6-byte header and the 16-byte directory
// entries, one Image stream per entry. The file is recognised only when the images the
// directory lists fill the rest of the file exactly.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

struct Ico_Entry {
    std::uint32_t Size = 0;
    std::uint32_t Offset = 0;
    std::uint16_t Bit_Count = 0;
    std::uint8_t Width = 0;  // 0 for 256
    std::uint8_t Height = 0; // 0 for 256
};

class File_Ico : public File__Analyze {
public:
    bool Check_File_Header() override;
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;
    void On_Populate_Streams() override;

    std::uint16_t Type = 0; // 1 icon, 2 cursor
    std::uint16_t Entries_Left = 0;
    std::uint64_t Images_Size = 0;
    std::vector<Ico_Entry> Entries;

private:
    void Read_Directory_Entry();
};

} // namespace QuorvintaLib
