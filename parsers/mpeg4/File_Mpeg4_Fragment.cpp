// File_Mpeg4: movie fragments (ISO/IEC 14496-12 8.8). The track-extends defaults of the
// movie, and each track-fragment run, become the same per-track tables the sample-table
// atoms fill: the run is one chunk, its samples one sample-to-chunk run, their durations
// time-to-sample entries and their sizes sample sizes. The random-access atoms are read
// and nothing of them is kept.
#include "parsers/mpeg4/File_Mpeg4.h"

#include <algorithm>
#include <bit>

#include "config/Options_Global.h"

namespace QuorvintaLib {

namespace {

// trun flags.
constexpr std::uint32_t Run_Data_Offset = 0x1;
constexpr std::uint32_t Run_First_Sample_Flags = 0x4;
constexpr std::uint32_t Run_Durations = 0x100;
constexpr std::uint32_t Run_Sizes = 0x200;
constexpr std::uint32_t Run_Flags = 0x400;
constexpr std::uint32_t Run_Composition_Offsets = 0x800;
constexpr std::uint32_t Run_Per_Sample_Fields = Run_Durations | Run_Sizes | Run_Flags | Run_Composition_Offsets;
// sample_is_non_sync_sample of the sample flags (ISO/IEC 14496-12 8.8.3.1).
constexpr std::uint32_t Sample_Is_Non_Sync = 0x10000;

// Without per-sample sizes the samples of a run take the default size. When the input's
// size is not known, runs of default-size samples list at most this many in all.
constexpr std::uint64_t Unknown_Size_Default_Samples = 0x100000;

} // namespace

void File_Mpeg4::Read_Movie_Extends_Header()
{
    std::uint8_t version;
    std::uint32_t flags;
    std::uint64_t duration;
    Take_U8(version);
    Take_U24_BE(flags);
    Take_Versioned(version, duration);
}

void File_Mpeg4::Read_Track_Extends()
{
    std::uint32_t version_flags, track_id, description_index, duration, size, sample_flags;
    Take_U32_BE(version_flags);
    Take_U32_BE(track_id);
    Take_U32_BE(description_index);
    Take_U32_BE(duration);
    Take_U32_BE(size);
    Take_U32_BE(sample_flags); // 6, 2, 2, 2, 3 and 1 bits and a 16-bit priority
    moov_trak_tkhd_TrackID = track_id;
    if (!Current_Element_Is_Sound())
        return;
    Mpeg4_Track& track = Tracks[track_id];
    track.trex_DefaultSampleDuration = duration;
    track.trex_DefaultSampleSize = size;
    track.trex_DefaultSampleFlags = sample_flags;
}

void File_Mpeg4::Read_Movie_Fragment()
{
    // A fragment met again once the samples are listed has been read already.
    if (mdat_Pos_Built) {
        Pass_Container();
        return;
    }
    IsFragmented = true;
    moof_Position = Sat_Sub(Input_Position(), Header_Length);
    trun_Has_DataOffset = true;
    moof_Data_End = All_Ones;
}

void File_Mpeg4::Read_Track_Fragment_Header()
{
    std::uint8_t version;
    std::uint32_t flags, track_id;
    Take_U8(version);
    Take_U24_BE(flags);
    Take_U32_BE(track_id);
    moov_trak_tkhd_TrackID = track_id;
    // A track the movie does not have: the first track takes the fragment.
    const auto found = Tracks.find(track_id);
    Mpeg4_Track* track = found != Tracks.end() ? &found->second : Tracks.empty() ? nullptr : &Tracks.begin()->second;

    if (flags & 0x1)
        Take_U64_BE(tfhd_BaseDataOffset);
    // ISO/IEC 14496-12 8.8.7.1: without a base data offset the base is the movie
    // fragment, for its first track fragment or when default-base-is-moof is set, and
    // otherwise the end of the data of the track fragment before.
    if (tfhd_BaseDataOffset != All_Ones)
        traf_Base = tfhd_BaseDataOffset;
    else if ((flags & 0x20000) || moof_Data_End == All_Ones)
        traf_Base = moof_Position;
    else
        traf_Base = moof_Data_End;
    if (flags & 0x2)
        Pass_Bytes(4); // sample description index
    if (flags & 0x8)
        Take_U32_BE(tfhd_DefaultSampleDuration);
    else
        tfhd_DefaultSampleDuration = track ? track->trex_DefaultSampleDuration : 0;
    if (flags & 0x10)
        Take_U32_BE(tfhd_DefaultSampleSize);
    else
        tfhd_DefaultSampleSize = track ? track->trex_DefaultSampleSize : 0;
    if (flags & 0x20)
        Take_U32_BE(tfhd_DefaultSampleFlags);
    else
        tfhd_DefaultSampleFlags = track ? track->trex_DefaultSampleFlags : 0;
    if (Current_Element_Is_Sound() && track)
        Current_Track = track;
}

void File_Mpeg4::Read_Track_Fragment_Decode_Time()
{
    std::uint8_t version;
    std::uint32_t flags;
    std::uint64_t time;
    Take_U8(version);
    Take_U24_BE(flags);
    Take_Versioned(version, time);
    if (!Current_Element_Is_Sound() || !Current_Track)
        return;
    // ISO/IEC 14496-12 8.8.12: the decode time of the fragment's first sample, the sum of
    // the durations before it. A writer that did not know yet how long the last sample
    // of a fragment lasts gives it no duration: it lasts until this time. (Any other
    // difference is left to the runs' own durations.)
    Mpeg4_Track& track = *Current_Track;
    if (time <= track.stts_Duration || track.stts.empty() || track.stts_Durations.empty())
        return;
    Mpeg4_Time_To_Sample& last = track.stts.back();
    Mpeg4_Stts_Duration& range = track.stts_Durations.back();
    const std::uint64_t gap = time - track.stts_Duration;
    if (last.SampleCount != 1 || last.SampleDuration != 0 || range.SampleDuration != 0
        || range.Pos_End != track.stts_FrameCount || range.DTS_End != track.stts_Duration || gap > 0xFFFFFFFFu)
        return;
    last.SampleDuration = std::uint32_t(gap);
    range.SampleDuration = std::uint32_t(gap);
    range.DTS_End = time;
    track.stts_Duration = time;
    track.stts_Max = std::max(track.stts_Max, std::uint32_t(gap));
}

void File_Mpeg4::Read_Track_Fragment_Run()
{
    std::uint8_t version;
    std::uint32_t flags, count;
    Take_U8(version);
    Take_U24_BE(flags);
    Take_U32_BE(count);
    trun_Has_DataOffset = (flags & Run_Data_Offset) != 0;
    std::uint32_t data_offset = 0;
    if (flags & Run_Data_Offset)
        Take_U32_BE(data_offset);
    std::uint32_t first_sample_flags = 0;
    if (flags & Run_First_Sample_Flags)
        Take_U32_BE(first_sample_flags);
    // A fragment of a movie without tracks has nothing to fill.
    if (!Current_Element_Is_Sound() || !Current_Track)
        return;
    Mpeg4_Track& track = *Current_Track;

    // ISO/IEC 14496-12 8.8.8: a run without a data offset follows the previous run of its
    // track fragment, the first one starts at the base.
    const std::uint64_t base = traf_Base;
    std::uint64_t position = trun_Data_End != All_Ones ? trun_Data_End : base;
    if (flags & Run_Data_Offset) {
        const std::int64_t offset = std::int32_t(data_offset); // may point before the base
        position = offset < 0 ? Sat_Sub(base, std::uint64_t(-offset)) : Sat_Add(base, std::uint64_t(offset));
    }

    // The count is the file's: the samples kept are those whose fields the atom holds,
    // and without sizes those whose bytes the input can hold from the run's position.
    std::uint64_t kept = count;
    const unsigned field_bytes = 4 * unsigned(std::popcount(flags & Run_Per_Sample_Fields));
    if (field_bytes != 0)
        kept = std::min<std::uint64_t>(kept, Sat_Sub(Element_Length, Element_Cursor) / field_bytes);
    if (!(flags & Run_Sizes)) {
        std::uint64_t fit = 0;
        if (tfhd_DefaultSampleSize != 0) {
            if (Input_Size != All_Ones)
                fit = std::min(Sat_Sub(Input_Size, position), Sat_Sub(Input_Size, Fragment_Default_Bytes))
                      / tfhd_DefaultSampleSize;
            else
                fit = Sat_Sub(Unknown_Size_Default_Samples, Fragment_Default_Samples);
        }
        kept = std::min(kept, fit);
        Fragment_Default_Bytes = Sat_Add(Fragment_Default_Bytes, kept * tfhd_DefaultSampleSize);
        Fragment_Default_Samples = Sat_Add(Fragment_Default_Samples, kept);
    }
    const auto samples = std::uint32_t(kept);

    // The movie's own samples may share one size (a sample-size atom with a common size,
    // as a movie that holds the first fragment's samples has): the run's samples have
    // theirs, so from here on every sample's size is listed.
    const bool every_size = Global_Options().Read_ParseSpeed() == 1.0f;
    if (track.stsz_Sample_Size != 0)
        List_Common_Sample_Sizes(track, every_size);

    // The whole run is one chunk, numbered after every chunk of the track so far (the
    // movie's own tables may have listed chunks before the first fragment).
    const std::uint64_t first_sample = track.stts_FrameCount;
    const std::uint64_t sized_before = track.stsz_Total.size(); // the samples before the run that have a size
    track.stco.push_back(position);
    track.stsc.push_back({std::uint32_t(std::min<std::size_t>(track.stco.size(), 0xFFFFFFFFu)), samples});
    if (!(flags & Run_Durations))
        Add_Time_To_Sample_Entry(0, samples, tfhd_DefaultSampleDuration, 1);
    if (!(flags & Run_Sizes)) {
        // Samples of the default size count in the track's bytes as listed ones do. The
        // first list keeps them unless it has stopped at its head already: it stays the
        // beginning of the whole list, sample for sample.
        if (track.stsz.size() == track.stsz_Total.size())
            track.stsz.insert(track.stsz.end(), samples, tfhd_DefaultSampleSize);
        track.stsz_Total.insert(track.stsz_Total.end(), samples, tfhd_DefaultSampleSize);
        track.stsz_StreamSize = Sat_Add(track.stsz_StreamSize, std::uint64_t(samples) * tfhd_DefaultSampleSize);
    }

    std::uint64_t run_bytes = std::uint64_t(samples) * tfhd_DefaultSampleSize;
    if (flags & Run_Sizes)
        run_bytes = 0;
    for (std::uint32_t i = 0; i < samples; ++i) {
        if (flags & Run_Durations) {
            std::uint32_t duration;
            Take_U32_BE(duration);
            Add_Time_To_Sample_Entry(0, 1, duration, 1);
        }
        if (flags & Run_Sizes) {
            std::uint32_t size;
            Take_U32_BE(size);
            track.stsz_StreamSize = Sat_Add(track.stsz_StreamSize, size);
            if ((track.stsz.size() < 300 || every_size) && track.stsz.size() == track.stsz_Total.size())
                track.stsz.push_back(size);
            track.stsz_Total.push_back(size);
            run_bytes = Sat_Add(run_bytes, size);
        }
        // A sample's flags: its own, else the run's first-sample flags for the first,
        // else the track fragment's defaults (which are the movie's when it has none).
        std::uint32_t sample_flags = i == 0 && (flags & Run_First_Sample_Flags) ? first_sample_flags
                                                                                : tfhd_DefaultSampleFlags;
        if (flags & Run_Flags)
            Take_U32_BE(sample_flags);
        if (flags & Run_Composition_Offsets)
            Pass_Bytes(4);
        Note_Fragment_Sample_Sync(track, Sat_Add(first_sample, i), Sat_Add(sized_before, i),
                                  (sample_flags & Sample_Is_Non_Sync) == 0);
    }
    trun_Data_End = Sat_Add(position, run_bytes);
    moof_Data_End = trun_Data_End;
    // The samples announced past what the atom or the input holds are dropped.
    if (kept < count)
        Distrust_Current_Element();
}

void File_Mpeg4::List_Common_Sample_Sizes(Mpeg4_Track& track, bool every_size)
{
    std::uint64_t size;
    if (__builtin_mul_overflow(track.stsz_Sample_Size, track.stsz_Sample_Multiplier, &size))
        size = All_Ones;
    // No more samples of that size than the input has bytes for, nor than the runs of
    // an input of unknown size may claim (the movie holds the first fragment's samples
    // at most: a bound no real file reaches).
    std::uint64_t count =
        std::min(track.stsz_Sample_Count, Sat_Sub(Unknown_Size_Default_Samples, Fragment_Default_Samples));
    if (Input_Size != All_Ones && size != 0)
        count = std::min(count, Input_Size / size);
    Fragment_Default_Samples = Sat_Add(Fragment_Default_Samples, count);
    track.stsz_Total.insert(track.stsz_Total.end(), std::size_t(count), size);
    if (track.stsz.size() == track.stsz_Total.size() - count) {
        const std::uint64_t head = every_size ? count : std::min<std::uint64_t>(count, Sat_Sub(300, track.stsz.size()));
        track.stsz.insert(track.stsz.end(), std::size_t(head), size);
    }
    track.stsz_Sample_Size = 0;
    track.stsz_Sample_Multiplier = 1;
    track.stsz_Sample_Count = 0;
}

void File_Mpeg4::Note_Fragment_Sample_Sync(Mpeg4_Track& track, std::uint64_t number, std::uint64_t sized,
                                           bool sync)
{
    // The sync-sample table stays empty (every sample one) until a sample is not: the
    // earlier ones are then entered, and the later sync samples after them.
    if (!track.Non_Sync_Seen && track.stss.empty()) {
        if (sync)
            return;
        track.Non_Sync_Seen = true;
        // Only the earlier samples the tables give a size can be read: a movie may claim
        // billions of samples in its time-to-sample table alone.
        for (std::uint64_t earlier = 0; earlier < std::min(number, sized); ++earlier)
            track.stss.push_back(earlier);
        return;
    }
    track.Non_Sync_Seen = track.Non_Sync_Seen || !sync;
    if (sync)
        track.stss.push_back(number);
}

void File_Mpeg4::Read_Fragment_Sample_Dependency()
{
    // One byte per sample, four 2-bit dependency fields each: not kept.
    Pass_Bytes(4);
    Pass_Rest_Of_Element();
}

void File_Mpeg4::Read_Fragment_Random_Access()
{
    std::uint8_t version;
    std::uint32_t flags, track_id, sizes, entries;
    Take_U8(version);
    Take_U24_BE(flags);
    Take_U32_BE(track_id);
    Take_U32_BE(sizes); // 26 reserved bits, then the byte counts (minus one) of three numbers
    Take_U32_BE(entries);
    const std::uint64_t entry_size = (version == 1 ? 16 : 8) + ((sizes >> 4) & 3) + 1 + ((sizes >> 2) & 3) + 1
                                     + (sizes & 3) + 1;
    // Entries up to the atom's end, whatever their count says.
    for (std::uint32_t i = 0; i < entries && Current_Element_Is_Sound(); ++i) {
        if (Sat_Sub(Element_Length, Element_Cursor) < entry_size) {
            Distrust_Current_Element();
            break;
        }
        Pass_Bytes(entry_size);
    }
}

} // namespace QuorvintaLib
