// FLV: the stream fill: the frame rate from the video time stamps, the durations from the
// last time stamps or the metadata, the delays, the sub-parsers' streams, the bit rate.
#include "parsers/containers/Flv_Test_Support.h"

using namespace FlvTest;

namespace {

// Sorenson Spark tags at the times given (video only).
std::vector<Tag> Video_At(const std::vector<std::uint32_t>& times)
{
    std::vector<Tag> tags;
    for (std::uint32_t time : times)
        tags.push_back(Tag{9, time, Video_Data(2, H263_Picture(5)), {}});
    return tags;
}

std::vector<std::uint32_t> Times(std::uint32_t count, std::uint32_t first, const std::vector<std::uint32_t>& steps)
{
    std::vector<std::uint32_t> times;
    std::uint32_t time = first;
    for (std::uint32_t i = 0; i < count; ++i) {
        times.push_back(time);
        time += steps[i % steps.size()];
    }
    return times;
}

} // namespace

TEST(File_Flv_Fill, FrameRateAndDurationFromTheVideoTimes)
{
    struct Case {
        const char* Name;
        std::vector<std::uint32_t> Times;
        std::vector<std::string> Lines;
        std::vector<std::string> Absent;
    } cases[] = {
        // 250 tags every 40 ms, the last at 9960: the duration is one interval more.
        {"every 40 ms", Times(250, 0, {40}),
         {"Video 0: FrameRate = 25.000", "Video 0: FrameRate_Mode = CFR", "Video 0: Duration = 10000"}, {}},
        // 34 is below 1.1 x 33: constant, at the mean interval of the first 31 times.
        {"33 and 34 ms", Times(40, 0, {33, 34}), {"Video 0: FrameRate = 29.851", "Video 0: FrameRate_Mode = CFR"}, {}},
        {"40 and 80 ms", Times(20, 0, {40, 80}), {"Video 0: FrameRate_Mode = VFR"}, {"Video 0: FrameRate ="}},
        {"a single tag", {500}, {"Video 0: Duration = 500", "Video 0: Delay = 500"}, {"Video 0: FrameRate", "Video 0: FrameRate_Mode"}},
        // A first time of 1000 is the delay; the duration still counts from 0.
        {"starting at 1000", Times(10, 1000, {40}), {"Video 0: Delay = 1000", "Video 0: Delay_Source = Container",
                                                     "Video 0: Duration = 1400"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string described = Run_Flv(File(Video_At(c.Times), Header(1)));
        Expect_Lines(described, c.Lines);
        for (const std::string& line : c.Absent)
            EXPECT_TRUE(Lines_With(described, line).empty()) << line << "\n" << described;
    }
}

TEST(File_Flv_Fill, TheMetadataDurationForAnAudioOnlyFile)
{
    // No audio tag gives a duration: General "Duration" is the metadata's.
    const std::string described = Run_Flv(File({Script_Tag(Ecma_Array({{"duration", Number(10.5)}}))}, Header(4)));
    EXPECT_TRUE(Has_Line(described, "General 0: Duration = 10500")) << described;
    // With video, the video duration is the file's.
    const std::string timed = Run_Flv(File({Script_Tag(Ecma_Array({{"duration", Number(10.5)}})),
                                            Tag{9, 0, Video_Data(2, H263_Picture(5)), {}}, Tag{9, 40, Video_Data(2, {}), {}}},
                                           Header(1)));
    EXPECT_TRUE(Has_Line(timed, "Video 0: Duration = 80")) << timed;
    EXPECT_FALSE(Has_Line(timed, "General 0: Duration = 10500")) << timed;
}

TEST(File_Flv_Fill, TheContainerTimeIsAddedToTheSubParserDelay)
{
    // The AVC parser says 0; the first video tag is at 1000 ms. The delay stays when the
    // sub-parser's stream is merged again at the end.
    Recording_Makers makers(true, {{"Delay", "0"}});
    std::string seen;
    const auto run = Record_For_Every_Split(
        File({{9, 1000, Video_Data(7, Avc_Packet(0)), {}}, {9, 1040, Video_Data(7, Avc_Packet(1)), {}}}, Header(1)), seen);
    Expect_Lines(Probed(run), {"Video 0: Delay = 1000", "Video 0: Delay_Source = Container"});
}

TEST(File_Flv_Fill, BitRatesAndBitDepths)
{
    // A video bit rate without an audio one is the file's.
    auto with_script = [](const Amf& metadata) {
        return File({Script_Tag(metadata), Tag{9, 0, Video_Data(2, H263_Picture(5)), {}}, Tag{8, 0, Aac_Data(0), {}},
                     Tag{8, 23, Aac_Data(1), {}}},
                    Header(5));
    };
    const std::string alone =
        Run_Flv(with_script(Ecma_Array({{"videodatarate", Number(500)}, {"audiosamplesize", Number(16)}})));
    EXPECT_TRUE(Has_Line(alone, "General 0: OverallBitRate = 500000")) << alone;
    EXPECT_TRUE(Lines_With(alone, "Video 0: BitRate").empty()) << alone;
    // AAC has no bit depth, whatever the tag header and the metadata say.
    EXPECT_TRUE(Lines_With(alone, "Audio 0: BitDepth").empty()) << alone;
    EXPECT_TRUE(Has_Line(alone, "Audio 0: Format = AAC")) << alone;

    const std::string with_audio =
        Run_Flv(with_script(Ecma_Array({{"videodatarate", Number(500)}, {"audiodatarate", Number(128)}})));
    EXPECT_TRUE(Has_Line(with_audio, "Video 0: BitRate = 500000")) << with_audio;
    EXPECT_TRUE(Has_Line(with_audio, "Audio 0: BitRate = 128000")) << with_audio;

    // PCM keeps its bit depth.
    const std::string pcm = Run_Flv(File({Tag{8, 0, Audio_Data(3, 3, 1, 1), {}}}, Header(4)));
    EXPECT_TRUE(Has_Line(pcm, "Audio 0: BitDepth = 16")) << pcm;
}
