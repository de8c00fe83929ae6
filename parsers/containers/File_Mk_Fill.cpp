// File_Mk: the stream fill at the end of the parse: the General duration, each track's
// aspect ratios, frame rate, delay, the merge of its sub-parser's description and its
// flags; then the chapters and the attachments.
#include "parsers/containers/File_Mk.h"

#include <algorithm>

namespace QuorvintaLib {

namespace {

constexpr double Ns_Per_Second = 1000000000.0;
constexpr double Ns_Per_Ms = 1000000.0;
constexpr std::size_t Long_Average_Intervals = 30;

bool Similar(double reference, double value) { return 0.9 * reference < value && value < 1.1 * reference; }

} // namespace

void File_Mk::On_Conclude()
{
    if (Segment_Duration != 0 && Timecode_Scale != 0)
        Put_Field_Named(Stream_General, 0, "Duration",
                        WideText::Text_Of_F64(Segment_Duration * double(Timecode_Scale) / Ns_Per_Ms, 0));
    for (auto& [number, track] : Tracks)
        Fill_Track(track);
    Write_Chapters();
    Write_Attachments();
    if (!File_Name.empty())
        Tracks.clear(); // a top-level parse releases its sub-parsers at once
}

void File_Mk::Fill_Track(Mk_TrackRecord& track)
{
    // Records without a stream (buttons, unknown types, the record that content
    // elements met before TrackNumber write into) have nothing to describe: their
    // writes would land in the pending list, and from there in the chapters' Menu.
    if (track.Stream_Kind == Stream_None)
        return;
    Last_Kind = track.Stream_Kind;
    Last_Position = track.Stream_Pos;
    const StreamCategory kind = track.Stream_Kind;
    const std::uint32_t position = Position_Of_Track(track);

    Fill_Aspect(track);
    if (track.Parser) {
        track.Parser->Populate_Streams();
        if (Parse_Speed <= 1.0f)
            track.Parser->Reset_Position();
    }
    if (kind == Stream_Video)
        Fill_Frame_Rate(track);
    if (track.Parser) {
        Fill_Delay(track);
        Fill_Merge(track);
    }
    if (track.Frame_Rate != 0 && Read_Field_Named(kind, position, "FrameRate").empty())
        Put_Field_Named(kind, position, "FrameRate", WideText::Text_Of_F64(track.Frame_Rate, 3));
    Put_Field_Named(kind, position, "Default", track.Flag_Default ? u"Yes" : u"No");
    Put_Field_Named(kind, position, "Forced", track.Flag_Forced ? u"Yes" : u"No");
}

void File_Mk::Fill_Aspect(const Mk_TrackRecord& track)
{
    if (track.Display_Aspect == 0)
        return;
    const StreamCategory kind = track.Stream_Kind;
    const std::uint32_t position = Position_Of_Track(track);
    float aspect = track.Display_Aspect;
    if (aspect >= 1.777f && aspect <= 1.778f)
        aspect = 16.0f / 9.0f;
    else if (aspect >= 1.333f && aspect <= 1.334f)
        aspect = 4.0f / 3.0f;
    Put_Field_Named(kind, position, "DisplayAspectRatio", WideText::Text_Of_F64(aspect, 3), true);
    const std::uint64_t width = Read_Field_Named(kind, position, "Width").Parse_U64();
    const std::uint64_t height = Read_Field_Named(kind, position, "Height").Parse_U64();
    if (width != 0)
        Put_Field_Named(kind, position, "PixelAspectRatio",
                        WideText::Text_Of_F64(double(height) * aspect / double(width), 3), true);
}

void File_Mk::Fill_Frame_Rate(const Mk_TrackRecord& track)
{
    const std::uint32_t position = Position_Of_Track(track);
    const char16_t* mode = u"CFR";
    if (track.Durations.size() > 2) {
        mode = u"VFR";
    } else if (track.Timestamps.size() < 2) {
        if (track.Default_Duration != 0)
            Put_Field_Named(Stream_Video, position, "FrameRate",
                            WideText::Text_Of_F64(Ns_Per_Second / double(track.Default_Duration), 3));
    } else {
        std::vector<std::uint64_t> times = track.Timestamps;
        std::sort(times.begin(), times.end());
        std::vector<double> intervals;
        for (std::size_t i = 0; i + 1 < times.size(); ++i)
            intervals.push_back(double(times[i + 1] - times[i]));
        // A run of intervals like the last one at the end (B-frames reordered at the end
        // of the stretch read) is left out of the test; the first interval always stays.
        const double last = intervals.back();
        std::size_t k = intervals.size() >= 2 ? intervals.size() - 2 : 0;
        while (k >= 1 && Similar(intervals[k], last))
            --k;
        if (k >= 1)
            intervals.resize(k + 1);
        std::vector<double> kept = intervals;
        std::sort(kept.begin(), kept.end());
        if (Similar(kept.front(), kept.back())) {
            double interval = 0;
            if (times.size() > Long_Average_Intervals)
                interval = double(times[Long_Average_Intervals] - times[0]) / double(Long_Average_Intervals);
            else if (track.Default_Duration != 0 && Timecode_Scale != 0)
                interval = double(track.Default_Duration) / double(Timecode_Scale);
            else {
                // The mean of the intervals kept: the trimmed ones would skew it.
                double sum = 0;
                for (double d : kept)
                    sum += d;
                interval = sum / double(kept.size());
            }
            // A scale of 0 gives block times that say nothing of the rate.
            if (interval != 0 && Timecode_Scale != 0) {
                double rate = Ns_Per_Second / interval / double(Timecode_Scale);
                if (track.Parser) {
                    const double reported = track.Parser->Read_Field_Named(Stream_Video, 0, "FrameRate").Parse_F64();
                    if (reported != 0 && Similar(rate, 2 * reported))
                        rate /= 2; // one block per field
                }
                Put_Field_Named(Stream_Video, position, "FrameRate", WideText::Text_Of_F64(rate, 3));
            }
        } else {
            mode = u"VFR";
        }
    }
    Put_Field_Named(Stream_Video, position, "FrameRate_Mode", mode);
}

void File_Mk::Fill_Delay(const Mk_TrackRecord& track)
{
    if (track.First_Timestamp == All_Ones || Timecode_Scale == 0)
        return;
    const StreamCategory kind = track.Stream_Kind;
    if (kind != Stream_Video && kind != Stream_Audio && kind != Stream_Text)
        return;
    const std::uint32_t position = Position_Of_Track(track);
    double delay = double(track.First_Timestamp) * double(Timecode_Scale) / Ns_Per_Ms;
    const File__Analyze& parser = *track.Parser;
    if (kind == Stream_Audio && Count_Items(Stream_Video) == 1 && parser.Count_Items(Stream_General) > 0
        && parser.Bytes_Before_Sync != 0) {
        // The bytes the sub-parser passed over before its first frame play before it.
        const double bytes = double(parser.Bytes_Before_Sync);
        const double bit_rate = parser.Read_Field_Named(Stream_Audio, 0, "BitRate").Parse_F64();
        const double nominal = parser.Read_Field_Named(Stream_Audio, 0, "BitRate_Nominal").Parse_F64();
        if (track.Avg_Bytes_Per_Sec != 0)
            delay += bytes * 1000 / double(track.Avg_Bytes_Per_Sec);
        else if (bit_rate != 0)
            delay += bytes * 8000 / bit_rate;
        else if (nominal != 0)
            delay += bytes * 8000 / nominal;
    }
    Put_Field_Named(kind, position, "Delay", WideText::Text_Of_F64(delay, 0), true);
    Put_Field_Named(kind, position, "Delay_Source", u"Container");
}

void File_Mk::Fill_Merge(Mk_TrackRecord& track)
{
    const StreamCategory kind = track.Stream_Kind;
    const std::uint32_t position = Position_Of_Track(track);
    const WideText duration = Read_Field_Named(kind, position, "Duration");
    const WideText codec = Read_Field_Named(kind, position, "Codec");
    Conclude_Child(this, track.Parser.get());
    Absorb_Parser_Stream(0, track.Parser.get(), kind, position);
    Put_Field_Named(kind, position, "Duration", duration, true);
    if (kind == Stream_Video && !codec.empty())
        Put_Field_Named(kind, position, "Codec", codec, true);
    if (kind == Stream_Audio) {
        const WideText format = Read_Field_Named(kind, position, "Format");
        if (format == u"AAC" || format == u"MPEG Audio" || format == u"Vorbis")
            Erase_Field_Named(kind, position, "BitDepth");
    }
    if (kind == Stream_Video && Read_Field_Named(kind, position, "FrameRate_Mode") == u"VFR"
        && Read_Field_Named(kind, position, "FrameRate_Original").empty()) {
        Put_Field_Named(kind, position, "FrameRate_Original", Read_Field_Named(kind, position, "FrameRate"));
        Erase_Field_Named(kind, position, "FrameRate");
    }
    // What the video parser found inside the video (captions in the picture data, sound
    // in DV) becomes streams of the file, after those of the tracks.
    if (kind == Stream_Video)
        Absorb_Streams_Carried_In_Video(*track.Parser, position);
}

} // namespace QuorvintaLib
