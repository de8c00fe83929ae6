// File_Mxf: the file tail. An MXF file keeps much of what describes it at its end (SMPTE
// 377M): the footer partition with the final header metadata, index table segments in
// the partitions, and the random index pack, whose last 4 bytes give its own length.
// Below parse speed 1 a large file is therefore not read from start to end: once enough
// essence was seen the parser leaves the body, reads the footer and the random index
// pack, visits the partitions listed there for their index tables, and, for a file of
// more than 128 MiB, reads 64 MiB from its middle. This file also holds the position
// reset after jumps, the check of a growing file's start, and the nested analysis that
// fetches the partitions and index tables of the whole file when the essence cannot be
// tied to a track.
#include "parsers/broadcast/File_Mxf.h"

#include <algorithm>

#include "config/Field_Index.h"
#include "config/Instance_Settings.h"
#include "config/Options_PerFile.h"
#include "framework/Nested_Analysis.h"
#include "util/DiskFile.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint64_t Growing_Check_Bytes = 65536;

// A partition pack key: 06 0E 2B 34, bytes 4-6 = 02 05 01, bytes 8-10 = 0D 01 02, byte 12 = 01.
bool Is_Partition_Pack_Key(const std::uint8_t* p)
{
    return p[0] == 0x06 && p[1] == 0x0E && p[2] == 0x2B && p[3] == 0x34 && p[4] == 0x02 && p[5] == 0x05
           && p[6] == 0x01 && p[8] == 0x0D && p[9] == 0x01 && p[10] == 0x02 && p[12] == 0x01;
}

// The key of a closed header partition pack (status 02 closed and incomplete, or 04
// closed and complete) at `p`, with at least 15 bytes there.
bool Is_Closed_Header_Key(const std::uint8_t* p)
{
    static constexpr std::uint8_t prefix[14] = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x05, 0x01,
                                                0x01, 0x0D, 0x01, 0x02, 0x01, 0x01, 0x02};
    return std::equal(prefix, prefix + 14, p) && (p[14] == 0x02 || p[14] == 0x04);
}

} // namespace

bool File_Mxf::Previous_Partition_To_Visit()
{
    // A link to a place that holds no partition pack would be followed again at every
    // essence element met there: each link is followed once.
    if (Is_Partition_Position(Previous_Partition) || !Previous_Links_Followed.insert(Previous_Partition).second)
        return false;
    Jump_And_Reset(Previous_Partition);
    return true;
}

bool File_Mxf::Is_Partition_Position(std::uint64_t position) const
{
    const auto at = std::lower_bound(Partitions.begin(), Partitions.end(), position,
                                     [](const Partition& p, std::uint64_t value) { return p.Position < value; });
    return at != Partitions.end() && at->Position == position;
}

void File_Mxf::Jump_And_Reset(std::uint64_t target)
{
    // A target at or past the input end (an unknown link is all ones) ends the parse.
    if (Input_Size != All_Ones && target >= Input_Size) {
        Jump_To_Offset(Input_Size);
        return;
    }
    Jump_To_Offset(target);
    Reset_Position();
}

void File_Mxf::Finish_Sequence()
{
    Populate_Streams();
    Reset_Position();
    Enough_Seen();
}

// ---- Leaving the body ----------------------------------------------------------------------

void File_Mxf::Apply_Tail_Rules_After_Element()
{
    if (Tail_Mode || End_Limit != All_Ones || Is_Done() || Jump_Pending())
        return;
    const bool far_enough = !Is_Child && Buffer_Start >= Body_Read_Limit;
    const bool filled = Streams_Countdown == 0 && !Descriptors.empty();
    // The process-wide speed (or the nested analysis's own) is read last: under its lock.
    if ((!far_enough && !filled) || Effective_Parse_Speed() >= 1.0f)
        return;
    Populate_Streams();
    Tail_Mode = true;
    if (Footer_Partition != All_Ones) {
        Jumped_To_Footer = true;
        Jump_And_Reset(Footer_Partition);
    } else {
        Jumped_To_Rip = true;
        if (Input_Size != All_Ones && Input_Size >= 4)
            Jump_And_Reset(Input_Size - 4);
        else
            Reset_Position();
    }
}

