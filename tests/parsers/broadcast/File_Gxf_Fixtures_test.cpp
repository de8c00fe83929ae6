// The ffmpeg GXF fixtures through the report program, through File_Gxf whole and in
// every split (frames delivered at the container level, the parser's state), and seeks
// through the analysis instance in next-packet mode.
#include "parsers/broadcast/Gxf_Test_Support.h"

#include <cstdio>

#include "engine/Quorvinta_Internal.h"
#include "fuzz/Fuzz_Support.h"
#include "util/Temp_Folder.h"

using namespace GxfTest;

namespace {

std::string Tool_Output(const std::string& arguments)
{
    const std::string command = std::string(QUORVINTA_BINARY_DIR) + "/tools/quorvinta_info " + arguments + " 2>/dev/null";
    std::string output;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char chunk[4096];
        std::size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
            output.append(chunk, got);
        ::pclose(pipe);
    }
    return output;
}

std::string Fixture_Path(const char* name) { return std::string(QUORVINTA_FIXTURES) + "/gxf/" + name; }

void Expect_Lines(const std::string& output, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        EXPECT_NE(("\n" + output).find("\n" + line + "\n"), std::string::npos) << line;
}

} // namespace

TEST(Gxf_Fixtures, ReportProgram)
{
    const std::string dv25 = Tool_Output("--stable '" + Fixture_Path("dv25.gxf") + "'");
    Expect_Lines(dv25, {"General 0: Format = GXF", "General 0: Title = EXT:/PDR/default/dv25.gxf", "Video 0: ID = 0",
                        "Video 0: Format = DV", "Video 0: Width = 720", "Video 0: Height = 576",
                        "Video 0: FrameCount = 5", "Video 0: Duration = 200", "Video 0: Delay = 36000000",
                        "Video 0: Delay_Source = Container", "Video 0: Title = EXT:/PDR/default/ES.D0",
                        "Audio 0: ID = 1", "Audio 0: Format = PCM", "Audio 0: Format_Settings_Endianness = Little",
                        "Audio 0: BitDepth = 16", "Audio 0: Channel(s) = 1", "Audio 0: SamplingRate = 48000",
                        "Audio 0: BitRate = 768000", "Audio 0: Delay = 36000000",
                        "Audio 0: Title = EXT:/PDR/default/ES.A0", "General 0: VideoCount = 1",
                        "General 0: AudioCount = 1"});
    EXPECT_EQ(dv25.find("Audio 1:"), std::string::npos); // no stream for the time-code track
    EXPECT_EQ(dv25.find("Text 0:"), std::string::npos);

    Expect_Lines(Tool_Output("--stable '" + Fixture_Path("mpeg2.gxf") + "'"),
                 {"Video 0: ID = 0", "Video 0: FrameCount = 25", "Video 0: Duration = 1000",
                  "Video 0: Title = EXT:/PDR/default/ES"});

    const std::string two = Tool_Output("--stable '" + Fixture_Path("dv25-2a.gxf") + "'");
    Expect_Lines(two, {"Audio 0: ID = 1", "Audio 1: ID = 2", "Audio 0: Title = EXT:/PDR/default/ES.A0",
                       "Audio 1: Title = EXT:/PDR/default/ES.A1"});
    const std::string merged = Tool_Output("--stable --File_Audio_MergeMonoStreams=1 '" + Fixture_Path("dv25-2a.gxf") + "'");
    Expect_Lines(merged, {"Audio 0: ID = 1", "Audio 0: Channel(s) = 2", "Audio 0: BitRate = 1536000",
                          "Audio 0: Title = EXT:/PDR/default/ES", "General 0: AudioCount = 1"});
    EXPECT_EQ(merged.find("Audio 1:"), std::string::npos);
}

