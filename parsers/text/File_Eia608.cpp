// File_Eia608: byte pairs, control codes, characters, extended data services, the Text
// streams and the frame timing (CEA-608-E).
#include "parsers/text/File_Eia608.h"

#include <algorithm>
#include <cmath>

#include "config/Field_Index.h"
#include "config/Options_PerFile.h"

namespace QuorvintaLib {

namespace {

constexpr std::int32_t I(std::size_t field) { return std::int32_t(field); }

// Special characters (0x11/0x19 0x30-0x3F); 0x39 is the transparent space.
constexpr char16_t Special_Chars[16] = {u'\u00AE', u'\u00B0', u'\u00BD', u'\u00BF', u'\u2122', u'\u00A2',
                                        u'\u00A3', u'\u266A', u'\u00E0', u' ',      u'\u00E8', u'\u00E2',
                                        u'\u00EA', u'\u00EE', u'\u00F4', u'\u00FB'};
// Extended characters (0x12/0x1A and 0x13/0x1B, 0x20-0x3F), written as the plain
// character each one stands for.
constexpr char16_t Extended_Set_1[] = u"AEOUUu'!*'_CSx\"\"AACEEEeIIiOUuU\"\"";
constexpr char16_t Extended_Set_2[] = u"AaIIiOoOo{}\\^_|~AaOosY |AaOo    ";
// Both tables are indexed by the second byte minus 0x20, so each needs exactly 32 characters; the
// 33rd element is the terminator.
static_assert(sizeof Extended_Set_1 / sizeof(char16_t) == 33 && sizeof Extended_Set_2 / sizeof(char16_t) == 33);

// Rows (0-based) of the preamble address codes, by the low three bits of the first byte.
constexpr std::uint32_t Preamble_Rows[8] = {10, 0, 2, 11, 13, 4, 6, 8};

// Resets characters and attributes of all 15 rows; callers with an optional memory must test it
// for null first.
void Blank(Caption608_Memory& memory)
{
    for (Caption608_Row& row : memory)
        row.fill(Caption608_Cell{});
}

} // namespace

File_Eia608::File_Eia608()
{
    Parser_Name = u"EIA-608";
    Level_Source_Ids[0] = 0xF0;
    Level_Id_Digits[0] = 1;
    Takes_Container_Times = 1;
}

File_Eia608::~File_Eia608() = default;

// ---- Timing ------------------------------------------------------------------------------

void File_Eia608::On_Input_Start()
{
    if (!Config)
        return;
    // Only values still unset (All_Ones) are taken from the configuration, so numbers and times
    // supplied earlier win.
    if (Frame_Number == All_Ones)
        Frame_Number = Config->Read_Demux_FirstFrameNumber();
    const double rate = Config->Read_Demux_Rate();
    // The duration is in nanoseconds: a rate of 25 gives 40000000. A rate of 0 means none is known
    // and would divide by zero.
    if (Frame_Info.Frame_Duration == All_Ones && rate != 0)
        Frame_Info.Frame_Duration = Round_Half_Up(1e9 / rate);
    if (Frame_Info.Decode_Time == All_Ones)
        Frame_Info.Decode_Time = Config->Read_Demux_FirstDts();
    // With a known duration the clock can run, so missing times start from 0; without one they
    // stay unset.
    if (Frame_Info.Frame_Duration != All_Ones) {
        if (Frame_Info.Decode_Time == All_Ones)
            Frame_Info.Decode_Time = 0;
        if (Frame_Info.Show_Time == All_Ones)
            Frame_Info.Show_Time = 0;
    }
}

void File_Eia608::On_Pass_Done()
{
    // A block too short to hold a pair takes no frame time, so neither the counters nor the clock
    // move.
    if (!Pair_Decoded)
        return;
    Pair_Decoded = false;
    ++Frame_Count;
    ++Frame_Count_This_Block;
    if (Frame_Number != All_Ones)
        ++Frame_Number;
    // The next pair starts where this one ends. Show_Time follows Decode_Time, as pairs are
    // handled in the order they arrive.
    if (Frame_Info.Frame_Duration != All_Ones) {
        if (Frame_Info.Decode_Time != All_Ones)
            Frame_Info.Decode_Time = Sat_Add(Frame_Info.Decode_Time, Frame_Info.Frame_Duration);
        Frame_Info.Show_Time = Frame_Info.Decode_Time;
    }
}

void File_Eia608::On_Position_Reset()
{
    for (auto& channel : Channels) {
        if (!channel)
            continue;
        // The channels are emptied rather than removed, so those opened before a jump are still
        // reported. Clearing Active makes them ignore characters until a new mode command arrives.
        Blank(channel->Displayed);
        if (channel->Non_Displayed)
            Blank(*channel->Non_Displayed);
        channel->Active = 0;
    }
    Xds_Packets.clear();
    // The index holds positions in Xds_Packets, so it must be emptied together with it.
    Xds_Index.fill(0);
    Xds_Current = -1;
}

// ---- Pairs -------------------------------------------------------------------------------

void File_Eia608::On_Raw_Buffer()
{
    Pair_Decoded = false;
    if (Element_Length < 2)
        return; // no whole pair in this block
    Frame_Info.Show_Time = Frame_Info.Decode_Time;
    if (!Is_Recognised())
        Confirm_Format();
    std::uint8_t c1, c2;
    Take_U8(c1);
    Take_U8(c2);
    // Odd parity is not checked; the parity bit is dropped.
    c1 &= 0x7F;
    // The parity bit has to go before any comparison: a filler pair 0x80 0x80 becomes 0 0, which
    // matches no branch below and is ignored.
    c2 &= 0x7F;
    // Set before the repeat test, because a dropped repeat still occupies a frame and must advance
    // the timing.
    Pair_Decoded = true;

    // Control pairs are sent twice for safety: the repeat right after is dropped, a
    // third copy counts again.
    if (Last_Control_Pair[0] != 0 || Last_Control_Pair[1] != 0) {
        const auto last = Last_Control_Pair;
        // Cleared before comparing, so the memory lasts for one pair only. For three equal pairs
        // the first runs, the second is dropped and the third runs.
        Last_Control_Pair = {0, 0};
        if (last[0] == c1 && last[1] == c2)
            return;
    }

    if (c1 >= 0x01 && c1 <= 0x0F) {
        Read_Xds_Pair(c1, c2);
    } else if (c1 >= 0x20) {
        // Printable bytes have no marker telling their owner: they belong to the data packet while
        // one is current, otherwise to the caption or text channel.
        if (Xds_Current >= 0) {
            Read_Xds_Pair(c1, c2);
        } else {
            Put_Basic_Char(c1);
            // A character pair may carry a single character, with a filler below 0x20 as its
            // second byte.
            if (c2 >= 0x20)
                Put_Basic_Char(c2);
        }
    } else if (c1 >= 0x10) {
        Read_Control_Pair(c1, c2);
    }
}

Caption608_Channel* File_Eia608::Current_Channel()
{
    // Gives 0 or 1 for captions and 2 or 3 for text. The slot may lie beyond the vector or be
    // empty when no command has opened it.
    const std::size_t index = std::size_t(Channel_Bit) + 2u * Text_Mode;
    return index < Channels.size() ? Channels[index].get() : nullptr;
}

Caption608_Channel& File_Eia608::Open_Channel(std::size_t index)
{
    if (Channels.size() <= index)
        Channels.resize(index + 1);
    if (!Channels[index]) {
        Channels[index] = std::make_unique<Caption608_Channel>();
        // Only the two caption slots get a loading memory. Loading_Memory falls back to the
        // displayed one for text channels.
        if (index < 2)
            Channels[index]->Non_Displayed = std::make_unique<Caption608_Memory>();
    }
    return *Channels[index];
}

void File_Eia608::Read_Control_Pair(std::uint8_t c1, std::uint8_t c2)
{
    // Bit 3 of the first byte selects the data channel: 0x14 is channel 1, 0x1C channel 2. The
    // choice stays in force for the character pairs that follow.
    Channel_Bit = (c1 >> 3) & 1;
    const bool miscellaneous = c2 >= 0x20 && c2 <= 0x2F;
    // The field is told by the miscellaneous control codes: 0x14/0x1C on field 1,
    // 0x15/0x1D on field 2.
    if (Field_Number == 255 && miscellaneous) {
        if (c1 == 0x14 || c1 == 0x1C)
            Field_Number = 0;
        else if (c1 == 0x15 || c1 == 0x1D)
            Field_Number = 1;
    }
    // Dropping the channel bit lets one switch serve both data channels. The field 2 form 0x15 is
    // folded into 0x14 only for miscellaneous codes, as 0x15 with a second byte from 0x40 up is a
    // preamble for other rows.
    std::uint8_t c = c1 & 0xF7;
    if (c == 0x15 && miscellaneous)
        c = 0x14;

    // Second bytes from 0x40 up are preamble address codes for every first byte, so they are split
    // off before the switch.
    if (c2 >= 0x40) {
        Read_Preamble_Address(c, c2);
    } else {
        switch (c) {
        case 0x11:
            Read_Mid_Row_Or_Special(c2);
            break;
        case 0x12:
            Read_Extended_Set_1(c2);
            break;
        case 0x13:
            Read_Extended_Set_2(c2);
            break;
        case 0x14:
            if (miscellaneous)
                Run_Command(c2);
            break;
        case 0x17:
            Apply_Tab_Offset(c2);
            break;
        default:
            break;
        }
    }
    // Stored last and for ignored codes too, so the repeat of any control pair is recognised.
    Last_Control_Pair = {c1, c2};
}

void File_Eia608::Read_Preamble_Address(std::uint8_t c, std::uint8_t c2)
{
    Caption608_Channel* channel = Current_Channel();
    if (!channel || !channel->Active)
        return;
    channel->Column = 0;
    // Bit 0x20 picks the lower row of a pair: first byte 0x14 gives row 13, or 14 with the bit
    // set. Text mode keeps its row.
    if (!Text_Mode)
        channel->Row = std::min<std::uint32_t>(Preamble_Rows[c & 0x07] + ((c2 & 0x20) ? 1 : 0), 14);
    if (c2 & 0x10) {
        // Indents go in steps of four columns: 0x76 has 3 in bits 1 to 3, hence column 12.
        channel->Column = ((c2 >> 1) & 0x07) * 4; // indent
        channel->Attribute = 0;
    } else {
        // The value 7 in bits 1 to 3 means italics rather than a colour, so 0x4E gives 0x20 while
        // 0x44 gives colour 2.
        channel->Attribute = (c2 & 0x0E) == 0x0E ? 0x20 : (c2 >> 1) & 0x07;
    }
    if (c2 & 0x01)
        channel->Attribute |= 0x10;
}

void File_Eia608::Read_Mid_Row_Or_Special(std::uint8_t c2)
{
    // Special characters share their first byte with the mid-row codes, and the second byte tells
    // them apart.
    if (c2 >= 0x30 && c2 <= 0x3F) {
        Put_Char(Special_Chars[c2 - 0x30]);
        return;
    }
    Caption608_Channel* channel = Current_Channel();
    if (c2 < 0x20 || !channel || !channel->Active)
        return;
    // A colour code replaces the whole attribute, ending italics and underline; 0x2E and 0x2F add
    // italics to the colour in force.
    if (c2 <= 0x2D)
        channel->Attribute = (c2 >> 1) & 0x07;
    else
        channel->Attribute |= 0x20;
    if (c2 & 0x01)
        channel->Attribute |= 0x10;
}

void File_Eia608::Read_Extended_Set_1(std::uint8_t c2)
{
    Caption608_Channel* channel = Current_Channel();
    if (c2 < 0x20 || c2 > 0x3F || !channel || !channel->Active)
        return;
    // The extended character replaces the standard one sent before it.
    if (channel->Column > 0)
        --channel->Column;
    Put_Char(Extended_Set_1[c2 - 0x20]);
}

void File_Eia608::Read_Extended_Set_2(std::uint8_t c2)
{
    Caption608_Channel* channel = Current_Channel();
    if (c2 < 0x20 || c2 > 0x3F || !channel || !channel->Active)
        return;
    if (channel->Column > 0)
        --channel->Column;
    Put_Char(Extended_Set_2[c2 - 0x20]);
}

void File_Eia608::Apply_Tab_Offset(std::uint8_t c2)
{
    Caption608_Channel* channel = Current_Channel();
    if (c2 < 0x21 || c2 > 0x23 || !channel || !channel->Active)
        return;
    // 0x21 to 0x23 move one to three columns without writing. The cursor stops on the last cell:
    // from column 30, three steps end at 31.
    channel->Column = std::min<std::uint32_t>(channel->Column + (c2 - 0x20), 31);
}

void File_Eia608::Put_Basic_Char(std::uint8_t byte)
{
    // The standard set is ASCII but for ten places (CEA-608-E 6.4.2).
    char16_t character = byte;
    switch (byte) {
    case 0x2A: character = u'\u00E1'; break;
    case 0x5C: character = u'\u00E9'; break;
    case 0x5E: character = u'\u00ED'; break;
    case 0x5F: character = u'\u00F3'; break;
    case 0x60: character = u'\u00FA'; break;
    case 0x7B: character = u'\u00E7'; break;
    case 0x7C: character = u'\u00F7'; break;
    case 0x7D: character = u'\u00D1'; break;
    case 0x7E: character = u'\u00F1'; break;
    case 0x7F: character = u'\u25A0'; break;
    default: break;
    }
    Put_Char(character);
}

void File_Eia608::Put_Char(char16_t character)
{
    Caption608_Channel* channel = Current_Channel();
    if (!channel || !channel->Active)
        return;
    // Past the last column, the last cell is written over.
    if (channel->Column >= 32)
        channel->Column = 31;
    channel->Loading_Memory()[std::min<std::uint32_t>(channel->Row, 14)][channel->Column].Character = character;
    ++channel->Column;
}

// ---- Commands ----------------------------------------------------------------------------

void File_Eia608::Carriage_Return(Caption608_Channel& channel)
{
    // The window of R rows that ends at the base row scrolls up by one; the base row is
    // cleared. Always on the displayed memory.
    const std::int32_t rows = std::int32_t(std::min<std::uint32_t>(channel.Roll_Up_Rows, 15));
    const std::int32_t base = std::int32_t(std::min<std::uint32_t>(channel.Row, 14));
    // Rows are copied from the top down, so each is read before it is overwritten. With 3 rows and
    // base 14, row 12 takes 13, then 13 takes 14. Targets above row 0 are skipped, and with
    // Roll_Up_Rows at 0 nothing moves.
    for (std::int32_t j = 1; j < rows; ++j)
        if (base >= rows - j && base - rows + j + 1 < 15)
            channel.Displayed[std::size_t(base - rows + j)] = channel.Displayed[std::size_t(base - rows + j + 1)];
    channel.Displayed[std::size_t(base)].fill(Caption608_Cell{});
    channel.Column = 0;
}

void File_Eia608::Run_Command(std::uint8_t c2)
{
    Caption608_Channel* channel = nullptr;
    // This first switch only settles which channel is meant. Mode commands open and activate it;
    // the others need one that is already active, or they end at the check below.
    switch (c2) {
    case 0x20: // resume caption loading
    case 0x25: // roll-up captions, 2 to 4 rows
    case 0x26:
    case 0x27:
    case 0x29: // resume direct captioning
        Text_Mode = 0;
        // Ends the routing of characters to a data packet. The packet itself stays, so that a
        // continue code can resume it.
        Xds_Current = -1;
        channel = &Open_Channel(Channel_Bit);
        channel->Active = 1;
        break;
    case 0x2A: // text restart
    case 0x2B: // resume text display
        Text_Mode = 1;
        Xds_Current = -1;
        channel = &Open_Channel(std::size_t(Channel_Bit) + 2);
        channel->Active = 1;
        break;
    case 0x2F: // end of caption: the caption channel
        Text_Mode = 0;
        channel = Current_Channel();
        break;
    default:
        channel = Current_Channel();
        break;
    }
    if (!channel || !channel->Active)
        return;

    const std::uint32_t row = std::min<std::uint32_t>(channel->Row, 14);
    switch (c2) {
    case 0x20:
        Text_Mode = 0;
        channel->Loading = 1;
        break;
    case 0x21: // backspace
        if (channel->Column > 0)
            --channel->Column;
        channel->Loading_Memory()[row][std::min<std::uint32_t>(channel->Column, 31)].Character = u' ';
        break;
    case 0x24: // delete to end of row
        // Starts at the cursor, so the loop does nothing when Column is 32.
        for (std::uint32_t column = channel->Column; column < 32; ++column)
            channel->Loading_Memory()[row][column].Character = u' ';
        break;
    case 0x25:
    case 0x26:
    case 0x27:
        // The code carries the depth: 0x25 gives 2 rows, 0x27 gives 4. Roll-up text is written
        // straight to the displayed memory, so Loading is cleared.
        channel->Roll_Up_Rows = c2 - 0x23u;
        channel->Loading = 0;
        break;
    case 0x29:
        channel->Loading = 0;
        break;
    case 0x2A:
        Text_Mode = 1;
        // Fifteen rows ending at row 14 cover the whole screen, so the carriage return below moves
        // every row up by one.
        channel->Roll_Up_Rows = 15;
        channel->Row = 14;
        channel->Attribute = 0;
        Carriage_Return(*channel);
        break;
    case 0x2B:
        Text_Mode = 1;
        break;
    case 0x2C: // erase displayed memory
        for (Caption608_Row& cells : channel->Displayed)
            for (Caption608_Cell& cell : cells)
                if (cell.Character != u' ')
                    cell = Caption608_Cell{};
        break;
    case 0x2D:
        Carriage_Return(*channel);
        break;
    case 0x2E: // erase non-displayed memory
        if (channel->Non_Displayed)
            Blank(*channel->Non_Displayed);
        break;
    case 0x2F: // end of caption: the memories change places
        if (channel->Non_Displayed)
            std::swap(channel->Displayed, *channel->Non_Displayed);
        // After the swap the channel takes no characters or edits until a mode command activates
        // it again.
        channel->Active = 0;
        break;
    default: // alarm off and on, flash on
        break;
    }
}

// ---- Extended data services -------------------------------------------------------------

void File_Eia608::Read_Xds_Pair(std::uint8_t x1, std::uint8_t x2)
{
    const auto find = [this](std::uint8_t a, std::uint8_t b) -> std::int32_t {
        // The index stores position plus one. An empty entry of 0 wraps to the largest size_t,
        // which the bounds test rejects.
        const std::size_t i = std::size_t(Xds_Index[Xds_Key(a, b)]) - 1;
        if (i < Xds_Packets.size() && Xds_Packets[i].size() >= 2 && Xds_Packets[i][0] == a && Xds_Packets[i][1] == b)
            return std::int32_t(i);
        return -1;
    };
    if (x1 >= 0x02 && x1 <= 0x0E && !(x1 & 1)) {
        // Continue code: back to the packet of that class and type.
        Xds_Current = find(std::uint8_t(x1 - 1), x2);
        return;
    }
    if (x1 >= 0x01 && x1 <= 0x0D && (x1 & 1)) {
        const std::int32_t found = find(x1, x2);
        if (found >= 0) {
            // A repeated start restarts the packet. The index entry remains right because the same
            // class and type are pushed again below.
            Xds_Packets[std::size_t(found)].clear();
            Xds_Current = found;
        } else {
            Xds_Packets.emplace_back();
            Xds_Current = std::int32_t(Xds_Packets.size() - 1);
            // Taken after the insertion, so the new size is already the position plus one.
            Xds_Index[Xds_Key(x1, x2)] = std::uint16_t(Xds_Packets.size());
        }
    }
    // Contents or an end code without a current packet have nowhere to go and are dropped.
    if (Xds_Current < 0 || std::size_t(Xds_Current) >= Xds_Packets.size())
        return;
    std::vector<std::uint8_t>& packet = Xds_Packets[std::size_t(Xds_Current)];
    packet.push_back(x1);
    packet.push_back(x2);
    if (x1 == 0x0F)
        Close_Xds_Packet();
    else if (packet.size() >= 36)
        packet.resize(2); // no packet is longer; it keeps its class and type, so that the
                          // next start or continue code finds it instead of adding one
    Text_Mode = 0;
}

void File_Eia608::Close_Xds_Packet()
{
    if (Xds_Current >= 0 && std::size_t(Xds_Current) < Xds_Packets.size()) {
        const std::size_t closed = std::size_t(Xds_Current);
        // The class and type are read from the packet itself, so its index entry must be cleared
        // before the erase.
        if (Xds_Packets[closed].size() >= 2)
            Xds_Index[Xds_Key(Xds_Packets[closed][0], Xds_Packets[closed][1])] = 0;
        Xds_Packets.erase(Xds_Packets.begin() + Xds_Current);
        // The packets after it move up one place.
        for (std::size_t i = closed; i < Xds_Packets.size(); ++i)
            if (Xds_Packets[i].size() >= 2)
                Xds_Index[Xds_Key(Xds_Packets[i][0], Xds_Packets[i][1])] = std::uint16_t(i + 1);
    }
    // Later characters go to the caption or text channel again until another start or continue
    // code.
    Xds_Current = -1;
}

// ---- Streams -----------------------------------------------------------------------------

void File_Eia608::On_Populate_Streams()
{
    const bool show_empty = Config && Config->Read_Eia608_DisplayEmptyStream();
    // Makes room for the two caption slots, so that the loop reaches them even if no command ever
    // opened one.
    if (show_empty && Channels.size() < 2)
        Channels.resize(2);
    for (std::size_t i = 0; i < Channels.size(); ++i) {
        // Slots never opened are passed over, except the two caption ones when empty streams are
        // wanted.
        if (!Channels[i] && !(i < 2 && show_empty))
            continue;
        const std::int32_t created = Create_Stream(Stream_Text);
        if (created < 0)
            return;
        const std::uint32_t t = std::uint32_t(created);
        Put_Field(Stream_Text, t, I(Field_Text::Format), u"EIA-608");
        Put_Field(Stream_Text, t, I(Field_Text::StreamSize), u"0");
        Put_Field(Stream_Text, t, I(Field_Text::BitRate_Mode), u"CBR");
        if (Field_Number != 255) {
            WideText id = i < 2 ? u"CC" : u"T";
            // Field 2 adds 2 and the second data channel adds 1: slot 1 on field 2 is CC4, slot 2
            // on field 1 is T1. With the field unknown no ID is written.
            id += char16_t(u'1' + 2 * (Field_Number & 1) + (i & 1));
            Put_Field(Stream_Text, t, I(Field_Text::ID), id);
        }
    }
}

} // namespace QuorvintaLib
