// The AC-3, E-AC-3, TrueHD and MLP fixtures made by ffmpeg: fed in every block size, and
// through the analysis instance raw and in MP4, Matroska, WAVE and MPEG-TS; the
// transport stream also cut into one payload per AC-3 frame.
#include "parsers/audio/Ac3_Test_Support.h"
#include "parsers/containers/File_Riff.h"
#include "parsers/mpeg_systems/File_MpegTs.h"
#include "parsers/video/Video_Fixture_Report.h"

#include <fstream>
#include <iterator>

using namespace Ac3Test;

namespace {

const std::initializer_list<Expected> Ac3_51 = {
    {"Format", "AC-3"},
    {"Codec", "AC3"},
    {"BitDepth", "16"},
    {"SamplingRate", "48000"},
    {"BitRate", "384000"},
    {"BitRate_Mode", "CBR"},
    {"Channel(s)", "6"},
    {"ChannelPositions", "Front: L C R, Side: L R, LFE"},
    {"ChannelPositions/String2", "3/2/0.1"},
    {"Format_Settings_ModeExtension", "CM (complete main)"},
    {"dialnorm", "-31"},
};

const std::initializer_list<Expected> Ac3_51_Whole = {
    {"General/0/Format", "AC-3"}, {"FrameCount", "32"},        {"SamplingCount", "49152"},
    {"Duration", "1024"},         {"StreamSize", "49152"},      {"dialnorm_Average", "-31"},
    {"dialnorm_Minimum", "-31"},  {"dialnorm_Maximum", "-31"}, {"dialnorm_Count", "32"},
    {"bsid", "8"},
};

} // namespace

TEST(Ac3_Fixtures, RawStreamsInEveryBlockSize)
{
    QuorvintaTest::Global_Settings_Guard restore;
    for (const char* file : {"ac3-51.ac3", "ac3-51-swab.ac3"}) {
        SCOPED_TRACE(file);
        const Fields fields = Parse_Every_Split(Read_File(file));
        Expect_Fields(fields, Ac3_51);
        Expect_Fields(fields, {{"Format_Settings_Endianness", file[6] == '-' ? "Little" : "Big"}});
    }
    EXPECT_EQ(Read_File("ac3-51-swab.ac3"), Swap_16(Read_File("ac3-51.ac3")));
    Expect_Fields(Parse_Every_Split(Read_File("eac3-2.ec3")),
                  {{"Format", "E-AC-3"}, {"Codec", "AC3+"}, {"BitRate", "192000"}, {"BitRate_Mode", "CBR"},
                   {"SamplingRate", "48000"}, {"Channel(s)", "2"}, {"ChannelPositions", "Front: L R"},
                   {"dialnorm", "-31"}, {"dynrng", "(absent)"}});
    // Read whole: a parse ended after 1024 access units would let the framework count the
    // frames only when the last block happened to be in the buffer.
    restore.With_Parse_Speed(1);
    Expect_Fields(Parse_Every_Split(Read_File("truehd.thd")),
                  {{"Format", "TrueHD"}, {"Codec", "TrueHD"}, {"BitRate_Mode", "VBR"}, {"SamplingRate", "48000"},
                   {"Channel(s)", "2"}, {"ChannelPositions", "Front: L, R"}, {"ChannelPositions/String2", "2/0/0.0"},
                   {"BitRate_Maximum", "9597000"}, {"FrameCount", "1200"}, {"Duration", "1000"}});
    Expect_Fields(Parse_Every_Split(Read_File("mlp.mlp")),
                  {{"Format", "MLP"}, {"SamplingRate", "48000"}, {"Channel(s)", "2"}, {"BitDepth", "16"},
                   {"BitRate_Maximum", "9597000"}});
}

TEST(Ac3_Fixtures, AnalysisInstanceDescribesRawFiles)
{
    QuorvintaTest::Global_Settings_Guard restore;
    for (const char* file : {"ac3-51.ac3", "ac3-51-swab.ac3"}) {
        SCOPED_TRACE(file);
        const Fields fields = VideoTest::Report(Path(file));
        Expect_Fields(fields, Ac3_51);
        Expect_Fields(fields, Ac3_51_Whole);
    }
    Expect_Fields(VideoTest::Report(Path("eac3-2.ec3")), {{"General/0/Format", "E-AC-3"}, {"Format", "E-AC-3"}});
    Expect_Fields(VideoTest::Report(Path("truehd.thd")), {{"General/0/Format", "TrueHD"}, {"Format", "TrueHD"}});
    Expect_Fields(VideoTest::Report(Path("mlp.mlp")), {{"General/0/Format", "MLP"}, {"Format", "MLP"}});
}

TEST(Ac3_Fixtures, ContainersGiveTheStreamFields)
{
    QuorvintaTest::Global_Settings_Guard restore;
    for (const char* file : {"ac3.mp4", "ac3.mkv", "ac3.ts"}) {
        SCOPED_TRACE(file);
        Expect_Fields(VideoTest::Report(Path(file)), Ac3_51);
    }
    Expect_Fields(VideoTest::Report(Path("eac3.mp4")),
                  {{"Format", "E-AC-3"}, {"SamplingRate", "48000"}, {"Channel(s)", "2"}, {"BitRate", "192000"}});
    Expect_Fields(VideoTest::Report(Path("truehd.mkv")),
                  {{"Format", "TrueHD"}, {"Channel(s)", "2"}, {"ChannelPositions/String2", "2/0/0.0"},
                   {"BitRate_Maximum", "9597000"}});
}