// ---- Tail walking ----------------------------------------------------------------------------

bool File_Mxf::Tail_Walk_At_Header_End()
{
    if (!Partitions_To_Visit.empty()) {
        const std::uint64_t next = Partitions_To_Visit.front().Position;
        Partitions_To_Visit.erase(Partitions_To_Visit.begin());
        Partition_Seen = false;
        Jump_And_Reset(next);
        return true;
    }
    if (!Rip_Read && Previous_Partition_To_Visit())
        return true;
    // Every partition listed was visited, or the links lead back to one read: the walk
    // is over (with the random index pack read, the rest of the input holds nothing
    // more that the tail is read for).
    Try_To_Finish();
    return true;
}

void File_Mxf::Tail_Walk_At_Essence()
{
    if (!Partitions_To_Visit.empty()) {
        const std::uint64_t next = Partitions_To_Visit.front().Position;
        Partitions_To_Visit.erase(Partitions_To_Visit.begin());
        Jump_And_Reset(next);
        return;
    }
    if (Rip_Read) {
        Try_To_Finish();
        return;
    }
    if (!Previous_Partition_To_Visit())
        Try_To_Finish();
}

void File_Mxf::Try_To_Finish()
{
    if (Is_Done())
        return;
    const std::uint64_t half = Input_Size / 2;
    if (!Is_Child && Tail_Mode && Input_Size != All_Ones && Parse_Speed < 1.0f && End_Limit == All_Ones
        && half > Body_Read_Limit) {
        End_Limit = half + Body_Read_Limit;
        Jump_And_Reset(half);
        Tail_Mode = false;
        Streams_Countdown = -1;
        return;
    }
    Finish_Sequence();
}

void File_Mxf::On_Pass_Done()
{
    if (Is_Done())
        return;
    // The growing-file check also follows the pass that met the open header: whether
    // the file is measured again must not depend on where the input was cut.
    Growing_File_Step();
    if (End_Limit != All_Ones && Input_Position() >= End_Limit) {
        Finish_Sequence();
        return;
    }
    if (Input_Size == All_Ones || Sat_Add(Buffer_Start, Buffer_Length) < Input_Size)
        return;
    if (Tail_Mode && Previous_Partition != 0 && Partitions_To_Visit.empty() && !Rip_Read
        && Previous_Partition_To_Visit())
        return;
    if (!Jump_Pending())
        Try_To_Finish();
}

// ---- Each new buffer ---------------------------------------------------------------------------

void File_Mxf::Growing_File_Step()
{
    if (Is_Child || Parse_Speed < 1.0f || !Config || !Config->Growth_Seen || Growing_Header_Closed
        || Growing_Checked_At == Bytes_Fed)
        return;
    Growing_Checked_At = Bytes_Fed;
    Check_Growing_File();
}

void File_Mxf::On_Raw_Buffer()
{
    if (!Is_Child && Parse_Speed >= 1.0f && Config) {
        Growing_File_Step();
        if (Config->Total_Size != 0 && Config->Total_Size != All_Ones)
            Config->Write_Progress(float(double(Bytes_Fed) / double(Config->Total_Size)));
    }
    if ((Jumped_From_Rip || Jumped_To_Footer) && !Jump_Check())
        return;
    if (!Is_Done() && !Jump_Pending())
        Rip_Length_Check();
}

void File_Mxf::Check_Growing_File()
{
    OrnLib::DiskFile file;
    if (File_Name.empty() || !file.Open_Path(File_Name, OrnLib::DiskFile::Mode_Read))
        return;
    std::vector<std::uint8_t> start(Growing_Check_Bytes);
    const std::uint32_t count = file.Read_Bytes(start.data(), std::uint32_t(start.size()));
    file.Release_Handle();
    if (count <= 16)
        return;
    bool closed = false;
    for (std::uint32_t offset = 0; offset + 16 < count && !closed; ++offset)
        closed = Is_Closed_Header_Key(start.data() + offset);
    if (!closed)
        return;

    // One nested analysis per file: the first closed header found is measured, and the
    // check is not made again. The nested analysis keeps its settings to itself.
    Growing_Header_Closed = true;
    Config->Header_Closed_Seen = true;
    std::unique_ptr<Nested_Analysis> nested = Make_Nested_Analysis();
    if (!nested)
        return;
    nested->Apply_Option(u"ParseSpeed", u"0");
    nested->Apply_Option(u"Demux", u"");
    if (nested->Run_On_Name(File_Name) == 0)
        return;
    static constexpr const char* copied[] = {"Format_Settings", "Duration", "FileSize"};
    for (const char* name : copied) {
        const WideText value = nested->Field_By_Name(Stream_General, 0, WideText::Text_Of_Utf8(name));
        if (!value.empty())
            Put_Field_Named(Stream_General, 0, name, value, true);
    }
}

