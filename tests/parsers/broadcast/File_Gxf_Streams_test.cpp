// File_Gxf: the streams built at the end: media file names, the merge of mono tracks,
// container delays, the Text streams of a video track's parser, frame count and
// duration.
#include "parsers/broadcast/Gxf_Test_Support.h"
#include "parsers/video/Mpegv_Writer.h"

using namespace GxfTest;

namespace {

std::vector<Tag> No_Fields() { return {Tag_Text(0x40, "m")}; }

} // namespace

TEST(Gxf_Streams, MediaFileNames)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* Name;
        const char* Title;
    } cases[] = {{"clip.M0", "clip"}, {"a.M0b.M0", "a.M0b.M0"}, {"clip.H0", "clip"}, {"clip.M0.H0", "clip.M0"},
                 {"clip.D0", "clip.D0"}, {"M0", "M0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Gxf_Run run = Run_Gxf(Concat({Map(No_Fields(), {Track_Of(3, 0, c.Name, 6, 2)}), End_Of_Stream()}), nullptr,
                                    {5});
        EXPECT_EQ(run.Field("Video/0/Title"), c.Title);
        EXPECT_EQ(run.Field("Video/0/Delay"), "0"); // no time code, no first field
        EXPECT_EQ(run.Field("Video/0/FrameCount"), "");
    }
}

TEST(Gxf_Streams, MonoTracksMerge)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const auto input = [](const char* fourth, std::uint8_t last_id) {
        return Concat({Map(No_Fields(), {Track_Of(12, 0, "v", 6, 2), Track_Of(10, 2, "x.A0"), Track_Of(10, 3, "x.A1"),
                                         Track_Of(10, 4, fourth), Track_Of(9, last_id, "x.A2")}),
                       End_Of_Stream()});
    };
    const auto merge = With_Option(u"file_audio_mergemonostreams", u"1");

    // Tracks 2, 3 and 4 named x.A0, x.A1, x.A2: one stream, the channels and bit rates
    // summed from the tracks' own values (the PCM parsers carry none).
    const Gxf_Run three =
        Run_Gxf(Concat({Map(No_Fields(), {Track_Of(12, 0, "v", 6, 2), Track_Of(10, 2, "x.A0"), Track_Of(10, 3, "x.A1"),
                                          Track_Of(10, 4, "x.A2")}),
                        End_Of_Stream()}),
                merge);
    EXPECT_EQ(three.Count("Audio"), 1u);
    EXPECT_EQ(three.Field("Audio/0/Title"), "x");
    EXPECT_EQ(three.Field("Audio/0/ID"), "2");
    EXPECT_EQ(three.Field("Audio/0/Channel(s)"), "3");
    EXPECT_EQ(three.Field("Audio/0/BitRate"), "2304000");

    // x.A2 on track 5, track 4 named otherwise: only x.A1 is the next of x.A0. The
    // 24-bit track keeps its own values.
    const Gxf_Run gap = Run_Gxf(input("y.A0", 5), merge);
    EXPECT_EQ(gap.Count("Audio"), 3u);
    EXPECT_EQ(gap.Field("Audio/0/Title"), "x");
    EXPECT_EQ(gap.Field("Audio/0/Channel(s)"), "2");
    EXPECT_EQ(gap.Field("Audio/0/BitRate"), "1536000");
    EXPECT_EQ(gap.Field("Audio/1/Title"), "y.A0");
    EXPECT_EQ(gap.Field("Audio/2/Title"), "x.A2");
    EXPECT_EQ(gap.Field("Audio/2/BitRate"), "1152000");

    // Without the option every track is a stream of its own.
    EXPECT_EQ(Run_Gxf(input("y.A0", 5)).Count("Audio"), 4u);
}

TEST(Gxf_Streams, OneDelayPerTimeCodeTrack)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // MPEG video without a time code of its own: the delays are the container's.
    const Bytes frame = MpegvTest::Mpeg2_Intra_Frame(3, false);
    Track first = Track_Of(8, 3, "t", 6, 2);
    first.Tags.push_back(Tag_Time_Code(1, 0, 0));
    Track second = Track_Of(8, 5, "u", 6, 2);
    second.Tags.push_back(Tag_Time_Code(2, 0, 0));
    const Gxf_Run run = Run_Gxf(Concat({Map(Material("m", 50, 50), {Track_Of(12, 0, "v", 6, 2), Track_Of(10, 1, "a"),
                                                                     second, first}),
                                        Media(12, 0, 50, frame), End_Of_Stream()}));
    EXPECT_EQ(run.Field("Video/0/Delay"), "3600000 / 7200000");
    EXPECT_EQ(run.Field("Video/0/Delay_Source"), "Container / Container");
    EXPECT_EQ(run.Field("Audio/0/Delay"), "3600000 / 7200000");
    EXPECT_EQ(run.Field("Video/0/FrameCount"), ""); // first and last field equal

    // Without time-code tracks the delay is the material's first field: frame 25 at 25
    // fps.
    const Gxf_Run field = Run_Gxf(Concat({Map(Material("m", 50, 99), {Track_Of(12, 0, "v", 6, 2)}),
                                          Media(12, 0, 50, frame), End_Of_Stream()}));
    EXPECT_EQ(field.Field("Video/0/Delay"), "1000");
    EXPECT_EQ(field.Field("Video/0/FrameCount"), "25");
    EXPECT_EQ(field.Field("Video/0/Duration"), "1000");
}

TEST(Gxf_Streams, TextStreamsOfTheVideoParserAreMadeOnce)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(1.0f);
    // DV with closed captions on track 0: its Video stream, and its caption Text stream
    // once, named after the (absent) ancillary track and carrying the video's delay.
    const Bytes dv = DvTest::Generate({"--system", "pal", "--frames", "10", "--captions", "HI"});
    Track time_code = Track_Of(8, 1, "t", 6, 2);
    time_code.Tags.push_back(Tag_Time_Code(10, 0, 0));
    std::vector<Bytes> parts = {Map(Material("m", 0, 19), {Track_Of(14, 0, "dv.M0", 6, 2), time_code})};
    for (std::uint32_t frame = 0; frame < 10; ++frame)
        parts.push_back(Media(14, 0, frame * 2, Bytes(dv.begin() + frame * 144000, dv.begin() + (frame + 1) * 144000)));
    parts.push_back(End_Of_Stream());
    const Gxf_Run run = Run_Gxf(Concat(parts), nullptr, {4097, 65537});
    EXPECT_EQ(run.Field("Video/0/Format"), "DV");
    EXPECT_EQ(run.Field("Video/0/Title"), "dv");
    ASSERT_EQ(run.Count("Text"), 1u);
    EXPECT_EQ(run.Field("Text/0/ID").rfind("255-", 0), 0u) << run.Field("Text/0/ID");
    EXPECT_EQ(run.Field("Text/0/Delay"), "36000000");
    EXPECT_EQ(run.Field("Text/0/Delay_Source"), "Container");
    EXPECT_EQ(run.Field("Text/0/Title"), "dv");
    EXPECT_EQ(run.Field("Video/0/FrameCount"), "10");
}
