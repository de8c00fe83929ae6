// The KLV framing of File_Mxf: synchronisation on 06 0E 2B 34, BER lengths, zero
// padding, elements that wait for the rest of their bytes, the pack-size and system-item
// measures and the pause after the header metadata in pull mode.
#include "parsers/broadcast/Mxf_Test_Support.h"

#include "config/Options_PerFile.h"

using namespace MxfTest;

namespace {

// A dynamic-tag primer entry, easy to look for after the elements before it.
const Bytes Marker_Label = Hex("060E2B34 01010105 04010602 010A0000");
Bytes Marker_Primer() { return Primer_Pack({{0x8007, Marker_Label}}); }

// A parser fed directly, block by block, for checks between blocks.
struct Direct_Feed {
    QuorvintaLib::Options_PerFile Config;
    File_Mxf Parser;

    explicit Direct_Feed(std::uint64_t size)
    {
        QuorvintaTest::Ensure_Global_Defaults();
        Parser.Attach_Stream_Tables(nullptr, &Config, nullptr);
        Parser.Feed_Start(size);
    }
    void Feed(const Bytes& input, std::size_t from, std::size_t to)
    {
        Parser.Feed_Bytes(input.data() + from, to - from);
    }
};

} // namespace

TEST(Mxf_Klv, BerLengthForms)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // A fill item whose length has the form under test, then a primer: the primer's tag
    // is found only when the fill's length was read right.
    struct Case {
        const char* Name;
        Bytes Length;
        std::size_t Value_Size;
        bool Primer_Read;
    } cases[] = {
        {"short form 0x7F", Hex("7F"), 127, true},
        {"0x81 form", Hex("81 80"), 128, true},
        {"0x82 01 00", Hex("82 0100"), 256, true},
        {"0x83 form, small value", Hex("83 000100"), 256, true},
        {"0x88 form, small value", Hex("88 0000000000000100"), 256, true},
        // The indefinite form on an item read whole is no length: 0, and the primer is
        // found by the search for the next key past the fill's bytes.
        {"indefinite 0x80", Hex("80"), 256, true},
        // More than 8 length bytes are all ones: the fill runs to the end of the input
        // and nothing after it is read.
        {"0x89", Hex("89 000000000000000100"), 256, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes metadata = Concat({Klv_Declared(Fill_Key(), c.Length, Bytes(c.Value_Size, 0)), Marker_Primer()});
        const Mxf_Run run = Run_Mxf(Minimal_File(metadata));
        EXPECT_EQ(run.Records.Primer.count(0x8007), c.Primer_Read ? 1u : 0u);
        EXPECT_EQ(run.General("Format"), "MXF");
    }
}

TEST(Mxf_Klv, SyncTailsAreKeptOnlyWhenTheyMayBeginThePrefix)
{
    struct Case {
        Bytes Tail;
        std::uint64_t Held;
    } cases[] = {
        {Hex("06 0E 2B"), 3}, {Hex("00 06 0E"), 2}, {Hex("00 00 06"), 1},
        {Hex("0E 2B 34"), 0}, {Hex("06 2B 34"), 0}, {Hex("2B 34 06"), 1},
    };
    const Bytes file = Minimal_File(Marker_Primer());
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Tail));
        // Junk, the tail under test, then the file: recognised at its first prefix.
        const Bytes input = Concat({Bytes(10, 0x55), c.Tail, file});
        Direct_Feed feed(input.size());
        feed.Feed(input, 0, 13);
        EXPECT_FALSE(feed.Parser.Is_Recognised());
        EXPECT_EQ(feed.Parser.Held_Count, c.Held);
        feed.Feed(input, 13, input.size());
        feed.Parser.Feed_End();
        EXPECT_TRUE(feed.Parser.Is_Recognised());
        EXPECT_EQ(feed.Parser.Primer.count(0x8007), 1u);
        ASSERT_EQ(feed.Parser.Partitions.size(), 2u);
        EXPECT_EQ(feed.Parser.Partitions[0].Position, 13u);
    }
}

