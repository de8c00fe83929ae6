// File_Mpeg4: the sample tables of a track (ISO/IEC 14496-12 8.6 and 8.7): chunk offsets,
// sample-to-chunk runs, sample sizes, the time-to-sample entries with the decode-time
// ranges built from them, and the sync samples.
//
// Every table starts with the full-atom header (version 8, flags 24). The entry loops
// read straight from the buffer once an entry is known to lie in the atom: a count
// from the file never carries a loop past the atom's end.
#include "parsers/mpeg4/File_Mpeg4.h"

#include <algorithm>

#include "config/Options_Global.h"
#include "util/ByteOrder.h"

namespace QuorvintaLib {

using OrnLib::Load_U16_BE;
using OrnLib::Load_U32_BE;
using OrnLib::Load_U64_BE;

namespace {

// Chunk offsets, chunk runs and sample sizes keep their first 300 entries, and the rest
// only when everything is to be read (the process-wide parse speed is 1.0): a quick
// analysis needs no more and a long file has millions.
class Head_Limit {
public:
    bool Allows(std::uint64_t index)
    {
        if (index < 300)
            return true;
        if (!Known) {
            Whole = Global_Options().Read_ParseSpeed() == 1.0f;
            Known = true;
        }
        return Whole;
    }

private:
    bool Known = false;
    bool Whole = false;
};

// Decides, by its codec, whether an Audio track of constant sample size is uncompressed.
bool Is_Uncompressed_Audio(const WideText& codec_id)
{
    auto starts_pcm = [](const WideText& format) { return format.compare(0, 3, u"PCM") == 0; };
    Options_Global& global = Global_Options();
    return codec_id == u"raw " || starts_pcm(global.Lookup_CodecId(CodecId_Mpeg4, Stream_Audio, codec_id, 1))
           || starts_pcm(global.Lookup_Codec(codec_id, 4));
}

} // namespace

// ---- Chunk offsets and runs --------------------------------------------------------------

void File_Mpeg4::Read_Chunk_Offsets() { Read_Chunk_Offset_Table(4); }

void File_Mpeg4::Read_Chunk_Offsets_64() { Read_Chunk_Offset_Table(8); }

void File_Mpeg4::Read_Chunk_Offset_Table(unsigned width)
{
    std::uint32_t count;
    if (!Take_Table_Header(count))
        return;
    Mpeg4_Track& track = Track_Of_Header();
    Head_Limit head;
    const std::uint64_t fit = (Element_Length - Element_Cursor) / width;
    const std::uint64_t entries = std::min<std::uint64_t>(count, fit);
    const std::uint8_t* p = Buffer + Parse_Offset + Element_Cursor;
    std::uint64_t i = 0;
    for (; i < entries && head.Allows(i); ++i)
        track.stco.push_back(width == 4 ? Load_U32_BE(p + i * 4) : Load_U64_BE(p + i * 8));
    Element_Cursor += entries * width;
}

void File_Mpeg4::Read_Sample_To_Chunk()
{
    std::uint32_t count;
    if (!Take_Table_Header(count))
        return;
    Mpeg4_Track& track = Track_Of_Header();
    Head_Limit head;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (!head.Allows(i)) {
            Pass_Rest_Of_Element();
            return;
        }
        if (Element_Length - Element_Cursor < 12)
            return;
        const std::uint8_t* p = Buffer + Parse_Offset + Element_Cursor;
        track.stsc.push_back({Load_U32_BE(p), Load_U32_BE(p + 4)}); // the description index is not kept
        Element_Cursor += 12;
    }
}

// ---- Sample sizes ----------------------------------------------------------------------