TEST(Gxf_Fixtures, Dv25FramesAtTheContainerLevel)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    const Gxf_Run run = Run_Gxf(Read_Fixture("dv25.gxf"), nullptr, Large_Input_Sizes());
    ASSERT_EQ(run.Frames.size(), 6u);
    const Frame& audio = run.Frames[0];
    EXPECT_EQ(audio.Word, 0x07AF0003u);
    EXPECT_EQ(audio.Stream_Id, 1u);
    EXPECT_EQ(audio.Length, 65536u);
    EXPECT_EQ(audio.Ordinal, 0u);
    EXPECT_EQ(audio.Duration, 682666667u);
    EXPECT_EQ(audio.Show, Hex(36000000000000ull));
    for (std::uint64_t n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        const Frame& dv = run.Frames[1 + n];
        EXPECT_EQ(dv.Word, 0x07AF0003u);
        EXPECT_EQ(dv.Stream_Id, 0u);
        EXPECT_EQ(dv.Length, 144000u);
        EXPECT_EQ(dv.Ordinal, n);
        EXPECT_EQ(dv.Decode, Hex(36000000000000ull + n * 40000000));
        EXPECT_EQ(dv.Duration, 40000000u);
        EXPECT_EQ(dv.Marks, 1u); // a GOP of one frame
    }
    // The same frames in next-packet mode with "file_demux_unpacketize" (the parser of
    // the last media packet is flushed before each packet).
    const Gxf_Run pulled = Run_Gxf(Read_Fixture("dv25.gxf"),
                                   [](QuorvintaLib::Options_PerFile& config) {
                                       config.Write_Demux_Unpacketize(true);
                                       config.Write_NextPacket(true);
                                   },
                                   {4097});
    ASSERT_EQ(pulled.Frames.size(), run.Frames.size());
    for (std::size_t i = 0; i < run.Frames.size(); ++i) {
        EXPECT_EQ(pulled.Frames[i].Position, run.Frames[i].Position);
        EXPECT_EQ(pulled.Frames[i].Decode, run.Frames[i].Decode);
    }
    EXPECT_EQ(pulled.Fields, run.Fields);

    // What the map packet gave.
    const Gxf_State& s = run.State;
    EXPECT_EQ(s.Gop, 1u);
    EXPECT_EQ(s.Seek_Table.size(), 5u); // fields 0, 2, 4, 6 and 8
    EXPECT_EQ(s.Tracks[0].Parser, "DV");
    EXPECT_EQ(s.Tracks[1].Parser, "bare");
    EXPECT_EQ(s.Tracks[2].Parser, "time code");
    EXPECT_EQ(s.Tracks[1].Frame_Rate_Code, 6u); // the video's, for a track without its own
    EXPECT_EQ(s.Tracks[2].Time_Code_Rate, 6u);
    EXPECT_EQ(s.Time_Code_Starts.at(2), 36000000);
    EXPECT_EQ(s.First_Field, 0u);
    EXPECT_EQ(s.Last_Field, 10u);
    EXPECT_EQ(s.Video_Fields_Per_Frame, 2u);
}

TEST(Gxf_Fixtures, Mpeg2SeekTableAndStreams)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Gxf_Run run = Run_Gxf(Read_Fixture("mpeg2.gxf"), nullptr, Large_Input_Sizes());
    // A GOP of (2 + 1) x (3 + 1) frames, 2 fields a frame: every 24th field locator entry.
    EXPECT_EQ(run.State.Gop, 12u);
    const std::vector<std::pair<std::uint64_t, std::uint32_t>> seek = {{0, 68}, {24, 156}, {48, 273}};
    EXPECT_EQ(run.State.Seek_Table, seek);
    EXPECT_EQ(run.Field("Video/0/FrameCount"), "25");
    EXPECT_EQ(run.Field("Video/0/Duration"), "1000");
    EXPECT_EQ(run.Field("Video/0/Delay"), "0"); // the time-code track's map time code 00:00:00
}

namespace {

// Opens a fixture for frame delivery in next-packet mode, seeks once the first pull
// returned, then pulls to the end: the answer and the frames delivered after the seek.
struct Seek_Result {
    std::string Answer;
    std::vector<Frame> Frames;
};

Seek_Result Seek_And_Pull(const char* name, const char16_t* seek)
{
    QuorvintaLib::Quorvinta_Internal instance;
    QuorvintaTest::Event_Log log;
    QuorvintaTest::Register_Log(instance.Config, log);
    EXPECT_EQ(instance.Apply_Option(u"File_NextPacket", u"1"), u"");
    EXPECT_EQ(instance.Run_On_Name(OrnLib::WideText::Text_Of_Utf8(Fixture_Path(name))), 1u);
    const std::size_t before = log.Lines.size();
    Seek_Result result;
    result.Answer = instance.Apply_Option(u"File_Seek", seek).Encode_Utf8();
    for (int pulls = 0; pulls < 1000 && (instance.Input_Pull_Packet() & 0x100); ++pulls) {
    }
    std::string events;
    for (std::size_t i = before; i < log.Lines.size(); ++i)
        events += log.Lines[i] + "\n";
    result.Frames = Frames_Of(events);
    return result;
}

const Frame* First_Of_Stream(const std::vector<Frame>& frames, std::uint64_t id)
{
    for (const Frame& f : frames)
        if (f.Stream_Id == id)
            return &f;
    return nullptr;
}

} // namespace

