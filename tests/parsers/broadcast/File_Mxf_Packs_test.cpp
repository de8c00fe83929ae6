// Partition packs, the primer, the random index pack with its jump, index table
// segments with their keep and repeat rules. Every input is also fed in every split.
#include "parsers/broadcast/Mxf_Test_Support.h"

using namespace MxfTest;

namespace {

// The two labels differ only in bytes 13 and 15, so a comparison of the low half is what tells
// them apart in the tests below.
const Bytes Label_A = Hex("060E2B34 04010101 0D010301 02020101");
const Bytes Label_B = Hex("060E2B34 04010101 0D010301 02060100");

Bytes Index_Segment(const Local_Set& properties) { return Klv(Index_Key(), properties.Value()); }

// Entry i gets stream offset i x 100, so an offset found after parsing tells which entry it was:
// 200 is entry 2. The tests on dropped entries and on entry sizes rely on this.
std::vector<Index_Entry_Bytes> Entries(std::size_t count, std::uint8_t flags = 0)
{
    std::vector<Index_Entry_Bytes> entries(count);
    for (std::size_t i = 0; i < count; ++i)
        entries[i] = {flags, i * 100};
    return entries;
}

// The index segments that `segments` (in the body of a small file) leave.
std::vector<File_Mxf::Index_Segment> Segments_Of(const Bytes& segments)
{
    return Run_Mxf(Minimal_File({}, segments)).Records.Index_Segments;
}

} // namespace

TEST(Mxf_Packs, HeaderPartitionStatus)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // The same status numbers give a text only on a header partition. The body and footer rows
    // expect Format_Settings to stay empty.
    struct Case {
        Partition_Kind Kind;
        std::uint8_t Status;
        const char* Text;
    } cases[] = {
        {Partition_Kind::Header, 1, "Open / Incomplete"}, {Partition_Kind::Header, 2, "Closed / Incomplete"},
        {Partition_Kind::Header, 3, "Open / Complete"},   {Partition_Kind::Header, 4, "Closed / Complete"},
        {Partition_Kind::Body, 1, ""},                     {Partition_Kind::Footer, 2, ""},
    };
    for (const Case& c : cases) {
        // The casts make the message show numbers; a std::uint8_t would be streamed as a
        // character.
        SCOPED_TRACE(::testing::Message() << int(c.Kind) << "/" << int(c.Status));
        Mxf_File file;
        file.Add(Partition_Pack(c.Kind, c.Status, {}));
        file.Add(Random_Index_Pack({{0, 0}}));
        const Mxf_Run run = Run_Mxf(file.Content());
        EXPECT_EQ(run.General("Format_Settings"), c.Text);
        // The partition must be recorded for the body and footer too, so their empty text does not
        // come from a pack that was never read.
        ASSERT_EQ(run.Records.Partitions.size(), 1u);
    }
}

TEST(Mxf_Packs, PartitionFieldsAndEssenceContainers)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Exactly one label sets the container of the file. With two there is no single answer and
    // with none there is nothing to take, so the value stays zero in both cases.
    struct Case {
        const char* Name;
        std::vector<Bytes> Labels;
        bool Sets_Container;
    } cases[] = {{"one label", {Label_A}, true}, {"two labels", {Label_A, Label_B}, false}, {"none", {}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Partition_Fields fields;
        fields.Footer_Partition = 4000;
        fields.Header_Byte_Count = 0;
        fields.Index_Byte_Count = 0;
        fields.Body_Offset = 77;
        fields.Essence_Containers = c.Labels;
        Mxf_File file;
        file.Add(Partition_Pack(Partition_Kind::Header, 2, fields));
        file.Add(Random_Index_Pack({{0, 0}}));
        const Mxf_Records r = Run_Mxf(file.Content()).Records;
        ASSERT_EQ(r.Partitions.size(), 1u);
        EXPECT_EQ(r.Partitions[0].Footer_Position, 4000u);
        EXPECT_EQ(r.Partitions[0].Body_Offset, 77u);
        // The footer position is kept twice, in the partition's own record and for the file as a
        // whole.
        EXPECT_EQ(r.Footer_Partition, 4000u);
        // The first partition has PreviousPartition 0 at position 0: nothing to keep.
        EXPECT_EQ(r.Previous_Partition, QuorvintaLib::All_Ones);
        EXPECT_EQ(r.Container_Ul.Is_Zero(), !c.Sets_Container);
        if (c.Sets_Container) {
            // These halves are the 16 bytes of Label_A and must change with it.
            EXPECT_EQ(r.Container_Ul, Unsigned128::From_Halves(0x060E2B3404010101ull, 0x0D01030102020101ull));
        }
    }
}