TEST(Mxf_Klv, JunkBeforeTheFirstPrefixAndZeroPadding)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Junk holding prefix fragments, then a file with zero bytes between its triplets.
    const Bytes junk = Hex("06 0E 2B 00 06 06 0E 2B 35 00 00 06");
    Mxf_File file;
    Partition_Fields header;
    const Bytes padding(7, 0);
    const Bytes metadata = Concat({padding, Marker_Primer(), padding, Fill_Item(10)});
    // The zeros right after the pack belong to the pack's size, not to the metadata.
    header.Header_Byte_Count = metadata.size() - padding.size();
    file.Add(junk);
    file.Add(Partition_Pack(Partition_Kind::Header, 4, header));
    const std::uint64_t pack_size = file.Position() - junk.size() + padding.size();
    file.Add(metadata);
    file.Add(Random_Index_Pack({{0, junk.size()}}));
    const Mxf_Run run = Run_Mxf(file.Content());
    EXPECT_EQ(run.General("Format"), "MXF"); // written once
    EXPECT_EQ(run.Records.Primer.count(0x8007), 1u);
    ASSERT_EQ(run.Records.Partitions.size(), 1u);
    EXPECT_EQ(run.Records.Partitions[0].Position, junk.size());
    EXPECT_EQ(run.Records.Partitions[0].Pack_Size, pack_size); // the zeros before the primer count
    EXPECT_TRUE(run.Records.Header_End_Reached);
    EXPECT_TRUE(run.Records.Rip_Read);
}

TEST(Mxf_Klv, PackSizeRunsToTheFirstKeyThatIsNotFill)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes pack = Partition_Pack(Partition_Kind::Header, 4, {});
    const Bytes metadata = Concat({Fill_Item(30), Fill_Item(5), Marker_Primer()});
    const Mxf_Run run = Run_Mxf(Minimal_File(metadata));
    ASSERT_FALSE(run.Records.Partitions.empty());
    EXPECT_EQ(run.Records.Partitions[0].Pack_Size, pack.size() + Fill_Item(30).size() + Fill_Item(5).size());
}

TEST(Mxf_Klv, SetSplitAcrossTwoBlocksWaits)
{
    const Bytes set = Set(Set_Timeline_Track, Local_Set().Uid(0x3C0A, 7).U32(0x4801, 5).U32(0x4804, 0x15010500));
    const Bytes input = Minimal_File(set);
    const std::size_t cut = Partition_Pack(Partition_Kind::Header, 4, {}).size() + set.size() / 2;
    Direct_Feed feed(input.size());
    feed.Feed(input, 0, cut);
    EXPECT_TRUE(feed.Parser.Tracks.empty());
    EXPECT_GE(feed.Parser.Held_Count, cut - Partition_Pack(Partition_Kind::Header, 4, {}).size());
    feed.Feed(input, cut, input.size());
    feed.Parser.Feed_End();
    ASSERT_EQ(feed.Parser.Tracks.count(Uid_Value(7)), 1u);
    EXPECT_EQ(feed.Parser.Tracks.at(Uid_Value(7)).TrackID, 5u);
    EXPECT_EQ(feed.Parser.Tracks.at(Uid_Value(7)).TrackNumber, 0x15010500u);
}

TEST(Mxf_Klv, IndexSegmentLargerThanHalfTheFileWaitsForItsWholeValue)
{
    QuorvintaTest::Global_Settings_Guard restore;
    std::vector<Index_Entry_Bytes> entries(300);
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i].Stream_Offset = i * 1000;
    const Bytes segment = Klv(Index_Key(), Local_Set()
                                               .Uid(0x3C0A, 9)
                                               .Rational(0x3F0B, 25, 1)
                                               .U64(0x3F0C, 0)
                                               .U64(0x3F0D, 300)
                                               .Item(0x3F0A, Index_Entry_Array(entries))
                                               .Value());
    const Mxf_Run run = Run_Mxf(Minimal_File({}, segment));
    ASSERT_EQ(run.Records.Index_Segments.size(), 1u);
    EXPECT_EQ(run.Records.Index_Segments[0].Entries.size(), 300u);
    EXPECT_EQ(run.Records.Clip_Begin, QuorvintaLib::All_Ones);
}

