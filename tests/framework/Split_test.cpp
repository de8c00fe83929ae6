// The same input gives the same streams, fields and events however it is cut into blocks.
#include <gtest/gtest.h>

#include "Feed_Helper.h"
#include "Test_Parsers.h"

using namespace QuorvintaTest;

namespace {

std::vector<std::uint8_t> Tlv_File(std::size_t skipped_length)
{
    std::vector<std::uint8_t> file = {'T', 'L', 'V', '1'};
    const std::string title = "A title \xC3\xA9";
    Append_Tlv(file, 1, std::vector<std::uint8_t>(title.begin(), title.end()));
    for (std::uint32_t i = 0; i < 5; ++i)
        Append_Tlv(file, 3, Counter_Bytes(i, i * 11));
    // A container with two frames and an unknown element inside.
    std::vector<std::uint8_t> inner;
    Append_Tlv(inner, 3, Counter_Bytes(100));
    Append_Tlv(inner, 9, {1, 2, 3});
    Append_Tlv(inner, 3, Counter_Bytes(101, 3));
    Append_Tlv(file, 2, inner);
    if (skipped_length)
        Append_Long_Tlv(file, 9, skipped_length, 0xEE);
    for (std::uint32_t i = 0; i < 3; ++i)
        Append_Tlv(file, 3, Counter_Bytes(200 + i));
    return file;
}

std::string Tlv_State(const File__Analyze& parser)
{
    const auto& tlv = static_cast<const Tlv_Parser&>(parser);
    return "frames=" + std::to_string(tlv.Frames) + " last=" + std::to_string(tlv.Last_Counter)
           + " title=" + tlv.Title.Encode_Utf8() + "\n";
}

} // namespace

TEST(Split, TlvElementsNestedElementsAndFrames)
{
    Global_Settings_Guard settings;
    settings.With_Demux(1);
    const auto make = [] { return std::make_unique<Tlv_Parser>(); };
    const Feed_Result whole = Expect_Same_For_Every_Split(make, Tlv_File(0), nullptr, Tlv_State);
    EXPECT_NE(whole.Streams.find("frames=10 last=202 title=A title \xC3\xA9"), std::string::npos) << whole.Text();
    EXPECT_NE(whole.Streams.find("Title = A title"), std::string::npos) << whole.Text();
    EXPECT_EQ(whole.Events.find("accepted TLV\n"), 0u) << whole.Events;
    // Ten frames, each delivered in four layout versions, then the end.
    std::size_t payloads = 0;
    for (std::size_t at = 0; (at = whole.Events.find("payload v", at)) != std::string::npos; ++at)
        ++payloads;
    EXPECT_EQ(payloads, 40u);
    EXPECT_NE(whole.Events.find("end "), std::string::npos);
    EXPECT_TRUE(whole.Status & Status_Done);
}

TEST(Split, TlvLargeSkippedElementIsJumpedOver)
{
    Global_Settings_Guard settings;
    settings.With_Demux(1);
    // The body of a 300000-byte element is never read: with whole-element waiting off the
    // parser jumps over it (by a reader seek, or by dropping blocks for shorter gaps).
    const auto make = [] {
        auto parser = std::make_unique<Tlv_Parser>();
        parser->Wait_For_Whole_Element = false;
        return parser;
    };
    const std::vector<std::uint8_t> file = Tlv_File(300000);
    const Feed_Result whole = Expect_Same_For_Every_Split(make, file, nullptr, Tlv_State);
    EXPECT_NE(whole.Streams.find("frames=10 last=202"), std::string::npos) << whole.Text();
    // The skipped body counts as parsed whether it was in the buffer or jumped over.
    EXPECT_EQ(whole.Bytes_Parsed, file.size());
}

