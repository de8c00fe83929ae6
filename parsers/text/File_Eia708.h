// File_Eia708: the CEA-708 (EIA-708) digital television closed-caption decoder. Its
// carriers hand it the cc_type 2 and 3 byte pairs of their cc_data, two bytes per feed;
// from the first packet start on it reads them as DTVCC packets of service blocks. It
// keeps, per caption service, a screen and up to eight windows with their pens; once
// populated it reports one Text stream per service that received a block.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

// One character cell; an empty cell holds U+0020 and attribute 0.
struct Caption708_Cell {
    char16_t Character = u' ';
    std::uint16_t Attribute = 0;
};

using Caption708_Grid = std::vector<std::vector<Caption708_Cell>>;

struct Caption708_Window {
    std::uint8_t Visible = 0;
    std::uint8_t Row_Count = 0;    // 1 to 12 once defined
    std::uint8_t Column_Count = 0; // 1 to the screen width once defined
    std::uint8_t Relative_Positioning = 0;
    std::uint8_t Anchor_Vertical = 0;
    std::uint8_t Anchor_Horizontal = 0;
    Caption708_Grid Cells; // Row_Count rows of Column_Count cells
    std::uint8_t Column_Origin = 0;
    std::uint8_t Row_Origin = 0;
    std::uint8_t Pen_Column = 0;
    std::uint8_t Pen_Row = 0;
};

struct Caption708_Service {
    std::array<std::unique_ptr<Caption708_Window>, 8> Windows;
    Caption708_Grid Screen; // 15 rows of the screen width
    std::uint8_t Current_Window = 255; // 255: none

    // The current window; null when none is current or it is absent.
    Caption708_Window* Window() { return Current_Window < 8 ? Windows[Current_Window].get() : nullptr; }
};

class File_Eia708 : public File__Analyze {
public:
    File_Eia708();
    ~File_Eia708() override;

    // 2 packet data, 3 packet start, 4 the empty feed before a packet start; 255 not given.
    std::uint8_t Cc_Type = 255;
    // Display aspect ratio of the picture; 4/3 in single precision, so that 24 x this
    // value truncates to 32.
    double Aspect_Ratio = double(4.0f / 3.0f);

    // The ratio the screens are made with: a ratio that is not finite is not taken (4:3),
    // any other is kept within 1.0 to 2.5, so that screens stay 24 to 60 cells wide and
    // every origin and column count fits its 8-bit member.
    static double Usable_Ratio(double ratio);
    // 24 x the usable ratio, truncated: the screen width a service is made with.
    std::uint32_t Screen_Width() const;

    void On_Position_Reset() override;
    void On_Raw_Buffer() override;
    void On_Populate_Streams() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;

    // The parameters of a command: its code and the bytes that follow it in the block.
    struct Command {
        std::uint8_t Code = 0;
        std::array<std::uint8_t, 6> Parameters{};
    };
    using Operation = void (File_Eia708::*)(const Command&);

    void Read_Service_Block(std::uint8_t service_number, std::uint8_t block_size);
    void Put_Char(char16_t character);
    void Backspace(const Command&);
    void Form_Feed(const Command&);
    void Carriage_Return(const Command&);
    void Horizontal_Carriage_Return(const Command&);
    void Set_Current_Window(const Command&);
    void Clear_Windows(const Command&);
    void Display_Windows(const Command&);
    void Hide_Windows(const Command&);
    void Toggle_Windows(const Command&);
    void Delete_Windows(const Command&);
    void Delay(const Command&);
    void Set_Pen_Attributes(const Command&);
    void Set_Pen_Color(const Command&);
    void Set_Pen_Location(const Command&);
    void Set_Window_Attributes(const Command&);
    void Define_Window(const Command&);
    void Put_Code_Char(const Command&);

    // ---- State -------------------------------------------------------------------------
    // Indexed by service number (1 to 63); place 0 stays empty.
    std::vector<std::unique_ptr<Caption708_Service>> Services;
    std::uint8_t Service_Number = 255; // of the block being decoded
    std::uint8_t Block_Size = 0;

private:
    Caption708_Service* Current_Service();
    // Copies a window cell onto the screen of the current service, when the window is
    // visible and the cell lies on the screen.
    void Mirror(Caption708_Window& window, std::size_t row, std::size_t column);
    // Copies every cell of a window onto the screen, or empties the screen under it.
    void Show_Window(Caption708_Window& window, bool shown);
    // Bits that must be 0 and are not: the packet is untrusted. True when all are 0.
    bool Must_Be_Zero(std::uint8_t bits);
};

} // namespace QuorvintaLib
