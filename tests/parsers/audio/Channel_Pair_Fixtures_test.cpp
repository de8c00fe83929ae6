// Pairs of mono tracks in the fixtures, through the analysis instance: an MXF or
// QuickTime pair that carries AC-3 bursts is one AC-3 stream; MXF and QuickTime pairs of
// PCM stay two PCM streams.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "framework/Feed_Helper.h"
#include "parsers/broadcast/File_Mxf.h"
#include "parsers/video/Video_Fixture_Report.h"

namespace {

std::map<std::string, std::string> Report_Of(const std::string& relative)
{
    return VideoTest::Report(std::string(QUORVINTA_FIXTURES) + "/" + relative);
}

std::string At(const std::map<std::string, std::string>& fields, const std::string& key)
{
    const auto it = fields.find(key);
    return it == fields.end() ? "(absent)" : it->second;
}

} // namespace

TEST(Channel_Pair_Fixtures, Ac3BurstsInTwoMxfTracksAreOneAc3Stream)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const auto fields = Report_Of("mxf/ac3pair.mxf");
    EXPECT_EQ(At(fields, "Audio/count"), "1");
    EXPECT_EQ(At(fields, "Audio/0/Format"), "AC-3");
    EXPECT_EQ(At(fields, "Audio/0/Channel(s)"), "6");
    EXPECT_EQ(At(fields, "Audio/0/SamplingRate"), "48000");
    EXPECT_EQ(At(fields, "Video/0/Format"), "DV");
    // The same two channels as two mono QuickTime tracks.
    const auto mov = Report_Of("mpeg4/ac3pair.mov");
    EXPECT_EQ(At(mov, "Audio/count"), "1");
    EXPECT_EQ(At(mov, "Audio/0/Format"), "AC-3");
    EXPECT_EQ(At(mov, "Audio/0/Channel(s)"), "6");
}

TEST(Channel_Pair_Fixtures, PcmPairsStayTwoPcmStreams)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const auto mxf = Report_Of("mxf/pcmpair.mxf");
    EXPECT_EQ(At(mxf, "Audio/count"), "2");
    for (const char* stream : {"Audio/0/", "Audio/1/"}) {
        EXPECT_EQ(At(mxf, std::string(stream) + "Format"), "PCM") << stream;
        EXPECT_EQ(At(mxf, std::string(stream) + "Format_Settings_Endianness"), "Little") << stream;
    }
    // The two mono "in24" tracks of the QuickTime movie are grouped and found PCM.
    const auto mov = Report_Of("mpeg4/tc.mov");
    EXPECT_EQ(At(mov, "Audio/count"), "2");
    EXPECT_EQ(At(mov, "Audio/0/Format"), "PCM");
    EXPECT_EQ(At(mov, "Audio/1/Format"), "PCM");
}

// The MXF parser gives the same streams however the file is cut into blocks: the pair's
// parsers see other block sizes, not another result.
TEST(Channel_Pair_Fixtures, MxfPairsInOddBlocks)
{
    QuorvintaTest::Global_Settings_Guard restore;
    for (const char* name : {"mxf/ac3pair.mxf", "mxf/pcmpair.mxf"}) {
        SCOPED_TRACE(name);
        std::ifstream in(std::string(QUORVINTA_FIXTURES) + "/" + name, std::ios::binary);
        const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto make = [] { return std::make_unique<QuorvintaLib::File_Mxf>(); };
        const QuorvintaTest::Feed_Result whole = QuorvintaTest::Feed_In_Blocks(make, file, 0);
        EXPECT_NE(whole.Streams.find(std::string(name) == "mxf/ac3pair.mxf" ? "Format = AC-3" : "Format = PCM"),
                  std::string::npos)
            << whole.Streams;
        for (const std::size_t block : {std::size_t(13), std::size_t(1001), std::size_t(4097), std::size_t(65537)}) {
            const QuorvintaTest::Feed_Result split = QuorvintaTest::Feed_In_Blocks(make, file, block);
            EXPECT_EQ(QuorvintaTest::First_Difference(whole.Text(), split.Text()), "") << "blocks of " << block;
        }
    }
}
