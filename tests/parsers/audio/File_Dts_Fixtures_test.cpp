// The DTS fixtures: the 5.1 core made by ffmpeg in its four word forms, fed in every
// block size, and through the analysis instance (raw and in MP4).
#include "parsers/audio/Dts_Test_Support.h"
#include "parsers/video/Video_Fixture_Report.h"

#include <fstream>
#include <iterator>

using namespace DtsTest;

namespace {

std::string Path(const std::string& name) { return std::string(QUORVINTA_FIXTURES) + "/audio/" + name; }

Bytes Read_File(const std::string& name)
{
    std::ifstream in(Path(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::map<std::string, std::string> Core_51 = {
    {"General/0/Format", "DTS"},
    {"Audio/0/Format", "DTS"},
    {"Audio/0/Codec", "DTS"},
    {"Audio/0/Channel(s)", "6"},
    {"Audio/0/ChannelPositions", "Front: L C R, Side: L R, LFE"},
    {"Audio/0/ChannelPositions/String2", "3/2/0.1"},
    {"Audio/0/SamplingRate", "48000"},
    {"Audio/0/BitRate", "754500"},
    {"Audio/0/BitRate_Mode", "CBR"},
    {"Audio/0/BitDepth", "16"},
};

void Expect_Core_51(const std::map<std::string, std::string>& fields, const std::string& muxing)
{
    for (const auto& [key, value] : Core_51) {
        const auto found = fields.find(key);
        EXPECT_EQ(found == fields.end() ? "(absent)" : found->second, value) << key;
    }
    EXPECT_EQ(fields.count("Audio/0/Format_Profile"), 0u);
    const auto found = fields.find("Audio/0/MuxingMode");
    EXPECT_EQ(found == fields.end() ? "" : found->second, muxing);
}

} // namespace

TEST(Dts_Fixtures, EveryWordFormGivesTheCoreFieldsInEveryBlockSize)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const struct {
        const char* File;
        const char* Muxing;
    } cases[] = {
        {"dts-51.dts", ""},
        {"dts-51-le.dts", "LE / 16"},
        {"dts-51-14le.dts", "LE / 14"},
        {"dts-51-14be.dts", "BE / 14"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const Bytes input = Read_File(c.File);
        ASSERT_FALSE(input.empty());
        Expect_Core_51(Parse_Every_Split(input), c.Muxing);
        // The block sizes of the report's checks, 4093 among them.
        const auto whole = QuorvintaTest::Feed_In_Blocks(New_Dts, input, 0);
        const auto blocks = QuorvintaTest::Feed_In_Blocks(New_Dts, input, 4093);
        EXPECT_EQ(QuorvintaTest::First_Difference(whole.Text(), blocks.Text()), "");
    }
}

TEST(Dts_Fixtures, FourteenBitFilesAreTheWritersRepacking)
{
    const Bytes core = Read_File("dts-51.dts");
    EXPECT_EQ(Read_File("dts-51-14be.dts"), Repack_14(core, false));
    EXPECT_EQ(Read_File("dts-51-14le.dts"), Repack_14(core, true));
    EXPECT_EQ(Read_File("dts-51-le.dts"), Swap_16(core));
}

TEST(Dts_Fixtures, AnalysisInstanceDescribesRawDts)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const auto raw = VideoTest::Report(Path("dts-51.dts"));
    for (const auto& [key, value] : Core_51)
        EXPECT_EQ(raw.count(key) ? raw.at(key) : "(absent)", value) << key;
    EXPECT_EQ(raw.count("Audio/0/Format_Profile"), 0u);
}

// WAVE (WAVE_FORMAT_EXTENSIBLE with the DTS sub-format), Matroska and MPEG-TS hand the
// payload to the DTS parser and carry its whole description.
TEST(Dts_Fixtures, WaveMatroskaAndTransportStreamGiveTheCoreFields)
{
    QuorvintaTest::Global_Settings_Guard restore;
    for (const char* file : {"dts.wav", "dts.mkv", "dts.ts"}) {
        SCOPED_TRACE(file);
        const auto fields = VideoTest::Report(Path(file));
        for (const auto& [key, value] : Core_51)
            if (key.rfind("Audio/", 0) == 0) {
                EXPECT_EQ(fields.count(key) ? fields.at(key) : "(absent)", value) << key;
            }
        EXPECT_EQ(fields.count("Audio/0/Format_Profile"), 0u);
    }
}

// In MP4 the codec table names object type 0xA9 "DTS", and a DTS rate within 2% of a
// nominal one is given as that nominal rate: 754500 is reported as 768000.
TEST(Dts_Fixtures, Mp4GivesTheCoreFieldsAndTheNominalRate)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const auto fields = VideoTest::Report(Path("dts.mp4"));
    for (const auto& [key, value] : Core_51)
        if (key.rfind("Audio/", 0) == 0 && key != "Audio/0/BitRate") {
            EXPECT_EQ(fields.count(key) ? fields.at(key) : "(absent)", value) << key;
        }
    EXPECT_EQ(fields.count("Audio/0/BitRate") ? fields.at("Audio/0/BitRate") : "(absent)", "768000");
}

// Core frames of one size are as many as the input holds, each of NBLKS + 1 blocks of 32
// samples: 94 frames of 512 samples at 48 kHz last 1003 ms, whatever RATE's table rate
// (754500 bit/s, the rate of 1006-byte frames) says of 1024-byte ones; at the end of the
// parse or from the input size alike. A frame cut by the end of the input still makes
// the stream known; the description counts the whole frames.
TEST(Dts_Fixtures, FramesSizeAndDurationOfTheCoreFrames)
{
    for (const float speed : {0.5f, 1.0f}) {
        SCOPED_TRACE(speed);
        QuorvintaTest::Global_Settings_Guard restore;
        restore.With_Parse_Speed(speed);
        const auto whole = VideoTest::Report(Path("dts-51.dts"));
        for (const auto& [key, value] : std::map<std::string, std::string>{{"Audio/0/FrameCount", "94"},
                                                                           {"Audio/0/SamplingCount", "48128"},
                                                                           {"Audio/0/Duration", "1003"},
                                                                           {"Audio/0/StreamSize", "96256"},
                                                                           {"Audio/0/BitRate", "754500"},
                                                                           {"General/0/Duration", "1003"}})
            EXPECT_EQ(whole.count(key) ? whole.at(key) : "(absent)", value) << key;
        const auto cut = VideoTest::Report(Path("dts-cut.dts"));
        for (const auto& [key, value] : Core_51)
            EXPECT_EQ(cut.count(key) ? cut.at(key) : "(absent)", value) << key;
        for (const auto& [key, value] : std::map<std::string, std::string>{{"Audio/0/FrameCount", "10"},
                                                                           {"Audio/0/Duration", "107"},
                                                                           {"Audio/0/StreamSize", "10240"}})
            EXPECT_EQ(cut.count(key) ? cut.at(key) : "(absent)", value) << key;
    }
    Expect_Core_51(Parse_Every_Split(Read_File("dts-cut.dts")), "");
}