TEST(Gxf_Fixtures, SeeksThroughTheAnalysisInstance)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2).With_Parse_Speed(1.0f);

    // The encoder declares GOPs of 12 but put its I pictures at frames 0, 10 and 22 (a
    // scene change): frame 13 lands on frame 10, whose packet starts at 121992, where
    // the video packet of frame 9 ends; frame 12 is not marked.
    const Seek_Result frame = Seek_And_Pull("mpeg2.gxf", u"Frame=13");
    EXPECT_EQ(frame.Answer, "");
    const Frame* video = First_Of_Stream(frame.Frames, 0);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->Ordinal, 10u);
    EXPECT_EQ(video->Marks, 1u);
    ASSERT_FALSE(frame.Frames.empty());
    EXPECT_EQ(frame.Frames[0].Position, 121992u + 16);
    ASSERT_GT(frame.Frames.size(), 2u);
    EXPECT_EQ(frame.Frames[2].Ordinal, 12u);
    EXPECT_EQ(frame.Frames[2].Marks, 0u);
    // A byte in frame 12's packet (ffprobe: payload at 160576): the same landing.
    const Seek_Result byte = Seek_And_Pull("mpeg2.gxf", u"160600");
    EXPECT_EQ(byte.Answer, "");
    ASSERT_FALSE(byte.Frames.empty());
    EXPECT_EQ(byte.Frames[0].Ordinal, 10u);

    EXPECT_EQ(Seek_And_Pull("mpeg2.gxf", u"Frame=1000").Answer, "Invalid value");

    // 80 ms after the time code 10:00:00:00 of the time-code track.
    const Seek_Result time = Seek_And_Pull("dv25.gxf", u"10:00:00.080");
    EXPECT_EQ(time.Answer, "");
    video = First_Of_Stream(time.Frames, 0);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->Ordinal, 2u);
    EXPECT_EQ(video->Position, 358548u + 16);

    // Before the material's start: frame 0.
    const Seek_Result early = Seek_And_Pull("dv25.gxf", u"01:00:00.000");
    video = First_Of_Stream(early.Frames, 0);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->Ordinal, 0u);
}

TEST(Gxf_Fixtures, SeekRequestsOnTheParser)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes input = Read_Fixture("mpeg2.gxf");
    QuorvintaLib::Options_PerFile config;
    File_Gxf gxf;
    gxf.Attach_Stream_Tables(nullptr, &config, nullptr);
    EXPECT_EQ(gxf.Serve_Seek_Request(QuorvintaLib::Seek_Byte_Offset, 0, 0), -1); // nothing recognised yet
    gxf.Feed_Start(input.size());
    gxf.Feed_Bytes(input.data(), 8192); // the map, the field locator table and the UMF packet
    ASSERT_TRUE(gxf.Is_Recognised());
    ASSERT_EQ(gxf.Seek_Table.size(), 3u);

    struct Case {
        std::uint64_t Method, Value;
        int Answer;
        std::uint64_t Wanted;
    } cases[] = {
        {QuorvintaLib::Seek_Frame_Number, 13, 1, 156 * 1024},
        {QuorvintaLib::Seek_Frame_Number, 23, 1, 156 * 1024},
        {QuorvintaLib::Seek_Frame_Number, 24, 1, 273 * 1024},
        {QuorvintaLib::Seek_Frame_Number, 11, 1, 68 * 1024},
        {QuorvintaLib::Seek_Frame_Number, 1000, 2, QuorvintaLib::All_Ones},
        {QuorvintaLib::Seek_Time_Ns, 520000000, 1, 156 * 1024}, // frame 13
        {QuorvintaLib::Seek_Byte_Offset, 100000, 1, 100000},
        {QuorvintaLib::Seek_Permyriad, 5000, 1, 280648 / 2},
        {7, 0, -1, QuorvintaLib::All_Ones},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Method) + " " + std::to_string(c.Value));
        gxf.Wanted_Position = QuorvintaLib::All_Ones;
        EXPECT_EQ(gxf.Serve_Seek_Request(c.Method, c.Value, 0), c.Answer);
        EXPECT_EQ(gxf.Wanted_Position, c.Wanted);
    }
}