bool File_Mxf::Jump_Check()
{
    const std::uint64_t position = Input_Position();
    if (Input_Size == All_Ones || Sat_Sub(Input_Size, position) <= 16)
        return true;
    const std::uint64_t in_buffer = Sat_Sub(Buffer_Length, Parse_Offset);
    if (in_buffer < 16) {
        Ask_More_Data();
        return false;
    }
    const bool from_rip = Jumped_From_Rip;
    Jumped_From_Rip = false;
    Jumped_To_Footer = false;
    if (Is_Partition_Pack_Key(Buffer + Parse_Offset))
        return true;
    // No partition pack where one was announced: the random index pack is tried once,
    // then the parser finishes.
    if (from_rip || Jumped_To_Rip) {
        Try_To_Finish();
        return false;
    }
    Tail_Mode = true;
    Jumped_To_Rip = true;
    if (Input_Size >= 4)
        Jump_And_Reset(Input_Size - 4);
    return false;
}

void File_Mxf::Rip_Length_Check()
{
    if (Effective_Parse_Speed() >= 1.0f || Input_Size == All_Ones || Input_Size < 4
        || Input_Position() != Input_Size - 4)
        return;
    if (Sat_Sub(Buffer_Length, Parse_Offset) < 4) {
        Ask_More_Data();
        return;
    }
    const std::uint8_t* p = Buffer + Parse_Offset;
    const std::uint64_t length = std::uint64_t(p[0]) << 24 | std::uint64_t(p[1]) << 16 | std::uint64_t(p[2]) << 8 | p[3];
    if (length >= 20 && length < Input_Size / 2)
        Jump_And_Reset(Input_Size - length);
}

// ---- Position reset --------------------------------------------------------------------------

void File_Mxf::On_Position_Reset()
{
    const std::uint64_t target = Wanted_Position;

    // A clip read in pieces goes on when the target lies in its value (from its first
    // byte to before its end); any other target ends it.
    if (Partial_End != 0) {
        if (target != All_Ones && Partial_Begin <= target && target < Partial_End) {
            In_Sync = true; // reading goes on inside the value, without searching for a key
        } else {
            Stop_Piecewise_Reading();
            In_Sync = false;
        }
    }

    const std::uint64_t start_time = Round_Half_Up(Start_Delay * 1e9);
    for (auto& [number, essence] : Essences) {
        if (!essence.Parser)
            continue;
        essence.Parser->Reset_Position();
        essence.Frame_Times = QuorvintaLib::Frame_Info{};
        if (target == 0) {
            essence.Frame_Times.Decode_Time = start_time;
            essence.Frame_Number = 0;
        } else {
            essence.Frame_Number = All_Ones;
        }
    }
    if (target == 0) {
        Frame_Info = QuorvintaLib::Frame_Info{};
        Frame_Info.Decode_Time = start_time;
        Frame_Number = 0;
    } else {
        Frame_Number = All_Ones;
    }

    Partitions_Pos = 0;
    if (Partition_Size_Pending && target != All_Ones) {
        // After a jump, the record of a pack whose size was still pending is incomplete:
        // it goes, with its position, so that the pack is read again when the walk comes
        // back to it. That is the last record when partitions are read in file order; in
        // the tail walk it can be another, so every record without a pack size goes. (A
        // reset without a jump, at the end of the parse, keeps the record of a pack that
        // the input end cut.)
        for (auto at = Partitions.begin(); at != Partitions.end();)
            if (at->Pack_Size == All_Ones) {
                Partition_Positions_Seen.erase(at->Position);
                at = Partitions.erase(at);
            } else {
                ++at;
            }
        Partition_Size_Pending = false;
        ++Partition_Generation;
    }
    First_Essence_Seen = false;
    System_Item_Size_Pending = false;
    Last_Element_Known = false;
}

