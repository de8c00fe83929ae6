// The table walk of a DVD-Video information file and its program chains (DVD-Video 1.0,
// part 3, 4.1 and 4.2: VTS_PTT_SRPT, VTS_PGCI, VTSM_PGCI_UT, VTS_TMAPTI, C_ADT,
// VOBU_ADMAP, VMG_VTS_ATRT and PGC). Each table is one element: from the sector where it
// starts to the sector where the next one does, or to the end of the walk.
#include "parsers/disc/File_Dvdv.h"

#include <string>

namespace QuorvintaLib {

namespace {

constexpr std::uint64_t Four_GiB = std::uint64_t(1) << 32;

// The stream numbers a program chain uses, and what its cells last.
struct Chain_Lists {
    std::vector<std::uint8_t> Audio;
    std::vector<std::uint8_t> Subpicture[4]; // 4:3, wide, letterbox, pan-and-scan
    std::vector<std::uint8_t> Program_Map;   // entry cell of each program, from 1
    std::vector<std::uint64_t> Cell_Durations;
};

const char* const Subpicture_List_Names[4] = {"List (Subtitles 4/3)", "List (Subtitles Wide)",
                                              "List (Subtitles Letterbox)", "List (Subtitles Pan&Scan)"};

bool Is_Read_Table(std::uint8_t type)
{
    return (type >= File_Dvdv::Vts_Ptt_Srpt && type <= File_Dvdv::Vts_Vobu_Admap) || type == File_Dvdv::Vmg_Vts_Atrt;
}

// Two decimal digits stored as the two halves of a byte (or fewer bits): the digits
// written as hexadecimal, read back as a decimal number.
std::uint64_t Bcd_Value(std::uint8_t digits)
{
    return WideText::Text_Of_U8(digits, 16).Parse_U64();
}

// "V (0xHH)": the id of a stream as its text.
WideText Id_Text(std::uint32_t value)
{
    WideText hex = WideText::Text_Of_U32(value, 16);
    for (char16_t& c : hex)
        if (c >= u'a' && c <= u'f')
            c = char16_t(c - u'a' + u'A');
    return WideText::Text_Of_U32(value) + u" (0x" + hex + u")";
}

} // namespace

bool File_Dvdv::Check_Element_Header()
{
    // The walk is over at the first sector past the map, and at once without a map.
    if (Input_Position() / Sector_Size >= Sector_Count) {
        Confirm_Format();
        Enough_Seen();
        return false;
    }
    return true;
}

void File_Dvdv::Read_Element_Header()
{
    const std::uint64_t position = Input_Position();
    const std::uint64_t sector = position / Sector_Size;
    const auto here = Sectors.find(std::uint32_t(sector));
    Element_Type = here == Sectors.end() ? 0 : here->second;
    const auto next = Sectors.upper_bound(std::uint32_t(sector));
    std::uint64_t end_sector = Sector_Count;
    if (next != Sectors.end() && next->first < end_sector)
        end_sector = next->first;
    // Only the tables read entry by entry wait for their bytes; the others are passed
    // over without being buffered.
    Wait_For_Whole_Element = Is_Read_Table(Element_Type);
    Set_Element_Total_Size(end_sector * Sector_Size - position);
}

void File_Dvdv::Read_Element_Body()
{
    switch (Element_Type) {
    case Vts_Ptt_Srpt: Read_Vts_Ptt_Srpt(); break;
    case Vts_Pgci: Read_Vts_Pgci(); break;
    case Vtsm_Pgci_Ut: Read_Vtsm_Pgci_Ut(); break;
    case Vts_Tmapti: Read_Vts_Tmapti(); break;
    case Vtsm_C_Adt:
    case Vts_C_Adt: Read_C_Adt(); break;
    case Vtsm_Vobu_Admap:
    case Vts_Vobu_Admap: Read_Vobu_Admap(); break;
    case Vmg_Vts_Atrt: Read_Vmg_Vts_Atrt(); break;
    default: break; // passed over
    }
}

void File_Dvdv::Put_Id(StreamCategory kind, std::uint32_t position, std::uint32_t value)
{
    // The number alone in "ID", as the video stream's "224"; with its hexadecimal form in
    // "ID/String".
    Put_Field_Named_U32(kind, position, "ID", value);
    Put_Field_Named(kind, position, "ID/String", Id_Text(value), true);
}

std::uint64_t File_Dvdv::Limited_End(std::uint32_t end) const
{
    if (Element_Length < Four_GiB && end > Sat_Sub(Element_Length, 1))
        return Sat_Sub(Element_Length, 1);
    return end;
}

void File_Dvdv::Move_Forward_To(std::uint64_t offset)
{
    if (offset > Element_Cursor)
        Pass_Bytes(offset - Element_Cursor);
}

// ---- Walked tables: nothing of them is described ------------------------------------------

void File_Dvdv::Read_Vts_Ptt_Srpt()
{
    std::uint32_t end = 0, first = 0;
    Pass_Bytes(2); // number of titles
    Pass_Bytes(2);
    Take_U32_BE(end);
    Take_U32_BE(first);
    const std::uint64_t last = Limited_End(end);
    Move_Forward_To(first);
    while (Element_Cursor <= last && Current_Element_Is_Sound())
        Pass_Bytes(4); // program chain number, program number
}

void File_Dvdv::Read_Vts_Tmapti()
{
    std::uint32_t end = 0, first = 0;
    Pass_Bytes(4);
    Take_U32_BE(end);
    Take_U32_BE(first);
    const std::uint64_t last = Limited_End(end);
    Move_Forward_To(first);
    while (Element_Cursor <= last && Current_Element_Is_Sound()) {
        std::uint16_t entries = 0;
        Pass_Bytes(1); // time unit
        Pass_Bytes(1);
        Take_U16_BE(entries);
        Pass_Bytes(std::uint64_t(entries) * 4); // discontinuity flag and sector of each entry
    }
}

void File_Dvdv::Read_C_Adt()
{
    std::uint32_t end = 0;
    Pass_Bytes(4);
    Take_U32_BE(end);
    const std::uint64_t last = Limited_End(end);
    while (Element_Cursor <= last && Current_Element_Is_Sound())
        Pass_Bytes(12); // VOB id, cell id, first and last sector
}

void File_Dvdv::Read_Vobu_Admap()
{
    std::uint32_t end = 0;
    Take_U32_BE(end);
    const std::uint64_t last = Element_Type == Vts_Vobu_Admap ? Sat_Sub(Element_Length, 1) : Limited_End(end);
    while (Element_Cursor <= last && Current_Element_Is_Sound())
        Pass_Bytes(4); // sector of a VOBU
}

void File_Dvdv::Read_Vmg_Vts_Atrt()
{
    std::uint32_t end = 0, first = 0;
    Pass_Bytes(4);
    Take_U32_BE(end);
    Take_U32_BE(first);
    const std::uint64_t last = Limited_End(end);
    Move_Forward_To(first);
    while (Element_Cursor <= last && Current_Element_Is_Sound()) {
        std::uint32_t record_end = 0;
        Take_U32_BE(record_end);
        Pass_Bytes(4);
        Pass_Bytes(Sat_Sub(record_end, 7));
    }
}

// ---- Program chains --------------------------------------------------------------------

void File_Dvdv::Read_Vts_Pgci()
{
    std::uint32_t end = 0, first = 0;
    Pass_Bytes(4);
    Take_U32_BE(end);
    const std::uint64_t last = Limited_End(end);
    Pass_Bytes(1); // entry flag and title number
    Pass_Bytes(1);
    Pass_Bytes(2);
    Take_U32_BE(first);
    Move_Forward_To(first);
    while (Element_Cursor <= last && Element_Cursor < Four_GiB && Current_Element_Is_Sound())
        Read_Program_Chain(Element_Cursor, true);
}

void File_Dvdv::Read_Vtsm_Pgci_Ut()
{
    std::uint16_t units = 0;
    std::uint32_t end = 0, first = 0;
    Take_U16_BE(units);
    Pass_Bytes(2);
    Take_U32_BE(end);
    Pass_Bytes(3); // language code and its extension
    Pass_Bytes(1); // menus present
    Take_U32_BE(first);
    Move_Forward_To(first);
    for (std::uint32_t unit = 0; unit < units && Current_Element_Is_Sound(); ++unit) {
        const std::uint64_t unit_start = Element_Cursor;
        std::uint16_t chains = 0;
        std::uint32_t chain_offset = 0;
        Take_U16_BE(chains);
        Pass_Bytes(2 + 4);
        Pass_Bytes(1); // entry flag and menu type
        Pass_Bytes(1);
        Pass_Bytes(2);
        Take_U32_BE(chain_offset);
        Move_Forward_To(unit_start + chain_offset);
        for (std::uint32_t chain = 0; chain < chains && Current_Element_Is_Sound(); ++chain)
            Read_Program_Chain(Element_Cursor, false);
    }
}

std::uint64_t File_Dvdv::Read_Playback_Time()
{
    std::uint8_t hours = 0, minutes = 0, seconds = 0, rate_code = 0, frames = 0;
    Take_U8(hours);
    Take_U8(minutes);
    Take_U8(seconds);
    Bits_Start();
    Take_Bits_U8(2, rate_code);
    Take_Bits_U8(6, frames);
    Bits_Stop();
    static const std::uint64_t Rates[4] = {1, 25, 1, 30};
    const std::uint64_t whole = Bcd_Value(hours) * 3600 + Bcd_Value(minutes) * 60 + Bcd_Value(seconds);
    return whole * 1000 + Bcd_Value(frames) * 1000 / Rates[rate_code];
}

void File_Dvdv::Read_Program_Chain(std::uint64_t chain_start, bool title)
{
    Chain_Lists lists;
    std::uint8_t programs = 0, cells = 0;
    Pass_Bytes(2);
    Take_U8(programs);
    Take_U8(cells);
    const std::uint64_t duration = Read_Playback_Time();
    Pass_Bytes(4); // prohibited user operations

    for (std::uint32_t i = 0; i < 8; ++i) {
        std::uint8_t available = 0, number = 0;
        Bits_Start();
        Take_Bits_U8(1, available);
        Take_Bits_U8(7, number);
        Bits_Stop();
        Pass_Bytes(1);
        if (!available || !Current_Element_Is_Sound())
            continue;
        lists.Audio.push_back(number);
        if (!title || !Read_Field_Named(Stream_Audio, i, "ID").empty())
            continue;
        while (Count_Items(Stream_Audio) <= i)
            Create_Stream(Stream_Audio);
        const WideText format = Read_Field_Named(Stream_Audio, i, "Format");
        std::uint32_t base = 0;
        if (format == u"AC-3")
            base = 0x80;
        else if (format == u"DTS")
            base = 0x88;
        else if (format == u"PCM")
            base = 0xA0;
        else if (format == u"MPEG Audio")
            base = 0xC0; // its own stream ids in the VOB (ISO/IEC 13818-1 0xC0-0xDF)
        Put_Id(Stream_Audio, i, base + number);
    }

    for (std::uint32_t j = 0; j < 32; ++j) {
        std::uint8_t available = 0, numbers[4] = {};
        Bits_Start();
        Take_Bits_U8(1, available);
        Take_Bits_U8(7, numbers[0]);
        Bits_Stop();
        Take_U8(numbers[1]);
        Take_U8(numbers[2]);
        Take_U8(numbers[3]);
        if (!available || !Current_Element_Is_Sound())
            continue;
        for (std::uint32_t k = 0; k < 4; ++k)
            lists.Subpicture[k].push_back(numbers[k]);
        if (!title || !Read_Field_Named(Stream_Text, j, "ID").empty())
            continue;
        while (Count_Items(Stream_Text) <= j)
            Create_Stream(Stream_Text);
        Put_Id(Stream_Text, j, 0x20 + std::uint32_t(numbers[1]));
    }

    std::uint16_t command_table = 0, program_map = 0, cell_playback = 0, cell_position = 0;
    Pass_Bytes(8);  // next, previous and go-up chain numbers, still time, playback mode
    Pass_Bytes(64); // colour table
    Take_U16_BE(command_table);
    Take_U16_BE(program_map);
    Take_U16_BE(cell_playback);
    Take_U16_BE(cell_position);

    if (command_table) {
        if (chain_start + command_table >= Element_Length) {
            // A table beyond the element: nothing more of this chain is read.
            Pass_Rest_Of_Element();
            return;
        }
        std::uint16_t pre = 0, post = 0, cell = 0, table_end = 0;
        Move_Forward_To(chain_start + command_table);
        Take_U16_BE(pre);
        Take_U16_BE(post);
        Take_U16_BE(cell);
        Take_U16_BE(table_end);
        Pass_Bytes((std::uint64_t(pre) + post + cell) * 8);
    }
    if (program_map) {
        Move_Forward_To(chain_start + program_map);
        for (std::uint32_t p = 0; p < programs && Current_Element_Is_Sound(); ++p) {
            std::uint8_t entry_cell = 0;
            Take_U8(entry_cell);
            lists.Program_Map.push_back(entry_cell);
        }
    }
    if (cell_playback) {
        Move_Forward_To(chain_start + cell_playback);
        for (std::uint32_t c = 0; c < cells && Current_Element_Is_Sound(); ++c) {
            Pass_Bytes(4); // cell category
            const std::uint64_t cell_duration = Read_Playback_Time();
            Pass_Bytes(16); // first and last sectors
            lists.Cell_Durations.push_back(cell_duration);
        }
    }
    if (cell_position) {
        Move_Forward_To(chain_start + cell_position);
        Pass_Bytes(std::uint64_t(cells) * 4);
    }

    if (!Current_Element_Is_Sound() || !title)
        return;

    const std::uint32_t menu = std::uint32_t(Create_Stream(Stream_Menu));
    Put_Field_Named_U32(Stream_Menu, menu, "Chapters_Pos_Begin", Count_Items(Stream_Menu, menu));
    std::uint64_t running = 0;
    const std::size_t program_count = lists.Program_Map.size();
    for (std::size_t k = 0; k < program_count; ++k) {
        WideText name;
        name.Format_Duration_Ms(running);
        const std::string chapter_name = name.Encode_Local();
        Put_Field_Named(Stream_Menu, menu, chapter_name.c_str(), u"Chapter " + WideText::Text_Of_U64(k + 1));
        // The program's cells: from its entry cell to the next program's, or to the last.
        const std::uint32_t first_cell = lists.Program_Map[k];
        const std::uint32_t end_cell = k + 1 < program_count ? lists.Program_Map[k + 1] : std::uint32_t(cells) + 1;
        for (std::uint32_t c = first_cell; c < end_cell; ++c)
            if (c != 0 && c <= lists.Cell_Durations.size())
                running += lists.Cell_Durations[c - 1];
    }
    Put_Field_Named_U32(Stream_Menu, menu, "Chapters_Pos_End", Count_Items(Stream_Menu, menu));
    Put_Field_Named_U64(Stream_Menu, menu, "Duration", duration);
    for (std::uint8_t number : lists.Audio)
        Put_Field_Named_U8(Stream_Menu, menu, "List (Audio)", number);
    for (std::uint32_t k = 0; k < 4; ++k)
        for (std::uint8_t number : lists.Subpicture[k])
            Put_Field_Named_U8(Stream_Menu, menu, Subpicture_List_Names[k], number);
}

} // namespace QuorvintaLib
