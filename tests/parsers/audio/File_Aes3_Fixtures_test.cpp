// The spdif fixtures made by ffmpeg (IEC 61937 bursts in 16-bit little-endian words):
// fed to File_Aes3 in every block size, and through the analysis instance with the
// parser forced.
#include "parsers/audio/Aes3_Test_Support.h"
#include "parsers/video/Video_Fixture_Report.h"

#include <cstdlib>

using namespace Aes3Test;

namespace {

struct Spdif_Case {
    const char* File;
    std::initializer_list<Expected> Fields;
};

const Spdif_Case Spdif_Cases[] = {
    {"ac3.spdif",
     {{"General/0/Format", "AES3"}, {"Format", "AC-3"}, {"Channel(s)", "6"}, {"SamplingRate", "48000"},
      {"BitRate", "384000"}, {"Format_Settings_Endianness", "Little"}, {"Format_Settings_Mode", "16"},
      {"BitDepth", "16"}, {"FrameCount", "32"}, {"General/0/OverallBitRate", "1536000"},
      {"General/0/DataSize", "196608"}, {"MuxingMode", "(absent)"}}},
    {"eac3.spdif", {{"General/0/Format", "AES3"}, {"Format", "E-AC-3"}, {"Format_Settings_Endianness", "Little"}}},
    // E-AC-3 bursts ride a link at four times the audio rate: 4 × 44100 × 32 bit/s.
    {"eac3-44.spdif",
     {{"General/0/Format", "AES3"}, {"Format", "E-AC-3"}, {"SamplingRate", "44100"},
      {"General/0/OverallBitRate", "5644800"}, {"FrameCount", "4"}}},
    // Payload parsers that describe their stream only at the end, and VBR frames with no
    // bit rate, still give the burst rate: from the bit rate and the payload size, or
    // one frame's duration a burst (84 frames of 1152 and 174 of 1024 samples).
    {"mp2.spdif",
     {{"General/0/Format", "AES3"}, {"Format", "MPEG Audio"}, {"Format_Profile", "Layer 2"},
      {"General/0/OverallBitRate", "1536000"}, {"Duration", "2016"}}},
    {"aac.spdif",
     {{"General/0/Format", "AES3"}, {"Format", "AAC"}, {"Format_Profile", "LC"},
      {"General/0/OverallBitRate", "1411200"}, {"Duration", "4040"}}},
    // Data type 11 is DTS in IEC 61937-5 (AAC in SMPTE 338M): found by its sync word.
    {"dts.spdif",
     {{"General/0/Format", "AES3"}, {"Format", "DTS"}, {"Channel(s)", "6"}, {"SamplingRate", "48000"},
      {"FrameCount", "19"}, {"General/0/OverallBitRate", "1536000"}, {"Duration", "203"}}},
};

} // namespace

TEST(Aes3_Fixtures, SpdifBurstsInEveryBlockSize)
{
    QuorvintaTest::Global_Settings_Guard restore;
    for (const Spdif_Case& c : Spdif_Cases) {
        SCOPED_TRACE(c.File);
        Expect_Fields(Parse_Every_Split(Read_File(c.File)), c.Fields);
    }
}

TEST(Aes3_Fixtures, AnalysisInstanceWithTheParserForced)
{
    QuorvintaTest::Global_Settings_Guard restore;
    for (const Spdif_Case& c : Spdif_Cases) {
        SCOPED_TRACE(c.File);
        // By the parser's name or by the format whose row names it.
        for (const char16_t* forced : {u"Aes3", u"DolbyE"})
            Expect_Fields(VideoTest::Report(Path(c.File), forced), c.Fields);
    }
}

// ffmpeg makes an odd-sized ADTS frame up to whole 16-bit words and counts the pad byte in
// Pd (a 423-byte frame in a 424-byte payload): the frames still chain, so the rate measured
// over them is the stream's (about 130 kb/s; 408 kb/s when the padded bursts were passed
// over).
TEST(Aes3_Fixtures, AdtsFramesPaddedToWholeWordsStillChain)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const std::string rate = Get(VideoTest::Report(Path("aac.spdif"), u"Aes3"), "Audio/0/BitRate_Instantaneous");
    const double measured = std::strtod(rate.c_str(), nullptr);
    EXPECT_GT(measured, 120000) << rate;
    EXPECT_LT(measured, 140000) << rate;
}