TEST(Ac3_Fixtures, TransportStreamCutsOnePayloadPerFrame)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    const auto make = []() -> std::unique_ptr<QuorvintaLib::File__Analyze> {
        return std::make_unique<QuorvintaLib::File_MpegTs>();
    };
    const auto setup = [](QuorvintaLib::Options_PerFile& config) {
        config.Apply_Option(u"File_Demux_Unpacketize", u"1");
    };
    const Bytes ts = Read_File("ac3.ts");
    for (std::size_t block : {std::size_t(0), std::size_t(188), std::size_t(4093)}) {
        SCOPED_TRACE(block);
        const auto result = QuorvintaTest::Feed_In_Blocks(make, ts, block, setup);
        const auto lengths = VideoTest::Event_Values(result.Events, "payload v3", "length");
        EXPECT_EQ(lengths, std::vector<std::string>(32, "1536"));
    }
}

// A WAVE file of format tag 0x2000: the RIFF parser makes File_Ac3 with From_Wave, and
// the bytes before the first frame become the delay.
TEST(Ac3_Fixtures, WaveLeadingBytesGiveTheDelay)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Ac3 stereo;
    stereo.Acmod = 2;
    stereo.Lfeon = false;
    Bytes data(480, 0);
    Append(data, Repeat(Ac3_Frame(stereo), 4));
    const auto le = [](Bytes& out, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            out.push_back(std::uint8_t(v >> (8 * i)));
    };
    Bytes wave = {'R', 'I', 'F', 'F'};
    le(wave, std::uint32_t(4 + 8 + 16 + 8 + data.size()), 4);
    Append(wave, Bytes{'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    le(wave, 16, 4);
    le(wave, 0x2000, 2); // AC-3
    le(wave, 2, 2);
    le(wave, 48000, 4);
    le(wave, 48000, 4);
    le(wave, 1536, 2);
    le(wave, 0, 2);
    Append(wave, Bytes{'d', 'a', 't', 'a'});
    le(wave, std::uint32_t(data.size()), 4);
    Append(wave, data);
    const auto make = []() -> std::unique_ptr<QuorvintaLib::File__Analyze> {
        return std::make_unique<QuorvintaLib::File_Riff>();
    };
    const Fields fields = Fields_Of(QuorvintaTest::Expect_Same_For_Every_Split(make, wave).Streams);
    Expect_Fields(fields, {{"Format", "AC-3"}, {"Channel(s)", "2"}, {"Delay", "10"}, {"Delay_Source", "Stream"},
                           {"Format_Settings_ModeExtension", "CM (complete main)"}});
}

// E-AC-3 frames last 256 samples a block at their own rate: at 44.1 and 32 kHz the rate
// (and the duration the file size gives) is not that of 48 kHz frames. 834 and 836-byte
// frames at 44100 Hz are 191559 and 192019 bit/s, which the completion gives as the
// nominal 192000; counted at 48 kHz they were 209000 and the file 928 ms long.
TEST(Ac3_Fixtures, Eac3BitRateAtTheFramesOwnSamplingRate)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const struct {
        const char* File;
        const char* Sampling_Rate;
        const char* Duration;
    } cases[] = {
        {"eac3-44.ec3", "44100", "1010"},
        {"eac3-32.ec3", "32000", "1008"},
        {"eac3-2.ec3", "48000", "1024"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const std::initializer_list<Expected> expected = {
            {"Format", "E-AC-3"}, {"SamplingRate", c.Sampling_Rate}, {"BitRate", "192000"}, {"Duration", c.Duration}};
        Expect_Fields(Parse_Every_Split(Read_File(c.File)), expected);
        Expect_Fields(VideoTest::Report(Path(c.File)), expected);
    }
}

// At 44.1 kHz a rate's frames alternate between two sizes (frmsizecod 2k and 2k + 1):
// the count is the bytes over the mean frame length, 557.28 bytes at 128 kbit/s. With
// one size required, the file got no frame count and a SamplingCount from its duration.
// A 48 kHz file keeps its one size.
TEST(Ac3_Fixtures, FrameCountOfTheAlternatingSizesAt44100)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const struct {
        const char* File;
        std::initializer_list<Expected> Fields;
    } cases[] = {
        {"ac3-44.ac3",
         {{"SamplingRate", "44100"}, {"FrameCount", "29"}, {"SamplingCount", "44544"}, {"StreamSize", "16160"},
          {"BitRate", "128000"}}},
        {"ac3-51.ac3", {{"SamplingRate", "48000"}, {"FrameCount", "32"}, {"SamplingCount", "49152"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        Expect_Fields(Parse_Every_Split(Read_File(c.File)), c.Fields);
        Expect_Fields(VideoTest::Report(Path(c.File)), c.Fields);
    }
}
