// Demux events: each payload a parser finds, delivered in four layout versions, and the
// cutting of a parser's own input into frames one level up.
#include <cmath>

#include "config/Event_Records.h"
#include "config/Options_PerFile.h"
#include "framework/File__Analyze.h"

namespace QuorvintaLib {

std::uint64_t File__Analyze::Round_Half_Up(double value)
{
    if (!(value >= 0))
        return 0;
    if (value >= 18446744073709551615.0)
        return All_Ones;
    const double whole = std::floor(value);
    std::uint64_t result = std::uint64_t(whole);
    if (value - whole >= 0.5)
        ++result;
    return result;
}

void File__Analyze::Emit_Demux_Event(std::uint64_t length, const std::uint8_t* bytes, std::uint8_t kind)
{
    if (!(Demux_Mask & Demux_Level) || length == 0 || !bytes || !Config || Config->Demux_Held)
        return;
    // The record carries a 32-bit length; blocks are far smaller than that.
    if (length > 0xFFFFFFFFu)
        return;

    const std::uint32_t levels = std::min<std::uint32_t>(Level_Count, Level_Chain_Size);
    if (levels != 0)
        Level_Ids[levels - 1] = Element_Id;

    Payload_Event event{};
    event.Event_Word = (levels != 0 ? std::uint32_t(Level_Source_Ids[levels - 1]) << 24 : 0) | Payload_Event_Word_V3;
    event.Position = Top_Position_Of(Parse_Offset);
    event.Clock_Time = Frame_Info.Clock_Time;
    event.Show_Time = Frame_Info.Show_Time;
    event.Decode_Time = Frame_Info.Decode_Time != All_Ones ? Frame_Info.Decode_Time : Frame_Info.Show_Time;
    event.Level_Count = levels;
    event.Level_Ids = Level_Ids.data();
    event.Level_Id_Digits = Level_Id_Digits.data();
    event.Level_Source_Ids = Level_Source_Ids.data();
    event.Payload_Kind = kind;
    event.Payload_Length = std::uint32_t(length);
    event.Payload = bytes;
    event.Frame_Duration = Frame_Info.Frame_Duration;
    event.Marks = Frame_Mark ? 1 : 0;
    event.Frame_Ordinal = Frame_Number;
    Config->Deliver_Payload_Event(Is_Child ? Top_File_Name : File_Name, event);

    // A top parser that cuts its own frames emits with no level: no id to restore.
    if (levels != 0)
        Level_Ids[levels - 1] = All_Ones;

    if (Config->Read_NextPacket())
        Config->Frame_Pending = true;
}

void File__Analyze::Emit_Cut_Frame(std::uint8_t mark)
{
    Frame_Mark = mark;
    if (Level_Count >= 2)
        Element_Id = Level_Ids[Level_Count - 2];

    // The frame is the bytes from Parse_Offset to Cut_Point, never past the buffer.
    const std::uint64_t cut = std::min(Cut_Point, Buffer_Length);
    const std::uint64_t length = cut > Parse_Offset ? cut - Parse_Offset : 0;
    const bool has_level = Level_Count > 0;
    if (has_level)
        --Level_Count; // the event names the parent level's parser and stream
    Emit_Demux_Event(length, Buffer ? Buffer + Parse_Offset : nullptr, 0);
    if (has_level)
        ++Level_Count;
    if (Level_Count >= 2)
        Level_Ids[Level_Count - 2] = Element_Id;

    Cut_Window_Start = Sat_Add(Bytes_Parsed, Cut_Point);
    Cut_Point = 0;
}

void File__Analyze::Reset_Demux_Span()
{
    Cut_Window_Start = Sat_Add(Bytes_Parsed, Cut_Point);
    Cut_Point = 0;
}

bool File__Analyze::Cut_Frame_From_File_Sequence()
{
    if (!Config)
        return false;
    const std::uint32_t open = Config->Next_Name_Index;
    const std::uint64_t size =
        open >= 1 && open - 1 < Config->File_Sizes.size() ? Config->File_Sizes[open - 1] : All_Ones;
    if (size > 0xFFFFFFFFu || Buffer_Length < size) {
        // Ask the reader for the whole file in one block, within the block-size cap.
        if (std::uint32_t* hint = Config->Read_Buffer_Size_Hint_Pointer())
            *hint = std::uint32_t(std::min<std::uint64_t>(size, Buffer_Size_Hint_Cap));
        return false;
    }
    const double rate = Config->Read_Demux_Rate();
    if (rate != 0) {
        if (Frame_Number == All_Ones) {
            Frame_Info.Show_Time = All_Ones;
            Frame_Info.Decode_Time = All_Ones;
        } else {
            const std::uint64_t time = Round_Half_Up(double(Frame_Number) * 1000000000.0 / rate);
            Frame_Info.Show_Time = time;
            Frame_Info.Decode_Time = time;
        }
        Frame_Info.Frame_Duration = Round_Half_Up(1000000000.0 / rate);
    }
    Cut_Point = Buffer_Length;
    Emit_Cut_Frame(1);
    return true;
}

} // namespace QuorvintaLib