TEST(Split, SyncStreamWithGarbageAndLostSync)
{
    Global_Settings_Guard settings;
    settings.With_Demux(7);
    std::vector<std::uint8_t> stream = {0x00, 0x11, 0xA5, 0x22, 0x33};
    for (std::uint8_t i = 0; i < 6; ++i)
        Append_Sync_Frame(stream, std::uint8_t(10 + i * 7), i);
    Append(stream, {0x01, 0x02, 0x03, 0x04}); // damage between frames
    for (std::uint8_t i = 0; i < 4; ++i)
        Append_Sync_Frame(stream, 20, std::uint8_t(50 + i));
    const auto make = [] { return std::make_unique<Sync_Parser>(); };
    const Feed_Result whole = Expect_Same_For_Every_Split(make, stream);
    EXPECT_NE(whole.Streams.find("Frames = 10"), std::string::npos) << whole.Text();
    EXPECT_NE(whole.Streams.find("FirstSyncs = 1"), std::string::npos) << whole.Text();
    EXPECT_TRUE(whole.Status & Status_Recognised);
}

TEST(Split, FrameCutterEmitsEachFrameOneLevelUp)
{
    Global_Settings_Guard settings;
    settings.With_Demux(2); // "container"
    std::vector<std::uint8_t> stream;
    for (std::uint8_t i = 0; i < 12; ++i) {
        stream.push_back(0xFF);
        stream.push_back(std::uint8_t(5 + i * 13));
        for (std::uint8_t j = 0; j < 5 + i * 13; ++j)
            stream.push_back(std::uint8_t(i + j));
    }
    const auto make = [] { return std::make_unique<Cutter_Parser>(); };
    const auto unpacketize = [](Options_PerFile& config) { config.Write_Demux_Unpacketize(true); };
    const Feed_Result whole = Expect_Same_For_Every_Split(make, stream, unpacketize);
    EXPECT_NE(whole.Streams.find("Frames = 12"), std::string::npos) << whole.Text();
    // A top parser cuts with no level left: source 0, no level ids.
    std::size_t cut = 0;
    for (std::size_t at = 0; (at = whole.Events.find("payload v3 size=120 word=00AF0003", at)) != std::string::npos;
         ++at)
        ++cut;
    EXPECT_EQ(cut, 12u) << whole.Events;
    EXPECT_NE(whole.Events.find("levels=[] kind=0 length=7 "), std::string::npos) << whole.Events;
    EXPECT_NE(whole.Events.find("marks=1"), std::string::npos);
}

TEST(Split, UnknownSizeIsLearntAtTheEnd)
{
    Global_Settings_Guard settings;
    const std::vector<std::uint8_t> file = Tlv_File(0);
    const auto make = [] { return std::make_unique<Tlv_Parser>(); };
    const Feed_Result known = Feed_In_Blocks(make, file, 0, nullptr, Tlv_State, true);
    for (std::size_t block : {std::size_t(0), std::size_t(1), std::size_t(5)}) {
        const Feed_Result unknown = Feed_In_Blocks(make, file, block, nullptr, Tlv_State, false);
        EXPECT_NE(unknown.Streams.find("frames=10 last=202"), std::string::npos) << "blocks " << block;
        EXPECT_TRUE(unknown.Status & Status_Done);
    }
    EXPECT_NE(known.Streams.find("frames=10"), std::string::npos);
}

TEST(Split, BlocksReadAfterTheHeldBytesGiveTheSameResult)
{
    // The reader puts a block straight after the bytes the parser holds when the parser
    // gives it that place; nothing may differ from a block handed over elsewhere.
    Global_Settings_Guard settings;
    settings.With_Demux(7);
    std::vector<std::uint8_t> stream = {0x00, 0x11, 0xA5};
    for (std::uint8_t i = 0; i < 8; ++i)
        Append_Sync_Frame(stream, std::uint8_t(10 + i * 9), i);
    struct Case {
        const char* Name;
        Parser_Factory Make;
        std::vector<std::uint8_t> Input;
    };
    const Case cases[] = {
        {"tlv", [] { return std::make_unique<Tlv_Parser>(); }, Tlv_File(0)},
        {"tlv skipping", [] {
             auto parser = std::make_unique<Tlv_Parser>();
             parser->Wait_For_Whole_Element = false;
             return parser;
         }, Tlv_File(300000)},
        {"sync", [] { return std::make_unique<Sync_Parser>(); }, stream},
    };
    for (const Case& c : cases) {
        const Feed_Result whole = Feed_In_Blocks(c.Make, c.Input, 0);
        for (std::size_t block : Split_Sizes(c.Input.size())) {
            const Feed_Result spaced = Feed_In_Blocks(c.Make, c.Input, block, nullptr, nullptr, true, true);
            EXPECT_EQ(First_Difference(whole.Text(), spaced.Text()), "") << c.Name << ", blocks of " << block;
        }
    }
}