TEST(Mxf_Packs, PrimerKeepsDynamicTagsOnly)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Four entries in two packs leave two tags. 0x3C0A lies below 0x8000, where the dynamic tags
    // begin, and is dropped; 0x8001 comes twice and ends with the later label. 0x8002 is only in
    // the first pack, so its survival shows that a second pack adds to the primer instead of
    // starting it afresh.
    const Bytes metadata = Concat({Primer_Pack({{0x3C0A, Label_A}, {0x8001, Label_A}, {0x8002, Label_B}}),
                                   Primer_Pack({{0x8001, Label_B}})});
    const Mxf_Records r = Run_Mxf(Minimal_File(metadata)).Records;
    ASSERT_EQ(r.Primer.size(), 2u);
    EXPECT_EQ(r.Primer.count(0x3C0A), 0u);
    EXPECT_EQ(r.Primer.at(0x8001), Unsigned128::From_Halves(0x060E2B3404010101ull, 0x0D01030102060100ull)); // replaced
    EXPECT_EQ(r.Primer.at(0x8002), Unsigned128::From_Halves(0x060E2B3404010101ull, 0x0D01030102060100ull));
}

// Partitions at 0, P3 and P5; P3 lies inside an essence value, so reading in file order
// meets only 0 and P5. The random index pack lists all three. An index segment follows
// P5, so that the jump back to P3 meets it a second time.
TEST(Mxf_Packs, RandomIndexPackListsUnseenPartitionsAndJumpsBelowFullSpeed)
{
    Mxf_File file;
    file.Add(Partition_Pack(Partition_Kind::Header, 4, {}));
    const Bytes segment =
        Index_Segment(Local_Set().Uid(0x3C0A, 1).U32(0x3F05, 1000).Rational(0x3F0B, 25, 1).U64(0x3F0C, 0));
    // The essence value: zeros, a body partition pack, zeros.
    Bytes value(400, 0);
    // The key takes 16 bytes and the length field 4, which matches the 3 given to Klv below. The
    // sum must be taken before the pack is appended, while value.size() still counts just the 400
    // leading zeros.
    const std::uint64_t p3 = file.Position() + 16 + 4 + value.size();
    Partition_Fields p3_fields;
    p3_fields.This_Partition = p3;
    p3_fields.Body_Sid = 1;
    Append(value, Partition_Pack(Partition_Kind::Body, 4, p3_fields));
    Append(value, Bytes(300, 0));
    file.Add(Klv(Essence_Key(0x15010500), value, 3));
    const std::uint64_t p5 = file.Position();
    Partition_Fields p5_fields;
    p5_fields.This_Partition = p5;
    // Points back to the partition hidden in the essence. This is the value that
    // Previous_Partition is expected to hold after the run at full speed.
    p5_fields.Previous_Partition = p3;
    // Has to be the exact size of the segment that follows the pack, so both are built from the
    // same bytes.
    p5_fields.Index_Byte_Count = segment.size();
    file.Add(Partition_Pack(Partition_Kind::Body, 4, p5_fields));
    file.Add(segment);
    file.Add(Random_Index_Pack({{0, 0}, {1, p3}, {1, p5}}));
    // Checks the position arithmetic: 06 is the first byte of the partition key, whereas a p3
    // slightly too low would hit one of the zeros before it.
    ASSERT_EQ(file.Content()[p3], 0x06);

    {
        SCOPED_TRACE("parse speed 1: no jump");
        QuorvintaTest::Global_Settings_Guard speed;
        speed.With_Parse_Speed(1.0f);
        const Mxf_Records r = Run_Mxf(file.Content()).Records;
        ASSERT_EQ(r.Partitions.size(), 2u);
        EXPECT_EQ(r.Partitions[1].Position, p5);
        // The random index pack lists 0, p3 and p5. The first and last were read on the way, so p3
        // alone is left to visit, and at full speed it stays unvisited.
        ASSERT_EQ(r.Partitions_To_Visit.size(), 1u);
        EXPECT_EQ(r.Partitions_To_Visit[0].Position, p3);
        EXPECT_EQ(r.Partitions_To_Visit[0].Body_Sid, 1u);
        EXPECT_TRUE(r.Rip_Read);
        EXPECT_FALSE(r.Tail_Mode);
        EXPECT_EQ(r.Previous_Partition, p3);
    }
    {
        SCOPED_TRACE("parse speed 0.5: the jump to the first unseen partition");
        QuorvintaTest::Global_Settings_Guard speed;
        speed.With_Parse_Speed(0.5f);
        const Mxf_Records r = Run_Mxf(file.Content()).Records;
        // Read in the order 0, P5, P3: kept sorted, P3 inserted at index 1.
        ASSERT_EQ(r.Partitions.size(), 3u);
        // After the jump to p3, reading goes on through p5 again, yet the list holds three
        // records: a partition met a second time adds none.
        EXPECT_EQ(r.Partitions[0].Position, 0u);
        EXPECT_EQ(r.Partitions[1].Position, p3);
        EXPECT_EQ(r.Partitions[2].Position, p5);
        EXPECT_EQ(r.Partitions_Pos, 0u); // the reset that finishes the parse sets it back
        EXPECT_EQ(r.Partitions[1].Pack_Size, p5 - p3); // up to the next key, past the zeros
        EXPECT_TRUE(r.Partitions_To_Visit.empty());
        EXPECT_TRUE(r.Tail_Mode);
        EXPECT_TRUE(r.Rip_Read);
        // Met twice, read once.
        ASSERT_EQ(r.Index_Segments.size(), 1u);
        // The segment starts right behind the pack at p5. Building the pack again gives its size,
        // which holds only while p5_fields is unchanged since it was added to the file.
        EXPECT_EQ(r.Index_Segments[0].Position, p5 + Partition_Pack(Partition_Kind::Body, 4, p5_fields).size());
    }
}

