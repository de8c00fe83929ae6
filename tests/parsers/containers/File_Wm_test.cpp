// ASF: the files made by ffmpeg, through the report program and fed in every split;
// where the data pass ends; the payloads delivered; recognition by name and by trial.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "parsers/containers/Wm_Test_Support.h"

using namespace WmTest;
using ContainerTest::Read_Fixture;
using ContainerTest::Run_Tool;
using QuorvintaTest::Global_Settings_Guard;

TEST(File_Wm, FixturesThroughTheReportProgram)
{
    struct Case {
        const char* File;
        std::vector<const char*> Lines;
    } cases[] = {
        {"x.wmv",
         {"General 0: Format = Windows Media", "General 0: Duration = 2046", "General 0: OverallBitRate_Maximum = 628000",
          "General 0: Encoded_Date = UTC 2020-01-02 03:04:05.000", "General 0: Title = T", "General 0: Performer = A",
          "General 0: Copyright = C", "General 0: Album = B", "General 0: HeaderSize = 953",
          "General 0: DataSize = 134450", "Video 0: ID = 1", "Video 0: Codec = WMV2", "Video 0: Format = WMV2",
          "Video 0: Width = 320", "Video 0: Height = 240", "Video 0: BitDepth = 8", "Video 0: PixelAspectRatio = 1.000",
          "Video 0: FrameRate = 25.000", "Audio 0: ID = 2", "Audio 0: Codec = 161", "Audio 0: Format = WMA",
          "Audio 0: Channel(s) = 2", "Audio 0: SamplingRate = 44100", "Audio 0: BitRate = 128000",
          "Audio 0: BitDepth = 16", "Audio 0: Codec_Description = Windows Media Audio V8"}},
        {"x.wma",
         {"General 0: Format = Windows Media", "General 0: InternetMediaType = audio/x-ms-wma",
          "General 0: Duration = 2042", "Audio 0: ID = 1", "Audio 0: Codec = 161", "Audio 0: Format = WMA"}},
        {"mp3.asf",
         {"Audio 0: Codec = MPA1L3", "Audio 0: Format = MPEG Audio", "Audio 0: SamplingRate = 44100",
          "Audio 0: Channel(s) = 2", "Audio 0: BitRate = 128000"}},
    };
    for (const Case& c : cases) {
        const std::string output = Run_Tool(std::string(QUORVINTA_FIXTURES) + "/containers/" + c.File);
        for (const char* line : c.Lines)
            EXPECT_TRUE(Has_Line(output, line)) << c.File << ": " << line << "\n" << output;
    }
    const std::string wma = Run_Tool(std::string(QUORVINTA_FIXTURES) + "/containers/x.wma");
    EXPECT_EQ(Lines_With(wma, "Audio 0: StreamKind = ").size(), 1u);
    EXPECT_FALSE(Has_Line(Run_Tool(std::string(QUORVINTA_FIXTURES) + "/containers/x.wmv"),
                          "General 0: InternetMediaType = audio/x-ms-wma"));
}

TEST(File_Wm, FixturesAreTheSameForEverySplit)
{
    struct Case {
        const char* File;
        std::vector<const char*> Lines;
    } cases[] = {
        // The video stream is wanted for its intervals to the end of the Data Object; the
        // Simple Index after it is read as an object again.
        {"x.wmv", {"record 1: kind 1 wanted 1 intervals 50", "record 2: kind 2 wanted 0 intervals 0", "packets 42"}},
        {"x.wma", {"record 1: kind 2 wanted 0 intervals 0", "packets 1"}},
        {"mp3.asf", {"record 1: kind 2 wanted 1 intervals 0 parser", "packets 12"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        const std::string described = Run_Wm(Read_Fixture(c.File));
        for (const char* line : c.Lines)
            EXPECT_TRUE(Has_Line(described, line)) << line << "\n" << described;
    }
}

TEST(File_Wm, WmaDataPassEndsAtTheFirstPacket)
{
    // No stream is wanted: the first packet ends the pass with a jump to the end of the
    // Data Object, which is the end of the file.
    const Bytes file = Read_Fixture("x.wma");
    QuorvintaTest::Read_Log reads;
    const auto run = QuorvintaTest::Feed_In_Blocks(Make_Wm, file, 4096, nullptr, Probe(), true, false, &reads);
    EXPECT_TRUE(Has_Line(Probed(run), "packets 1")) << Probed(run);
    EXPECT_EQ(reads.Bytes_Read, 4096u);
    EXPECT_TRUE(reads.Jumps.empty());
    EXPECT_TRUE(run.Status & QuorvintaLib::Status_Done);
}

TEST(File_Wm, Mp3PayloadsAreDeliveredUnderTheirStreamNumber)
{
    Global_Settings_Guard guard;
    guard.With_Demux(2);
    const Bytes file = Read_Fixture("mp3.asf");
    const auto run = Run_With_Events(file);
    EXPECT_EQ(Lines_With(run.Events, "payload v3").size(), 78u);

    Payload_Capture capture;
    QuorvintaTest::Feed_In_Blocks(Make_Wm, file, 0, capture.Setup());
    ASSERT_EQ(capture.Units.size(), 78u);
    Bytes joined;
    for (const auto& unit : capture.Units) {
        EXPECT_EQ(unit.Word, 0x0DAF0003u);
        EXPECT_EQ(unit.Stream, 1u);
        EXPECT_EQ(unit.Kind, 0u);
        Append(joined, unit.Data);
    }
    // What ffmpeg copies out of the file (tests/fixtures/README).
    EXPECT_EQ(joined, Read_Fixture("mp3.data"));
}

TEST(File_Wm, WmvDeliversNothing)
{
    // Neither stream has a parser: the video stream is read for its intervals only.
    Global_Settings_Guard guard;
    guard.With_Demux(2);
    Payload_Capture capture;
    QuorvintaTest::Feed_In_Blocks(Make_Wm, Read_Fixture("x.wmv"), 0, capture.Setup());
    EXPECT_TRUE(capture.Units.empty());
}

TEST(File_Wm, RecognisedByExtensionAndByTrial)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quorvinta_wm_trial";
    std::filesystem::create_directories(folder);
    for (const char* name : {"x.asf", "x.wma", "x.bin"}) {
        std::filesystem::copy_file(std::string(QUORVINTA_FIXTURES) + "/containers/x.wma", folder / name,
                                   std::filesystem::copy_options::overwrite_existing);
        const std::string output = Run_Tool((folder / name).string());
        EXPECT_TRUE(Has_Line(output, "General 0: Format = Windows Media")) << name << "\n" << output;
        EXPECT_TRUE(Has_Line(output, "Audio 0: Codec = 161")) << name;
    }
    std::filesystem::remove_all(folder);
}
