// File_Eia708: DTVCC packets, service blocks, the C0, C1, G0, G1 and EXT1 code sets, the
// window and pen commands and the Text streams (CEA-708-E).
#include "parsers/text/File_Eia708.h"

#include <algorithm>
#include <cmath>

#include "config/Field_Index.h"
#include "config/Options_PerFile.h"

namespace QuorvintaLib {

namespace {

constexpr std::int32_t I(std::size_t field) { return std::int32_t(field); }

// The screen height is fixed, while its width follows the aspect ratio (see Screen_Width).
constexpr std::uint8_t Screen_Rows = 15;
// The 4-bit row count field of Define_Window can ask for up to 16 rows; Define_Window cuts the
// count to this.
constexpr std::uint8_t Most_Window_Rows = 12;
// In a service block this byte makes the next byte a code of Ext1_Codes instead of Main_Codes.
constexpr std::uint8_t Ext1 = 0x10;
// The parameter count of the EXT1 variable-length codes: a header byte, then its length.
constexpr std::uint8_t Variable_Length = 255;

// One range of codes: the parameter bytes each takes, then either its operation or the
// text it writes (neither: the code and its parameters are passed over).
struct Code_Row {
    // First and Last are both inside the range; a single code has the same value in both.
    std::uint8_t First;
    std::uint8_t Last;
    // Counts only the bytes after the code itself, and after the second byte for an EXT1 code.
    // Read_Service_Block needs it even for codes it ignores, because a wrong count would make
    // parameter bytes be read as codes.
    std::uint8_t Parameters;
    // When this is set, Text is not looked at. The operation gets at most the six parameter bytes
    // a Command can hold.
    File_Eia708::Operation Run;
    // Zero-terminated; each character is put in a cell of its own, so "OE" moves the pen two
    // columns and "..." three.
    const char16_t* Text;
};

using F = File_Eia708;

// C0 (0x00-0x1F), G0 (0x20-0x7F), C1 (0x80-0x9F) and G1 (0xA0-0xFF).
constexpr Code_Row Main_Codes[] = {
    {0x00, 0x07, 0, nullptr, nullptr},
    {0x08, 0x08, 0, &F::Backspace, nullptr},
    {0x09, 0x0B, 0, nullptr, nullptr},
    {0x0C, 0x0C, 0, &F::Form_Feed, nullptr},
    {0x0D, 0x0D, 0, &F::Carriage_Return, nullptr},
    {0x0E, 0x0E, 0, &F::Horizontal_Carriage_Return, nullptr},
    {0x0F, 0x0F, 0, nullptr, nullptr},
    // 0x10 (EXT1) is read apart.
    {0x11, 0x17, 1, nullptr, nullptr},
    {0x18, 0x1F, 2, nullptr, nullptr},
    {0x20, 0x7E, 0, &F::Put_Code_Char, nullptr},
    {0x7F, 0x7F, 0, nullptr, u"\u266A"},
    {0x80, 0x87, 0, &F::Set_Current_Window, nullptr},
    {0x88, 0x88, 1, &F::Clear_Windows, nullptr},
    {0x89, 0x89, 1, &F::Display_Windows, nullptr},
    {0x8A, 0x8A, 1, &F::Hide_Windows, nullptr},
    {0x8B, 0x8B, 1, &F::Toggle_Windows, nullptr},
    {0x8C, 0x8C, 1, &F::Delete_Windows, nullptr},
    {0x8D, 0x8D, 1, &F::Delay, nullptr},
    {0x8E, 0x8F, 0, nullptr, nullptr},
    {0x90, 0x90, 2, &F::Set_Pen_Attributes, nullptr},
    {0x91, 0x91, 3, &F::Set_Pen_Color, nullptr},
    {0x92, 0x92, 2, &F::Set_Pen_Location, nullptr},
    {0x93, 0x96, 0, nullptr, nullptr},
    {0x97, 0x97, 4, &F::Set_Window_Attributes, nullptr},
    {0x98, 0x9F, 6, &F::Define_Window, nullptr},
    {0xA0, 0xFF, 0, &F::Put_Code_Char, nullptr},
};

// After EXT1: C2 (0x00-0x1F), G2 written as plain fallbacks (0x20-0x7F), C3 (0x80-0x9F)
// and G3 (0xA0-0xFF). 0x80 to 0x87 take 4 parameter bytes, 0x80 included (CEA-708 7.1.7).
constexpr Code_Row Ext1_Codes[] = {
    {0x00, 0x07, 0, nullptr, u"_"},
    {0x08, 0x0F, 1, nullptr, nullptr},
    {0x10, 0x17, 2, nullptr, nullptr},
    {0x18, 0x1F, 3, nullptr, nullptr},
    {0x20, 0x21, 0, nullptr, u" "},
    {0x22, 0x24, 0, nullptr, u"_"},
    {0x25, 0x25, 0, nullptr, u"..."},
    {0x26, 0x29, 0, nullptr, u"_"},
    {0x2A, 0x2A, 0, nullptr, u"S"},
    {0x2B, 0x2B, 0, nullptr, u"_"},
    {0x2C, 0x2C, 0, nullptr, u"OE"},
    {0x2D, 0x2F, 0, nullptr, u"_"},
    {0x30, 0x30, 0, nullptr, u" "},
    {0x31, 0x34, 0, nullptr, u"'"},
    {0x35, 0x35, 0, nullptr, u"."},
    {0x36, 0x39, 0, nullptr, u"_"},
    {0x3A, 0x3A, 0, nullptr, u"s"},
    {0x3B, 0x3E, 0, nullptr, u"_"},
    {0x3F, 0x3F, 0, nullptr, u"Y"},
    {0x40, 0x79, 0, nullptr, u"_"},
    {0x7A, 0x7F, 0, nullptr, u"+"},
    {0x80, 0x87, 4, nullptr, nullptr},
    {0x88, 0x8F, 5, nullptr, nullptr},
    {0x90, 0x9F, Variable_Length, nullptr, nullptr},
    {0xA0, 0xFF, 0, nullptr, u"_"},
};

// A linear scan in which the first match wins; the ranges of a table do not overlap, so the order
// of the rows does not change the result. Main_Codes leaves out only 0x10, and Ext1_Codes covers
// all 256 codes.
template <std::size_t N>
const Code_Row* Row_Of(const Code_Row (&table)[N], std::uint8_t code)
{
    for (const Code_Row& row : table)
        if (code >= row.First && code <= row.Last)
            return &row;
    return nullptr;
}

// Each cell starts as a default Caption708_Cell, that is a space, so a new screen is already
// blank.
Caption708_Grid Empty_Grid(std::size_t rows, std::size_t columns)
{
    return Caption708_Grid(rows, std::vector<Caption708_Cell>(columns));
}

// Overwrites the cells in place and leaves the row and column counts alone, so the pen and the
// origins of a blanked window still fit its grid.
void Blank(Caption708_Grid& grid)
{
    for (auto& row : grid)
        std::fill(row.begin(), row.end(), Caption708_Cell{});
}

} // namespace

File_Eia708::File_Eia708()
{
    Parser_Name = u"EIA-708";
    Takes_Container_Times = 1;
}

File_Eia708::~File_Eia708() = default;

// The finite test has to come before the clamp: every comparison with NaN is false, so std::clamp
// would hand NaN on and Screen_Width would convert it to an integer, which is undefined.
double File_Eia708::Usable_Ratio(double ratio)
{
    if (!std::isfinite(ratio))
        return double(4.0f / 3.0f);
    return std::clamp(ratio, 1.0, 2.5);
}

// A 16:9 picture gives 24 x 1.777 = 42.67, so 42 columns; the fraction is dropped, not rounded.
std::uint32_t File_Eia708::Screen_Width() const { return std::uint32_t(24 * Usable_Ratio(Aspect_Ratio)); }

// ---- Pairs and packets -------------------------------------------------------------------

void File_Eia708::On_Raw_Buffer()
{
    // Set ahead of the early return below, so that feeds arriving after recognition get their show
    // time too.
    Frame_Info.Show_Time = Frame_Info.Decode_Time;
    if (Is_Recognised())
        return;
    // Before the first packet start nothing can be placed in a packet: passed over.
    if (Cc_Type == 3)
        Confirm_Format();
    else
        Element_Cursor = Element_Length;
}

// Empties the text of each service but keeps its windows, with their places, sizes, pens and
// visibility, so captions can go on in the same windows afterwards.
void File_Eia708::On_Position_Reset()
{
    // The empty feed before a packet start is no break in the captions, so the text stays.
    if (Cc_Type == 4)
        return;
    // Starts at 1 because place 0 never holds a service; with no services the loop does not run.
    for (std::size_t number = 1; number < Services.size(); ++number) {
        Caption708_Service* service = Services[number].get();
        if (!service)
            continue;
        // A window slot is null until Define_Window fills it, and again after Delete_Windows.
        for (auto& window : service->Windows)
            if (window && window->Row_Count)
                Blank(window->Cells);
        Blank(service->Screen);
    }
}

void File_Eia708::Read_Element_Header()
{
    std::uint8_t header = 0;
    Take_U8(header);
    if (!Current_Element_Is_Sound())
        return;
    // CEA-708 6.2: 2 bits sequence number, 6 bits packet_size_code (0: 128 bytes).
    const std::uint8_t packet_size_code = header & 0x3F;
    // The sequence number is not used, so packets all get the same id. A size code of 5 gives 10
    // bytes; code 0 stands for the largest size, since it could not otherwise mean a packet with
    // any content.
    Set_Element_Id(0);
    Set_Element_Total_Size(packet_size_code ? packet_size_code * 2u : 128u);
}

// Splits the packet into service blocks until its bytes run out or it is no longer sound. Header
// 0x23 gives service 1 with 3 bytes; 0xE2 followed by 0x09 gives service 9 with 2 bytes, because 7
// in the top 3 bits sends the number to the next byte.
void File_Eia708::Read_Element_Body()
{
    while (Element_Cursor < Element_Length && Current_Element_Is_Sound()) {
        // CEA-708 6.2.1: service block header, extended when the service number is 7.
        std::uint8_t header = 0;
        Take_U8(header);
        std::uint8_t service_number = header >> 5;
        const std::uint8_t block_size = header & 0x1F;
        if (service_number == 7) {
            std::uint8_t extended = 0;
            Take_U8(extended);
            if (!Current_Element_Is_Sound() || !Must_Be_Zero(extended & 0xC0))
                return;
            service_number = extended & 0x3F;
        }
        // Needed for the short header form as well: a header that could not be read whole must not
        // create a service.
        if (!Current_Element_Is_Sound())
            return;
        // Service 0: no block; the bytes after a null header are read as further headers.
        if (service_number != 0)
            Read_Service_Block(service_number, block_size);
    }
}

// ---- Service blocks ----------------------------------------------------------------------

Caption708_Service* File_Eia708::Current_Service()
{
    // Null before the first block, when Service_Number is still 255 and lies past the end of
    // Services. The operations test for this instead of assuming a service.
    return Service_Number < Services.size() ? Services[Service_Number].get() : nullptr;
}

// Runs the commands of one block. Each code is looked up in a table that tells how many parameter
// bytes follow, then its operation is called or its text is written. Whenever a block ends early
// in a sound packet, its bytes have been used up, so the caller finds the next service header at
// the cursor.
void File_Eia708::Read_Service_Block(std::uint8_t service_number, std::uint8_t block_size)
{
    if (service_number >= Services.size())
        Services.resize(std::size_t(service_number) + 1);
    // The first block of a service creates it, even a block of size 0, and that alone makes
    // On_Populate_Streams report it. The screen takes its width from Aspect_Ratio as it stands now
    // and is not resized later.
    if (!Services[service_number]) {
        auto service = std::make_unique<Caption708_Service>();
        service->Screen = Empty_Grid(Screen_Rows, Screen_Width());
        Services[service_number] = std::move(service);
    }
    // Must be set before any command runs: the operations get no service passed in and find it
    // through Current_Service.
    Service_Number = service_number;
    Block_Size = block_size;

    // Bytes of the block not yet used, codes and parameters alike. In a block of 9 bytes, a
    // Define_Window takes 1 + 6 and leaves 2, enough for two characters.
    std::uint8_t left = block_size;
    while (left > 0 && Current_Element_Is_Sound()) {
        Command command;
        Take_U8(command.Code);
        --left;
        const Code_Row* row = nullptr;
        if (command.Code == Ext1) {
            // EXT1 was the last byte of the block; reading on would take the header of the next
            // block as its code.
            if (left == 0)
                break;
            Take_U8(command.Code);
            --left;
            row = Row_Of(Ext1_Codes, command.Code);
        } else {
            row = Row_Of(Main_Codes, command.Code);
        }
        if (!row || !Current_Element_Is_Sound())
            break;

        std::uint8_t parameters = row->Parameters;
        if (parameters == Variable_Length) {
            // CEA-708 7.1.11.2: 2 bits type, 1 bit that must be 0, 5 bits length.
            if (left == 0)
                break;
            std::uint8_t header = 0;
            Take_U8(header);
            --left;
            if (!Must_Be_Zero(header & 0x20))
                break;
            // Up to 31 bytes, more than a Command can hold; the rows with a variable length have
            // no operation, so these bytes are passed over and never stored.
            parameters = header & 0x1F;
        }
        // A command that runs past the block ends the block there.
        if (parameters > left) {
            // Moves to the end of the block, so that the next service header is read from the
            // right place.
            Pass_Bytes(left);
            break;
        }
        left = std::uint8_t(left - parameters);
        if (row->Run) {
            // Operations take at most 6 parameters (Define_Window), so the array bound does not
            // cut any off; it guards against a larger count in the table.
            for (std::uint8_t i = 0; i < parameters && i < command.Parameters.size(); ++i)
                Take_U8(command.Parameters[i]);
            // An operation must not act on parameters that were only partly read.
            if (!Current_Element_Is_Sound())
                break;
            (this->*row->Run)(command);
        } else {
            Pass_Bytes(parameters);
            for (const char16_t* text = row->Text; text && *text; ++text)
                Put_Char(*text);
        }
    }
}

// Returns the verdict as well as recording it, so a caller can stop before changing any state; the
// reading loops then end at their own test of the element.
bool File_Eia708::Must_Be_Zero(std::uint8_t bits)
{
    if (bits == 0)
        return true;
    Distrust_Whole_Element();
    return false;
}

// ---- Characters and the pen ----------------------------------------------------------------

void File_Eia708::Mirror(Caption708_Window& window, std::size_t row, std::size_t column)
{
    // A single-cell update, used after each character so that the whole window need not be copied
    // again. A hidden window changes only its own cells; Show_Window copies them when it is
    // displayed.
    Caption708_Service* service = Current_Service();
    if (!service || !window.Visible || row >= window.Cells.size() || column >= window.Cells[row].size())
        return;
    // A window may reach past the screen or start outside it. At ratio 2.5 a relative horizontal
    // anchor of 255 gives column 153 on a screen of 60, so each position is tested and cells
    // outside are skipped.
    const std::size_t screen_row = std::size_t(window.Row_Origin) + row;
    const std::size_t screen_column = std::size_t(window.Column_Origin) + column;
    if (screen_row < service->Screen.size() && screen_column < service->Screen[screen_row].size())
        service->Screen[screen_row][screen_column] = window.Cells[row][column];
}

// Does not look at Visible: the caller decides, and sets or tests the flag itself. Blank cells are
// copied like any others, so showing a window that was just blanked also clears its area of the
// screen.
void File_Eia708::Show_Window(Caption708_Window& window, bool shown)
{
    Caption708_Service* service = Current_Service();
    if (!service)
        return;
    for (std::size_t row = 0; row < window.Cells.size(); ++row)
        for (std::size_t column = 0; column < window.Cells[row].size(); ++column) {
            const std::size_t screen_row = std::size_t(window.Row_Origin) + row;
            const std::size_t screen_column = std::size_t(window.Column_Origin) + column;
            if (screen_row < service->Screen.size() && screen_column < service->Screen[screen_row].size())
                service->Screen[screen_row][screen_column] = shown ? window.Cells[row][column] : Caption708_Cell{};
        }
}

// Writes at the pen of the current window and moves the pen one column on. There is no wrapping:
// past the last column characters are dropped until a command moves the pen. They are dropped too
// when no window is current.
void File_Eia708::Put_Char(char16_t character)
{
    Caption708_Service* service = Current_Service();
    Caption708_Window* window = service ? service->Window() : nullptr;
    if (!window || window->Pen_Column >= window->Column_Count || window->Pen_Row >= window->Row_Count
        || window->Pen_Row >= window->Cells.size() || window->Pen_Column >= window->Cells[window->Pen_Row].size())
        return;
    window->Cells[window->Pen_Row][window->Pen_Column].Character = character;
    // Has to come before the pen moves, since it copies the cell the pen stands on.
    Mirror(*window, window->Pen_Row, window->Pen_Column);
    ++window->Pen_Column;
}

void File_Eia708::Put_Code_Char(const Command& command)
{
    // G0 is ASCII and G1 is ISO 8859-1 (CEA-708 7.1.5, 7.1.6).
    Put_Char(char16_t(command.Code));
}

// Steps back one column and empties that cell. At column 0 nothing happens; the pen does not go up
// to the row before.
void File_Eia708::Backspace(const Command&)
{
    Caption708_Service* service = Current_Service();
    Caption708_Window* window = service ? service->Window() : nullptr;
    if (!window || window->Pen_Column == 0)
        return;
    --window->Pen_Column;
    if (window->Pen_Row < window->Cells.size() && window->Pen_Column < window->Cells[window->Pen_Row].size()) {
        window->Cells[window->Pen_Row][window->Pen_Column] = Caption708_Cell{};
        Mirror(*window, window->Pen_Row, window->Pen_Column);
    }
}

void File_Eia708::Form_Feed(const Command&)
{
    Caption708_Service* service = Current_Service();
    Caption708_Window* window = service ? service->Window() : nullptr;
    if (!window)
        return;
    // Blanked first, so that the copy below puts empty cells on the screen. A hidden window must
    // not touch the screen, which may show another window there.
    Blank(window->Cells);
    if (window->Visible)
        Show_Window(*window, true);
    window->Pen_Row = 0;
    window->Pen_Column = 0;
}

// In a window of 2 rows with the pen on row 1, row 1 moves up to row 0, the old row 0 is lost, and
// the pen stays on the now empty row 1. With the pen on row 0 it only goes down to row 1.
void File_Eia708::Carriage_Return(const Command&)
{
    Caption708_Service* service = Current_Service();
    Caption708_Window* window = service ? service->Window() : nullptr;
    if (!window)
        return;
    if (window->Pen_Row + 1 >= window->Row_Count && !window->Cells.empty()) {
        // Past the last row: the rows scroll up by one.
        std::rotate(window->Cells.begin(), window->Cells.begin() + 1, window->Cells.end());
        // After the rotation the old first row is the last one and still holds its text.
        std::fill(window->Cells.back().begin(), window->Cells.back().end(), Caption708_Cell{});
        // Every row has moved, so the whole window is copied, not one cell.
        if (window->Visible)
            Show_Window(*window, true);
        window->Pen_Row = std::uint8_t(window->Row_Count ? window->Row_Count - 1 : 0);
    } else {
        ++window->Pen_Row;
    }
    window->Pen_Column = 0;
}

// Empties the row the pen is on and returns to its first column; the pen does not change rows.
void File_Eia708::Horizontal_Carriage_Return(const Command&)
{
    Caption708_Service* service = Current_Service();
    Caption708_Window* window = service ? service->Window() : nullptr;
    if (!window)
        return;
    if (window->Pen_Row < window->Cells.size()) {
        auto& row = window->Cells[window->Pen_Row];
        for (std::size_t column = 0; column < row.size(); ++column) {
            row[column] = Caption708_Cell{};
            Mirror(*window, window->Pen_Row, column);
        }
    }
    window->Pen_Column = 0;
}

// The bits are tested ahead of the window, so a malformed command spoils the packet even when no
// window is current. A place outside the window sends the pen to row 0, column 0: in a window of 2
// rows, row 5 with column 3 gives 0, 0 and not 0, 3.
void File_Eia708::Set_Pen_Location(const Command& command)
{
    Caption708_Service* service = Current_Service();
    Caption708_Window* window = service ? service->Window() : nullptr;
    const std::uint8_t* p = command.Parameters.data();
    // 4 bits that must be 0, row 4; 2 bits that must be 0, column 6.
    if (!Must_Be_Zero(p[0] & 0xF0) || !Must_Be_Zero(p[1] & 0xC0) || !window)
        return;
    const std::uint8_t row = p[0] & 0x0F;
    const std::uint8_t column = p[1] & 0x3F;
    const bool inside = row < window->Row_Count && column < window->Column_Count;
    window->Pen_Row = inside ? row : 0;
    window->Pen_Column = inside ? column : 0;
}

// Read, not kept.
void File_Eia708::Delay(const Command&) {}
void File_Eia708::Set_Pen_Attributes(const Command&) {}
void File_Eia708::Set_Window_Attributes(const Command&) {}

// The result is not needed, as nothing follows the test; the colours themselves are not kept.
void File_Eia708::Set_Pen_Color(const Command& command)
{
    // The edge colour byte starts with 2 bits that must be 0.
    Must_Be_Zero(command.Parameters[2] & 0xC0);
}

// ---- Windows -----------------------------------------------------------------------------

void File_Eia708::Set_Current_Window(const Command& command)
{
    // Code 0x83 makes window 3 current. The window need not exist: Window() then gives null and
    // text is dropped until it is defined.
    if (Caption708_Service* service = Current_Service())
        service->Current_Window = std::uint8_t(command.Code - 0x80);
}

// Form_Feed works on the current window, so each listed window is made current in turn, and the
// real one is put back at the end. Bit n of the parameter stands for window n: 0x05 clears windows
// 2 and 0. The pens of the cleared windows return to row 0, column 0.
void File_Eia708::Clear_Windows(const Command& command)
{
    Caption708_Service* service = Current_Service();
    if (!service)
        return;
    const std::uint8_t saved = service->Current_Window;
    for (int id = 7; id >= 0; --id)
        if (command.Parameters[0] & (1u << id)) {
            service->Current_Window = std::uint8_t(id);
            Form_Feed(command);
        }
    service->Current_Window = saved;
}

void File_Eia708::Display_Windows(const Command& command)
{
    Caption708_Service* service = Current_Service();
    if (!service)
        return;
    // Going from 7 down to 0 copies window 0 last, so where windows shown by the same command
    // overlap, the lower number is on top. Windows already visible are not copied again.
    for (int id = 7; id >= 0; --id)
        if (Caption708_Window* window = service->Windows[id].get();
            window && (command.Parameters[0] & (1u << id)) && !window->Visible) {
            window->Visible = 1;
            Show_Window(*window, true);
        }
}

void File_Eia708::Hide_Windows(const Command& command)
{
    Caption708_Service* service = Current_Service();
    if (!service)
        return;
    for (int id = 7; id >= 0; --id)
        if (Caption708_Window* window = service->Windows[id].get();
            window && (command.Parameters[0] & (1u << id)) && window->Visible) {
            window->Visible = 0;
            // Hiding drops the text too, so a later Display_Windows shows the window empty.
            Blank(window->Cells);
            Show_Window(*window, false);
        }
}

// Switches each listed window the other way. Unlike Hide_Windows it keeps the cells of a window it
// hides, so the text returns when the window is shown again.
void File_Eia708::Toggle_Windows(const Command& command)
{
    Caption708_Service* service = Current_Service();
    if (!service)
        return;
    for (int id = 7; id >= 0; --id)
        if (Caption708_Window* window = service->Windows[id].get(); window && (command.Parameters[0] & (1u << id))) {
            window->Visible = !window->Visible;
            Show_Window(*window, window->Visible);
        }
}

void File_Eia708::Delete_Windows(const Command& command)
{
    Caption708_Service* service = Current_Service();
    if (!service)
        return;
    std::uint8_t listed = command.Parameters[0];
    // Window 1 named while only window 0 exists: window 0 goes too.
    if ((listed & 0x02) && !service->Windows[1] && service->Windows[0])
        listed |= 0x01;
    for (int id = 7; id >= 0; --id) {
        auto& window = service->Windows[id];
        if (!window || !(listed & (1u << id)))
            continue;
        // Must come before the reset below, as the area to empty is taken from the window's own
        // origin and cells.
        if (window->Visible && window->Row_Count)
            Show_Window(*window, false);
        // Leaves no window current, so characters are dropped until a command selects or defines
        // one.
        if (service->Current_Window == id)
            service->Current_Window = 255;
        window.reset();
    }
}

void File_Eia708::Define_Window(const Command& command)
{
    Caption708_Service* service = Current_Service();
    if (!service)
        return;
    const std::uint8_t* p = command.Parameters.data();
    // All three tests come before any change, so a malformed definition leaves the current window
    // and the slot as they were.
    if (!Must_Be_Zero(p[0] & 0xC0) || !Must_Be_Zero(p[4] & 0xC0) || !Must_Be_Zero(p[5] & 0xC0))
        return;
    const std::uint8_t id = std::uint8_t(command.Code - 0x98);
    // Defining a window also selects it: code 0x9A defines window 2 and makes it current.
    service->Current_Window = id;
    auto& slot = service->Windows[id];
    // An existing window is reused, not replaced, because its cells outlive a new definition.
    if (!slot)
        slot = std::make_unique<Caption708_Window>();
    Caption708_Window& window = *slot;

    window.Visible = (p[0] >> 5) & 1;
    window.Relative_Positioning = p[1] >> 7;
    window.Anchor_Vertical = p[1] & 0x7F;
    window.Anchor_Horizontal = p[2];
    const std::uint8_t anchor_point = p[3] >> 4;
    const std::uint32_t row_count_field = p[3] & 0x0F;
    const std::uint32_t column_count_field = p[4] & 0x3F;
    const double ratio = Usable_Ratio(Aspect_Ratio);

    // CEA-708 8.4.6: relative positions are percentages of the screen, absolute ones
    // units of 5 (75 rows, 210 or 160 columns).
    std::uint32_t row_origin = window.Relative_Positioning ? window.Anchor_Vertical * 15u / 100u
                                                           : window.Anchor_Vertical / 5u;
    std::uint32_t column_origin = window.Relative_Positioning
                                      ? std::uint32_t(double(window.Anchor_Horizontal) * ratio * 24 / 100)
                                      : window.Anchor_Horizontal / 5u;
    // The anchor point names the corner or middle of the window the anchor places.
    std::uint32_t row_shift = 0;
    // Points 0 to 2 are the top edge, 3 to 5 the middle and 6 to 8 the bottom; higher values shift
    // nothing. With an absolute vertical anchor of 70 the origin is row 14; anchor point 6 and a
    // row field of 1 (2 rows) shift it by 2, to row 12.
    if (anchor_point >= 3 && anchor_point <= 5)
        row_shift = (row_count_field + 1) / 2;
    else if (anchor_point >= 6 && anchor_point <= 8)
        row_shift = row_count_field + 1;
    if (row_shift < row_origin)
        row_origin -= row_shift;
    std::uint32_t column_shift = 0;
    // Points 1, 4 and 7 are the centre and 2, 5 and 8 the right edge. An absolute horizontal
    // anchor of 105 gives column 21; with point 7 and a column field of 31 (32 columns) the shift
    // is 16, so the origin is column 5.
    if (anchor_point == 1 || anchor_point == 4 || anchor_point == 7)
        column_shift = (column_count_field + 1) / 2;
    else if (anchor_point == 2 || anchor_point == 5 || anchor_point == 8)
        column_shift = column_count_field + 1;
    if (column_shift < column_origin)
        column_origin -= column_shift;
    window.Row_Origin = std::uint8_t(std::min<std::uint32_t>(row_origin, 255));
    window.Column_Origin = std::uint8_t(std::min<std::uint32_t>(column_origin, 255));

    // The fields hold one less than the count, so a window has at least one row and one column.
    // The column field can ask for 64, more than any screen has, hence the second limit.
    window.Row_Count = std::uint8_t(std::min<std::uint32_t>(row_count_field + 1, Most_Window_Rows));
    window.Column_Count = std::uint8_t(std::min<std::uint32_t>(column_count_field + 1, Screen_Width()));
    window.Pen_Row = 0;
    window.Pen_Column = 0;
    // Kept cells keep their content; new ones are empty.
    window.Cells.resize(window.Row_Count);
    for (auto& row : window.Cells)
        row.resize(window.Column_Count);
}

// ---- Text streams ------------------------------------------------------------------------

void File_Eia708::On_Populate_Streams()
{
    const bool show_empty = Config && Config->Read_Eia708_DisplayEmptyStream();
    // Makes room for number 1, so that the loop reaches it even if no block was ever read.
    if (show_empty && Services.size() < 2)
        Services.resize(2);
    for (std::size_t number = 0; number < Services.size(); ++number) {
        // With the option set, service 1 gets a stream even without a block; other numbers need
        // one.
        if (!Services[number] && !(number == 1 && show_empty))
            continue;
        const std::int32_t created = Create_Stream(Stream_Text);
        if (created < 0)
            return;
        const std::uint32_t t = std::uint32_t(created);
        // The place in Services is the caption service number, so the ID stays right when there
        // are gaps: services 1 and 3 give IDs 1 and 3.
        Put_Field(Stream_Text, t, I(Field_Text::ID), WideText::Text_Of_U32(std::uint32_t(number)));
        Put_Field(Stream_Text, t, I(Field_Text::Format), u"EIA-708");
        Put_Field(Stream_Text, t, I(Field_Text::StreamSize), u"0");
        Put_Field(Stream_Text, t, I(Field_Text::BitRate_Mode), u"CBR");
    }
}

} // namespace QuorvintaLib
