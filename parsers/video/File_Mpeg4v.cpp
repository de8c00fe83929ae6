// File_Mpeg4v: construction, the file-header guard, synchronisation on start codes and
// the skipping of unwanted ones, the dispatch by start-code value, the expected start
// codes, the cutting into frames, the position reset and the conclusion.
#include "parsers/video/File_Mpeg4v.h"

#include <algorithm>

#include "config/Field_Index.h"
#include "config/Options_PerFile.h"
#include "framework/Start_Code_Search.h"
#include "parsers/video/Start_Code_Framing.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint64_t First_Sync_Search_Limit = 65536;
constexpr std::uint64_t Give_Up_Margin = 64ull * 1024 * 1024;

constexpr std::uint8_t Visual_Object_Sequence_Start_Code = 0xB0;
constexpr std::uint8_t Group_Of_Vop_Start_Code = 0xB3;
constexpr std::uint8_t Vop_Start_Code = 0xB6;

// The readers by start-code value (ISO/IEC 14496-2 table 6-3); values without a row
// are read past.
struct Start_Code_Reader {
    std::uint8_t First;
    std::uint8_t Last;
    void (File_Mpeg4v::*Read)();
};
constexpr Start_Code_Reader Start_Code_Readers[] = {
    {0x00, 0x1F, &File_Mpeg4v::Read_Video_Object_Start},
    {0x20, 0x2F, &File_Mpeg4v::Read_Video_Object_Layer},
    {0xB0, 0xB0, &File_Mpeg4v::Read_Visual_Object_Sequence_Start},
    {0xB1, 0xB1, &File_Mpeg4v::Read_Visual_Object_Sequence_End},
    {0xB2, 0xB2, &File_Mpeg4v::Read_User_Data},
    {0xB3, 0xB3, &File_Mpeg4v::Read_Group_Of_Vop},
    {0xB5, 0xB5, &File_Mpeg4v::Read_Visual_Object},
    {0xB6, 0xB6, &File_Mpeg4v::Read_Vop},
    {0xC6, 0xFF, &File_Mpeg4v::Read_System_Start_Code},
};

// What a header read without error expects next, and the start codes it has read from
// then on. The first synchronisation adds to the expected set; the headers replace it.
struct Code_Range {
    std::uint8_t First;
    std::uint8_t Last;
};
struct Expected_Set {
    File_Mpeg4v::After Header;
    bool Adds;
    Code_Range Listed[4];
    std::uint8_t Listed_Count;
    Code_Range Wanted[5];
    std::uint8_t Wanted_Count;
};
using After = File_Mpeg4v::After;
constexpr Expected_Set Expected_Sets[] = {
    {After::First_Sync, true, {{0x20, 0x20}}, 1, {{0x00, 0x00}, {0x20, 0x20}, {0xB0, 0xB0}, {0xB5, 0xB5}, {0xB9, 0xFF}}, 5},
    {After::Visual_Object_Sequence_Start, false, {{0xB1, 0xB2}, {0xB5, 0xB5}}, 2, {{0xB1, 0xB2}}, 1},
    {After::Visual_Object_Sequence_End, false, {{0xB0, 0xB0}}, 1, {}, 0},
    {After::Visual_Object, false, {{0x00, 0x2E}, {0xB2, 0xB2}}, 2, {{0x00, 0x24}, {0xB2, 0xB2}}, 2},
    {After::Video_Object_Layer, false, {{0x00, 0x1E}, {0xB2, 0xB3}, {0xB6, 0xB6}}, 3, {{0xB2, 0xB3}, {0xB6, 0xB6}}, 2},
    {After::Group_Of_Vop, false, {{0x00, 0x1E}, {0xB6, 0xB6}}, 2, {}, 0},
    {After::Vop, false, {{0x00, 0x2E}, {0xB1, 0xB1}, {0xB3, 0xB3}, {0xB5, 0xB6}}, 4, {}, 0},
};

} // namespace

File_Mpeg4v::File_Mpeg4v()
{
    Parser_Name = u"MPEG-4 Visual";
    Needs_Sync = true;
    Takes_Container_Times = 1;
    Is_Elementary = true;
    Scan_Limit = First_Sync_Search_Limit;
    Give_Up_Limit = Scan_Limit + Give_Up_Margin;
    Trust_Multiplier = 2;
    // The parse speed was read under the global lock when the framework part was built.
    Frame_Budget = Parse_Speed >= 0.3f ? 30 : 2;
}

File_Mpeg4v::~File_Mpeg4v() = default;

// ---- File header and synchronisation ------------------------------------------------

bool File_Mpeg4v::Check_File_Header() { return Refuse_Foreign_Containers(); }

bool File_Mpeg4v::Find_Sync_Point() { return Sync_On_Start_Code(); }

