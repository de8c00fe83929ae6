// SMPTE 302M audio in transport streams (stream_type 06 with the registration "BSSD"):
// the program-stream layer makes File_Aes3 in its 302M mode, which describes the PCM
// from the payload headers, or hands the bursts it finds in the PCM to nested AES3
// parsers down to the payload's own parser.
#include "parsers/audio/Ac3_Test_Support.h"
#include "parsers/mpeg_systems/File_MpegTs.h"
#include "parsers/video/Video_Fixture_Report.h"

using namespace Ac3Test;

namespace {

std::unique_ptr<QuorvintaLib::File__Analyze> Make_Ts() { return std::make_unique<QuorvintaLib::File_MpegTs>(); }

const std::initializer_list<Expected> Pcm_302m = {
    {"Format", "PCM"},
    {"MuxingMode", "AES3"},
    {"Codec", "AES3"},
    {"Channel(s)", "2"},
    {"ChannelPositions", "Front: L R"},
    {"ChannelPositions/String2", "2/0/0.0"},
    {"BitDepth", "16"},
    {"SamplingRate", "48000"},
    {"BitRate", "1920000"},
    {"BitRate_Mode", "CBR"},
};

// 302M PCM, then a nested AES3 parser on the little-endian bursts, then a native one
// that hands the AC-3 frames to File_Ac3.
const std::initializer_list<Expected> Ac3_In_302m = {
    {"Format", "AC-3"},
    {"Channel(s)", "6"},
    {"ChannelPositions", "Front: L C R, Side: L R, LFE"},
    {"SamplingRate", "48000"},
    {"BitRate", "384000"},
    {"Format_Settings_Endianness", "Little"},
    {"Format_Settings_Mode", "16"},
};

} // namespace

TEST(MpegTs_Smpte302, StreamsInEveryBlockSize)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const struct {
        const char* File;
        std::initializer_list<Expected> Audio;
    } cases[] = {{"s302m.ts", Pcm_302m}, {"ac3-302m.ts", Ac3_In_302m}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const Fields fields = Fields_Of(QuorvintaTest::Expect_Same_For_Every_Split(Make_Ts, Read_File(c.File)).Streams);
        Expect_Fields(fields, c.Audio);
        Expect_Fields(fields, {{"General/0/Format", "MPEG-TS"}});
        EXPECT_EQ(Get(fields, "Audio/1/Format"), "(absent)");
    }
}

TEST(MpegTs_Smpte302, ReportThroughTheAnalysisInstance)
{
    QuorvintaTest::Global_Settings_Guard restore;
    for (const char* file : {"s302m.ts", "ac3-302m.ts"}) {
        SCOPED_TRACE(file);
        const Fields report = VideoTest::Report(Path(file));
        EXPECT_EQ(report.at("General/0/Format"), "MPEG-TS");
        EXPECT_EQ(report.at("Audio/count"), "1");
        Expect_Fields(report, file[0] == 's' ? Pcm_302m : Ac3_In_302m);
    }
}

// Unpacketized, the AES3 parser delivers the PCM of each payload (4096 bytes for 1024
// sample pairs); once bursts are found in it, the nested parser delivers them as they
// stand in the PCM, 32 AC-3 bursts of 8 + 1536 bytes, and the PCM is no longer delivered.
TEST(MpegTs_Smpte302, UnpacketizedDelivery)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    restore.With_Parse_Speed(1);
    const auto setup = [](QuorvintaLib::Options_PerFile& config) { config.Apply_Option(u"File_Demux_Unpacketize", u"1"); };
    for (std::size_t block : {std::size_t(0), std::size_t(188), std::size_t(4093)}) {
        SCOPED_TRACE(block);
        const auto pcm = QuorvintaTest::Feed_In_Blocks(Make_Ts, Read_File("s302m.ts"), block, setup);
        const auto lengths = VideoTest::Event_Values(pcm.Events, "payload v3", "length");
        std::vector<std::string> expected(46, "4096");
        expected.push_back("3584"); // the last payload: 48000 pairs in all
        EXPECT_EQ(lengths, expected);

        const auto ac3 = QuorvintaTest::Feed_In_Blocks(Make_Ts, Read_File("ac3-302m.ts"), block, setup);
        const auto burst_lengths = VideoTest::Event_Values(ac3.Events, "payload v3", "length");
        // Only the bursts: the PCM payload that holds the first one is not delivered too.
        EXPECT_EQ(burst_lengths, std::vector<std::string>(32, "1544"));
    }
}
