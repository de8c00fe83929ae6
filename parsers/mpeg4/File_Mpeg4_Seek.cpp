// File_Mpeg4: seek requests. A byte offset, a position in ten-thousandths, a time or a
// frame number becomes the file offset of a chunk of one reference track (the first
// video track, else the first sound track), found from its sample tables; the position
// reset then aims the sample reading at that chunk.
#include "parsers/mpeg4/File_Mpeg4.h"

#include "parsers/disc/File__Linked_Files.h"

namespace QuorvintaLib {

namespace {

constexpr int Seek_Done = 1;
constexpr int Seek_Nothing = 0;
constexpr int Seek_Outside = 2;
constexpr int Seek_Not_Ready = 6;
constexpr int Seek_Unavailable = -1;

} // namespace

const Mpeg4_Track* File_Mpeg4::Seek_Reference_Track() const
{
    for (StreamCategory kind : {Stream_Video, Stream_Audio})
        for (const auto& [id, track] : Tracks)
            if (track.StreamKind == kind)
                return &track;
    return nullptr;
}

int File_Mpeg4::Seek_To_Offset(const Mpeg4_Track&, std::uint64_t offset)
{
    Jump_To_Offset(offset);
    Reset_Position();
    return Seek_Done;
}

int File_Mpeg4::Seek_To_Frame(const Mpeg4_Track& track, std::uint64_t frame)
{
    // The last key frame at or before the frame: a frame between two key frames, or
    // after the last one, cannot be decoded alone. A frame past the track's samples stays
    // as asked and is found outside the tables.
    if (!track.stss.empty() && frame < track.stts_FrameCount) {
        std::uint64_t best = All_Ones;
        for (std::uint64_t sync : track.stss)
            if (sync <= frame && (best == All_Ones || sync > best))
                best = sync;
        if (best != All_Ones)
            frame = best;
    }
    const std::uint64_t chunk = Chunk_Of_Sample(track, frame);
    if (chunk == All_Ones)
        return Seek_Outside;
    return Seek_To_Offset(track, track.stco[chunk]);
}

std::uint64_t File_Mpeg4::Chunk_Of_Sample(const Mpeg4_Track& track, std::uint64_t sample)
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
    const std::uint64_t chunk_number = Sat_Add(track.stsc[run].FirstChunk, (sample - before) / per_chunk);
    if (chunk_number == 0 || chunk_number - 1 >= track.stco.size())
        return All_Ones;
    return chunk_number - 1;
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

    // Before the movie atom there are no tracks: a byte or position seek says it is too
    // early rather than that there is nothing to seek on.
    if ((method == Seek_Byte_Offset || method == Seek_Permyriad) && value != 0 && moov_Position == All_Ones)
        return Seek_Not_Ready;
    const Mpeg4_Track* track = Seek_Reference_Track();
    const bool needs_track = (method == Seek_Byte_Offset && value != 0) || method == Seek_Time_Ns
                             || method == Seek_Frame_Number;
    if (!track && needs_track)
        return Seek_Nothing;

    switch (method) {
    case Seek_Byte_Offset:
        if (value == 0)
            return track ? Seek_To_Frame(*track, 0) : Seek_Nothing;
        if (moov_Position == All_Ones)
            return Seek_Not_Ready;
        if (value < mdat_End) {
            const std::vector<std::uint64_t>& chunks = track->stco;
            if (chunks.empty() || value < chunks.front())
                return Seek_To_Frame(*track, 0);
            for (std::size_t k = 1; k < chunks.size(); ++k)
                if (chunks[k - 1] <= value && value < chunks[k])
                    return Seek_To_Offset(*track, chunks[k - 1]);
        }
        return Seek_To_Offset(*track, Input_Size);
    case Seek_Permyriad: {
        if (value == 0)
            return track ? Seek_To_Frame(*track, 0) : Seek_Nothing;
        if (moov_Position == All_Ones)
            return Seek_Not_Ready;
        const unsigned __int128 span = static_cast<unsigned __int128>(Sat_Sub(mdat_End, mdat_Start)) * value / 10000;
        const std::uint64_t offset = Sat_Add(mdat_Start, span > All_Ones ? All_Ones : std::uint64_t(span));
        return Serve_Seek_Request(Seek_Byte_Offset, offset, stream_id);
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
                return Seek_To_Frame(*track, Sat_Add(range.Pos_Begin, (time - range.DTS_Begin) / range.SampleDuration));
            }
        return Seek_Outside;
    }
    case Seek_Frame_Number:
        return Seek_To_Frame(*track, value);
    default:
        return Seek_Nothing;
    }
}

} // namespace QuorvintaLib
