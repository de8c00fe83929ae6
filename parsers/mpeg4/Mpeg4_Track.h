// The records File_Mpeg4 keeps while it walks the atom tree: one Mpeg4_Track per track,
// with its edit list, its sample tables (ISO/IEC 14496-12 8.6 and 8.7) and the decode
// time line built from them, the time-code parameters of a time-code track, and one
// Mpeg4_Sample_Position per sample to be read back from the media data.
//
// Numeric fields start at all ones where "unknown" has to be told apart from 0.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/File__Analyze.h"
#include "framework/Stream_Tables.h"
#include "util/WideText.h"

namespace QuorvintaLib {

// One edit-list entry (ISO/IEC 14496-12 8.6.6).
struct Mpeg4_Edit {
    std::uint64_t Duration = 0; // segment duration, movie time-scale units
    std::uint64_t Delay = 0;    // media time at which the segment starts; all ones: an empty edit
    std::uint32_t Rate = 0;     // 16.16 fixed point; 0x10000 is 1.0
};

// One decode-time range: the samples of one time-to-sample entry.
struct Mpeg4_Stts_Duration {
    std::uint64_t Pos_Begin = 0; // first sample number of the range
    std::uint64_t Pos_End = 0;   // one past the last
    std::uint64_t DTS_Begin = 0; // decode times, media ticks
    std::uint64_t DTS_End = 0;
    std::uint32_t SampleDuration = 0;
};

// Parameters of a QuickTime time-code sample entry. A time scale of 25 with a frame
// duration of 100 is kept as a time scale of 2500.
struct Mpeg4_TimeCode_Info {
    std::uint32_t TimeScale = 0;
    std::uint32_t FrameDuration = 0;
    bool DropFrame = false;
    bool H24_Max = false; // the count wraps after 24 hours
    bool NegativeTimes = false;
};

// One sample (or one chunk of plain sound) to be read, keyed by its file offset.
struct Mpeg4_Sample_Position {
    std::uint32_t StreamID = 0; // track ID
    std::uint64_t Size = 0;
};

// Media ticks as nanoseconds, exactly: the product is taken in 128 bits, so that a long
// track of a fine time scale does not wrap. All ones (unknown) for a time scale of 0 or
// a time past what 64 bits hold.
inline std::uint64_t Mpeg4_Ticks_To_Ns(std::uint64_t ticks, std::uint32_t time_scale)
{
    if (time_scale == 0)
        return ~std::uint64_t(0);
    const unsigned __int128 ns = static_cast<unsigned __int128>(ticks) * 1000000000u / time_scale;
    return ns >= ~std::uint64_t(0) ? ~std::uint64_t(0) : std::uint64_t(ns);
}

// The decoding time, in nanoseconds, of sample `sample` of a decode range: the ticks
// ((sample - Pos_Begin) x SampleDuration + DTS_Begin) as nanoseconds plus `delay`,
// exactly (in 128 bits: at 90 kHz a 64-bit product with 10^9 wraps after 55 hours).
// All ones (unknown) for a time scale of 0 or a time past what 64 bits hold.
inline std::uint64_t Mpeg4_Decode_Time(const Mpeg4_Stts_Duration& range, std::uint64_t sample,
                                       std::uint32_t time_scale, std::uint64_t delay)
{
    if (time_scale == 0)
        return ~std::uint64_t(0);
    const unsigned __int128 ticks =
        static_cast<unsigned __int128>(sample > range.Pos_Begin ? sample - range.Pos_Begin : 0) * range.SampleDuration
        + range.DTS_Begin;
    const unsigned __int128 ns = ticks * 1000000000u / time_scale + delay;
    return ns >= ~std::uint64_t(0) ? ~std::uint64_t(0) : std::uint64_t(ns);
}

struct Mpeg4_Chunk_Run {
    std::uint32_t FirstChunk = 0; // counted from 1, as stored
    std::uint32_t SamplesPerChunk = 0;
};

struct Mpeg4_Time_To_Sample {
    std::uint32_t SampleCount = 0;
    std::uint32_t SampleDuration = 0;
};

struct Mpeg4_Track {
    OrnLib::WideText File_Name;              // media file holding the samples, when referenced
    std::unique_ptr<File__Analyze> Parser;   // parser of the track's samples
    std::unique_ptr<Mpeg4_TimeCode_Info> TimeCode; // time-code tracks only
    std::uint32_t StreamKind = Stream_None;
    std::uint32_t StreamPos = 0;
    std::vector<Mpeg4_Edit> Edit_List;
    std::vector<std::uint64_t> stco;         // chunk offsets (also one per fragment run)
    std::vector<Mpeg4_Chunk_Run> stsc;
    std::vector<std::uint64_t> stsz;         // the first sample sizes (see the head limit)
    std::vector<std::uint64_t> stsz_Total;   // every sample size read
    std::uint64_t stsz_StreamSize = 0;
    std::vector<std::uint64_t> stss;         // sync samples, numbered from 0; empty: all are
    bool Non_Sync_Seen = false;              // a fragment sample was not one: stss lists them all
    std::vector<std::uint64_t> stss_Sorted;  // the same in ascending order, for the key-frame marks
    std::vector<Mpeg4_Time_To_Sample> stts;  // as stored, in arrival order
    std::uint64_t stsz_Sample_Size = 0;      // the common size; 0 when sizes are listed
    std::uint64_t stsz_Sample_Multiplier = 1; // bytes per counted unit of constant-size sound
    std::uint64_t stsz_Sample_Count = 0;
    std::uint64_t tkhd_Duration = 0;         // movie time-scale units
    std::uint32_t mdhd_TimeScale = 0;
    std::uint64_t mdhd_Duration = 0;         // media ticks
    std::uint32_t stts_Min = 0xFFFFFFFF;
    std::uint32_t stts_Max = 0;
    std::uint64_t stts_FrameCount = 0;
    std::uint64_t stts_Duration = 0;
    std::uint64_t stts_Duration_FirstFrame = 0; // a lone first sample that differs
    std::uint64_t stts_Duration_LastFrame = 0;  // a lone last sample that differs
    std::uint32_t trex_DefaultSampleDuration = 0;
    std::uint32_t trex_DefaultSampleSize = 0;
    std::uint32_t trex_DefaultSampleFlags = 0;  // a sync sample unless bit 0x10000 is set
    std::uint32_t TimeCode_TrackID = 0xFFFFFFFF; // the time-code track this one references
    bool TimeCode_IsVisual = false;
    bool ChannelGrouping_Pending = false;
    bool IsTimeCode = false;
    bool TimeCode_Delay_Done = false;
    float CleanAperture_Width = 0;
    float CleanAperture_Height = 0;
    float PixelAspectRatio = 0;
    std::uint8_t Demux_Level = 2;
    std::vector<Mpeg4_Stts_Duration> stts_Durations;
    std::uint32_t stts_Durations_Pos = 0;    // range holding the next sample
    std::uint64_t stts_FramePos = 0;         // number of the next sample to read
};

} // namespace QuorvintaLib