void File_Mpeg4::Read_Sample_Sizes()
{
    Mpeg4_Track& track = Track_Of_Header();
    Current_Track = &track;
    std::uint32_t version_flags, sample_size = 0, count;
    std::uint8_t field_size = 32;
    Take_U32_BE(version_flags);
    if (Element_Id == Code4("stz2")) {
        Pass_Bytes(3); // reserved
        Take_U8(field_size);
    } else {
        Take_U32_BE(sample_size);
    }
    Take_U32_BE(count);
    if (!Current_Element_Is_Sound())
        return;

    const StreamCategory kind = StreamCategory(Last_Kind);
    const std::uint32_t position = Last_Stream_Position();
    if (sample_size != 0) {
        if (Last_Stream_Is(Stream_Audio) && Is_Uncompressed_Audio(Read_Field_Named(kind, position, "CodecID")))
            Find_Sample_Multiplier(track, sample_size, count);
        track.stsz_StreamSize = std::uint64_t(sample_size) * count;
        if (sample_size == 1)
            track.stsz_StreamSize *= track.stsz_Sample_Multiplier;
        else
            track.stsz_Sample_Multiplier = 1;
        track.stsz_Sample_Size = sample_size;
        track.stsz_Sample_Count = count;
        if (count > 1 && Read_Field_Named(kind, position, "BitRate_Mode").empty())
            Put_Field_Named(kind, position, "BitRate_Mode", u"CBR");
        return;
    }

    std::uint32_t smallest = 0xFFFFFFFF, largest = 0;
    const std::uint64_t left = Element_Length - Element_Cursor;
    if (field_size == 4 || field_size == 8 || field_size == 16 || field_size == 32) {
        const std::uint8_t* p = Buffer + Parse_Offset + Element_Cursor;
        // Two 4-bit entries share a byte, the even one in its high half.
        const std::uint64_t fit = field_size == 4 ? left * 2 : left / (field_size / 8);
        const std::uint64_t entries = std::min<std::uint64_t>(count, fit);
        // Each field size has its own loop: the tables of a long file have millions of
        // entries.
        const std::size_t base = track.stsz_Total.size();
        track.stsz_Total.resize(base + entries);
        std::uint64_t* total = track.stsz_Total.data() + base;
        // The sizes summed in 64 bits, which at most 2^32 - 1 sizes of 32 bits cannot
        // overflow, and added to the track's size once: the loop then keeps everything
        // in registers.
        auto take_all = [&](auto size_of) {
            std::uint64_t sum = 0;
            std::uint32_t low = smallest, high = largest;
            for (std::uint64_t i = 0; i < entries; ++i) {
                const std::uint32_t size = size_of(i);
                total[i] = size;
                sum += size;
                low = std::min(low, size);
                high = std::max(high, size);
            }
            track.stsz_StreamSize = Sat_Add(track.stsz_StreamSize, sum);
            smallest = low;
            largest = high;
        };
        switch (field_size) {
        case 4:
            take_all([p](std::uint64_t i) -> std::uint32_t { return i % 2 == 0 ? p[i / 2] >> 4 : p[i / 2] & 0x0F; });
            break;
        case 8:
            take_all([p](std::uint64_t i) -> std::uint32_t { return p[i]; });
            break;
        case 16:
            take_all([p](std::uint64_t i) -> std::uint32_t { return Load_U16_BE(p + i * 2); });
            break;
        default:
            take_all([p](std::uint64_t i) { return Load_U32_BE(p + i * 4); });
            break;
        }
        // The head of the list, or all of it when everything is read.
        const std::uint64_t kept = entries > 300 && Head_Limit().Allows(300) ? entries : std::min<std::uint64_t>(entries, 300);
        track.stsz.insert(track.stsz.end(), total, total + kept);
        Element_Cursor += field_size == 4 ? (entries + 1) / 2 : entries * (field_size / 8);
    } else if (left >= 4) {
        return; // a field size the format does not have: nothing of the table is used
    }

    // Sizes within 1% of each other are a constant bit rate (the factor lies just below
    // 1.01); a track with sync samples is left to its codec.
    if (track.stss.empty() && Read_Field_Named(kind, position, "BitRate_Mode").empty()) {
        const bool variable = static_cast<long double>(largest) > static_cast<long double>(1.0099999999999998) * smallest;
        Put_Field_Named(kind, position, "BitRate_Mode", variable ? u"VBR" : u"CBR");
    }
}

void File_Mpeg4::Find_Sample_Multiplier(Mpeg4_Track& track, std::uint32_t sample_size, std::uint32_t count)
{
    // Constant-size uncompressed sound may count one unit per sample frame or per byte
    // group: the multiplier that makes the stored bytes the duration's worth of sound.
    const std::uint32_t position = Last_Stream_Position();
    auto number = [&](const char* name) { return Read_Field_Named(Stream_Audio, position, name).Parse_U64(); };
    const unsigned __int128 product = static_cast<unsigned __int128>(number("Channel(s)")) * number("SamplingRate")
                                      * number("BitDepth") * number("Duration");
    if (product >> 64 != 0)
        return; // no real sound is that long
    const std::uint64_t expected = std::uint64_t(product) / 8 / 1000;
    const long double stored = static_cast<long double>(std::uint64_t(sample_size) * count);
    for (std::uint32_t multiplier = 1; multiplier <= 32; ++multiplier) {
        const long double bytes = stored * multiplier;
        if (0.995L * expected < bytes && bytes < 1.005L * expected) {
            track.stsz_Sample_Multiplier = multiplier;
            return;
        }
    }
}

// ---- Time to sample --------------------------------------------------------------------

