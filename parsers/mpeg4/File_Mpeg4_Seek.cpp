// File_Mpeg4: seek requests. A byte offset, a position in ten-thousandths, a time or a
// frame number becomes a sample of one reference track (the first video track, else the
// first sound track), found from its sample tables; the reading goes back from it to the
// sync sample at or before it, so that what is delivered first can be decoded, and jumps
// to that sample's own offset (its chunk's offset and the sizes of the samples before it
// in the chunk: ISO/IEC 14496-12 8.7.4, 8.7.5). The position reset then aims every
// track's sample count at the first of its samples from there.
//
// A seek asked before the samples are listed (the movie not read yet, or its tables not
// whole) is kept and served when the reading of the samples starts.
#include "parsers/mpeg4/File_Mpeg4.h"

#include "framework/Nested_Analysis.h"
#include "parsers/disc/File__Linked_Files.h"

namespace QuorvintaLib {

namespace {

constexpr int Seek_Done = 1;
constexpr int Seek_Nothing = 0;
constexpr int Seek_Outside = 2;
constexpr int Seek_Unavailable = -1;

// Calls `visit(chunk, first_sample, samples)` for every chunk in table order, the
// sample-to-chunk runs walked as the sample listing walks them, until it answers false.
template <class Visit> void For_Each_Chunk(const Mpeg4_Track& track, Visit visit)
{
    if (track.stsc.empty())
        return;
    std::size_t run = 0;
    std::uint64_t first = 0;
    for (std::size_t chunk = 0; chunk < track.stco.size(); ++chunk) {
        while (run + 1 < track.stsc.size() && track.stsc[run + 1].FirstChunk <= chunk + 1)
            ++run;
        const std::uint32_t samples = track.stsc[run].SamplesPerChunk;
        if (!visit(chunk, first, samples))
            return;
        first = File__Analyze::Sat_Add(first, samples);
    }
}

} // namespace

const Mpeg4_Track* File_Mpeg4::Seek_Reference_Track(std::uint32_t* track_id) const
{
    for (StreamCategory kind : {Stream_Video, Stream_Audio})
        for (const auto& [id, track] : Tracks)
            if (track.StreamKind == kind) {
                if (track_id)
                    *track_id = id;
                return &track;
            }
    return nullptr;
}

// ---- Sample-table arithmetic ----------------------------------------------------------

std::uint64_t File_Mpeg4::Chunk_Of_Sample(const Mpeg4_Track& track, std::uint64_t sample, std::uint64_t* first_sample)
{
    if (track.stsc.empty())
        return All_Ones;
    // The samples of the runs before the one that holds the sample; the last run holds
    // every sample after them.
    std::uint64_t before = 0;
    std::size_t run = 0;
    for (; run + 1 < track.stsc.size(); ++run) {
        const std::uint64_t samples = Sat_Sub(track.stsc[run + 1].FirstChunk, track.stsc[run].FirstChunk)
                                      * std::uint64_t(track.stsc[run].SamplesPerChunk);
        if (Sat_Add(before, samples) > sample)
            break;
        before = Sat_Add(before, samples);
    }
    const std::uint32_t per_chunk = track.stsc[run].SamplesPerChunk;
    if (per_chunk == 0 || sample < before)
        return All_Ones;
    const std::uint64_t into_run = (sample - before) / per_chunk;
    const std::uint64_t chunk_number = Sat_Add(track.stsc[run].FirstChunk, into_run);
    if (chunk_number == 0 || chunk_number - 1 >= track.stco.size())
        return All_Ones;
    if (first_sample)
        *first_sample = before + into_run * per_chunk;
    return chunk_number - 1;
}

std::uint64_t File_Mpeg4::Size_Of_Sample(const Mpeg4_Track& track, std::uint64_t sample)
{
    if (track.stsz_Sample_Size != 0) {
        std::uint64_t size;
        return __builtin_mul_overflow(track.stsz_Sample_Size, track.stsz_Sample_Multiplier, &size) ? All_Ones : size;
    }
    // Every size read; the first list is only its beginning (the head limit), and the
    // longer of the two is the one to count in.
    const std::vector<std::uint64_t>& sizes = track.stsz_Total.size() >= track.stsz.size() ? track.stsz_Total : track.stsz;
    return sample < sizes.size() ? sizes[std::size_t(sample)] : All_Ones;
}

std::uint64_t File_Mpeg4::Offset_Of_Sample(const Mpeg4_Track& track, std::uint64_t sample)
{
    std::uint64_t first = 0;
    const std::uint64_t chunk = Chunk_Of_Sample(track, sample, &first);
    if (chunk == All_Ones)
        return All_Ones;
    std::uint64_t offset = track.stco[std::size_t(chunk)];
    if (track.stsz_Sample_Size != 0) {
        const std::uint64_t size = Size_Of_Sample(track, sample);
        std::uint64_t span;
        if (size == All_Ones || __builtin_mul_overflow(sample - first, size, &span))
            return All_Ones;
        return Sat_Add(offset, span);
    }
    for (std::uint64_t s = first; s < sample; ++s) {
        const std::uint64_t size = Size_Of_Sample(track, s);
        if (size == All_Ones)
            return All_Ones;
        offset = Sat_Add(offset, size);
    }
    return offset;
}

std::uint64_t File_Mpeg4::Sample_At_Offset(const Mpeg4_Track& track, std::uint64_t offset)
{
    // The chunk that starts last at or before the offset, then its last sample that does.
    std::uint64_t best_chunk = All_Ones, best_first = 0, best_count = 0;
    For_Each_Chunk(track, [&](std::size_t chunk, std::uint64_t first, std::uint32_t samples) {
        if (track.stco[chunk] <= offset
            && (best_chunk == All_Ones || track.stco[chunk] >= track.stco[std::size_t(best_chunk)])) {
            best_chunk = chunk;
            best_first = first;
            best_count = samples;
        }
        return true;
    });
    if (best_chunk == All_Ones || best_count == 0)
        return All_Ones;
    const std::uint64_t start = track.stco[std::size_t(best_chunk)];
    if (track.stsz_Sample_Size != 0) {
        const std::uint64_t size = Size_Of_Sample(track, best_first);
        if (size == 0 || size == All_Ones)
            return best_first;
        return best_first + std::min<std::uint64_t>((offset - start) / size, best_count - 1);
    }
    std::uint64_t sample = best_first;
    std::uint64_t at = start;
    for (std::uint64_t s = best_first; s + 1 < best_first + best_count; ++s) {
        const std::uint64_t size = Size_Of_Sample(track, s);
        if (size == All_Ones || Sat_Add(at, size) > offset)
            break;
        at = Sat_Add(at, size);
        sample = s + 1;
    }
    return sample;
}

std::uint64_t File_Mpeg4::First_Sample_From(const Mpeg4_Track& track, std::uint64_t offset)
{
    std::uint64_t found = All_Ones;
    For_Each_Chunk(track, [&](std::size_t chunk, std::uint64_t first, std::uint32_t samples) {
        const std::uint64_t start = track.stco[chunk];
        if (start >= offset) {
            found = first;
            return false;
        }
        // A chunk that begins before the offset holds it only when the next one begins
        // after it: its samples are counted into it by their sizes.
        if (chunk + 1 < track.stco.size() && track.stco[chunk + 1] <= offset)
            return true;
        if (track.stsz_Sample_Size != 0) {
            const std::uint64_t size = Size_Of_Sample(track, first);
            if (size == 0 || size == All_Ones)
                return true;
            const std::uint64_t into = (offset - start + size - 1) / size;
            if (into < samples) {
                found = first + into;
                return false;
            }
            return true;
        }
        // (Sizes the tables do not give: the next chunk's first sample.)
        std::uint64_t at = start;
        for (std::uint64_t s = first; s < first + samples; ++s) {
            if (at >= offset) {
                found = s;
                return false;
            }
            const std::uint64_t size = Size_Of_Sample(track, s);
            if (size == All_Ones)
                return true;
            at = Sat_Add(at, size);
        }
        return true;
    });
    return found;
}

std::uint64_t File_Mpeg4::Sync_Sample_At_Or_Before(const Mpeg4_Track& track, std::uint64_t sample)
{
    // A sample between two key frames, or after the last one, cannot be decoded alone:
    // the last key frame at or before it. Without a sync-sample table every sample is
    // one; a sample past the track's samples stays as asked and is found outside the
    // tables.
    if (track.stss.empty() || sample >= track.stts_FrameCount)
        return sample;
    std::uint64_t best = All_Ones;
    for (std::uint64_t sync : track.stss)
        if (sync <= sample && (best == All_Ones || sync > best))
            best = sync;
    return best != All_Ones ? best : sample;
}

// ---- The target of a seek ----------------------------------------------------------------

int File_Mpeg4::Seek_Target_Of_Sample(std::uint32_t track_id, const Mpeg4_Track& track, std::uint64_t sample,
                                      std::uint64_t& target, bool listed) const
{
    const std::uint64_t offset = Offset_Of_Sample(track, Sync_Sample_At_Or_Before(track, sample));
    if (offset == All_Ones)
        return Seek_Outside;
    // Once the samples are listed, only a listed one can be read from (below parse speed
    // 1 a track's listing stops after its first samples).
    if (listed && mdat_Pos_Built) {
        const auto entry = mdat_Pos.find(offset);
        if (entry == mdat_Pos.end() || entry->second.StreamID != track_id)
            return Seek_Outside;
    }
    target = offset;
    return Seek_Done;
}

int File_Mpeg4::Seek_Target(std::uint64_t method, std::uint64_t value, std::uint64_t& target, bool listed) const
{
    std::uint32_t id = 0;
    const Mpeg4_Track* track = Seek_Reference_Track(&id);
    if (!track)
        return Seek_Nothing;

    switch (method) {
    case Seek_Permyriad:
        // A proportion of the media data: served as the byte offset it names.
        if (value != 0) {
            const unsigned __int128 span = static_cast<unsigned __int128>(Sat_Sub(mdat_End, mdat_Start)) * value / 10000;
            value = Sat_Add(mdat_Start, span > All_Ones ? All_Ones : std::uint64_t(span));
        }
        [[fallthrough]];
    case Seek_Byte_Offset: {
        if (value == 0)
            return Seek_Target_Of_Sample(id, *track, 0, target, listed);
        // Past the media data there is nothing more to read: the input's end.
        if (value >= mdat_End) {
            target = Input_Size;
            return Seek_Done;
        }
        // The sample holding the offset (before the first one: the first).
        const std::uint64_t sample = Sample_At_Offset(*track, value);
        return Seek_Target_Of_Sample(id, *track, sample == All_Ones ? 0 : sample, target, listed);
    }
    case Seek_Time_Ns: {
        if (track->mdhd_TimeScale == 0 || track->stts_Durations.empty())
            return Seek_Outside;
        const unsigned __int128 ticks = static_cast<unsigned __int128>(value) * track->mdhd_TimeScale / 1000000000u;
        std::uint64_t time = ticks > All_Ones ? All_Ones : std::uint64_t(ticks);
        // The time code's start, in the track's ticks; a negative start is not subtracted.
        if (TimeCode_FirstFrame > 0 && track->stts_FrameCount != 0) {
            const unsigned __int128 start = static_cast<unsigned __int128>(TimeCode_FirstFrame) * track->stts_Duration
                                            / track->stts_FrameCount;
            if (time > start)
                time -= std::uint64_t(start);
        }
        for (const Mpeg4_Stts_Duration& range : track->stts_Durations)
            if (range.DTS_Begin <= time && time < range.DTS_End) {
                if (range.SampleDuration == 0)
                    return Seek_Outside;
                return Seek_Target_Of_Sample(id, *track,
                                             Sat_Add(range.Pos_Begin, (time - range.DTS_Begin) / range.SampleDuration),
                                             target, listed);
            }
        return Seek_Outside;
    }
    case Seek_Frame_Number:
        return Seek_Target_Of_Sample(id, *track, value, target, listed);
    default:
        return Seek_Nothing;
    }
}

int File_Mpeg4::Serve_Seek_Request(std::uint64_t method, std::uint64_t value, std::uint64_t stream_id)
{
    if (ReferenceFiles)
        return ReferenceFiles->Seek(method, value, stream_id);
    if (!Is_Child && ftyp_MajorBrand == Code4("jp2 ")) {
        if (method > Seek_Frame_Number)
            return Seek_Unavailable;
        return Seek_In_File_Sequence(method, value);
    }
    if (method > Seek_Frame_Number)
        return Seek_Nothing;

    // Before the samples are listed the tables that would place the target are not all
    // read: the request waits for the reading of the samples, which starts at it. A time
    // or a frame past the end is refused at once, as it is once they are listed, and
    // changes nothing: the tables are learnt for it from a measuring analysis.
    if (!mdat_Pos_Built && !Atom_Pass_Done) {
        if ((method == Seek_Time_Ns || method == Seek_Frame_Number) && Past_The_End_By_Measure(method, value))
            return Seek_Outside;
        Kept_Seek = {true, method, value, stream_id};
        // The bytes in hand are read again from where the parse stands, so that a reset
        // of the position after the seek (the referenced-files helper resets every
        // parser it sought) loses none of them.
        if (Is_Recognised() && !Jump_Pending() && Input_Position() < Input_Size)
            Jump_To_Offset(Input_Position());
        return Seek_Done;
    }

    std::uint64_t target = 0;
    const int answer = Seek_Target(method, value, target);
    if (answer != Seek_Done)
        return answer;
    Kept_Seek.Kept = false;
    Jump_To_Offset(target);
    Reset_Position();
    return Seek_Done;
}

bool File_Mpeg4::Past_The_End_By_Measure(std::uint64_t method, std::uint64_t value) const
{
    // The other analysis reads the input through the reader this one has, with its own
    // settings (the least reading, no frame delivery): nothing of this one changes. Its
    // atom pass reads the whole movie and every fragment's runs however little it reads
    // of the samples, and the tables alone (not its short listing) place the target.
    std::unique_ptr<Nested_Analysis> measure = Make_Measuring_Analysis();
    if (!measure || measure->Run_On_Input_Of(*this) == 0)
        return false;
    bool past = false;
    measure->Visit_Parser([&](File__Analyze& top) {
        const auto* other = dynamic_cast<const File_Mpeg4*>(&top);
        std::uint64_t target = 0;
        if (other && other->Seek_Reference_Track())
            past = other->Seek_Target(method, value, target, false) == Seek_Outside;
    });
    return past;
}

void File_Mpeg4::Aim_Samples_At(std::uint64_t target)
{
    // The listed sample at or before the target; none when the target lies past the last
    // one or before the first.
    auto at = mdat_Pos.lower_bound(target);
    if (at != mdat_Pos.end() && at->first > target)
        at = at == mdat_Pos.begin() ? mdat_Pos.end() : std::prev(at);
    mdat_Pos_Current = at;
    if (at != mdat_Pos.end())
        mdat_Pos_Reading = true;

    // Each track goes on with its first sample at or after the target.
    for (auto& [id, track] : Tracks) {
        const std::uint64_t sample = First_Sample_From(track, target);
        if (sample == All_Ones)
            continue; // nothing of it from there: its counters stay
        track.stts_FramePos = sample;
        for (std::size_t r = 0; r < track.stts_Durations.size(); ++r)
            if (track.stts_Durations[r].Pos_Begin <= sample && sample < track.stts_Durations[r].Pos_End) {
                track.stts_Durations_Pos = std::uint32_t(r);
                break;
            }
    }
}

} // namespace QuorvintaLib
