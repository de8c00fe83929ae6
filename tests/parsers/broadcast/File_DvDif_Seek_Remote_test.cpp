// DV seeking through the analysis instance in next-packet mode, on every input the
// instance reads: a local file, a list of files read as one, and a URL served by the
// local range server (tests/engine/range_http_server.py; skipped without python3). The
// second reading before the first seek goes through the same kind of reader, so every
// seek gives the same answer, position and frames on each.
#include "parsers/broadcast/Dv_Test_Support.h"

#include "engine/Http_Test_Server.h"

namespace {

using Engine_Test::Log_Capture;
using Engine_Test::U8;
using Engine_Test::W;
using QuorvintaLib::Quorvinta_Internal;

// The answer of the seek, then one line per frame delivered after it: position,
// ordinal, presentation time, payload hash.
struct Seek_Result {
    std::string Answer;
    std::vector<std::string> Frames;
};

class DvDif_Seek_Remote : public Engine_Test::Folder_Test {
protected:
    void SetUp() override
    {
        Folder_Test::SetUp();
        std::filesystem::create_directories(Native("www"));
        server_up = server.Start(Native("www"), Native("requests.log"));
    }

    std::string Put(const std::string& name, const DvTest::Bytes& bytes)
    {
        Write_File("www/" + name, std::string(bytes.begin(), bytes.end()));
        return Native("www/" + name);
    }

    // Opens the input for frame delivery in next-packet mode, seeks once the first
    // pull returned, then pulls to the end.
    using Options = std::vector<std::pair<const char16_t*, const char16_t*>>;
    Seek_Result Seek_And_Pull(const std::string& name, const char16_t* seek, const Options& options = {})
    {
        Quorvinta_Internal instance;
        QuorvintaTest::Event_Log log;
        QuorvintaTest::Register_Log(instance.Config, log);
        EXPECT_EQ(U8(instance.Apply_Option(u"File_Demux_Unpacketize", u"1")), "");
        EXPECT_EQ(U8(instance.Apply_Option(u"File_NextPacket", u"1")), "");
        for (const auto& [key, value] : options)
            EXPECT_EQ(U8(instance.Apply_Option(key, value)), "") << U8(key);
        instance.Run_On_Name(W(name));

        const std::size_t before = log.Lines.size();
        Seek_Result result;
        result.Answer = U8(instance.Apply_Option(u"File_Seek", seek));
        for (int pulls = 0; pulls < 1000 && (instance.Input_Pull_Packet() & 0x100); ++pulls) {
        }
        for (std::size_t i = before; i < log.Lines.size(); ++i) {
            const std::string& line = log.Lines[i];
            if (line.rfind("payload v3 ", 0) == 0)
                result.Frames.push_back(DvTest::Value_After(line, "pos") + " #" + DvTest::Value_After(line, "ordinal")
                                        + " @" + DvTest::Value_After(line, "show") + " "
                                        + DvTest::Value_After(line, "data"));
        }
        return result;
    }