bool File_Mpeg4v::Verify_Sync_Point()
{
    // A visual object sequence is where a decoder can start.
    return Start_Code_Framing::Verify_Sync_Point(*this, Wanted_Start_Codes.data(), Visual_Object_Sequence_Start_Code);
}

bool File_Mpeg4v::Skip_Unwanted_Start_Codes()
{
    return Start_Code_Framing::Skip_Unwanted_Start_Codes(*this, Wanted_Start_Codes.data());
}

void File_Mpeg4v::On_First_Sync()
{
    I_Vops = 0;
    P_Vops = 0;
    B_Vops_In_Row = 0;
    Max_B_Vops_In_Row = 0;
    S_Vops = 0;
    Uncoded_Vops = 0;
    Top_Field_First_Count = 0;
    Bottom_Field_First_Count = 0;
    Max_Vops_In_Block = 0;
    if (Frame_Number == All_Ones)
        Frame_Number = 0;

    First_Gov_Seconds = -1;
    Last_Gov_Seconds = -1;
    First_Vop_Ms = 0xFFFF;
    Restart_Vop_Times();
    Vop_Ticks.First = All_Ones;
    Vop_Step = 0;
    Vop_Step_Divisor = 0;
    // The layer's values start again, but for the data partitioning of an earlier layer.
    Mpeg4v_Header_Values fresh;
    fresh.data_partitioned = Header.data_partitioned;
    fresh.reversible_vlc = Header.reversible_vlc;
    Header = fresh;
    Default_Verid = 1;
    Time_Increment_Bits = 0;

    if (!Is_Child)
        Frame_Info.Decode_Time = 0;

    Expect_After(After::First_Sync);
    Listed_After = After::None; // the set only grew: its content is no header's
}

void File_Mpeg4v::Expect_After(After header)
{
    // The same header again (VOP after VOP): the sets are what it would make.
    if (header == Listed_After)
        return;
    for (const Expected_Set& row : Expected_Sets) {
        if (row.Header != header)
            continue;
        if (!row.Adds)
            Known_Ids.clear();
        for (std::uint8_t i = 0; i < row.Listed_Count; ++i)
            for (unsigned code = row.Listed[i].First; code <= row.Listed[i].Last; ++code)
                Known_Ids.insert(code);
        for (std::uint8_t i = 0; i < row.Wanted_Count; ++i)
            for (unsigned code = row.Wanted[i].First; code <= row.Wanted[i].Last; ++code)
                Wanted_Start_Codes[code] = true;
        Listed_After = header;
        return;
    }
}

void File_Mpeg4v::On_Position_Reset()
{
    // The duration is measured to the last group of VOP read after the jump.
    Last_Gov_Seconds = -1;
    Restart_Vop_Times();
}

void File_Mpeg4v::Restart_Vop_Times()
{
    Last_Vop_Ms = 0xFFFF;
    Highest_Vop_Ms = 0xFFFF;
    Vop_Ticks.Time_Base = 0;
    Vop_Ticks.Previous_Time_Base = 0;
    Vop_Ticks.Last = All_Ones;
    Vop_Ticks.Highest = All_Ones;
}

// ---- Elements ------------------------------------------------------------------------

void File_Mpeg4v::Read_Element_Header() { Start_Code_Framing::Read_Element_Header(*this, Whole_Buffer_Elements); }

void File_Mpeg4v::Read_Element_Body()
{
    const std::uint64_t code = Element_Id;
    for (const Start_Code_Reader& row : Start_Code_Readers)
        if (code >= row.First && code <= row.Last) {
            (this->*row.Read)();
            return;
        }
}

void File_Mpeg4v::Read_Video_Object_Start()
{
    // video_object_start_code stands alone (ISO/IEC 14496-2 6.2.2).
    if (Element_Length > 0)
        Distrust_Current_Element();
}

void File_Mpeg4v::Read_System_Start_Code()
{
    // A program stream's pack and PES headers, say: long past the scan limit without a
    // single VOP, the stream is not MPEG-4 Visual.
    if (Frame_Count == 0 && Sat_Add(Bytes_Parsed, Parse_Offset) > Scan_Limit)
        Trust_Budget = 0;
    Distrust_Current_Element();
}

// ---- Frame cutting ----------------------------------------------------------------------

