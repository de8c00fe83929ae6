// File_Riff: the streams at the end of the file. The sub-parsers of the streams are
// concluded and merged; the indexes give stream sizes, frame counts and durations; the
// audio gets its delay, its interleave figures and its alignment, DV video the audio it
// carries; the time codes become delays, the MD5 texts land on their streams, and a file
// of one video stream gets its commercial format name.
#include "parsers/containers/File_Riff.h"

#include <cmath>

#include "config/Options_Global.h"
#include "parsers/broadcast/File_DvDif.h"

namespace QuorvintaLib {

namespace {

// Streams are keyed by the first two characters of their chunk ids in the high half of the word;
// 0x30 is the digit 0, so this is the key of stream "00".
constexpr std::uint32_t Stream_Video_00 = 0x30300000;
// Eight digits and three separators, as in hh:mm:ss:ff. Put_Time_Code_Fields reads its digit pairs
// at fixed places and relies on this length to stay inside the text.
constexpr std::uint64_t Time_Code_Length = 11;

// Zero decimals: the durations below are written as whole milliseconds.
WideText Whole_Text(double value) { return WideText::Text_Of_F64(value, 0); }

// Samples per MPEG audio frame by version and layer (ISO/IEC 11172-3, 13818-3).
std::uint64_t Mpeg_Audio_Samples_Per_Frame(const WideText& version, const WideText& layer)
{
    const bool low_rate = version == u"Version 2" || version == u"Version 2.5";
    if (layer == u"Layer 1")
        return version == u"Version 1" ? 384 : low_rate ? 192 : 1152;
    // Layer 3 at the low sampling rates carries one granule of 576 samples per frame instead of
    // two.
    if (layer == u"Layer 3" && low_rate)
        return 576;
    // Layer 2 and Version 1 Layer 3 end here, as does a layer text that is empty or not
    // recognised.
    return 1152;
}

} // namespace

// The order of the steps matters. The stream pass fills the Duration that step 4 tests and the
// FrameRate that the time codes need, and it reads Chunk_Index, so the records may be cleared only
// after it. Time codes come after it too, because they overwrite the delays it wrote.
void File_Riff::On_Conclude()
{
    // A conclusion paused by a frame in next-packet mode runs again: the streams were
    // finished the first time.
    if (Streams_Finished)
        return;
    // Set before any work, so the early return for ancillary data below also counts as finished.
    Streams_Finished = true;

    // 1. The ancillary data of the creating container.
    if (Ancillary_Slot && *Ancillary_Slot) {
        // The ancillary parser's streams stand for the whole result here: once they are merged,
        // none of the numbered steps below runs.
        Conclude_Child(this, Ancillary_Slot->get());
        Absorb_Parser_Streams(Ancillary_Slot->get());
        return;
    }

    // 2.
    if (Is_Rf64)
        Put_Field_Named(Stream_General, 0, "Format_Profile", u"RF64");

    // 3. Stream by stream, in id order.
    for (auto& [id, record] : Streams)
        Finish_Stream(id, record);

    // 4. A frame count from the OpenDML header when nothing gave a duration.
    const std::uint32_t videos = Count_Items(Stream_Video);
    // Only the first video is tested for a missing duration, but each video stream then receives
    // the header's frame count.
    if (videos != 0 && Dmlh_Total_Frames != 0 && Read_Field_Named(Stream_Video, 0, "Duration").empty())
        for (std::uint32_t v = 0; v < videos; ++v)
            Put_Field_Named_U32(Stream_Video, v, "FrameCount", Dmlh_Total_Frames, true);

    // 5.
    if (Has_Rec_Lists)
        Put_Field_Named(Stream_General, 0, "Format_Settings", u"rec");

    // 6. Interleaving: the first audio chunk among the first video chunks.
    if (Video_First_Offset && Video_Later_Offset && Audio_First_Offset && Audio_Later_Offset) {
        // An offset of zero means not seen, hence the test above. With video at 1000 and 5000,
        // audio starting at 3000 is interleaved. Audio starting at 500 is too if its later offset
        // is 1500, but not if that is 900. Audio that starts at 9000 is not.
        const bool interleaved = (Audio_First_Offset > Video_First_Offset && Audio_First_Offset < Video_Later_Offset)
                                 || (Audio_First_Offset < Video_First_Offset && Audio_Later_Offset > Video_First_Offset);
        Put_Field_Named(Stream_General, 0, "Interleaved", interleaved ? u"Yes" : u"No");
    }

    // 7.
    Put_Time_Code_Fields("ISMP", Time_Code_Ismp);
    // Each valid time code overwrites the delays written by the call before it, so tc_A wins over
    // ISMP and tc_O wins over both.
    Put_Time_Code_Fields("tc_A", Time_Code_A);
    Put_Time_Code_Fields("tc_O", Time_Code_O);

    // 8. The MD5 texts, one per stream in stream order.
    std::size_t next = 0;
    // One counter runs across all the kinds: with one video and two audio streams, text 0 goes to
    // the video and texts 1 and 2 to the audio. Audio streams created for DV in step 3 take part
    // in the count. Surplus texts are dropped.
    for (StreamCategory kind : {Stream_Video, Stream_Audio, Stream_Text, Stream_Chapters, Stream_Image, Stream_Menu})
        for (std::uint32_t s = 0, n = Count_Items(kind); s < n && next < Md5_Texts.size(); ++s)
            Put_Field_Named(kind, s, "MD5", Md5_Texts[next++]);

    // 9. A named input is done with its records; children without a name (started by
    //    other parsers on an embedded header) keep them until destruction.
    if (!File_Name.empty()) {
        Streams.clear();
        Chunk_Index.clear();
        // Clearing the index invalidates any cursor into it, so the cursor is moved to the end at
        // once.
        Chunk_Index_Cursor = Chunk_Index.end();
        Dvinfo_Parser.reset();
    }

    // 10.
    if (Count_Items(Stream_Video) == 1)
        Finish_Commercial_Names();
}

// The indexed size is written first because Finish_Sub_Parser saves it and restores it around the
// merge. The index counts come last because they choose their formula from the format, bit depth
// and channels as they stand after the merge.
void File_Riff::Finish_Stream(std::uint32_t id, Riff_StreamRecord& record)
{
    // A record without a kind has no output stream, so its position must not be used.
    if (record.Stream_Kind == Stream_None)
        return;
    const StreamCategory kind = record.Stream_Kind;
    const std::uint32_t position = record.Stream_Position;

    // 3.1
    if (record.Index_Stream_Size != 0)
        Put_Field_Named_U64(kind, position, "StreamSize", record.Index_Stream_Size, true);

    // 3.2
    if (record.Parsers.size() == 1 && record.Parsers.front())
        Finish_Sub_Parser(id, record);
    else if (kind != Stream_General)
        Put_Field_Named_U32(kind, position, "ID", Avi_Stream_Number(id), true);

    // 3.3, 3.4
    if (record.Index_Chunk_Count != 0) {
        Finish_Index_Counts(record);
        // Finish_Interleave divides by this stream's chunk count; the enclosing test keeps it from
        // being zero.
        if (kind == Stream_Audio)
            Finish_Interleave(id, record);
    }
}

// Concludes the stream's single parser and merges its result into the stream the container already
// described. Values the container knows better are saved before the merge or written after it. The
// caller guarantees exactly one parser, not null.
void File_Riff::Finish_Sub_Parser(std::uint32_t id, Riff_StreamRecord& record)
{
    const StreamCategory kind = record.Stream_Kind;
    const std::uint32_t position = record.Stream_Position;
    File__Analyze& sub = *record.Parsers.front();

    sub.Keep_Parsing = false;
    // Read before the merge and written back after it, so the container's size stands whatever the
    // parser reports. The video codec is treated the same way when there is one.
    const WideText stream_size = Read_Field_Named(kind, position, "StreamSize");
    const WideText codec = kind == Stream_Video ? Read_Field_Named(kind, position, "Codec") : WideText();
    if (Parse_Speed <= 1.0f) {
        sub.Populate_Streams();
        sub.Reset_Position();
    }
    Conclude_Child(this, &sub);
    // Taken from the parser itself, since at this point the output stream still holds the
    // container's description.
    const WideText sub_format = sub.Count_Items(Stream_Audio) ? sub.Read_Field_Named(Stream_Audio, 0, "Format") : WideText();
    if (sub.Is_Recognised() && !sub_format.empty() && sub_format != u"PCM")
        // The samples were coded audio: what the PCM description said of them goes.
        for (const auto& [name, value] : record.Pcm_Replaced) {
            // An empty value removes the field, any other replaces it. This must happen before the
            // merge, or it would wipe out what the parser brings in.
            if (value.empty())
                Erase_Field_Named(kind, position, name);
            else
                Put_Field_Named(kind, position, name, value, true);
        }
    Absorb_Parser_Stream(0, &sub, kind, position);
    Put_Field_Named_U32(kind, position, "ID", Avi_Stream_Number(id), true);
    Put_Field_Named(kind, position, "StreamSize", stream_size, true);

    if (kind == Stream_Video) {
        if (!codec.empty())
            Put_Field_Named(kind, position, "Codec", codec, true);
        const WideText rate = Read_Field_Named(kind, position, "FrameRate");
        // Rounding lets near values through: 119.88 becomes 120 and matches, while 119.4 becomes
        // 119 and does not.
        if (!rate.empty() && Round_Half_Up(rate.Parse_F64()) == 120) {
            // 120 frames a second is the common clock of 24 and 30 fps material.
            Put_Field_Named(kind, position, "FrameRate/String",
                            Global_Options().Translate_Amount(rate + u" (24/30)", u" fps", false), true);
            Put_Field_Named(kind, position, "FrameRate_Minimum", u"24", true);
            Put_Field_Named(kind, position, "FrameRate_Maximum", u"30", true);
            Put_Field_Named(kind, position, "FrameRate_Mode", u"VFR", true);
        }
        // DV video: its recording date, and the audio it carries.
        WideText dv_format;
        dv_format.Format_Code4(record.Compression);
        const WideText& table_format = Global_Options().Lookup_Codec(dv_format, 4);
        // DV is accepted on any of three signs: a codec table format that starts with "DV", or a
        // Format or Codec that is exactly "DV" after the merge.
        const bool dv = table_format.rfind(u"DV", 0) == 0 || Read_Field_Named(kind, position, "Format") == u"DV"
                        || Read_Field_Named(kind, position, "Codec") == u"DV";
        if (dv) {
            // A date already present is kept, so with several DV streams the first one that has a
            // date supplies it.
            if (Read_Field_Named(Stream_General, 0, "Recorded_Date").empty())
                Put_Field_Named(Stream_General, 0, "Recorded_Date", sub.Read_Field_Named(Stream_General, 0, "Recorded_Date"));
            Finish_Dv_Audio(sub, position);
        }
        return;
    }

    if (kind != Stream_Audio)
        return;
    const std::uint32_t videos = Count_Items(Stream_Video);
    // Alignment is reported only when there is video for the audio to be interleaved with.
    if (videos >= 1) {
        Put_Field_Named(kind, position, "Alignment", record.Chunks_Aligned ? u"Aligned" : u"Split", true);
        Put_Field_Named(kind, position, "Alignment/String",
                        Global_Options().Translate_Text(record.Chunks_Aligned ? u"Alignment_Aligned" : u"Alignment_Split"),
                        true);
    }
    // The nonzero rate guards the two divisions. With a rate of 16000, 320 bytes passed before the
    // first frame give 20 ms and a start of 800 gives 50 ms, so the delay is 70 ms.
    if (videos == 1 && record.Rate != 0 && sub.Is_Recognised()) {
        // Bytes the parser passed before its first frame play before it.
        const float delay = float(double(sub.Bytes_Before_Sync) * 1000 / record.Rate)
                            + float(double(record.Start) * 1000 / record.Rate);
        Put_Field_Named(kind, position, "Delay", WideText::Text_Of_F32(delay, 0), true);
        Put_Field_Named(kind, position, "Delay_Source", u"Stream", true);
        for (std::uint32_t v = 0; v < videos; ++v)
            Put_Field_Named(Stream_Video, v, "Delay", u"0", true);
    }
    // These coded formats have no fixed sample depth, so a value left by the stream header is
    // blanked.
    const WideText format = Read_Field_Named(kind, position, "Format");
    if (format == u"AAC" || format == u"MPEG Audio" || format == u"Vorbis")
        Put_Field_Named(kind, position, "BitDepth", WideText(), true);
}

// Adds one audio stream for each one the DV parser found and ties it to its video. It runs after
// the merge, when the video's ID is already set; the duration copied is the one the video has
// before Finish_Index_Counts works on it.
void File_Riff::Finish_Dv_Audio(File__Analyze& parser, std::uint32_t video)
{
    const WideText video_id = Read_Field_Named(Stream_Video, video, "ID");
    const WideText duration = Read_Field_Named(Stream_Video, video, "Duration");
    for (std::uint32_t a = 0, n = parser.Count_Items(Stream_Audio); a < n; ++a) {
        Forget_Last_Stream();
        const std::int32_t created = Create_Stream(Stream_Audio);
        // Tested while still signed: cast first, a failure of -1 would become position 4294967295.
        if (created < 0)
            return;
        const auto audio = std::uint32_t(created);
        Absorb_Parser_Stream(a, &parser, Stream_Audio, audio);
        Put_Field_Named(Stream_Audio, audio, "MuxingMode", u"DV", true);
        Put_Field_Named(Stream_Audio, audio, "Duration", duration, true);
        // Positions count from zero and the text from one: video 0 reads "Muxed in Video #1".
        Put_Field_Named(Stream_Audio, audio, "MuxingMode_MoreInfo",
                        WideText(u"Muxed in Video #") + WideText::Text_Of_U32(video + 1), true);
        // The sound lies inside the DV frames, so it takes no container bytes beyond those of the
        // video.
        Put_Field_Named(Stream_Audio, audio, "StreamSize_Encoded", u"0", true);
        const WideText own = Read_Field_Named(Stream_Audio, audio, "ID");
        // The parser's own ID is kept behind the video's: audio 1 inside video 0 becomes "0-1".
        Put_Field_Named(Stream_Audio, audio, "ID", video_id + u"-" + own, true);
    }
}

// Works in two parts: first it derives a duration or frame count from the index, then, if the
// index count differs from the header's length, it records or corrects the duration that follows
// from the index.
void File_Riff::Finish_Index_Counts(Riff_StreamRecord& record)
{
    const StreamCategory kind = record.Stream_Kind;
    const std::uint32_t position = record.Stream_Position;
    // Held as doubles so that scale times duration times 1000 cannot wrap around in 32-bit
    // arithmetic.
    const double scale = record.Scale;
    const double rate = record.Rate;

    if (kind == Stream_Video) {
        // With scale 1001, rate 30000 and an indexed duration of 300, the result is 1001 * 300 *
        // 1000 / 30000 = 10010 ms. Without a duration or a rate only the chunk count can be given.
        if (record.Index_Duration == 0 || record.Rate == 0)
            Put_Field_Named_U32(kind, position, "FrameCount", record.Index_Chunk_Count, true);
        else
            Put_Field_Named(kind, position, "Duration", Whole_Text(scale * double(record.Index_Duration) * 1000 / rate),
                            true);
    } else if (kind == Stream_Audio) {
        const WideText format = Read_Field_Named(kind, position, "Format");
        const std::uint64_t bit_depth = Read_Field_Named(kind, position, "BitDepth").Parse_U64();
        const std::uint64_t channels = Read_Field_Named(kind, position, "Channel(s)").Parse_U64();
        const double sampling_rate = Read_Field_Named(kind, position, "SamplingRate").Parse_F64();
        std::uint64_t samples = 0;
        const File__Analyze* sub = record.Parsers.size() == 1 ? record.Parsers.front().get() : nullptr;
        // As many frames as packets means one frame per chunk, so the index count can stand for
        // the frame count: 1000 chunks of 1152 samples at 48000 Hz last 24000 ms.
        if (format == u"MPEG Audio" && sub && sub->Frame_Count == record.Packets_Seen) {
            samples = std::uint64_t(record.Index_Chunk_Count)
                      * Mpeg_Audio_Samples_Per_Frame(Read_Field_Named(kind, position, "Format_Version"),
                                                     Read_Field_Named(kind, position, "Format_Profile"));
        } else if (format == u"PCM" && bit_depth != 0 && channels != 0) {
            // Bytes to samples per channel: 1764000 bytes at 16 bits and 2 channels are 441000
            // samples, or 10000 ms at 44100 Hz.
            samples = record.Index_Stream_Size * 8 / bit_depth / channels;
        } else if (format == u"ADPCM" && bit_depth != 0 && channels != 0) {
            samples = std::uint64_t(double(record.Index_Stream_Size * 8 / bit_depth / channels) * 0.98);
            if (sampling_rate > 0 && Avih_Frame_Rate != 0) {
                const double duration = double(samples) * 1000 / sampling_rate;
                const double main = double(Avih_Total_Frames) / Avih_Frame_Rate * 1000;
                // An estimate between a tenth and 1.1 times the main header's duration is dropped
                // in favour of the fallbacks below. With 250 frames at 25 fps, main is 10000 ms,
                // so an estimate of 9800 ms is dropped and one of 12000 ms is kept.
                if (duration > 0.1 * main && duration < 1.1 * main)
                    samples = 0;
            }
        }
        // Sources in order of preference: the sample count, the indexed duration, then the length
        // in the stream header. If none is usable, the existing Duration stays.
        if (samples != 0 && sampling_rate > 0)
            Put_Field_Named(kind, position, "Duration",
                            WideText::Text_Of_F32(float(double(samples) * 1000 / sampling_rate), 0), true);
        else if (record.Index_Duration != 0 && record.Rate != 0)
            Put_Field_Named(kind, position, "Duration", Whole_Text(scale * double(record.Index_Duration) * 1000 / rate),
                            true);
        else if (record.Rate != 0 && record.Scale != 1)
            Put_Field_Named(kind, position, "Duration", Whole_Text(scale * double(record.Length) * 1000 / rate), true);
    }

    // 3.4 A count that differs from the stream header's length.
    if (record.Index_Chunk_Count == record.Length)
        return;
    // The source duration counts the chunks really indexed: 299 chunks at scale 1 and rate 25 give
    // 11960 ms even if the header says 300.
    if (kind == Stream_Video && record.Rate != 0) {
        Put_Field_Named(kind, position, "Source_Duration",
                        Whole_Text(scale * double(record.Index_Chunk_Count) * 1000 / rate));
    } else if (kind == Stream_Audio && record.Rate != 0 && record.Avg_Bytes_Per_Sec != 0) {
        const double d = double(record.Index_Stream_Size) * 1000 / double(record.Avg_Bytes_Per_Sec);
        const double c = Read_Field_Named(kind, position, "Duration").Parse_F64();
        // A duration too long by exactly the scale factor is replaced: with scale 4, c = 40000 and
        // d = 10000 give 4, so Duration becomes 10000. Otherwise a gap of more than 2 ms is
        // reported beside it as Source_Duration. Testing d first avoids dividing by zero.
        if (record.Scale != 1 && d > 0 && Round_Half_Up(c / d) == record.Scale)
            Put_Field_Named(kind, position, "Duration", Whole_Text(d), true);
        else if (d - c < -2 || d - c > 2)
            Put_Field_Named(kind, position, "Source_Duration", Whole_Text(d));
    }
}

void File_Riff::Finish_Interleave(std::uint32_t id, Riff_StreamRecord& record)
{
    const StreamCategory kind = record.Stream_Kind;
    const std::uint32_t position = record.Stream_Position;
    // Stream "00" is the only video reference. It is looked up with find because indexing the map
    // would add an empty record for a file that lacks it.
    const auto video = Streams.find(Stream_Video_00);
    if (video == Streams.end() || video->second.Index_Chunk_Count == 0)
        return;
    // Video frames per audio chunk: 250 video chunks against 500 audio chunks give 0.50, which at
    // 25 fps is an interleave of 20 ms.
    const double frames = double(video->second.Index_Chunk_Count) / double(record.Index_Chunk_Count);
    const WideText frames_text = WideText::Text_Of_F64(frames, 2);
    Put_Field_Named(kind, position, "Interleave_VideoFrames", frames_text, true);
    const double frame_rate = Read_Field_Named(Stream_Video, 0, "FrameRate").Parse_F64();
    const WideText ms = Global_Options().Translate_Text(u"ms");
    if (frame_rate != 0) {
        const WideText duration = Whole_Text(frames * 1000 / frame_rate);
        Put_Field_Named(kind, position, "Interleave_Duration", duration, true);
        Put_Field_Named(kind, position, "Interleave_Duration/String",
                        duration + u" " + ms + u" ("
                            + Global_Options().Translate_Amount(frames_text, u" video frames", false) + u")",
                        true);
    }
    // Preload: this stream's bytes before the first video chunk.
    std::uint64_t before_video = 0;
    // The early exit relies on the index being ordered by file offset: it ends the sum at the
    // first video chunk, so later audio is not counted.
    for (const auto& [offset, entry] : Chunk_Index) {
        if (entry.first == Stream_Video_00)
            break;
        if (entry.first == id)
            before_video = Sat_Add(before_video, entry.second);
    }
    if (before_video != 0 && !Read_Field_Named(kind, position, "BitRate").empty()
        && Read_Field_Named(kind, position, "BitRate") != u"0" && record.Avg_Bytes_Per_Sec != 0) {
        // 88200 bytes ahead of the video at 176400 bytes per second are a preload of 500 ms; the
        // integer division drops any fraction.
        const WideText preload = WideText::Text_Of_U64(before_video * 1000 / record.Avg_Bytes_Per_Sec);
        Put_Field_Named(kind, position, "Interleave_Preload", preload, true);
        Put_Field_Named(kind, position, "Interleave_Preload/String", preload + u" " + ms, true);
    }
}

void File_Riff::Finish_Commercial_Names()
{
    // Comes first because the names below are chosen from the video fields as they stand after
    // this call.
    Settle_Each_Stream();
    const WideText commercial = Read_Field_Named(Stream_Video, 0, "Format_Commercial_IfAny");
    const WideText format = Read_Field_Named(Stream_Video, 0, "Format");
    // A commercial name the video already has takes precedence; the DV and IMX rules apply only
    // without one.
    if (!commercial.empty()) {
        Put_Field_Named(Stream_General, 0, "Format_Commercial_IfAny", commercial, true);
        Put_Field_Named(Stream_General, 0, "Format_Commercial", WideText(u"AVI ") + commercial, true);
    } else if (format == u"DV") {
        Put_Field_Named(Stream_General, 0, "Format_Commercial_IfAny", u"DV", true);
        Put_Field_Named(Stream_General, 0, "Format_Commercial", u"AVI DV", true);
    } else if (format == u"MPEG Video" && Read_Field_Named(Stream_Video, 0, "Format_Settings_GOP") == u"N=1"
               && Read_Field_Named(Stream_Video, 0, "Colorimetry") == u"4:2:2") {
        // The rate is compared as exact text, so 30000000 matches and 29999999 does not. Any other
        // rate leaves the names untouched.
        const WideText bit_rate = Read_Field_Named(Stream_Video, 0, "BitRate");
        const char16_t* imx = bit_rate == u"30000000"   ? u"MPEG IMX 30"
                              : bit_rate == u"40000000" ? u"MPEG IMX 40"
                              : bit_rate == u"50000000" ? u"MPEG IMX 50"
                                                        : nullptr;
        if (imx) {
            Put_Field_Named(Stream_General, 0, "Format_Commercial_IfAny", imx, true);
            Put_Field_Named(Stream_Video, 0, "Format_Commercial_IfAny", imx, true);
        }
    }
}

void File_Riff::Put_Time_Code_Fields(const char* name, const WideText& text)
{
    // An empty text, meaning no time code was found, also stops here.
    if (text.size() != Time_Code_Length)
        return;
    const double frame_rate = Read_Field_Named(Stream_Video, 0, "FrameRate").Parse_F64();
    // Written as a negated comparison so that NaN is refused along with zero and negative rates,
    // before the division below.
    if (!(frame_rate > 0))
        return;
    // A pair that is not two digits counts as zero instead of rejecting the whole time code. The
    // separators are not checked.
    const auto two = [&text](std::size_t at) -> std::uint64_t {
        const char16_t a = text[at], b = text[at + 1];
        if (a < u'0' || a > u'9' || b < u'0' || b > u'9')
            return 0;
        return std::uint64_t(a - u'0') * 10 + std::uint64_t(b - u'0');
    };
    // The frame part is converted with the video's rate: "01:00:10:12" at 25 fps is 3600000 + 0 +
    // 10000 + 480 = 3610480 ms.
    const std::uint64_t delay = two(0) * 3600000 + two(3) * 60000 + two(6) * 1000
                                + Round_Half_Up(double(two(9)) * 1000 / frame_rate);
    const WideText source = WideText(u"Container (") + WideText::Text_Of_Utf8(name) + u")";
    for (StreamCategory kind : {Stream_Video, Stream_Audio, Stream_Text})
        for (std::uint32_t s = 0, n = Count_Items(kind); s < n; ++s) {
            // Overwrites any delay from the stream pass, including the zero given to the video, so
            // all these streams share the container's start time.
            Put_Field_Named_U64(kind, s, "Delay", delay, true);
            Put_Field_Named(kind, s, "Delay_Source", source, true);
            Put_Field_Named(kind, s, "Delay/String4", text, true);
        }
}

} // namespace QuorvintaLib
