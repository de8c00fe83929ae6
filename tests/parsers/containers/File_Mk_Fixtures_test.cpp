// The Matroska and WebM fixtures made by independent tools: the report program's lines,
// the same result for every split, what the seek head lets the parse skip, and the
// demux events.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

#include <unistd.h>

#include "Mk_Test_Support.h"

namespace {

using namespace MkTest;
using ContainerTest::Has_Line;
using ContainerTest::Read_Fixture;
using ContainerTest::Run_Tool;

std::string Fixture_Path(const char* name) { return std::string(QUORVINTA_FIXTURES) + "/containers/" + name; }

TEST(File_Mk_Fixtures, ReportOfAvcAndAac)
{
    const std::string out = Run_Tool(Fixture_Path("m.mkv"));
    for (const char* line : {"General 0: Format = Matroska", "General 0: Format_Version = Version 4 / Version 2",
                             "General 0: Title = T", "General 0: Encoded_Application = Lavf59.27.100",
                             "General 0: Encoded_Library = Lavf59.27.100", "General 0: Duration = 2021",
                             "Video 0: ID = 1", "Video 0: StreamOrder = 0", "Video 0: CodecID = V_MPEG4/ISO/AVC",
                             "Video 0: Format = AVC", "Video 0: Width = 320", "Video 0: Height = 240",
                             "Video 0: FrameRate = 25.000", "Video 0: FrameRate_Mode = CFR", "Video 0: Delay = 21",
                             "Video 0: Delay_Source = Container", "Video 0: Default = No", "Video 0: Forced = No",
                             "Audio 0: ID = 2", "Audio 0: StreamOrder = 1", "Audio 0: CodecID = A_AAC",
                             "Audio 0: Channel(s) = 2", "Audio 0: SamplingRate = 48000", "Audio 0: Delay = 0",
                             "Audio 0: Language = fr"})
        EXPECT_TRUE(Has_Line(out, line)) << line << "\n" << out;
    EXPECT_EQ(out.find("Audio 0: BitDepth"), std::string::npos) << out;
}

TEST(File_Mk_Fixtures, ReportOfWebM)
{
    const std::string out = Run_Tool(Fixture_Path("vp.webm"));
    for (const char* line : {"General 0: Format = WebM", "General 0: Format_Version = Version 2",
                             "Video 0: CodecID = V_VP8", "Video 0: FrameRate = 25.000", "Audio 0: Format = Vorbis"})
        EXPECT_TRUE(Has_Line(out, line)) << line << "\n" << out;
}

TEST(File_Mk_Fixtures, ReportOfChaptersAttachmentAndLateTags)
{
    const std::string out = Run_Tool(Fixture_Path("mm.mkv"));
    for (const char* line : {"General 0: Title = T2", "General 0: Duration = 2026", "General 0: Cover = Cover art",
                             "Video 0: DisplayAspectRatio = 1.333", "Video 0: PixelAspectRatio = 1.000",
                             "Audio 0: MuxingMode = zlib", "Menu 0: 00:00:00.000 = en:Intro",
                             "Menu 0: 00:00:01.000 = en:Main"})
        EXPECT_TRUE(Has_Line(out, line)) << line << "\n" << out;
    // The video track's tags follow the clusters: reached by the jump through the SeekHead.
    EXPECT_NE(out.find("Video 0: Encoded_Library = "), std::string::npos) << out;
}

TEST(File_Mk_Fixtures, CaptionsInTheVideoBecomeStreamsOfTheFile)
{
    // The AVC parser finds a CEA-608 and a CEA-708 stream in the SEI of track 1: both
    // become Text streams, their ids after the track's.
    const std::string out = Run_Tool(Fixture_Path("cc.mkv"));
    for (const char* line : {"Video 0: ID = 1", "Text 0: ID = 1-CC1", "Text 0: Format = EIA-608",
                             "Text 0: MuxingMode = AVC / SCTE 128 / DTVCC Transport",
                             "Text 0: MuxingMode_MoreInfo = Muxed in Video #1", "Text 1: ID = 1-1",
                             "Text 1: Format = EIA-708", "Text 1: MuxingMode_MoreInfo = Muxed in Video #1",
                             "General 0: Text_Format_List = EIA-608 / EIA-708"})
        EXPECT_TRUE(Has_Line(out, line)) << line << "\n" << out;
    EXPECT_EQ(out.find("Text 2:"), std::string::npos) << out;
}

TEST(File_Mk_Fixtures, SameForEverySplit)
{
    // A video stream and the stream of the kind given, in each.
    for (const auto& [name, kind, position] : {std::tuple{"m.mkv", 2, 0}, {"vp.webm", 2, 0}, {"mm.mkv", 2, 0},
                                               {"cc.mkv", 3, 1}}) {
        SCOPED_TRACE(name);
        const Feed_Result run = Parse_All(Read_Fixture(name));
        EXPECT_TRUE(Has_Stream(run, 1, 0) && Has_Stream(run, kind, position)) << run.Streams;
    }
    const Feed_Result chapters = Parse_All(Read_Fixture("mm.mkv"));
    const std::string begin = Value(chapters, 6, 0, "Chapters_Pos_Begin");
    const std::string end = Value(chapters, 6, 0, "Chapters_Pos_End");
    EXPECT_FALSE(begin.empty());
    EXPECT_EQ(std::stoi(end) - std::stoi(begin), 2) << chapters.Streams;
}

TEST(File_Mk_Fixtures, VorbisCodecPrivateReachesOggAsThreePackets)
{
    ContainerTest::Recording_Makers recording(true);
    Parse_All(Read_Fixture("vp.webm"));
    // The Xiph-laced CodecPrivate: the identification and setup packets reach the Vorbis
    // row of the Ogg identification, the comment packet its comment parser; once a run.
    const std::string vorbis = std::to_string(int(ContainerTest::Ogg_Codec::Vorbis));
    const std::string once = vorbis + " made\n" + vorbis + " fed 30\ncomment kinds 2 0 2\n" + vorbis + " fed 3831\n";
    std::string all;
    for (std::size_t i = 0; i < ContainerTest::Seen().size() / 4; ++i)
        all += once;
    EXPECT_GE(ContainerTest::Seen().size(), 4u);
    EXPECT_EQ(ContainerTest::Seen_Text(), all);
}

TEST(File_Mk_Fixtures, LongFileReadsHeadersFirstClusterAndCues)
{
    // A name of this process's own: test runs of other builds may share the folder.
    const std::string path = ::testing::TempDir() + "mk_m60_" + std::to_string(::getpid()) + ".mkv";
    const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i "
                                "sine=frequency=1000:sample_rate=48000 -t 60 -c:v libx264 -pix_fmt yuv420p -c:a aac "
                                "-b:a 128k -ac 2 -metadata title=T -metadata:s:a:0 language=fre '" + path + "'";
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "ffmpeg could not make the file";
    std::ifstream file(path, std::ios::binary);
    const Bytes input((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    file.close();
    std::filesystem::remove(path);
    ASSERT_GT(input.size(), 500000u);
    QuorvintaTest::Read_Log reads;
    const Feed_Result run = QuorvintaTest::Feed_In_Blocks(Make_Mk, input, 65536, nullptr, nullptr, true, false, &reads);
    EXPECT_EQ(Value(run, 1, 0, "FrameRate"), "25.000");
    EXPECT_LT(reads.Bytes_Read, input.size() / 4);
    ASSERT_EQ(reads.Jumps.size(), 1u); // from the first cluster to the Cues
    EXPECT_GT(reads.Jumps[0], input.size() / 2);
}

// ---- Demux events ---------------------------------------------------------------------------

TEST(File_Mk_Fixtures, DemuxGivesOneEventPerTrackWithStandIns)
{
    QuorvintaTest::Global_Settings_Guard settings;
    settings.With_Demux(2);
    Row_Scope avc(Mk_Codec::Avc, {[](const QuorvintaLib::Mk_Codec_Settings& s) -> File__Analyze* {
                                      return new QuorvintaLib::File_Codec_Stand_In(s.Kind);
                                  }});
    Row_Scope aac(Mk_Codec::Aac, {[](const QuorvintaLib::Mk_Codec_Settings& s) -> File__Analyze* {
                                      return new QuorvintaLib::File_Codec_Stand_In(s.Kind);
                                  }});
    const Feed_Result run = Parse_All(Read_Fixture("m.mkv"));
    const std::vector<std::string> events = Payloads(run);
    ASSERT_EQ(events.size(), 2u) << run.Events;
    EXPECT_NE(events[0].find("word=08AF0003"), std::string::npos) << events[0];
    EXPECT_NE(events[0].find("levels=[1/16/8]"), std::string::npos) << events[0];
    EXPECT_NE(events[0].find("show=1406F40"), std::string::npos) << events[0]; // 21 ms
    EXPECT_NE(events[0].find("marks=1"), std::string::npos) << events[0];     // a keyframe
    EXPECT_NE(events[1].find("levels=[2/16/8]"), std::string::npos) << events[1];
}

TEST(File_Mk_Fixtures, DemuxFeedsTenFramesToASubParserPopulatedAfterTen)
{
    QuorvintaTest::Global_Settings_Guard settings;
    settings.With_Demux(2);
    ContainerTest::Seen().clear();
    Row_Scope avc(Mk_Codec::Avc, {[](const QuorvintaLib::Mk_Codec_Settings& s) -> File__Analyze* {
                                      return new Counting_Parser(s.Kind, 11); // the avcC record, then ten frames
                                  }});
    const Feed_Result run = Parse_All(Read_Fixture("m.mkv"));
    std::vector<std::string> video;
    for (const std::string& line : Payloads(run))
        if (line.find("levels=[1/16/8]") != std::string::npos)
            video.push_back(line);
    ASSERT_EQ(video.size(), 10u) << run.Events;
    // The events hold the frames fed, in file order (the whole-input run's lines first:
    // the avcC record, then the frames).
    ASSERT_GE(ContainerTest::Seen().size(), 11u);
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_NE(video[i].find("length=" + ContainerTest::Seen()[i + 1].substr(4) + " "), std::string::npos)
            << i << ": " << video[i];
    EXPECT_NE(video[0].find("show=1406F40"), std::string::npos) << video[0];
    EXPECT_NE(video[1].find("show=AC9D740"), std::string::npos) << video[1]; // file order: the P-frame at 181 ms
    ContainerTest::Seen().clear();
}

TEST(File_Mk_Fixtures, DemuxOfTheWholeFileDeliversEveryFrameOfEveryTrack)
{
    // A caller taking every frame reads the whole file (parse speed 1): the frames of a
    // track whose parser has seen enough are delivered too, in file order, while the
    // parser is fed no more. ffprobe lists 50 video and 95 audio packets in m.mkv.
    QuorvintaTest::Global_Settings_Guard settings;
    settings.With_Demux(2).With_Parse_Speed(1.0f);
    ContainerTest::Seen().clear();
    Row_Scope avc(Mk_Codec::Avc, {[](const QuorvintaLib::Mk_Codec_Settings& s) -> File__Analyze* {
                                      return new Counting_Parser(s.Kind, 11); // the avcC record, then ten frames
                                  }});
    const Feed_Result run = Parse_All(Read_Fixture("m.mkv"));
    std::size_t video = 0;
    std::size_t audio = 0;
    for (const std::string& line : Payloads(run)) {
        video += line.find("levels=[1/16/8]") != std::string::npos;
        audio += line.find("levels=[2/16/8]") != std::string::npos;
    }
    EXPECT_EQ(video, 50u) << run.Events;
    EXPECT_EQ(audio, 95u) << run.Events;
    ContainerTest::Seen().clear();
}

TEST(File_Mk_Fixtures, DemuxOfTheWholeFileDeliversTheFramesOfATrackNoParserReads)
{
    // A codec without a parser here (VP9, HEVC): the track's frames still go to a caller
    // taking every frame, as they lie in the blocks.
    QuorvintaTest::Global_Settings_Guard settings;
    settings.With_Demux(2).With_Parse_Speed(1.0f);
    Row_Scope avc(Mk_Codec::Avc, {[](const QuorvintaLib::Mk_Codec_Settings&) -> File__Analyze* { return nullptr; }});
    const Feed_Result run = Parse_All(Read_Fixture("m.mkv"));
    std::size_t video = 0;
    for (const std::string& line : Payloads(run))
        video += line.find("levels=[1/16/8]") != std::string::npos;
    EXPECT_EQ(video, 50u) << run.Events;
}

TEST(File_Mk_Fixtures, DemuxOfZlibTrackGivesNoEvent)
{
    QuorvintaTest::Global_Settings_Guard settings;
    settings.With_Demux(2);
    const Feed_Result run = Parse_All(Read_Fixture("mm.mkv"));
    for (const std::string& line : Payloads(run))
        EXPECT_EQ(line.find("levels=[2/16/8]"), std::string::npos) << line;
}

} // namespace