    Engine_Test::Http_Server server;
    bool server_up = false;
    QuorvintaTest::Global_Settings_Guard restore;
};

std::string Hex(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

TEST_F(DvDif_Seek_Remote, EverySeekGivesTheSameOnEveryInput)
{
    // The frame-delivering settings of the command-line tool.
    restore.With_Parse_Speed(1.0f).With_Demux(2);
    Log_Capture logs;
    const DvTest::Bytes pal = DvTest::Generate({"--system", "pal", "--frames", "20"});
    const DvTest::Bytes ntsc = DvTest::Generate({"--system", "ntsc", "--frames", "20"});
    const DvTest::Bytes pal50 = DvTest::Generate({"--system", "pal50", "--frames", "6"});
    const std::string pal_file = Put("pal.dv", pal), ntsc_file = Put("ntsc.dv", ntsc);
    const std::string pal50_file = Put("pal50.dv", pal50);
    // The same stream as two files, cut inside a frame.
    const std::string first = Put("pal_1.dv", DvTest::Bytes(pal.begin(), pal.begin() + 1000000));
    const std::string second = Put("pal_2.dv", DvTest::Bytes(pal.begin() + 1000000, pal.end()));
    const std::string list = first + "," + second;

    struct Case {
        const char* Name;
        const std::string& Input;
        const DvTest::Bytes& Bytes;
        const char16_t* Seek;
        std::string Answer;
        std::uint64_t First_Position;  // of the first frame after the seek
        std::uint64_t First_Ordinal;
        std::uint64_t Frame_Bytes;
        std::size_t Frames;            // delivered after the seek
    } cases[] = {
        {"625/50 frame 10", pal_file, pal, u"Frame=10", "", 1440000, 10, 144000, 10},
        {"625/50 0.4 s", pal_file, pal, u"00:00:00.400", "", 1440000, 10, 144000, 10},
        {"625/50 half", pal_file, pal, u"50%", "", 1440000, 10, 144000, 10},
        {"625/50 byte 288000", pal_file, pal, u"288000", "", 288000, 2, 144000, 18},
        {"625/50 frame 0 after the start", pal_file, pal, u"Frame=0", "", 0, 0, 144000, 20},
        // 14.985 frames: frame 15 is stamped after the time, frame 14 at or before it.
        {"525/60 0.5 s: the frame at or before", ntsc_file, ntsc, u"00:00:00.500", "", 1680000, 14, 120000, 6},
        // a byte inside frame 2 seeks frame 2
        {"625/50 byte 300000", pal_file, pal, u"300000", "", 288000, 2, 144000, 18},
        {"625/50 past the last frame", pal_file, pal, u"Frame=20", "Invalid value", 0, 0, 144000, 20},
        {"625/50 50 Mbit/s frame 3", pal50_file, pal50, u"Frame=3", "", 864000, 3, 288000, 3},
        {"625/50 as two files, frame 10", list, pal, u"Frame=10", "", 1440000, 10, 144000, 10},
        {"625/50 as two files, 75%", list, pal, u"75%", "", 2160000, 15, 144000, 5},
    };
    std::size_t url_runs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const bool is_list = c.Input.find(',') != std::string::npos;
        const Seek_Result local =
            Seek_And_Pull(c.Input, c.Seek, is_list ? Options{{u"File_FileNameFormat", u"CSV"}} : Options{});
        EXPECT_EQ(local.Answer, c.Answer);
        ASSERT_EQ(local.Frames.size(), c.Frames);
        // The frames' own clock: whole nanoseconds a frame (33366700 at 29.97).
        const std::uint64_t ns = c.First_Ordinal * (c.Frame_Bytes == 120000 ? 33366700 : 40000000);
        char show[24];
        std::snprintf(show, sizeof show, "%llX", static_cast<unsigned long long>(ns));
        EXPECT_EQ(local.Frames[0], std::to_string(c.First_Position) + " #" + std::to_string(c.First_Ordinal) + " @"
                                       + show + " "
                                       + Hex(DvTest::Data_Hash(c.Bytes, c.First_Position, c.Frame_Bytes)));

        if (is_list || !server_up)
            continue; // a list of files is local only
        // The second reading reaches the URL as the analysis does, with its headers.
        const std::string url = server.Url(c.Input.substr(c.Input.rfind('/') + 1));
        const Seek_Result remote = Seek_And_Pull(url, c.Seek, {{u"File_Curl", u"UserAgent,Seek-Test/1"}});
        EXPECT_EQ(remote.Answer, local.Answer);
        EXPECT_EQ(remote.Frames, local.Frames);
        url_runs += c.Answer.empty() ? 1 : 0; // a refused seek resumes no transfer
    }
    EXPECT_EQ(logs.All(), "");
    // Each URL run: the first transfer, the second reading, the transfer resumed.
    std::ifstream requests(Native("requests.log"));
    std::size_t count = 0;
    for (std::string line; std::getline(requests, line); ++count)
        EXPECT_NE(line.find("\tUser-Agent: Seek-Test/1"), std::string::npos) << line;
    EXPECT_GE(count, 3 * url_runs);
    if (!server_up)
        GTEST_SKIP() << "python3 is not available: the URL half of each case was not checked";
}

// The 100 Mbit/s class has no time or frame seek, wherever it is read from; byte seeks
// still work.
TEST_F(DvDif_Seek_Remote, HighDefinitionRefusesFrameSeeksOnEveryInput)
{
    restore.With_Parse_Speed(1.0f).With_Demux(2);
    DvTest::Bytes hd = DvTest::Generate({"--system", "pal", "--frames", "4"});
    DvTest::Mark_High_Definition(hd);
    const std::string file = Put("hd.dv", hd);
    std::vector<std::string> inputs = {file};
    if (server_up)
        inputs.push_back(server.Url("hd.dv"));
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        EXPECT_EQ(Seek_And_Pull(input, u"Frame=1").Answer, "Feature not supported");
        EXPECT_EQ(Seek_And_Pull(input, u"00:00:00.040").Answer, "Feature not supported");
        const Seek_Result bytes = Seek_And_Pull(input, u"288000");
        EXPECT_EQ(bytes.Answer, "");
        ASSERT_FALSE(bytes.Frames.empty());
        EXPECT_EQ(bytes.Frames[0].substr(0, 7), "288000 ");
    }
}

// With a partial range the analysis sees the range as its input: ten-thousandths count
// in the range's size, positions from its start.
TEST_F(DvDif_Seek_Remote, PermyriadCountsInTheAnalysedRange)
{
    restore.With_Parse_Speed(1.0f).With_Demux(2);
    const DvTest::Bytes pal = DvTest::Generate({"--system", "pal", "--frames", "20"});
    const std::string file = Put("pal.dv", pal);
    // Frames 2 to 19 are analysed: 2592000 bytes, half of them 1296000.
    const Seek_Result half = Seek_And_Pull(file, u"50%", {{u"File_Partial_Begin", u"288000"}});
    EXPECT_EQ(half.Answer, "");
    ASSERT_EQ(half.Frames.size(), 9u);
    EXPECT_EQ(half.Frames[0].substr(0, 8), "1296000 ");
    EXPECT_EQ(half.Frames[0].substr(half.Frames[0].rfind(' ') + 1), Hex(DvTest::Data_Hash(pal, 1584000, 144000)));
}
