// File_Lxf: the time index of the video packets and seeking. LXF has no index of its own:
// the packets seen (and, before the first seek, those a quick second reading of the file
// sees) give positions and times, and a time is found by jumping between known
// positions, reading one packet header at each landing point, until the random-access
// picture that covers it is known.
#include "parsers/broadcast/File_Lxf.h"

#include <algorithm>

#include "framework/Nested_Analysis.h"

namespace QuorvintaLib {

namespace {

std::uint32_t Le32(const std::uint8_t* p) { return std::uint32_t(p[0]) | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }

std::uint64_t Le64(const std::uint8_t* p) { return std::uint64_t(Le32(p)) | std::uint64_t(Le32(p + 4)) << 32; }

// Bytes of a packet header the landing point reads: its times and its picture type.
constexpr std::uint64_t Landing_Bytes = 72;

bool Is_Random_Access(const Lxf_Index_Entry& entry) { return entry.Picture_Type != 2 && entry.Picture_Type != 3; }

} // namespace

// ---- Recording -----------------------------------------------------------------------------

void File_Lxf::Record_Index_Entry(std::uint64_t position, const Lxf_Index_Entry& entry) { Time_Index[position] = entry; }

void File_Lxf::Record_Video_Packet(std::uint64_t position, std::uint64_t time_stamp, std::uint64_t duration,
                                   std::uint8_t picture_type)
{
    // The audio packet of the same frame comes first: a seek to the frame lands there.
    if (Audio_Anchor.Position != All_Ones && Audio_Anchor.Entry.Start == time_stamp) {
        position = Audio_Anchor.Position;
        Audio_First = true;
    }
    Record_Index_Entry(position, {time_stamp, Sat_Add(time_stamp, duration), duration, picture_type});
}

bool File_Lxf::Seek_Landing()
{
    const std::uint64_t position = Input_Position();
    if (Byte_Target != All_Ones) {
        // A byte seek lands on the first packet at or after its byte: that packet's
        // times tell which frame holds the byte, and the search goes on for it.
        if (Buffer_Length - Parse_Offset < Landing_Bytes)
            return false;
        const std::uint8_t* p = Buffer + Parse_Offset;
        const std::uint32_t version = Le32(p + 8);
        const std::uint64_t time_stamp = version == 0 ? Le32(p + 24) : version == 1 ? Le64(p + 24) : 0;
        const bool video = Le32(p + 16) == 0;
        // The packet before this one holds the byte: where each frame's video comes
        // first, a video packet here follows the frame holding it and an audio packet
        // belongs to it; where the audio comes first, the other way round.
        const bool after = position > Byte_Target && video != Audio_First;
        Byte_Target = All_Ones;
        Aim_At_Frame(time_stamp, after);
    }
    bool added = false;
    if (Time_Index.find(position) == Time_Index.end()) {
        if (Buffer_Length - Parse_Offset < Landing_Bytes)
            return false;
        const std::uint8_t* p = Buffer + Parse_Offset;
        if (Le32(p + 16) == 0) {
            Lxf_Version = Le32(p + 8);
            std::uint64_t time_stamp = 0, duration = 0;
            if (Lxf_Version == 0) {
                time_stamp = Le32(p + 24);
                duration = Le32(p + 28);
            } else if (Lxf_Version == 1) {
                time_stamp = Le64(p + 24);
                duration = Le64(p + 32);
            }
            const std::uint8_t picture_type = std::uint8_t(Le32(p + (Lxf_Version == 0 ? 32 : 40)) >> 22 & 3);
            Record_Index_Entry(position, {time_stamp, Sat_Add(time_stamp, duration), duration, picture_type});
            Index_Step = 2;
            added = true;
        }
    }
    // A search that lands again and again where nothing is new, without moving its
    // target, ends here: the packets are read from this one on. (The target only moves
    // down and the steps halve 63 times at most before it moves: the last resort.)
    Idle_Landings = added ? 0 : Idle_Landings + 1;
    if (Idle_Landings >= Max_Idle_Landings) {
        End_Search();
        return true;
    }
    return Serve_Seek_Request(Seek_Time_Ns, All_Ones, 0) == 0;
}

// ---- Preparation -----------------------------------------------------------------------------

bool File_Lxf::Prepare_Time_Index()
{
    // The second reading goes through the reader this analysis has, with the least
    // reading and no frame delivery; those settings are its own, nothing process-wide
    // changes while it runs.
    std::unique_ptr<Nested_Analysis> nested = Make_Measuring_Analysis();
    if (!nested)
        return false;
    if (nested->Run_On_Input_Of(*this) == 0 || nested->Field_By_Name(Stream_General, 0, u"Format") != u"LXF")
        return false;
    // The end entry closes the video, just after its last packet: the audio may run on
    // past it (a time there has no picture to land on), and no search may look for a
    // picture in the audio-only stretch after it.
    std::uint64_t last_position = All_Ones, end = 0;
    nested->Visit_Parser([&](File__Analyze& parser) {
        if (const auto* other = dynamic_cast<const File_Lxf*>(&parser)) {
            Audio_First = Audio_First || other->Audio_First;
            for (const auto& [position, entry] : other->Time_Index) {
                Record_Index_Entry(position, entry);
                last_position = position;
                end = std::max(end, entry.End);
            }
        }
    });
    if (last_position == All_Ones) {
        // No video packet was read: nothing to land on.
        last_position = Input_Size == All_Ones ? 0 : Input_Size;
        end = 0;
    }
    Record_Index_Entry(Sat_Add(last_position, 1), {end, end, 0, 0xFF});
    Index_Step = 2;
    Index_Ready = true;
    return true;
}

// ---- Seek requests ---------------------------------------------------------------------------

void File_Lxf::Jump_And_Reset(std::uint64_t position)
{
    // The format is known from the second reading: a seek may come before this parser
    // has seen a packet, and a jump needs a recognised format.
    if (!Is_Recognised())
        Confirm_Format();
    Stop_End_Read();
    Reset_Position();
    Jump_To_Offset(position);
}

int File_Lxf::End_Search()
{
    Seek_Target = All_Ones;
    Byte_Target = All_Ones;
    Idle_Landings = 0;
    return 0;
}

int File_Lxf::Serve_Seek_Request(std::uint64_t method, std::uint64_t value, std::uint64_t)
{
    if (!Index_Ready && !Prepare_Time_Index())
        return 0;

    switch (method) {
    case Seek_Byte_Offset:
    case Seek_Permyriad: {
        std::uint64_t offset = value;
        if (method == Seek_Permyriad) {
            const unsigned __int128 part =
                static_cast<unsigned __int128>(Input_Size == All_Ones ? 0 : Input_Size) * value / 10000;
            offset = part > All_Ones ? All_Ones : std::uint64_t(part);
        }
        return Seek_Frame_Holding(offset);
    }
    case Seek_Frame_Number:
        Derive_Frame_Rate(Video_Time);
        // Before any video packet was read here, the first one indexed gives the rate,
        // as it would once read.
        if (Frame_Rate == 0)
            for (const auto& [position, entry] : Time_Index)
                if (entry.Picture_Type != 0xFF && entry.Duration != 0 && entry.Duration != All_Ones) {
                    Frame_Rate = Time_Base / double(entry.Duration);
                    break;
                }
        if (Frame_Rate == 0)
            return -1;
        value = Round_Half_Up(double(value) / Frame_Rate * 1e9);
        [[fallthrough]];
    case Seek_Time_Ns: {
        bool time_zero = false;
        if (value != All_Ones) {
            const std::uint64_t target = Round_Half_Up(double(value) * Time_Base / 1e9);
            if (Time_Index.empty() || target >= Time_Index.rbegin()->second.End)
                return 2;
            Seek_Target = target;
            Idle_Landings = 0;
            time_zero = value == 0;
        } else if (Seek_Target == All_Ones) {
            return 0;
        }
        return Continue_Search(time_zero);
    }
    default:
        return -1;
    }
}

void File_Lxf::Aim_At_Frame(std::uint64_t time_stamp, bool before)
{
    // Just past the start of the frame, or just before it: the search's window of one
    // millisecond must not reach the neighbouring frame.
    const std::uint64_t margin = Round_Half_Up(Time_Base / 1000);
    Seek_Target = before ? Sat_Sub(Sat_Sub(time_stamp, margin), 1) : Sat_Add(Sat_Add(time_stamp, margin), 1);
    Idle_Landings = 0;
    Index_Step = 2;
}

int File_Lxf::Seek_Frame_Holding(std::uint64_t offset)
{
    // A byte stands for the frame whose packets hold it, delivered from the random-access
    // picture it depends on, as a time seek to that frame is. The video packet at or
    // before the byte holds it when the next picture is indexed too; else the packet
    // found at the byte tells.
    auto next = Time_Index.upper_bound(offset);
    if (next != Time_Index.begin()) {
        auto at = std::prev(next);
        if (at->second.Picture_Type == 0xFF && at != Time_Index.begin()) {
            next = at; // past the end entry: the last video packet's frame holds it
            at = std::prev(at);
        }
        if (at->second.Picture_Type != 0xFF
            && (next == Time_Index.end() || next->second.Picture_Type == 0xFF || at->second.End == next->second.Start)) {
            Aim_At_Frame(at->second.Start, false);
            return Continue_Search(false);
        }
    }
    Byte_Target = offset;
    Seek_Target = 0; // a search is under way: the landing tells its target
    Jump_And_Reset(offset);
    return 1;
}

int File_Lxf::Continue_Search(bool time_zero)
{
    // One millisecond on each side of the target; none below it near the start.
    const std::uint64_t margin = Round_Half_Up(Time_Base / 1000);
    const std::uint64_t low = Seek_Target > 1000000 ? Sat_Sub(Seek_Target, margin) : Seek_Target;
    const std::uint64_t high = Sat_Add(Seek_Target, margin);
    // Targets moved before an entry saturate at 0: an entry within the first
    // millisecond must not send the search near 2^64.
    const auto before = [margin](std::uint64_t start) { return Sat_Sub(Sat_Sub(start, margin), 1); };

    for (auto it = Time_Index.begin(); it != Time_Index.end(); ++it) {
        if (it->second.Start > high) {
            // Bisect between the entry before and this one.
            auto right = it;
            if (right == Time_Index.begin()) {
                // Nothing is indexed before the target: the first entry is the nearest.
                Jump_And_Reset(right->first);
                End_Search();
                return 1;
            }
            auto left = std::prev(right);
            if (Index_Step == 0) {
                // The steps have halved down to nothing: nothing lies between the two.
                // The target moves before the left entry, which becomes the right one.
                Seek_Target = before(left->second.Start);
                Idle_Landings = 0;
                right = left;
                if (right == Time_Index.begin()) {
                    Jump_And_Reset(right->first);
                    End_Search();
                    return 1;
                }
                left = std::prev(right);
                Index_Step = 2;
            }
            Jump_And_Reset(left->first + (right->first - left->first) / Index_Step);
            Index_Step <<= 1;
            return 1;
        }
        if (it->second.End < low)
            continue;

        // Found: back to the random-access picture the found one depends on.
        while (!Is_Random_Access(it->second) && it != Time_Index.begin()) {
            const auto previous = std::prev(it);
            if (previous->second.End != it->second.Start) {
                // The pictures in between are not indexed yet: look between the two.
                Seek_Target = before(it->second.Start);
                Idle_Landings = 0;
                Jump_And_Reset(previous->first + (it->first - previous->first) / 2);
                return 1;
            }
            it = previous;
        }
        if (time_zero)
            for (Lxf_Stream& stream : Video_Streams)
                if (stream.Parser)
                    stream.Parser->Next_Frame_Number = 0;
        Jump_And_Reset(it->first);
        End_Search();
        return 1;
    }
    return End_Search();
}

} // namespace QuorvintaLib
