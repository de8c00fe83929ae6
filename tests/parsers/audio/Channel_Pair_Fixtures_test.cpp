// Pairs of mono tracks in the fixtures, through the analysis instance: an MXF or
// QuickTime pair that carries AC-3 bursts is one AC-3 stream; MXF and QuickTime pairs of
// PCM stay two PCM streams.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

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

// AC-3 bursts in two mono MXF tracks beside DV, and in two mono QuickTime tracks, are
// one AC-3 stream; the PCM pairs (the two mono "in24" tracks of the QuickTime movie
// too) are grouped, found PCM and stay two streams.
TEST(Channel_Pair_Fixtures, PairsThroughTheAnalysisInstance)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* Name;
        std::vector<std::pair<std::string, std::string>> Fields;
    };
    const std::vector<std::pair<std::string, std::string>> ac3 = {
        {"Audio/count", "1"}, {"Audio/0/Format", "AC-3"}, {"Audio/0/Channel(s)", "6"}, {"Audio/0/SamplingRate", "48000"}};
    const std::vector<std::pair<std::string, std::string>> pcm = {
        {"Audio/count", "2"},
        {"Audio/0/Format", "PCM"},
        {"Audio/1/Format", "PCM"},
        {"Audio/0/Format_Settings_Endianness", "Little"},
        {"Audio/1/Format_Settings_Endianness", "Little"}};
    const Case cases[] = {
        {"mxf/ac3pair.mxf", ac3}, {"mpeg4/ac3pair.mov", ac3}, {"mxf/pcmpair.mxf", pcm}, {"mpeg4/tc.mov", pcm}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto fields = Report_Of(c.Name);
        for (const auto& [key, value] : c.Fields)
            EXPECT_EQ(At(fields, key), value) << key;
    }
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
