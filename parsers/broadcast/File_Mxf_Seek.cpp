// File_Mxf: seeking by byte offset, fraction of the file, time or frame number. A
// request becomes a file position from what is known of the file: the partitions and
// their metadata sizes, the index table segments (SMPTE 377M), the PCM byte rate of a
// single sound descriptor, the last clip-wrapped element, or the constant bytes per edit
// unit that the duration detection found. Most of that is known only once the whole
// file was looked at, so the first seek runs the duration detection. Requests on a file
// whose essence lies in other files go to those.
#include "parsers/broadcast/File_Mxf.h"

#include "parsers/audio/File_ChannelGrouping.h"
#include "parsers/disc/File__Linked_Files.h"

namespace QuorvintaLib {

namespace {

constexpr int Found = 1;
constexpr int Impossible = 2;
constexpr int Unsupported = -1;

// A non-negative product or quotient computed in floating point, truncated toward zero
// and saturated at 2^64 - 1.
std::uint64_t Truncate(double value)
{
    if (!(value > 0))
        return 0;
    return value >= 18446744073709551615.0 ? All_Ones : std::uint64_t(value);
}

bool Block_Align_Known(std::uint16_t align) { return align != 0 && align != 0xFFFF; }

} // namespace

// A byte seek: Found with its target, or Impossible.
int File_Mxf::Seek_Byte_Target(std::uint64_t x, std::uint64_t& target)
{
    target = 0;
    if (Partitions.empty())
        return Found;
    // The partition that holds X: the last that starts at or before it. A position
    // before the first partition (a run-in) belongs to the first one, whose body origin
    // then lies after it.
    std::size_t i = 0;
    while (i < Partitions.size() && Partitions[i].Position < x)
        ++i;
    if ((i == Partitions.size() || Partitions[i].Position != x) && i > 0)
        --i;
    Partitions_Pos = std::uint32_t(i);
    const Partition& holder = Partitions[i];
    const std::uint64_t b = Sat_Sub(Metadata_End(holder), holder.Body_Offset);
    if ((Clip_Begin != All_Ones && x < Clip_Begin) || x < b)
        return Found;

    const Descriptor* only = Only_Descriptor();
    if (Partial_End != 0 && only && Byte_Rate_Known(*only) && Block_Align_Known(only->BlockAlign)
        && only->SampleRate != 0) {
        target = x;
        if (x <= b)
            return Found;
        const double d = double(only->Byte_Rate) / only->SampleRate;
        const std::uint64_t n = Truncate(double(Sat_Sub(x, Partial_Begin)) / d);
        std::uint64_t offset = Round_Half_Up(double(n) * d);
        offset -= offset % only->BlockAlign;
        target = Sat_Add(Partial_Begin, offset);
        return Found;
    }
    if (Partial_End != 0 && !Index_Segments.empty() && Index_Segments.front().EditUnitByteCount != 0) {
        std::uint64_t a = 0;
        std::size_t stop = Index_Segments.size();
        for (std::size_t s = 0; s < Index_Segments.size(); ++s) {
            const Index_Segment& segment = Index_Segments[s];
            const std::uint64_t span = Sat_Mul(segment.IndexDuration, segment.EditUnitByteCount);
            if (segment.IndexDuration == 0 || x < Sat_Add(Sat_Add(a, span), b)) {
                stop = s;
                break;
            }
            a = Sat_Add(a, span);
        }
        if (stop == Index_Segments.size())
            return Impossible;
        const std::uint64_t unit = Index_Segments[stop].EditUnitByteCount;
        target = unit == 0 ? x : Sat_Add(Sat_Add(Partial_Begin, a), Sat_Sub(Sat_Sub(x, a), b) / unit * unit);
        return Found;
    }
    if (Partial_End == 0)
        return Seek_Edit_Unit_Of(x, target);
    target = x;
    return Found;
}

std::uint64_t File_Mxf::Essence_End() const
{
    // The footer partition holds no essence (SMPTE 377M); its position comes from the
    // packs, so it counts only where a pack was found there, as the last partition.
    if (Footer_Partition != All_Ones && !Partitions.empty() && Partitions.back().Position == Footer_Partition
        && Partitions.size() > 1)
        return Footer_Partition;
    return Input_Size;
}

int File_Mxf::Seek_Edit_Unit_Of(std::uint64_t x, std::uint64_t& target)
{
    // A byte in frame-wrapped essence is a request for the edit unit (content package)
    // that holds it: delivery starts at its first element, not inside one. A byte past
    // the essence belongs to the last edit unit.
    target = x;
    const std::uint64_t end = Essence_End();
    if (end != All_Ones && end > 0 && x >= end)
        x = end - 1;
    const std::uint64_t metadata = Metadata_Before(x);
    if (!Index_Segments.empty() && Index_Segments.front().EditUnitByteCount != 0) {
        const std::uint64_t base = Sat_Add(Partial_Header_Size, metadata);
        std::uint64_t before = 0, units = 0;
        const std::size_t i = Find_Constant_Segment(x, base, true, before, units);
        if (i == Index_Segments.size())
            return Found;
        const std::uint64_t start = Sat_Add(base, before);
        const std::uint64_t unit = Sat_Add(Index_Segments[i].EditUnitByteCount, System_Item_Step());
        if (x >= start)
            target = Sat_Add(start, (x - start) / unit * unit);
        return Found;
    }
    if (!Index_Segments.empty() && !Index_Segments.front().Entries.empty()) {
        // Then back to the edit unit that decodes alone, as a frame seek steps back.
        Entry_Hit hit;
        if (x >= metadata && Find_Index_Entry(x - metadata, hit))
            return Seek_Frame_Target(hit.Unit, target);
        return Found;
    }
    if (Cbr_Bytes_Per_Unit != 0 && !Partitions.empty()) {
        const std::uint64_t origin = Metadata_End(Partitions.front());
        if (x >= origin)
            target = Sat_Add(origin, (x - origin) / Cbr_Bytes_Per_Unit * Cbr_Bytes_Per_Unit);
    }
    return Found;
}

void File_Mxf::Restore_Clip_State()
{
    Partial_Begin = Clip_Begin;
    Partial_End = Clip_End;
    Partial_Header_Size = Clip_Header_Size;
    Current_Key = Clip_Key;
    Needs_Sync = false;
    // The sub-parser that cut the clip hands the cutting back: this parser cuts it again
    // from the target on. A channel grouping keeps delivering: it sends each piece it is
    // given (one PCM edit unit, cut here) as its frame, and the first piece after the
    // seek would leave twice.
    if (Cut_Frames && Essences.size() == 1) {
        File__Analyze* parser = Essences.begin()->second.Parser.get();
        if (Delivers_Own_Frames(parser) && !dynamic_cast<const File_ChannelGrouping*>(parser)) {
            parser->Demux_Level = 1;
            parser->Cut_Frames = false;
        }
    }
}

// A frame seek: Found with its target, Impossible or Unsupported.
int File_Mxf::Seek_Frame_Target(std::uint64_t f, std::uint64_t& target)
{
    target = 0;
    const Descriptor* only = Only_Descriptor();
    std::uint64_t o = 0;
    if (const Descriptor* pcm = Pcm_Like_Descriptor(); pcm && Block_Align_Known(pcm->BlockAlign)) {
        if (!First_Essence_Seen) {
            First_Essence_Set_Up();
            First_Essence_Seen = true;
        }
        o = Truncate(double(f) * double(pcm->Byte_Rate) / pcm->SampleRate);
        o -= o % pcm->BlockAlign;
    } else if (!Index_Segments.empty() && Index_Segments.front().EditUnitByteCount != 0) {
        const Index_Segment& first = Index_Segments.front();
        if (only && only->SampleRate != first.IndexEditRate && only->SampleRate != 0)
            f = Round_Half_Up(double(f) / only->SampleRate * first.IndexEditRate);
        const Index_Segment& last = Index_Segments.back();
        if (last.IndexDuration != 0 && last.IndexStartPosition != All_Ones
            && f >= Sat_Add(last.IndexStartPosition, last.IndexDuration))
            return Impossible;
        for (const Index_Segment& segment : Index_Segments) {
            if (segment.IndexDuration == 0 || f <= Sat_Add(segment.IndexStartPosition, segment.IndexDuration)) {
                o = Sat_Add(o, Sat_Mul(Sat_Sub(f, segment.IndexStartPosition), segment.EditUnitByteCount));
                break;
            }
            o = Sat_Add(o, Sat_Mul(segment.IndexDuration, segment.EditUnitByteCount));
        }
    } else if (!Index_Segments.empty() && !Index_Segments.front().Entries.empty()) {
        std::size_t i = 0;
        while (i < Index_Segments.size()
               && !(Index_Segments[i].IndexStartPosition <= f
                    && f < Sat_Add(Index_Segments[i].IndexStartPosition, Index_Segments[i].IndexDuration)))
            ++i;
        if (i == Index_Segments.size())
            return Impossible;
        // A segment may list fewer entries than its duration: a frame without an entry
        // has no place to go to.
        auto entry_of = [this](std::size_t segment, std::uint64_t frame) -> const Index_Entry* {
            const Index_Segment& s = Index_Segments[segment];
            const std::uint64_t e = frame - s.IndexStartPosition;
            return e < s.Entries.size() ? &s.Entries[std::size_t(e)] : nullptr;
        };
        const Index_Entry* entry = entry_of(i, f);
        if (!entry)
            return Impossible;
        // Back to a frame that can be decoded alone; in the first segment no further
        // than its first entry. Each step moves one entry back, so the walk is bounded
        // by the entries listed.
        while (entry->Prediction_Flags != 0) {
            const Index_Segment& s = Index_Segments[i];
            if (f <= s.IndexStartPosition) {
                if (i == 0)
                    break;
                --i;
            }
            --f;
            const Index_Segment& now = Index_Segments[i];
            if (f < now.IndexStartPosition || f >= Sat_Add(now.IndexStartPosition, now.IndexDuration))
                return Impossible;
            entry = entry_of(i, f);
            if (!entry)
                return Impossible;
        }
        o = entry->StreamOffset;
    } else {
        if (Cbr_Bytes_Per_Unit == 0 || Partitions.empty())
            return Unsupported;
        target = Sat_Add(Sat_Mul(f, Cbr_Bytes_Per_Unit), Metadata_End(Partitions.front()));
        return target >= Essence_End() ? Impossible : Found;
    }

    // The metadata of the partitions before the target, and the system items of the
    // edit units before it where the index leaves them out.
    const std::uint64_t sis = Sat_Mul(System_Item_Step(), f);
    std::uint64_t m = 0;
    for (Partitions_Pos = 0; Partitions_Pos < Partitions.size()
                             && Partitions[Partitions_Pos].Position <= Sat_Add(Sat_Add(sis, m), o);
         ++Partitions_Pos) {
        const Partition& p = Partitions[Partitions_Pos];
        m = Sat_Add(m, Sat_Add(Sat_Add(p.Pack_Size, p.Header_Byte_Count), p.Index_Byte_Count));
    }
    // The clip's header size counts where the clip's reading state comes back.
    const std::uint64_t header = Clip_Begin != All_Ones ? Clip_Header_Size : Partial_Header_Size;
    target = Sat_Add(Sat_Add(Sat_Add(sis, header), m), o);
    // A frame at or past the end of the essence has nothing to deliver.
    if (target >= Essence_End())
        return Impossible;
    if (Clip_Begin != All_Ones)
        Restore_Clip_State();
    return Found;
}

int File_Mxf::Serve_Seek_Request(std::uint64_t method, std::uint64_t value, std::uint64_t stream_id)
{
    if (ReferenceFiles)
        return ReferenceFiles->Seek(method, value, stream_id);
    if (!Duration_Detected && !Detect_Duration())
        return 0;

    std::uint64_t target = 0;
    int result = Unsupported;
    switch (method) {
    case Seek_Byte_Offset:
        result = Seek_Byte_Target(value, target);
        break;
    case Seek_Permyriad: {
        const unsigned __int128 x = static_cast<unsigned __int128>(Input_Size == All_Ones ? 0 : Input_Size) * value / 10000;
        result = Seek_Byte_Target(x > All_Ones ? All_Ones : std::uint64_t(x), target);
        break;
    }
    case Seek_Time_Ns: {
        const Descriptor* timed = nullptr;
        for (const auto& [uid, d] : Descriptors)
            if (d.SampleRate != 0) {
                timed = &d;
                break;
            }
        if (!timed)
            return -1;
        if (TimeCode_Start != All_Ones) {
            const std::uint64_t start = Round_Half_Up(Start_Delay * 1e9);
            if (value < start)
                return 2;
            value -= start;
        }
        // The frame shown at that time: the last that starts at or before it (a rounded
        // count would land on the next frame from half a frame on). The small margin
        // keeps a time given at a frame's start, in milliseconds, on that frame.
        const double frames = double(value) / 1e9 * timed->SampleRate;
        result = Seek_Frame_Target(Truncate(frames + 1e-6), target);
        break;
    }
    case Seek_Frame_Number:
        result = Seek_Frame_Target(value, target);
        break;
    default:
        return -1;
    }
    if (result != Found)
        return result;
    Jump_And_Reset(target);
    return Found;
}

} // namespace QuorvintaLib