class Gxf_Engine : public Temp_Folder_Test {};

TEST_F(Gxf_Engine, ByExtensionByTrialAndByName)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes dv25 = Read_Fixture("dv25.gxf");
    Write_File("a.gxf", std::string(dv25.begin(), dv25.end()));
    Write_File("a.bin", std::string(dv25.begin(), dv25.end()));
    for (const char* name : {"a.gxf", "a.bin"}) {
        SCOPED_TRACE(name);
        QuorvintaLib::Quorvinta_Internal instance;
        EXPECT_EQ(instance.Run_On_Name(Wide(name)), 1u);
        EXPECT_EQ(instance.Field_By_Name(QuorvintaLib::Stream_General, 0, u"Format").Encode_Utf8(), "GXF");
        EXPECT_EQ(instance.Field_By_Name(QuorvintaLib::Stream_Video, 0, u"Format").Encode_Utf8(), "DV");
    }
    QuorvintaLib::Quorvinta_Internal pushed;
    EXPECT_EQ(pushed.Apply_Option(u"File_ForceParser", u"Gxf"), u"");
    Fuzz_Support::Push_Into(pushed, dv25, 65536);
    EXPECT_EQ(pushed.Field_By_Name(QuorvintaLib::Stream_Audio, 0, u"BitRate").Encode_Utf8(), "768000");
}

// The start time code's frame byte counts fields: 24 for 01:02:03:12 at 25 fps, two
// fields a frame. The delay, the frames' times and a time seek all start 480 ms after
// 01:02:03.
TEST(Gxf_Fixtures, StartTimeCodeWithItsFrames)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2).With_Parse_Speed(1.0f);
    const Gxf_Run run = Run_Gxf(Read_Fixture("tc.gxf"), nullptr, Large_Input_Sizes());
    EXPECT_EQ(run.State.Time_Code_Starts.at(2), 3723480);
    EXPECT_EQ(run.Field("Video/0/Delay"), "3723480");
    EXPECT_EQ(run.Field("Audio/0/Delay"), "3723480");
    const Frame* video = First_Of_Stream(run.Frames, 0);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->Decode, Hex(3723480000000ull));
    const Frame* audio = First_Of_Stream(run.Frames, 1);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->Show, Hex(3723480000000ull));

    // Just before the material's start: frame 0 (not frame 12, past the five frames).
    const Seek_Result seek = Seek_And_Pull("tc.gxf", u"01:02:03.479");
    EXPECT_EQ(seek.Answer, "");
    video = First_Of_Stream(seek.Frames, 0);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->Ordinal, 0u);
    EXPECT_EQ(video->Decode, Hex(3723480000000ull));
}

// A map that gives the video 0 fields per frame: the video packets' field numbers step
// by 2, so frames are counted as two fields, as with the map's own 2.
TEST(Gxf_Fixtures, ZeroFieldsPerFrameFromTheFieldNumbers)
{
    Bytes fixture = Read_Fixture("mpeg2.gxf");
    const std::size_t map_length = std::size_t(fixture[6]) << 24 | fixture[7] << 16 | fixture[8] << 8 | fixture[9];
    std::size_t zeroed = 0;
    for (std::size_t at = 0; at + 6 <= map_length; ++at)
        if (fixture[at] == 0x52 && fixture[at + 1] == 0x04) {
            std::fill(fixture.begin() + std::ptrdiff_t(at + 2), fixture.begin() + std::ptrdiff_t(at + 6), 0);
            ++zeroed;
        }
    ASSERT_EQ(zeroed, 3u);
    const Gxf_Run run = Run_Gxf(fixture, nullptr, Large_Input_Sizes());
    EXPECT_EQ(run.State.Video_Fields_Per_Frame, 2u);
    EXPECT_EQ(run.Field("Video/0/FrameCount"), "25");
    EXPECT_EQ(run.Field("Video/0/Duration"), "1000");
}
