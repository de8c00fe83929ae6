// File_Aes3 on hostile input: bursts nested in bursts, an empty burst while the payload
// parser describes its stream, and the nesting bound itself.
#include "parsers/audio/Aes3_Test_Support.h"

using namespace Aes3Test;
using QuorvintaLib::File_Aes3;

namespace {

// File_Aes3 parsers in the chain of payload parsers below `top`, `top` included.
std::size_t Aes3_Chain(const QuorvintaLib::File__Analyze& top)
{
    std::size_t depth = 0;
    for (const auto* p = dynamic_cast<const File_Aes3*>(&top); p;
         p = dynamic_cast<const File_Aes3*>(p->Payload_Parser.get()))
        ++depth;
    return depth;
}

} // namespace

TEST(File_Aes3_Hostile, NestedParsersStopTwoLevelsBelowTheTop)
{
    // A parser two levels down takes native words only: little-endian bursts give it
    // nothing, one level up they are read.
    const Bytes little = Burst_Stream(Ac3_Frames(3), 1, {16, 16, 'L'}, 1536 * 2);
    for (std::uint8_t depth : {std::uint8_t(1), File_Aes3::Max_Nesting_Depth}) {
        SCOPED_TRACE(int(depth));
        Child_Run run([&](File_Aes3& p) {
            p.Is_Nested = true;
            p.Nesting_Depth = depth;
        });
        run.Feed(little);
        const Fields fields = run.Finish();
        EXPECT_EQ(Get(fields, "Audio/0/Format"), depth == 1 ? "AC-3" : "(absent)");
        EXPECT_EQ(run.Parser->Payload_Parser != nullptr, depth == 1);
    }
}

TEST(File_Aes3_Hostile, BurstsNestedTenLevelsInAlternatingWordForms)
{
    // Each level's burst is the payload of one burst of the level above, in the other
    // word form (words of 24 and 20 bits, whose length codes reach past 64 KiB).
    const Word_Form forms[] = {{32, 24, 'L'}, {24, 20, 'L'}};
    Bytes stream = Burst_Stream(Ac3_Frames(2), 1, {24, 24, 'B'}, 1536 * 2);
    for (int level = 0; level < 10; ++level)
        stream = Burst_Stream({stream}, 1, forms[level % 2], 0);
    ASSERT_LT(stream.size(), 200000u);
    for (std::size_t block : {std::size_t(0), std::size_t(65537), std::size_t(4097)}) {
        SCOPED_TRACE(block);
        const QuorvintaTest::Feed_Result run = QuorvintaTest::Feed_In_Blocks(
            Maker(), stream, block, nullptr,
            [](const QuorvintaLib::File__Analyze& p) { return "chain " + std::to_string(Aes3_Chain(p)) + "\n"; });
        EXPECT_NE(run.Status & QuorvintaLib::Status_Done, 0u);
        const std::size_t at = run.Streams.find("chain ");
        ASSERT_NE(at, std::string::npos);
        EXPECT_LE(std::stoul(run.Streams.substr(at + 6)), 1u + File_Aes3::Max_Nesting_Depth);
    }
}

namespace {

// A payload parser that has described its stream before the first byte: the burst
// that reaches it first decides the rates.
class Populated_Payload : public QuorvintaLib::File__Analyze {
public:
    explicit Populated_Payload(QuorvintaLib::Options_PerFile& config)
    {
        Attach_Stream_Tables(nullptr, &config, nullptr);
        Feed_Start(QuorvintaLib::All_Ones);
        Confirm_Format();
        Create_Stream(QuorvintaLib::Stream_Audio);
        Put_Field_Named(QuorvintaLib::Stream_Audio, 0, "Format", u"AC-3");
        Put_Field_Named(QuorvintaLib::Stream_Audio, 0, "BitRate", u"384000");
        Put_Field_Named(QuorvintaLib::Stream_General, 0, "OverallBitRate", u"384000");
        Populate_Streams();
    }
};

} // namespace

TEST(File_Aes3_Hostile, EmptyBurstWhileThePayloadParserPopulates)
{
    // Pd 0: the burst is its preamble alone; no carriage rate and no burst rate come
    // from it (they would divide by its empty payload).
    Bytes bursts;
    for (int i = 0; i < 3; ++i) {
        const Bytes burst = Place_Words(Burst_Words(16, 1, Bytes(), 1536 * 2, 0), {16, 16, 'B'});
        bursts.insert(bursts.end(), burst.begin(), burst.end());
    }
    QuorvintaLib::Options_PerFile config;
    File_Aes3 parser;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    parser.Payload_Parser = std::make_unique<Populated_Payload>(config);
    parser.Feed_Start(bursts.size());
    parser.Feed_Bytes(bursts.data(), bursts.size());
    parser.Feed_End();
    const Fields fields = Fields_Of(QuorvintaTest::Dump_Streams(parser));
    EXPECT_EQ(Get(fields, "Audio/0/Format"), "AC-3");
    EXPECT_EQ(parser.Burst_Rate, 0.0);
    EXPECT_EQ(Get(fields, "General/0/OverallBitRate").find('/'), std::string::npos);
    EXPECT_EQ(Get(fields, "General/0/OverallBitRate").find("18446744073709551615"), std::string::npos);
}

TEST(File_Aes3_Hostile, BurstsOfBothRoadsInOneStream)
{
    // Native bursts make the data type's parser, repacked ones a nested File_Aes3: a burst
    // of the other road, after either, is passed over (it once reached the payload
    // parser as the wrong class).
    const Bytes native = Burst_Stream(Ac3_Frames(3), 1, {16, 16, 'B'}, 1536 * 2);
    const Bytes repacked = Burst_Stream(Ac3_Frames(3), 1, {16, 16, 'L'}, 1536 * 2);
    for (const bool native_first : {true, false}) {
        SCOPED_TRACE(native_first ? "native first" : "repacked first");
        Bytes stream = native_first ? native : repacked;
        const Bytes& second = native_first ? repacked : native;
        stream.insert(stream.end(), second.begin(), second.end());
        const Fields fields = Parse_Every_Split_Ending_Early(stream);
        Expect_Fields(fields, {{"Format", "AC-3"}, {"Format_Settings_Endianness", native_first ? "Big" : "Little"}});
    }
}