void File_Mpeg4::Read_Time_To_Sample()
{
    Mpeg4_Track& track = Track_Of_Header();
    Current_Track = &track;
    track.stts_Min = 0xFFFFFFFF;
    track.stts_Max = 0;
    track.stts_FrameCount = 0;
    track.stts_Durations.clear();
    std::uint32_t count;
    Take_Table_Header(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (Element_Cursor > Element_Length || Element_Length - Element_Cursor < 8) {
            // Entries announced past the atom's end: the table is not used.
            Distrust_Current_Element();
            break;
        }
        std::uint32_t sample_count, sample_duration;
        Take_U32_BE(sample_count);
        Take_U32_BE(sample_duration);
        Add_Time_To_Sample_Entry(i, sample_count, sample_duration, count);
    }
    if (Current_Element_Is_Sound() && Last_Stream_Is(Stream_Video))
        Put_Field_Named(Stream_Video, Last_Stream_Position(), "FrameCount",
                        WideText::Text_Of_U64(track.stts_FrameCount));
}

void File_Mpeg4::Add_Time_To_Sample_Entry(std::uint32_t index, std::uint32_t sample_count,
                                          std::uint32_t sample_duration, std::uint32_t entry_count)
{
    if (!Current_Element_Is_Sound() || !Current_Track)
        return;
    Mpeg4_Track& track = *Current_Track;
    track.stts.push_back({sample_count, sample_duration});

    // A first or a last sample alone in its entry, with a duration of its own, does not
    // count as the track's sample duration (a writer's rounding).
    const bool two_or_three = entry_count == 2 || entry_count == 3;
    if (index == 1 && two_or_three && track.stts_FrameCount == 1 && sample_duration != track.stts_Max
        && track.mdhd_TimeScale != 0) {
        track.stts_Duration_FirstFrame = track.stts.front().SampleDuration;
        track.stts_Min = sample_duration;
        track.stts_Max = sample_duration;
    }
    if (two_or_three && index + 1 == entry_count && sample_count == 1 && track.stts_Min == track.stts_Max
        && sample_duration != track.stts_Max && track.mdhd_TimeScale != 0) {
        track.stts_Duration_LastFrame = sample_duration;
    } else {
        track.stts_Min = std::min(track.stts_Min, sample_duration);
        track.stts_Max = std::max(track.stts_Max, sample_duration);
    }
    track.stts_FrameCount += sample_count;
    const std::uint64_t span = std::uint64_t(sample_count) * sample_duration;
    track.stts_Duration = Sat_Add(track.stts_Duration, span);

    // The time line goes with the rest of the track's time-to-sample bookkeeping.
    Mpeg4_Stts_Duration range;
    range.Pos_Begin = track.stts_FrameCount - sample_count;
    range.Pos_End = track.stts_FrameCount;
    range.DTS_Begin = track.stts_Durations.empty() ? 0 : track.stts_Durations.back().DTS_End;
    range.DTS_End = Sat_Add(range.DTS_Begin, span);
    range.SampleDuration = sample_duration;
    track.stts_Durations.push_back(range);
}

// ---- Sync samples and the tables that keep nothing -----------------------------------------

void File_Mpeg4::Read_Sync_Samples() { Read_Sync_Sample_Table(true); }

void File_Mpeg4::Read_Partial_Sync_Samples() { Read_Sync_Sample_Table(false); }

void File_Mpeg4::Read_Sync_Sample_Table(bool replace)
{
    Mpeg4_Track& track = Track_Of_Header();
    if (replace)
        track.stss.clear();
    std::uint32_t count;
    Take_Table_Header(count);
    // Sample numbers count from 1; a table whose first entry is 0 counts from 0.
    std::uint64_t base = 1;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (Element_Cursor > Element_Length || Element_Length - Element_Cursor < 4) {
            // Entries announced past the atom's end are not there to keep.
            Distrust_Current_Element();
            break;
        }
        std::uint32_t number;
        Take_U32_BE(number);
        if (track.stss.empty() && number == 0)
            base = 0;
        track.stss.push_back(std::uint64_t(number) - base);
    }
    Erase_Field_Named(StreamCategory(Last_Kind), Last_Stream_Position(), "BitRate_Mode");
}

void File_Mpeg4::Read_Composition_Offsets()
{
    std::uint32_t count;
    Take_Table_Header(count);
}

void File_Mpeg4::Read_Degradation_Priorities()
{
    std::uint32_t version_flags;
    Take_U32_BE(version_flags);
}

void File_Mpeg4::Read_Shadow_Sync()
{
    std::uint32_t version_flags;
    Take_U32_BE(version_flags);
}

} // namespace QuorvintaLib
