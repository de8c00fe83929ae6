// Clusters, blocks and lacing of the Matroska parser, the stream fill at the end, and
// hostile block and element layouts.
#include <gtest/gtest.h>

#include <algorithm>

#include "Mk_Test_Support.h"

namespace {

using namespace MkTest;
using QuorvintaLib::Mk_Codec_Settings;

// The video rows of these tests: "V_VP8" with a counting parser, populated after
// `Populate_After` frames (0: never), describing `Rate` as its frame rate.
struct Counting_Vp8 {
    // Make is a plain static function with no object to read from, so its two parameters travel
    // through statics. They hold the values of the latest Counting_Vp8, so two alive at once would
    // share one setting.
    static inline int Populate_After = 0;
    static inline std::string Rate;
    // Runs when the parser under test needs a sub-parser for a V_VP8 track, so it reads the
    // statics at that moment. They must be set before the file is parsed.
    static File__Analyze* Make(const Mk_Codec_Settings& settings)
    {
        auto* parser = new Counting_Parser(settings.Kind, Populate_After);
        parser->Frame_Rate = Rate;
        return parser;
    }
    // Being a member, this is set up before the constructor body fills the statics. That order
    // does no harm because no file is parsed in between.
    Row_Scope Scope{Mk_Codec::Vp8, {Make}};
    explicit Counting_Vp8(int populate_after = 0, std::string rate = "")
    {
        Populate_After = populate_after;
        Rate = std::move(rate);
        // The log of fed frames is shared by all parsers and outlives a test case. Without
        // clearing it, First_Seen would return lines of an earlier case.
        ContainerTest::Seen().clear();
    }
    ~Counting_Vp8() { ContainerTest::Seen().clear(); }
};

// `more` goes inside the track entry beside the video settings, which is how a test adds elements
// such as ContentEncodings to the track.
Bytes Vp8_Track(const Bytes& more = {}) { return Track(1, 1, "V_VP8", Cat({Video_Size(320, 240), more})); }

// Tracks come before the clusters, so the codec and the encodings are known when the first block
// arrives.
Bytes File_Of_Blocks(const Bytes& track, const Bytes& clusters) { return Document(Cat({Tracks({track}), clusters})); }

// The first `count` lines the recording parsers noted (the whole-input run comes first).
std::string First_Seen(std::size_t count)
{
    std::string out;
    // The second bound makes a log that is too short give a shorter text, so the caller's
    // comparison fails and nothing is read past the end.
    for (std::size_t i = 0; i < count && i < ContainerTest::Seen().size(); ++i)
        out += ContainerTest::Seen()[i] + "\n";
    return out;
}

// One block of 8 bytes per listed time, in the given order. The times are relative to the cluster
// and are cut to 16 signed bits, so they must stay within -32768 to 32767.
Bytes Times(std::initializer_list<int> times, std::uint64_t track = 1)
{
    Bytes blocks;
    for (int t : times)
        Append(blocks, Simple_Block(track, std::int16_t(t), Filled(8, 0x11)));
    return blocks;
}

// Gives `count` blocks, hence count - 1 intervals: (40, 3, 40) yields the times 40, 80 and 120,
// and (40, 41) yields 40 intervals ending at 1600.
Bytes Regular_Times(int interval, int count, int first = 0)
{
    Bytes blocks;
    for (int i = 0; i < count; ++i)
        Append(blocks, Simple_Block(1, std::int16_t(first + interval * i), Filled(8, 0x11)));
    return blocks;
}

// ---- Lacing ---------------------------------------------------------------------------------

TEST(File_Mk_Blocks, LacedBlocksGiveTheirFrames)
{
    struct Case {
        const char* Name;
        Bytes Block;
        const char* Fed;
    };
    // The number after the lacing kind is the frame count less one, and the last frame has no size
    // of its own. Xiph: 255 + 255 + 10 = 520, then 40, leaving 660 - 560 = 100. Fixed: 1000 / 4 =
    // 250. EBML: 100, then 100 - 20 = 80, leaving 230 - 180 = 50.
    const Case cases[] = {
        {"Xiph", El(Ids::Simple_Block, Block_Payload(1, 0, 0x80, Lacing::Xiph, 2, {255, 255, 10, 40}, Filled(660, 5))),
         "fed 520\nfed 40\nfed 100\n"},
        {"fixed", El(Ids::Simple_Block, Block_Payload(1, 0, 0x80, Lacing::Fixed, 3, {}, Filled(1000, 5))),
         "fed 250\nfed 250\nfed 250\nfed 250\n"},
        {"EBML", El(Ids::Simple_Block, Block_Payload(1, 0, 0x80, Lacing::Ebml, 2, Cat({Vint(100, 2), Signed_Vint(-20, 1)}),
                                                      Filled(230, 5))),
         "fed 100\nfed 80\nfed 50\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Made anew inside the loop so that the log starts empty for this case.
        Counting_Vp8 vp8;
        Parse_All(File_Of_Blocks(Vp8_Track(), Cluster(0, c.Block)));
        const std::string fed = c.Fed;
        // The number of newlines in the expected text tells how many lines to take. Later lines
        // belong to further runs over the same file and are not compared.
        EXPECT_EQ(First_Seen(std::size_t(std::count(fed.begin(), fed.end(), '\n'))), fed);
    }
}

TEST(File_Mk_Blocks, RelativeTimeIsSigned)
{
    // 0xFFF6 at cluster 1000: 990; the audio track's first block time gives its delay.
    const Feed_Result run = Parse_All(Document(Cat({Tracks({Track(1, 2, "A_AAC")}),
                                                    Cluster(1000, Simple_Block(1, std::int16_t(-10), Filled(8, 1)))})));
    // 1000 - 10 = 990. Read as unsigned, 0xFFF6 would be 65526 and the delay 66526.
    EXPECT_EQ(Value(run, 2, 0, "Delay"), "990");
    EXPECT_EQ(Value(run, 2, 0, "Delay_Source"), "Container");
}

TEST(File_Mk_Blocks, ContentCompression)
{
    // Empty settings leave the ContentCompSettings element out altogether; they do not write one
    // of length zero.
    const auto compression = [](std::uint64_t algo, const Bytes& settings) {
        return El(Ids::Content_Encodings, El(Ids::Content_Encoding, El(Ids::Content_Compression, Cat({
            Uint(Ids::Content_Comp_Algo, algo), settings.empty() ? Bytes{} : Raw(Ids::Content_Comp_Settings, settings)}))));
    };
    {
        SCOPED_TRACE("zlib: times kept, never fed");
        Counting_Vp8 vp8;
        const Feed_Result run = Parse_All(File_Of_Blocks(Vp8_Track(compression(0, {})), Cluster(0, Regular_Times(40, 41))));
        EXPECT_EQ(Value(run, 1, 0, "MuxingMode"), "zlib");
        // 41 blocks 40 ms apart give 1000 / 40 = 25 from the block times alone, without a byte
        // having been decompressed.
        EXPECT_EQ(Value(run, 1, 0, "FrameRate"), "25.000");
        EXPECT_EQ(ContainerTest::Seen_Text(), "");
    }
    {
        SCOPED_TRACE("header stripping: each frame fed after the stripped bytes");
        QuorvintaTest::Global_Settings_Guard settings;
        // The payload events checked below depend on demuxing being switched on; the guard limits
        // the setting to this scope.
        settings.With_Demux(2);
        Counting_Vp8 vp8;
        const Feed_Result run =
            Parse_All(File_Of_Blocks(Vp8_Track(compression(3, {1, 2, 3, 4})), Cluster(0, Regular_Times(40, 2))));
        EXPECT_EQ(Value(run, 1, 0, "MuxingMode"), "Header stripping");
        // The 4 stripped bytes and the 8 bytes of the block arrive as two separate pieces, so two
        // blocks make four lines and not two of 12.
        EXPECT_EQ(First_Seen(4), "fed 4\nfed 8\nfed 4\nfed 8\n");
        const std::vector<std::string> events = Payloads(run);
        // An assertion that ends the test, since the lines below index into the events.
        ASSERT_EQ(events.size(), 4u) << run.Events;
        EXPECT_NE(events[0].find("length=4 "), std::string::npos);
        EXPECT_NE(events[1].find("length=8 "), std::string::npos);
        // Hexadecimal 2625A00 is 40000000 ns. Event 2 is the stripped header of the second block,
        // so that piece must already carry the block's time.
        EXPECT_NE(events[2].find("show=2625A00"), std::string::npos) << events[2]; // the second block's 40 ms
    }
}

TEST(File_Mk_Blocks, BlockDurationBeforeAndAfterItsBlock)
{
    // `before` picks the order of the two elements in the group. A duration that comes first has
    // to be kept until its Block names the track it belongs to.
    const auto group = [](int time, std::uint64_t duration, bool before) {
        const Bytes block = El(Ids::Block, Block_Payload(1, std::int16_t(time), 0, Lacing::None, 0, {}, Filled(8, 1)));
        const Bytes length = Uint(Ids::Block_Duration, duration);
        return Block_Group(before ? Cat({length, block}) : Cat({block, length}));
    };
    // Three distinct durations, one counted before its Block, two after: VFR, and the
    // sub-parser's rate moves to FrameRate_Original.
    Counting_Vp8 vp8(1, "25.000");
    const Feed_Result run = Parse_All(File_Of_Blocks(Vp8_Track(), Cluster(0, Cat({group(0, 40, true), group(40, 41, false),
                                                                                 group(80, 42, false)}))));
    EXPECT_EQ(Value(run, 1, 0, "FrameRate_Mode"), "VFR");
    EXPECT_EQ(Value(run, 1, 0, "FrameRate_Original"), "25.000");
    // With varying durations no single rate holds, so the field stays empty even though the
    // sub-parser described 25.000.
    EXPECT_EQ(Value(run, 1, 0, "FrameRate"), "");
}

TEST(File_Mk_Blocks, FeedingStopsAfter300Blocks)
{
    Counting_Vp8 vp8;
    Bytes blocks;
    for (int i = 0; i < 400; ++i)
        Append(blocks, Simple_Block(1, std::int16_t(i), Filled(3, 1)));
    Parse_All(File_Of_Blocks(Vp8_Track(), Cluster(0, blocks)));
    // Every split but the whole input is smaller; each is also pushed through an analysis.
    const std::size_t runs = 2 * QuorvintaTest::Split_Sizes(1000).size();
    // 300 of the 400 blocks fed in a run keep the total a multiple of 300, whatever the number of
    // runs; the bound below catches a total that is too high.
    EXPECT_EQ(ContainerTest::Seen().size() % 300, 0u);
    EXPECT_LE(ContainerTest::Seen().size(), 300 * runs);
}

// ---- The fill -------------------------------------------------------------------------------

TEST(File_Mk_Blocks, FrameRates)
{
    struct Case {
        const char* Name;
        Bytes Blocks;
        const char* Rate;
        const char* Sub_Rate;
        const char* Mode;
    };
    Bytes alternating;
    for (int i = 0, t = 0; i < 41; ++i) {
        Append(alternating, Simple_Block(1, std::int16_t(t), Filled(4, 1)));
        // Steps of 33 and 34 ms in turn give the times 0, 33, 67, 100 and so on. The 40 intervals
        // add up to 1340 ms, a mean of 33.5, and 1000 / 33.5 = 29.851.
        t += i % 2 ? 34 : 33;
    }
    // In "40, 40, 40, 20" a plain mean of 35 would give 28.571, yet 25.000 is expected, so the
    // short last interval must not count. In "fields" the blocks come at 50 per second while the
    // sub-parser says 25.000, and its rate wins. Equal times leave no interval to divide by, hence
    // no rate.
    const Case cases[] = {
        {"41 times 40 apart", Regular_Times(40, 41), "25.000", "", "CFR"},
        {"33 and 34 alternating", alternating, "29.851", "", "CFR"},
        {"40, 40, 40, 20", Times({0, 40, 80, 120, 140}), "25.000", "", "CFR"},
        {"fields", Regular_Times(20, 41), "25.000", "25.000", "CFR"},
        {"all at once", Times({0, 0, 0}), "", "", "VFR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Populated after one frame, so the sub-parser's rate is available even in the case with
        // three blocks.
        Counting_Vp8 vp8(1, c.Sub_Rate);
        const Feed_Result run = Parse_All(File_Of_Blocks(Vp8_Track(), Cluster(0, c.Blocks)));
        EXPECT_EQ(Value(run, 1, 0, "FrameRate"), c.Rate) << run.Streams;
        EXPECT_EQ(Value(run, 1, 0, "FrameRate_Mode"), c.Mode);
    }
}

TEST(File_Mk_Blocks, DisplayAspectAndDefaultDuration)
{
    const Bytes video = Track(1, 1, "V_UNLISTED", Cat({Video_Size(1440, 1080, Cat({Uint(Ids::Display_Width, 1920),
                                                                                    Uint(Ids::Display_Height, 1080)})),
                                                       Uint(Ids::Default_Duration, 40000000)}));
    const Feed_Result run = Parse_All(Document(Tracks({video})));
    // 1920 / 1080 = 1.778 for the display; the stored picture is 1440 / 1080 = 1.333, so the pixel
    // ratio is 1.778 / 1.333 = 1.333.
    EXPECT_EQ(Value(run, 1, 0, "DisplayAspectRatio"), "1.778");
    EXPECT_EQ(Value(run, 1, 0, "PixelAspectRatio"), "1.333");
    // 1000000000 ns / 40000000 ns = 25.
    EXPECT_EQ(Value(run, 1, 0, "FrameRate"), "25.000"); // no block: from DefaultDuration
    EXPECT_EQ(Value(run, 1, 0, "FrameRate_Mode"), "CFR");
}

TEST(File_Mk_Blocks, AudioDelayFromTheFirstBlock)
{
    const Feed_Result run = Parse_All(Document(Cat({Tracks({Track(1, 2, "A_AAC")}),
                                                    Cluster(100, Simple_Block(1, 20, Filled(8, 1)))})));
    // Cluster time 100 plus relative time 20.
    EXPECT_EQ(Value(run, 2, 0, "Delay"), "120");
}

// ---- Hostile inputs -------------------------------------------------------------------------

TEST(File_Mk_Blocks, LacesThatDoNotFitStopTheFeeding)
{
    struct Case {
        const char* Name;
        Bytes Block;
    };
    // An 8-byte EBML number has 56 value bits, so a lace size can be written that is far beyond
    // the 100 bytes the block holds.
    const Bytes big = Vint(0xFFFFFFFFFFFFFEull >> 1, 8);
    // The cases fail at different checks. 255 + 255 + 255 + 10 = 775 is too large by itself; 90
    // and 90 fit singly but not together; 10 - 50 = -40 is no size; in the last case differences
    // of zero repeat a huge first size, so the running sum matters too.
    const Case cases[] = {
        {"Xiph sizes past the block", Block_Payload(1, 0, 0x80, Lacing::Xiph, 2, {255, 255, 255, 10, 40}, Filled(100, 5))},
        {"Xiph sum past the block", Block_Payload(1, 0, 0x80, Lacing::Xiph, 2, {90, 90}, Filled(100, 5))},
        {"EBML size near 2^56", Block_Payload(1, 0, 0x80, Lacing::Ebml, 2, Cat({big, Signed_Vint(1, 1)}), Filled(100, 5))},
        {"EBML difference below zero", Block_Payload(1, 0, 0x80, Lacing::Ebml, 2, Cat({Vint(10, 1), Signed_Vint(-50, 1)}),
                                                     Filled(100, 5))},
        {"EBML sum wraps", Block_Payload(1, 0, 0x80, Lacing::Ebml, 3,
                                         Cat({Vint(0x00FFFFFFFFFFFFFEull, 8), Signed_Vint(0, 1), Signed_Vint(0, 1)}),
                                         Filled(100, 5))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Counting_Vp8 vp8;
        // Three sound blocks at 40, 80 and 120 follow the bad one, to show that feeding does not
        // resume after it.
        const Bytes clusters = Cluster(0, Cat({El(Ids::Simple_Block, c.Block), Regular_Times(40, 3, 40)}));
        const Feed_Result run = Parse_All(File_Of_Blocks(Vp8_Track(), clusters));
        EXPECT_EQ(ContainerTest::Seen_Text(), ""); // nothing fed, neither this block nor the next
        // The stream comes from the track entry, so a bad block must not remove it.
        EXPECT_TRUE(Has_Stream(run, 1, 0));
    }
}

TEST(File_Mk_Blocks, TimecodeScaleZeroGivesNoRateFromBlockTimes)
{
    const Feed_Result run = Parse_All(Document(Cat({Info(Uint(Ids::Timecode_Scale, 0, 1)),
                                                    Tracks({Track(1, 1, "V_UNLISTED")}), Cluster(0, Regular_Times(40, 41))})));
    EXPECT_EQ(Value(run, 1, 0, "FrameRate"), "");
    // The raw block times are still 40 apart, unlike the "all at once" case above, where equal
    // times give VFR.
    EXPECT_EQ(Value(run, 1, 0, "FrameRate_Mode"), "CFR");
}

TEST(File_Mk_Blocks, UndeclaredTracksGrowNothing)
{
    // A declared video track that never gets a block keeps the clusters read.
    Bytes blocks;
    // The blocks name track numbers 2 to 100001, none of them declared, so storage made per number
    // seen would grow by 100000 entries.
    for (std::uint64_t i = 0; i < 100000; ++i)
        Append(blocks, El(Ids::Simple_Block, Block_Payload(2 + i, 0, 0x80, Lacing::None, 0, {}, {1})));
    const Bytes chapters = El(Ids::Chapters, El(Ids::Edition_Entry, El(Ids::Chapter_Atom, Uint(Ids::Chapter_Time_Start, 0))));
    const Bytes file = Document(Cat({Tracks({Track(1, 1, "V_UNLISTED"), Track_Entry(Uint(Ids::Track_Type, 18))}), chapters,
                                     El(Ids::Cluster, Cat({Uint(Ids::Timecode, 0), blocks}), 8)}));
    const Feed_Result run = Parse_Large(file);
    ASSERT_TRUE(Has_Stream(run, 6, 0));
    // Stream kind 6 comes from the chapters, not from a track, so the track flags must not end up
    // on it.
    EXPECT_EQ(Value(run, 6, 0, "Default"), "");
    EXPECT_EQ(Value(run, 6, 0, "Forced"), "");
    EXPECT_EQ(Value(run, 1, 0, "Default"), "Yes");
}

TEST(File_Mk_Blocks, DeepNestingWithSizesOfAllOnes)
{
    Bytes nested = El(Ids::Simple_Tag, Cat({Str(Ids::Tag_Name, "A"), Str(Ids::Tag_String, "b")}));
    // Built from the inside out: each pass wraps what exists in one more SimpleTag, 80 levels in
    // all. A size of all ones means unknown length, so these levels have no stated end.
    for (int i = 0; i < 80; ++i)
        nested = Cat({Id(Ids::Simple_Tag), Unknown_Size(8), nested});
    const Bytes file = Cat({Ebml_Header(), Id(Ids::Segment), Unknown_Size(8), Id(Ids::Tags), Unknown_Size(8),
                            Id(Ids::Tag), Unknown_Size(8), nested});
    const Feed_Result run = Parse_All(file);
    // Reaching this line at all matters as much as the value: the nesting must neither exhaust the
    // parser nor undo the recognition made from the header.
    EXPECT_EQ(Value(run, 0, 0, "Format"), "Matroska");
}

} // namespace