bool File_Mpeg4v::Cut_Demux_Frame()
{
    // A frame runs from a group of VOP or a VOP (or a visual object sequence after a VOP)
    // to the next such start code that follows a VOP.
    const std::uint8_t* b = Buffer;
    const std::uint64_t n = Buffer_Length;
    if (Parse_Offset > n || n - Parse_Offset < 4 || !Is_Start_Code_Prefix(b + Parse_Offset))
        return true;
    // A frame led by a visual object sequence cleared the pending flag when its search
    // began: a search that waited for data (its offset kept) goes on all the same, or
    // the frame would depend on where the input was split.
    const std::uint8_t first = b[Parse_Offset + 3];
    const bool resumed = Cut_Point != 0;
    if (first != Group_Of_Vop_Start_Code && first != Vop_Start_Code
        && !(first == Visual_Object_Sequence_Start_Code && (Sequence_Restart || resumed)))
        return true;

    if (Cut_Point == 0) {
        Cut_Point = Parse_Offset;
        Sequence_Restart = false; // no VOP met yet in this frame
    }
    std::uint64_t p = Cut_Point;
    std::uint64_t end = All_Ones;
    while (p + 4 <= n) {
        p = Find_Start_Code_Prefix(b, p, n, 4);
        if (p + 4 > n)
            break;
        const std::uint8_t code = b[p + 3];
        if (Sequence_Restart
            && (code == Visual_Object_Sequence_Start_Code || code == Group_Of_Vop_Start_Code || code == Vop_Start_Code)) {
            end = p;
            break;
        }
        if (code == Vop_Start_Code)
            Sequence_Restart = true;
        ++p;
    }
    // A frame vouches for a stream not recognised yet when a video object layer comes
    // before its VOP (read already, or in the frame), as the parse of that VOP then
    // takes the stream.
    bool vouched = Vol_Seen || Is_Recognised();
    const std::uint64_t unit_end = std::min(end, n);
    for (std::uint64_t at = Parse_Offset; !vouched && at + 4 <= unit_end; ++at) {
        at = Find_Start_Code_Prefix(b, at, unit_end, 4);
        if (at + 4 > unit_end || b[at + 3] == Vop_Start_Code)
            break;
        vouched = b[at + 3] >= 0x20 && b[at + 3] <= 0x2F; // video_object_layer_start_code
    }
    const auto settled = Start_Code_Framing::Settle_Frame_End(*this, end, p, vouched);
    if (settled == Start_Code_Framing::Settled::Wait)
        return false;
    if (settled == Start_Code_Framing::Settled::Dropped)
        return true;
    Emit_Cut_Frame(first == Visual_Object_Sequence_Start_Code ? 1 : 0);
    return true;
}

// ---- Conclusion --------------------------------------------------------------------------

void File_Mpeg4v::On_Conclude()
{
    const std::uint16_t resolution = Header.vop_time_increment_resolution;
    const std::uint32_t increment = Header.fixed_vop_time_increment;
    // Without a fixed rate, the step between VOP times is the VOP duration when every
    // difference read is a multiple of it.
    const std::uint64_t step = increment == 0 && resolution != 0 && Vop_Step == Vop_Step_Divisor ? Vop_Step : 0;
    // From the first group of VOP to the last VOP shown: only when both ends were timed
    // (a stream cut right after a group of VOP leaves its last VOP untimed), and only
    // forward (time codes restart, or pass midnight).
    if (!Is_Child && First_Gov_Seconds >= 0 && Last_Gov_Seconds >= 0 && First_Vop_Ms != 0xFFFF
        && Highest_Vop_Ms != 0xFFFF && Count_Items(Stream_Video) > 0) {
        const std::int64_t gov_seconds = std::int64_t(Last_Gov_Seconds) - First_Gov_Seconds;
        std::int64_t duration = std::int64_t(Highest_Vop_Ms) + gov_seconds * 1000 - First_Vop_Ms;
        if (increment != 0 && resolution != 0) {
            // The last VOP lasts one VOP.
            const float vop_ms = 1000.0f / (float(resolution) / float(increment));
            duration += std::int64_t(Round_Half_Up(vop_ms));
        } else if (step != 0 && Vop_Ticks.First != All_Ones && Vop_Ticks.Highest != All_Ones) {
            // In ticks, rounded once: milliseconds of every VOP time would lose up to
            // one a VOP time (29.97 VOPs a second end at 2001 ms, not 2002).
            const double ticks = double(gov_seconds) * resolution + double(Vop_Ticks.Highest)
                                 - double(Vop_Ticks.First) + double(step);
            duration = std::int64_t(Round_Half_Up(ticks * 1000 / resolution));
        }
        if (duration > 0)
            Put_Field_S64(Stream_Video, 0, std::int32_t(Field_Video::Duration), duration);
    }
    if (increment != 0)
        Set_Index_Frequency(resolution, increment);
    else if (!Is_Child && step != 0 && Count_Items(Stream_Video) > 0
             && Read_Field_Named(Stream_Video, 0, "FrameRate").empty())
        Put_Field_Named_F64(Stream_Video, 0, "FrameRate", double(resolution) / double(step), 3);
}

} // namespace QuorvintaLib