TEST(Mxf_Packs, IndexEntriesKeepRules)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Kept is the number of entries expected to remain and Step their distance in the original
    // list. With 50 entries for a duration of 25, kept entry 1 is original entry 2 and must have
    // offset 1 x 2 x 100 = 200.
    struct Case {
        const char* Name;
        std::uint64_t Duration;
        std::size_t Count;
        std::size_t Kept;
        std::size_t Step; // between the entries kept
    } cases[] = {
        {"duration half the count: every other entry", 25, 50, 25, 2},
        {"duration 0: every entry", 0, 25, 25, 1},
        {"duration equal to the count", 25, 25, 25, 1},
        {"duration neither equal nor half", 24, 25, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto segments = Segments_Of(Index_Segment(
            Local_Set().Uid(0x3C0A, 1).U64(0x3F0D, c.Duration).Item(0x3F0A, Index_Entry_Array(Entries(c.Count)))));
        // The segment itself stays even when its duration fits neither rule and all its entries
        // are dropped, as with 24 against 25.
        ASSERT_EQ(segments.size(), 1u);
        ASSERT_EQ(segments[0].Entries.size(), c.Kept);
        for (std::size_t i = 0; i < c.Kept; ++i)
            EXPECT_EQ(segments[0].Entries[i].StreamOffset, i * c.Step * 100) << i;
    }
}

