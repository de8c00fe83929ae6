// File_Mpeg4: the list of the samples to read (mdat_Pos), built from the sample tables
// once the atom pass has reached the end of the input, and the return to them: the
// samples of time-code tracks first (their first frame is the delay every other track's
// decoding times carry), then those of all other tracks, in file order.
#include "parsers/mpeg4/File_Mpeg4.h"

#include <algorithm>

namespace QuorvintaLib {

namespace {

// A chunk of plain sound is one sample while it stays below this size.
constexpr std::uint64_t Sound_Chunk_Limit = 0x1000000;
// Below parse speed 1.0 a constant-size track is listed up to the chunk of its 300th sample.
constexpr std::uint64_t Quick_Sample_Count = 300;

std::uint32_t Saturated_32(std::uint64_t value) { return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : std::uint32_t(value); }

std::uint64_t Saturated_Product(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t product;
    return __builtin_mul_overflow(a, b, &product) ? All_Ones : product;
}

} // namespace

bool File_Mpeg4::Return_After_End()
{
    Atom_Pass_Done = true;
    if (!mdat_MustParse)
        return false;
    // Once: a return to the end after a seek must not scale the sizes again, also when
    // no sample was listed.
    if (!mdat_Pos_Built && !Ima_Rescaled) {
        Rescale_Ima_Tracks();
        Release_Lone_Channel_Groups();
        Ima_Rescaled = true;
    }
    if (mdat_Pos.empty())
        Build_Sample_Positions();
    mdat_Pos_Current = mdat_Pos.begin();
    if (mdat_Pos.empty())
        return false;
    mdat_Pos_Reading = false;

    // One time-code track per return, each reached again at the end of its pass.
    if (!Priority_TrackIDs.empty()) {
        const auto time_code = Tracks.find(Priority_TrackIDs.front());
        if (time_code != Tracks.end() && !time_code->second.stco.empty()) {
            const auto first = mdat_Pos.find(time_code->second.stco.front());
            if (first != mdat_Pos.end() && first->first < Input_Size)
                Start_Sample_Pass(first);
        }
        Priority_TrackIDs.erase(Priority_TrackIDs.begin());
    }
    mdat_Pos_Built = true;
    if (!Jump_Pending() && !mdat_Pos_AllTracks) {
        mdat_Pos_AllTracks = true;
        if (!Kept_Seek.Kept) {
            Start_Sample_Pass(mdat_Pos.begin());
        } else {
            // A seek asked before the samples were listed: the pass starts at its target,
            // now that the tables (and the time code's start) are known. A target outside
            // them ends the delivery, as a seek to the end does: no pass starts.
            Kept_Seek.Kept = false;
            std::uint64_t target = 0;
            if (Seek_Target(Kept_Seek.Method, Kept_Seek.Value, target) == 1 && target < Input_Size) {
                const auto entry = mdat_Pos.find(target);
                if (entry != mdat_Pos.end()) {
                    Start_Sample_Pass(entry);
                    Aim_Samples_At(target);
                }
            }
        }
    }
    return false;
}

void File_Mpeg4::Start_Sample_Pass(std::map<std::uint64_t, Mpeg4_Sample_Position>::iterator entry)
{
    while (Level > 0 || Overflow_Depth > 0)
        Pop_Element();
    Element_Stack[0].Waiting = false;
    Element_Stack[0].Untrusted = false;
    Push_Element();
    mdat_Pos_Current = entry;
    Jump_To_Offset(entry->first);
    mdat_Pos_Reading = true;
}

void File_Mpeg4::Release_Lone_Channel_Groups()
{
    // A mono PCM track waits for the next track to make a pair of channels with it; one
    // that no track joined is a mono track of its own. Its samples are plain PCM, each
    // delivered where it lies, as the samples of any other PCM track are.
    for (auto& [id, track] : Tracks) {
        if (!track.ChannelGrouping_Pending)
            continue;
        track.ChannelGrouping_Pending = false;
        track.Demux_Level = 2;
        track.Parser.reset();
        if (Demux_Mask == 0)
            continue;
        track.Parser = std::make_unique<File__Analyze>();
        const std::uint32_t current = moov_trak_tkhd_TrackID;
        moov_trak_tkhd_TrackID = id;
        Start_Track_Parser(*track.Parser);
        moov_trak_tkhd_TrackID = current;
    }
}

void File_Mpeg4::Rescale_Ima_Tracks()
{
    // IMA ADPCM in QuickTime counts 64 sample frames of 34 bytes per channel as 64
    // samples of 1 byte per stereo pair: sizes and runs are brought to the bytes stored.
    for (auto& [id, track] : Tracks) {
        if (track.StreamKind != Stream_Audio)
            continue;
        const std::uint32_t position = track.StreamPos;
        const WideText codec_id = Read_Field_Named(Stream_Audio, position, "CodecID");
        if (codec_id != u"ima4" && codec_id != u"11")
            continue;
        track.stsz_StreamSize = Saturated_Product(track.stsz_StreamSize / 16, 17);
        const std::uint64_t nominal = Read_Field_Named(Stream_Audio, position, "BitRate_Nominal").Parse_U64();
        if (nominal != 0)
            Put_Field_Named(Stream_Audio, position, "BitRate_Nominal",
                            WideText::Text_Of_F64(double(nominal) * 17 / 16, 0), true);
        const std::uint64_t channels = Read_Field_Named(Stream_Audio, position, "Channel(s)").Parse_U64();
        if (channels != 2)
            track.stsz_StreamSize = Saturated_Product(track.stsz_StreamSize / 2, channels);
        for (Mpeg4_Chunk_Run& run : track.stsc) {
            std::uint64_t samples = std::uint64_t(run.SamplesPerChunk / 16) * 17;
            if (channels != 2)
                samples = Saturated_Product(samples / 2, channels);
            run.SamplesPerChunk = Saturated_32(samples);
        }
    }
}

void File_Mpeg4::Build_Sample_Positions()
{
    for (auto& [id, track] : Tracks) {
        if (!track.Parser || (track.stsz.empty() && track.stsz_Sample_Size == 0))
            continue;
        // A track whose media is another file (a reference movie) has no samples here.
        if (!track.File_Name.empty())
            continue;
        List_Track_Samples(id, track);
    }
}

void File_Mpeg4::List_Track_Samples(std::uint32_t track_id, Mpeg4_Track& track)
{
    if (track.stsc.empty())
        return; // no chunk holds a known number of samples
    const bool audio = track.StreamKind == Stream_Audio;
    std::uint64_t frame_bytes = 0; // bytes per sample frame of sound
    if (audio) {
        const std::uint64_t bits = Read_Field_Named(Stream_Audio, track.StreamPos, "BitDepth").Parse_U64();
        const std::uint64_t channels = Read_Field_Named(Stream_Audio, track.StreamPos, "Channel(s)").Parse_U64();
        frame_bytes = Saturated_Product(bits, channels) / 8;
    }
    // A sample at or past the input's end is not in this file: the listing ends there.
    const std::uint64_t input_end = Input_Size != All_Ones ? Input_Size : Sat_Add(Buffer_Start, Buffer_Length);
    const std::uint64_t constant_size = Saturated_Product(track.stsz_Sample_Size, track.stsz_Sample_Multiplier);
    // A track holds no more samples of a constant size than the input has bytes for: a
    // count of chunks times samples per chunk from the file cannot list more.
    const std::uint64_t constant_limit = constant_size ? input_end / constant_size + 1 : 0;

    auto hint = mdat_Pos.end();
    auto store = [&](std::uint64_t offset, std::uint64_t size) {
        // Entries at one offset: the one stored last stays.
        hint = std::next(mdat_Pos.insert_or_assign(hint, offset, Mpeg4_Sample_Position{track_id, size}));
    };

    std::vector<Mpeg4_Stts_Duration> chunk_ranges; // plain sound: one sample per chunk
    std::size_t run = 0;
    std::uint64_t listed = 0;
    std::size_t size_index = 0;
    bool done = false;
    for (std::size_t chunk = 0; chunk < track.stco.size() && !done; ++chunk) {
        while (run + 1 < track.stsc.size() && track.stsc[run + 1].FirstChunk <= chunk + 1)
            ++run;
        const std::uint32_t samples = track.stsc[run].SamplesPerChunk;
        const std::uint64_t offset = track.stco[chunk];
        if (offset >= input_end)
            break;

        if (track.stsz_Sample_Size != 0 && audio && track.stsz_Sample_Size <= 0xFFFFFFFFu
            && frame_bytes >= track.stsz_Sample_Size) {
            const unsigned __int128 chunk_size =
                static_cast<unsigned __int128>(samples) * track.stsz_Sample_Multiplier * track.stsz_Sample_Size;
            if (chunk_size < Sound_Chunk_Limit) {
                store(offset, std::uint64_t(chunk_size));
                if (chunk_ranges.empty() || chunk_ranges.back().SampleDuration != samples) {
                    Mpeg4_Stts_Duration range;
                    range.Pos_Begin = chunk_ranges.empty() ? 0 : chunk_ranges.back().Pos_End;
                    range.Pos_End = range.Pos_Begin + 1;
                    range.DTS_Begin = chunk_ranges.empty() ? 0 : chunk_ranges.back().DTS_End;
                    range.DTS_End = Sat_Add(range.DTS_Begin, samples);
                    range.SampleDuration = samples;
                    chunk_ranges.push_back(range);
                } else {
                    ++chunk_ranges.back().Pos_End;
                    chunk_ranges.back().DTS_End = Sat_Add(chunk_ranges.back().DTS_End, samples);
                }
                continue;
            }
        }

        std::uint64_t running = 0;
        if (track.stsz_Sample_Size != 0) {
            if (constant_size == 0) {
                listed = Sat_Add(listed, samples); // nothing to read in them
            } else {
                for (std::uint32_t s = 0; s < samples; ++s) {
                    const std::uint64_t at = Sat_Add(offset, running);
                    if (listed >= constant_limit || at >= input_end) {
                        done = true;
                        break;
                    }
                    store(at, constant_size);
                    running = Sat_Add(running, constant_size);
                    ++listed;
                }
            }
            if (Parse_Speed < 1.0f && listed >= Quick_Sample_Count)
                done = true;
            continue;
        }

        for (std::uint32_t s = 0; s < samples && !done; ++s) {
            const std::uint64_t size = track.stsz[size_index];
            if (size != 0) {
                const std::uint64_t at = Sat_Add(offset, running);
                if (at >= input_end) {
                    done = true;
                    break;
                }
                store(at, size);
                running = Sat_Add(running, size);
            }
            if (++size_index >= track.stsz.size())
                done = true;
        }
    }

    if (track.stts_Duration != 0 && track.mdhd_TimeScale != 0)
        track.Parser->Container_Bit_Rate =
            double(track.stsz_StreamSize) * 8 / (double(track.stts_Duration) / double(track.mdhd_TimeScale));
    if (!chunk_ranges.empty()) {
        track.stts_Durations = std::move(chunk_ranges);
        for (Mpeg4_Chunk_Run& r : track.stsc)
            r.SamplesPerChunk = 1; // each chunk now counts as one sample
        track.stts_FrameCount = track.stts_Durations.back().Pos_End;
    }
}

} // namespace QuorvintaLib