// In pull mode the parse pauses once, right when the first element after the header
// metadata and index of the last partition is reached.
TEST(Mxf_Klv, EndOfHeaderPauseOnceInPullMode)
{
    const Bytes metadata = Set(Set_Timeline_Track, Local_Set().Uid(0x3C0A, 3).U32(0x4801, 1));
    const Bytes body = Concat({Marker_Primer(), Klv(Essence_Key(0x15010500), Bytes(300, 0x11))});
    const Bytes input = Minimal_File(metadata, body);
    const std::uint64_t header_end = Partition_Pack(Partition_Kind::Header, 4, {}).size() + metadata.size();
    for (std::size_t block : {std::size_t(0), std::size_t(7), std::size_t(64)}) {
        SCOPED_TRACE(block);
        Direct_Feed feed(input.size());
        QuorvintaTest::Event_Log log;
        QuorvintaTest::Register_Log(feed.Config, log);
        feed.Config.Write_NextPacket(true);
        int pauses = 0;
        bool primer_read_at_pause = true;
        std::uint64_t position_at_pause = 0;
        const std::size_t step = block ? block : input.size();
        for (std::size_t from = 0; from < input.size(); from += step) {
            feed.Feed(input, from, std::min(input.size(), from + step));
            while (feed.Config.Frame_Pending) {
                ++pauses;
                primer_read_at_pause = feed.Parser.Primer.count(0x8007) != 0;
                position_at_pause = feed.Parser.Input_Position();
                feed.Config.Frame_Pending = false;
                feed.Parser.Feed_Bytes(nullptr, 0);
            }
        }
        feed.Parser.Feed_End();
        EXPECT_EQ(pauses, 1);
        EXPECT_FALSE(primer_read_at_pause);
        EXPECT_EQ(position_at_pause, header_end);
        EXPECT_EQ(feed.Parser.Primer.count(0x8007), 1u); // read after the pause
        EXPECT_EQ(feed.Parser.Tracks.size(), 1u);
    }
}

TEST(Mxf_Klv, NoPauseWithoutPullModeOrAtRecognition)
{
    const Bytes input = Minimal_File(Marker_Primer(), Marker_Primer());
    Direct_Feed feed(input.size());
    QuorvintaTest::Event_Log log;
    QuorvintaTest::Register_Log(feed.Config, log);
    feed.Feed(input, 0, input.size());
    EXPECT_FALSE(feed.Config.Frame_Pending);
    feed.Parser.Feed_End();
    EXPECT_TRUE(feed.Parser.Header_End_Reached);
    EXPECT_NE(log.Text().find("accepted MXF"), std::string::npos) << log.Text();
}

TEST(Mxf_Klv, FrameCuttingComesFromTheSettingAlsoForAChild)
{
    QuorvintaTest::Ensure_Global_Defaults();
    for (const bool unpacketize : {false, true}) {
        SCOPED_TRACE(unpacketize);
        QuorvintaLib::Options_PerFile config;
        config.Write_Demux_Unpacketize(unpacketize);
        File__Analyze parent;
        parent.Attach_Stream_Tables(nullptr, &config, nullptr);
        parent.Feed_Start(1000);
        File_Mxf child;
        File__Analyze::Feed_Start_Child(&child, &parent, 1000);
        EXPECT_TRUE(child.Is_Child);
        EXPECT_EQ(child.Cut_Frames, unpacketize);
        EXPECT_EQ(child.Demux_Level, 2);
    }
}
