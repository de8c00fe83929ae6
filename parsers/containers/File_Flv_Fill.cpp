// File_Flv: the stream fill at the end of the forward pass or of the walk back: the
// video frame rate from the tag time stamps, the sub-parsers' streams, the delays, and
// the durations from the last time stamps (or from the metadata).
#include <algorithm>
#include <vector>

#include "parsers/containers/File_Flv.h"

namespace QuorvintaLib {

namespace {

constexpr std::size_t Video_Index = 1;
constexpr std::size_t Audio_Index = 2;

StreamCategory Kind_Of(std::size_t index) { return index == Video_Index ? Stream_Video : Stream_Audio; }

} // namespace

void File_Flv::On_Populate_Streams()
{
    // A video bit rate alone (the metadata's, with no audio one) is the file's. Writers
    // that give the audio rate as 0 gave the video rate as the video's: it stays there.
    if (Count_Items(Stream_Video) > 0 && Count_Items(Stream_Audio) > 0 && !Metadata_Audio_Rate_Given) {
        const WideText video_rate = Read_Field_Named(Stream_Video, 0, "BitRate");
        if (!video_rate.empty() && Read_Field_Named(Stream_Audio, 0, "BitRate").empty()) {
            Put_Field_Named(Stream_General, 0, "OverallBitRate", video_rate);
            Erase_Field_Named(Stream_Video, 0, "BitRate");
        }
    }

    // The frame rate from the first video time stamps, when their steps are within 10% of
    // one another.
    const std::size_t count = Video_Times.size();
    if (count >= 2) {
        std::vector<std::uint32_t> steps;
        steps.reserve(count - 1);
        for (std::size_t i = 1; i < count; ++i)
            steps.push_back(Video_Times[i] - Video_Times[i - 1]);
        std::sort(steps.begin(), steps.end());
        const double shortest = steps.front();
        const double longest = steps.back();
        if (longest > 0.9 * shortest && longest < 1.1 * shortest) {
            const float mean = float(Video_Times[count - 1] - Video_Times[0]) / float(count - 1);
            if (mean != 0) {
                Put_Field_Named(Stream_Video, 0, "FrameRate", WideText::Text_Of_F32(1000 / mean, 3));
                Put_Field_Named(Stream_Video, 0, "FrameRate_Mode", u"CFR");
            }
        } else {
            Put_Field_Named(Stream_Video, 0, "FrameRate_Mode", u"VFR");
        }
    }

    for (std::size_t index : {Video_Index, Audio_Index}) {
        if (File__Analyze* parser = Streams[index].Parser.get()) {
            parser->Populate_Streams();
            Absorb_Parser_Stream(0, parser, Kind_Of(index), 0, true);
        }
    }
    const WideText audio_format = Read_Field_Named(Stream_Audio, 0, "Format");
    if (audio_format == u"AAC" || audio_format == u"MPEG Audio" || audio_format == u"Vorbis") {
        // The tag header or the metadata gave a bit depth these formats do not have; the
        // resolution mirrors it.
        Erase_Field_Named(Stream_Audio, 0, "BitDepth");
        Erase_Field_Named(Stream_Audio, 0, "Resolution");
    }

    // The first time stamp of each kind adds to the delay its sub-parser found.
    for (std::size_t index : {Video_Index, Audio_Index}) {
        const StreamCategory kind = Kind_Of(index);
        const std::uint32_t first = Streams[index].First_Time;
        if (first == Flv_StreamRecord::No_Time || Count_Items(kind) == 0)
            continue;
        const std::int64_t delay = Read_Field_Named(kind, 0, "Delay").Parse_S64() + std::int64_t(first);
        Put_Field_Named(kind, 0, "Delay", WideText::Text_Of_S64(delay), true);
        Put_Field_Named(kind, 0, "Delay_Source", u"Container");
    }
}

void File_Flv::Finish_Duration(std::size_t index)
{
    // The last time stamp plus one mean tag interval, counted from time 0.
    if (index != Video_Index && index != Audio_Index)
        return;
    const Flv_StreamRecord& record = Streams[index];
    const StreamCategory kind = Kind_Of(index);
    if (record.Last_Time == Flv_StreamRecord::No_Time || Count_Items(kind) == 0)
        return;
    std::uint64_t duration = record.Last_Time;
    if (record.Duration_Count != 0) {
        const float mean = float(double(record.Duration_Sum) / double(record.Duration_Count));
        duration += Round_Half_Up(mean);
    }
    Put_Field_Named(kind, 0, "Duration", WideText::Text_Of_U64(duration), true);
}

void File_Flv::On_Conclude()
{
    Finish_Duration(Video_Index);
    Finish_Duration(Audio_Index);
    for (std::size_t index : {Video_Index, Audio_Index}) {
        File__Analyze* parser = Streams[index].Parser.get();
        if (!parser)
            continue;
        // The delay the population made of the sub-parser's and the first time stamp stays:
        // the sub-parser's own value would come back with its stream.
        const StreamCategory kind = Kind_Of(index);
        const bool timed = Streams[index].First_Time != Flv_StreamRecord::No_Time && Count_Items(kind) > 0;
        const WideText delay = timed ? Read_Field_Named(kind, 0, "Delay") : WideText();
        // The video duration is the tags' own: a sub-parser fed only the first tags would
        // give the time of those.
        const WideText duration = kind == Stream_Video && Count_Items(kind) > 0 ? Read_Field_Named(kind, 0, "Duration")
                                                                                 : WideText();
        Conclude_Child(this, parser);
        Absorb_Parser_Stream(0, parser, kind, 0, true);
        if (timed && !delay.empty()) {
            Put_Field_Named(kind, 0, "Delay", delay, true);
            Put_Field_Named(kind, 0, "Delay_Source", u"Container", true);
        }
        if (!duration.empty())
            Put_Field_Named(kind, 0, "Duration", duration, true);
        // Its frame count is of the tags it was fed: the completion counts from the
        // duration instead.
        if (kind == Stream_Video && Streams[index].Missed_Tags)
            Erase_Field_Named(kind, 0, "FrameCount");
    }
    if (Read_Field_Named(Stream_General, 0, "Duration").empty() && Read_Field_Named(Stream_Video, 0, "Duration").empty()
        && Metadata_Duration != 0)
        Put_Field_Named(Stream_General, 0, "Duration", WideText::Text_Of_F64(Metadata_Duration, 0), true);

    // A parser given a file name is not asked for its records afterwards; a child's
    // creator may be.
    if (!File_Name.empty())
        for (Flv_StreamRecord& record : Streams)
            record = Flv_StreamRecord{};
}

} // namespace QuorvintaLib