TEST(Mxf_Packs, IndexEntryFlagsAndSizes)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // The expected prediction value is bits 5 and 4 of the flags: 0x33 gives 3 whatever its low
    // bits are, and 0xC0 gives 0 because only the two bits above are set.
    struct Case {
        std::uint8_t Flags;
        std::uint8_t Prediction;
    } cases[] = {{0x80, 0}, {0x30, 3}, {0x20, 2}, {0x10, 1}, {0xC0, 0}, {0x33, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Flags));
        // Two slices and one position-table entry make entries of 27 bytes.
        const auto segments = Segments_Of(Index_Segment(Local_Set()
                                                            .Uid(0x3C0A, 1)
                                                            .U8(0x3F08, 2)
                                                            .U8(0x3F0E, 1)
                                                            .U32(0x3F05, 0)
                                                            .Rational(0x3F0B, 30000, 1001)
                                                            .Item(0x3F0A, Index_Entry_Array(Entries(3, c.Flags), 2, 1))));
        ASSERT_EQ(segments.size(), 1u);
        EXPECT_DOUBLE_EQ(segments[0].IndexEditRate, 30000.0 / 1001.0);
        ASSERT_EQ(segments[0].Entries.size(), 3u);
        // An entry is 11 bytes plus 4 per slice and 8 per position-table entry, here 11 + 2 x 4 +
        // 1 x 8 = 27. Entry 2 starts at byte 54, so a wrong size would read its offset from other
        // bytes and miss 200.
        EXPECT_EQ(segments[0].Entries[2].StreamOffset, 200u);
        for (const auto& entry : segments[0].Entries)
            EXPECT_EQ(entry.Prediction_Flags, c.Prediction);
    }
}

TEST(Mxf_Packs, RepeatedIndexStartPosition)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Both segments of a pair start at position 0 but carry different identifiers, so it is the
    // start position that makes them a repeat. The byte count, 500 or 600, shows which one was
    // kept.
    auto segment = [](std::uint64_t uid, std::uint64_t duration, std::uint32_t bytes) {
        return Index_Segment(
            Local_Set().Uid(0x3C0A, uid).U64(0x3F0D, duration).U64(0x3F0C, 0).U32(0x3F05, bytes).Rational(0x3F0B, 25, 1));
    };
    {
        SCOPED_TRACE("the earlier segment covers one edit unit: it is replaced");
        const auto segments = Segments_Of(Concat({segment(1, 1, 500), segment(2, 10, 600)}));
        ASSERT_EQ(segments.size(), 1u);
        EXPECT_EQ(segments[0].EditUnitByteCount, 600u);
        EXPECT_EQ(segments[0].IndexDuration, 10u);
    }
    {
        SCOPED_TRACE("the earlier segment covers more: the new one is dropped, its rest unread");
        const auto segments = Segments_Of(Concat({segment(1, 100, 500), segment(2, 10, 600)}));
        ASSERT_EQ(segments.size(), 1u);
        EXPECT_EQ(segments[0].EditUnitByteCount, 500u);
        EXPECT_EQ(segments[0].IndexDuration, 100u);
        // The rate is the same in both segments, so this checks that dropping the second leaves
        // the first one's value in place.
        EXPECT_EQ(segments[0].IndexEditRate, 25.0);
    }
    {
        SCOPED_TRACE("other start positions stay");
        // The second segment begins at 100, just where the first one's 100 units end, and the two
        // are kept in file order.
        const auto segments = Segments_Of(Concat(
            {segment(1, 100, 500), Index_Segment(Local_Set().Uid(0x3C0A, 2).U64(0x3F0C, 100).U32(0x3F05, 600))}));
        ASSERT_EQ(segments.size(), 2u);
        EXPECT_EQ(segments[1].IndexStartPosition, 100u);
    }
}

TEST(Mxf_Packs, SliceAndPositionCountsCarryOverWithoutInstanceUid)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // The second segment has no InstanceUID: it uses the counts the first one left, so
    // its entries are 15 bytes apart.
    const auto segments = Segments_Of(
        Concat({Index_Segment(Local_Set().Uid(0x3C0A, 1).U8(0x3F08, 1).U64(0x3F0C, 0)),
                Index_Segment(Local_Set().U64(0x3F0C, 50).Item(0x3F0A, Index_Entry_Array(Entries(4), 1)))}));
    // The start positions 0 and 50 differ, so the repeat rule removes neither segment.
    ASSERT_EQ(segments.size(), 2u);
    ASSERT_EQ(segments[1].Entries.size(), 4u);
    // One slice makes entries of 11 + 4 = 15 bytes, so entry 3 starts at byte 45. If the count
    // were forgotten between the segments, it would be sought at 33 and the offset would be wrong.
    EXPECT_EQ(segments[1].Entries[3].StreamOffset, 300u);
}