TEST(Split, FeedSpaceOnlyAfterHeldBytes)
{
    Global_Settings_Guard settings;
    Options_PerFile config;
    Tlv_Parser parser;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    const std::vector<std::uint8_t> file = Tlv_File(0);
    parser.Feed_Start(file.size());
    // Nothing held: a block is parsed wherever it lies.
    EXPECT_EQ(parser.Feed_Bytes_Space(100), nullptr);
    parser.Feed_Bytes(file.data(), 6); // the file header and part of the first element
    ASSERT_GT(parser.Held_Count, 0u);
    std::uint8_t* space = parser.Feed_Bytes_Space(file.size());
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space, parser.Growth_Buffer.get() + parser.Held_Count);
    EXPECT_GE(parser.Growth_Capacity, parser.Held_Count + file.size());
    // A pending jump decides where the input goes on: no place is offered.
    parser.Wanted_Position = file.size();
    EXPECT_EQ(parser.Feed_Bytes_Space(100), nullptr);
    parser.Wanted_Position = QuorvintaLib::All_Ones;
    std::memcpy(space, file.data() + 6, file.size() - 6);
    parser.Feed_Bytes(space, file.size() - 6);
    EXPECT_TRUE(parser.Is_Done());
    EXPECT_EQ(parser.Feed_Bytes_Space(100), nullptr);
    EXPECT_EQ(parser.Frames, 10u);
}

TEST(Split, TailsHeldBlockAfterBlockStayWhereTheyAre)
{
    // Elements longer than the blocks leave a tail after nearly every block. A long
    // tail stays in the held space (the buffer then starts inside it) until the space
    // is used up, when it moves to the front or the space grows; a short one moves to
    // the front at once. Across all of that the parser must see the same bytes as from
    // one whole block, blocks read into the offered space or handed over elsewhere
    // (each frame's payload goes out in an event with its hash).
    Global_Settings_Guard settings;
    settings.With_Demux(7);
    std::vector<std::uint8_t> file = {'T', 'L', 'V', '1'};
    for (std::uint32_t i = 0; i < 120; ++i)
        Append_Tlv(file, 3, Counter_Bytes(i, 3000 + (i * 7919) % 9000));
    const auto make = [] { return std::make_unique<Tlv_Parser>(); };
    const Feed_Result whole = Feed_In_Blocks(make, file, 0);
    EXPECT_NE(whole.Text().find("Frames = 120"), std::string::npos) << whole.Text();
    for (const std::size_t block : {4093u, 8192u, 16384u, 65536u}) {
        for (const bool into_space : {false, true}) {
            const Feed_Result split = Feed_In_Blocks(make, file, block, nullptr, nullptr, true, into_space);
            EXPECT_EQ(First_Difference(whole.Text(), split.Text()), "")
                << "blocks of " << block << (into_space ? ", into the space" : "");
        }
    }

    // A long tail held after a block is not moved to the front of the space.
    Options_PerFile config;
    Tlv_Parser parser;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    parser.Feed_Start(file.size());
    std::size_t position = 0;
    bool held_inside = false;
    while (position < file.size() && !parser.Is_Done()) {
        const std::size_t length = std::min<std::size_t>(16384, file.size() - position);
        std::uint8_t* space = parser.Feed_Bytes_Space(length);
        if (space) {
            std::memcpy(space, file.data() + position, length);
            parser.Feed_Bytes(space, length);
        } else {
            parser.Feed_Bytes(file.data() + position, length);
        }
        position += length;
        if (parser.Held_Count > 0 && parser.Buffer != parser.Growth_Buffer.get())
            held_inside = true;
    }
    EXPECT_TRUE(held_inside);
    EXPECT_EQ(parser.Frames, 120u);
}