// ---- Duration detection ----------------------------------------------------------------------

bool File_Mxf::Detect_Duration()
{
    // A File_Mxf inside another parser reads bytes of its container's file: an analysis
    // of that file would find another format.
    if (Duration_Detected || Is_Child)
        return false;
    std::unique_ptr<Nested_Analysis> nested = Make_Nested_Analysis();
    if (!nested)
        return false;
    nested->Apply_Option(u"File_IsDetectingDuration", u"1");
    nested->Apply_Option(u"File_KeepInfo", u"1");
    nested->Apply_Option(u"ParseSpeed", u"0");
    nested->Apply_Option(u"Demux", u"");
    const std::uint32_t found = File_Name.empty() ? nested->Run_On_Input_Of(*this) : nested->Run_On_Name(File_Name);
    if (found == 0 || nested->Field_By_Name(Stream_General, 0, u"Format") != u"MXF")
        return false;
    const WideText mode = nested->Field_By_Name(Stream_General, 0, u"OverallBitRate_Mode");
    bool merged = false;
    nested->Visit_Parser([&](File__Analyze& parser) {
        if (auto* mxf = dynamic_cast<File_Mxf*>(&parser)) {
            Merge_Detected(*mxf, mode);
            merged = true;
        }
    });
    if (!merged)
        return false;
    Duration_Detected = true;
    return true;
}

void File_Mxf::Merge_Detected(File_Mxf& nested, const WideText& bit_rate_mode)
{
    // Records known on both sides are kept once: a partition or a segment counted twice
    // would shift every position reckoned from them.
    for (const Partition& p : nested.Partitions) {
        const auto at = std::lower_bound(Partitions.begin(), Partitions.end(), p.Position,
                                         [](const Partition& q, std::uint64_t value) { return q.Position < value; });
        if (at == Partitions.end() || at->Position != p.Position)
            Partitions.insert(at, p);
        else if (at->Pack_Size == All_Ones)
            *at = p;
        Partition_Positions_Seen.insert(p.Position);
    }
    for (const Index_Segment& s : nested.Index_Segments)
        if (std::none_of(Index_Segments.begin(), Index_Segments.end(),
                         [&](const Index_Segment& own) { return own.Position == s.Position; }))
            Index_Segments.push_back(s);
    std::stable_sort(Index_Segments.begin(), Index_Segments.end(),
                     [](const Index_Segment& a, const Index_Segment& b) { return a.Position < b.Position; });
    ++Partition_Generation;
    ++Index_Generation;
    System_Item_Size = nested.System_Item_Size;
    Clip_Begin = nested.Clip_Begin;
    Clip_End = nested.Clip_End;
    Clip_Header_Size = nested.Clip_Header_Size;
    Clip_Key = nested.Clip_Key;
    Tracks = nested.Tracks;
    for (auto& [uid, track] : Tracks)
        track.Stream_Finish_Done = false;

    // Constant bit rate without an index: the essence between the header metadata and
    // the footer divides into edit units of the containers' duration.
    if (bit_rate_mode != u"CBR" || Partitions.size() != 2 || Partitions[0].Footer_Position != Partitions[1].Position
        || Descriptors.empty())
        return;
    std::uint64_t duration = 0;
    for (const auto& [uid, d] : Descriptors) {
        if (d.ContainerDuration == All_Ones || d.ContainerDuration == 0)
            continue;
        if (duration != 0 && duration != d.ContainerDuration)
            return;
        duration = d.ContainerDuration;
    }
    if (duration == 0)
        return;
    const std::uint64_t body = Sat_Sub(Partitions[0].Footer_Position, Metadata_End(Partitions[0]));
    Cbr_Bytes_Per_Unit = body % duration == 0 ? body / duration : 0;
}

} // namespace QuorvintaLib
