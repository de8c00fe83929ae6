// Clip-wrapped essence in pieces: edit units from a constant-size index, from index
// entries and from the PCM byte rate (a clip that ends short of a sample frame, a byte
// rate of 0), and what a jump does to a clip being read. The frame-wrapped positions of
// an index that counts the system items, or leaves them out, are here too.
#include "parsers/broadcast/Mxf_Test_Support.h"

using namespace MxfTest;

namespace {

constexpr std::uint8_t Set_Wave_Descriptor = 0x48;
constexpr std::uint64_t Ms = 1000000;

void Unpacketize(QuorvintaLib::Options_PerFile& config) { config.Write_Demux_Unpacketize(true); }

Bytes Index_Segment(const Local_Set& more)
{
    return Klv(Index_Key(), Local_Set().Uid(0x3C0A, 9).Rational(0x3F0B, 25, 1).U64(0x3F0C, 0).Raw(more.Value()).Value());
}

// A closed header partition holding `metadata` and then `index` (its index bytes), with
// the given body offset; then `body`, a footer partition and the random index pack.
Bytes File_With(const Bytes& metadata, const Bytes& index, const Bytes& body, std::uint64_t body_offset = 0)
{
    Mxf_File file;
    Partition_Fields header;
    header.Header_Byte_Count = metadata.size();
    header.Index_Byte_Count = index.size();
    header.Body_Offset = body_offset;
    file.Add(Partition_Pack(Partition_Kind::Header, 4, header));
    file.Add(metadata);
    file.Add(index);
    file.Add(body);
    Partition_Fields footer;
    footer.This_Partition = file.Position();
    const std::uint64_t footer_position = file.Position();
    file.Add(Partition_Pack(Partition_Kind::Footer, 4, footer));
    file.Add(Random_Index_Pack({{0, 0}, {0, footer_position}}));
    return file.Content();
}

// A value whose every byte tells its offset.
Bytes Counting_Bytes(std::size_t size)
{
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i)
        out[i] = std::uint8_t(i * 7 + i / 251);
    return out;
}

std::vector<std::size_t> Sizes_Of(const Delivered_Log& log)
{
    std::vector<std::size_t> sizes;
    for (const Delivered& d : log.Events)
        sizes.push_back(d.Data.size());
    return sizes;
}

std::vector<std::uint64_t> Ordinals_Of(const std::vector<const Delivered*>& events)
{
    std::vector<std::uint64_t> ordinals;
    for (const Delivered* d : events)
        ordinals.push_back(d->Ordinal);
    return ordinals;
}

Bytes Wave_Descriptor(std::uint32_t avg_bps, std::uint32_t channels = 1)
{
    return Set(Set_Wave_Descriptor, Local_Set()
                                        .Uid(0x3C0A, 1)
                                        .Rational(0x3001, 48000, 1)
                                        .Rational(0x3D03, 48000, 1)
                                        .U32(0x3D07, channels)
                                        .U32(0x3D01, 16)
                                        .U16(0x3D0A, std::uint16_t(2 * channels))
                                        .U32(0x3D09, avg_bps));
}

} // namespace

TEST(Mxf_Clip, ConstantSizeIndexGivesWholeEditUnits)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    // Six edit units of 1000 bytes indexed; the clip holds five and a half. No
    // descriptor: the picture key gives the uncompressed-picture placeholder, which cuts
    // nothing, so the pieces leave here.
    const Bytes clip = Counting_Bytes(5500);
    const Bytes file = File_With({}, Index_Segment(Local_Set().U64(0x3F0D, 6).U32(0x3F05, 1000)),
                                 Klv(Essence_Key(0x15010201), clip));
    const Mxf_Demux_Run run = Run_Mxf_Demux(file, Unpacketize);
    EXPECT_EQ(Sizes_Of(run.Log), (std::vector<std::size_t>{1000, 1000, 1000, 1000, 1000, 500}));
    const std::uint64_t id = 0x0D01030115010201ull; // no track: key bytes 8 to 15
    EXPECT_EQ(Ordinals_Of(run.Log.Of_Stream(id)), (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5}));
    for (std::size_t i = 0; i < run.Log.Events.size(); ++i)
        EXPECT_EQ(run.Log.Events[i].Decode_Time, i * 40 * Ms);
    EXPECT_TRUE(run.Log.Concatenated(id) == clip);
    EXPECT_EQ(run.Records.Partial_End, 0u);
}

TEST(Mxf_Clip, IndexEntriesGivePiecesFromOneEntryToTheNext)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    const Bytes clip = Counting_Bytes(3000);
    const Bytes entries = Index_Entry_Array({{0x00, 0}, {0x22, 700}, {0x33, 1900}, {0x22, 2500}});
    const Bytes file = File_With({}, Index_Segment(Local_Set().U64(0x3F0D, 4).U32(0x3F05, 0).Item(0x3F0A, entries)),
                                 Klv(Essence_Key(0x15010201), clip));
    const Mxf_Demux_Run run = Run_Mxf_Demux(file, Unpacketize);
    // The last entry's piece runs to the end of the value, and (the last entry of the
    // last segment) numbers nothing.
    EXPECT_EQ(Sizes_Of(run.Log), (std::vector<std::size_t>{700, 1200, 600, 500}));
    const std::uint64_t id = 0x0D01030115010201ull;
    EXPECT_EQ(Ordinals_Of(run.Log.Of_Stream(id)), (std::vector<std::uint64_t>{0, 1, 2, 2}));
    std::vector<std::uint64_t> marks;
    for (const Delivered& d : run.Log.Events)
        marks.push_back(d.Marks);
    EXPECT_EQ(marks, (std::vector<std::uint64_t>{1, 0, 0, 0}));
    EXPECT_TRUE(run.Log.Concatenated(id) == clip);
}

TEST(Mxf_Clip, PcmEditUnits)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(1.0f); // the whole body, not the tail rules
    restore.With_Demux(2);
    struct Case {
        const char* What;
        std::uint32_t Avg_Bps;
        std::size_t Clip_Size;
        std::vector<std::size_t> Pieces;
        std::uint32_t Channels = 1;
    } cases[] = {
        {"whole edit units", 96000, 5 * 3840, {3840, 3840, 3840, 3840, 3840}},
        // One byte short of the last sample frame: the last whole sample frames; the
        // byte that is left, half a sample frame, is held by the AES3 parser.
        {"one byte short", 96000, 5 * 3840 - 1, {3840, 3840, 3840, 3840, 3838}},
        // A byte rate of 0 is no byte rate: it is computed from the sampling rate and
        // the block align (96000), as for a descriptor that gives none.
        {"AvgBps 0", 0, 2 * 3840, {3840, 3840}},
        // Two channels: the AES3 parser holds the first piece (a burst may start there),
        // then knows its PCM at the second and delivers each as its own frame.
        {"stereo", 192000, 4 * 7680, {7680, 7680, 7680, 7680}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const Bytes clip = Counting_Bytes(c.Clip_Size);
        const Bytes file = File_With(Wave_Descriptor(c.Avg_Bps, c.Channels), {}, Klv(Essence_Key(0x16010101), clip));
        const Mxf_Demux_Run run = Run_Mxf_Demux(file, Unpacketize);
        EXPECT_EQ(Sizes_Of(run.Log), c.Pieces);
        // The AES3 parser delivers the PCM itself, below the essence's level (no track:
        // all ones); a mono one takes its pieces as plain PCM from the first one.
        for (const Delivered& d : run.Log.Events)
            EXPECT_EQ(d.Stream_Ids, (std::vector<std::uint64_t>{0xFFFFFFFF, 0}));
        std::size_t delivered = 0;
        for (std::size_t size : c.Pieces)
            delivered += size;
        EXPECT_TRUE(run.Log.Concatenated(0) == Bytes(clip.begin(), clip.begin() + std::ptrdiff_t(delivered)));
        ASSERT_EQ(run.Records.Descriptors.size(), 1u);
        EXPECT_EQ(run.Records.Descriptors.begin()->second.Byte_Rate, 96000u * c.Channels);
        // A piece held keeps its own ordinal.
        for (std::size_t i = 0; i < run.Log.Events.size() && i < 5; ++i)
            EXPECT_EQ(run.Log.Events[i].Ordinal, i);
    }
}

TEST(Mxf_Clip, AJumpInsideTheValueKeepsReadingIt)
{
    struct Case {
        std::uint64_t Target;
        bool Pending;
    } cases[] = {{1500, true}, {1000, true}, {1999, true}, {999, false}, {2000, false}, {QuorvintaLib::All_Ones, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Target);
        File_Mxf mxf;
        mxf.Partial_Begin = 1000;
        mxf.Partial_End = 2000;
        mxf.Partial_Header_Size = 20;
        mxf.Needs_Sync = false;
        mxf.In_Sync = false;
        mxf.Wanted_Position = c.Target;
        mxf.On_Position_Reset();
        EXPECT_EQ(mxf.Partial_End != 0, c.Pending);
        EXPECT_EQ(mxf.In_Sync, c.Pending); // inside the value, no key is searched
        EXPECT_EQ(mxf.Needs_Sync, !c.Pending);
        EXPECT_EQ(mxf.Clip_End, 0u);       // the clip copies are the header's business
    }
}

TEST(Mxf_Positions, EntryIndexCountsTheSystemItemOnce)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    // Six content packages: a system metadata pack (41 bytes) and a picture element
    // (1019 bytes). The header partition's body offset lies past the system items, so
    // their size is measured. One index counts whole packages (as ffmpeg's do), the
    // other the essence alone: both number the elements 0 to 4 (the last entry of the
    // last segment numbers nothing), which adding the system item to the first kind
    // would not (0, 1, 1, 2, 3, 4).
    constexpr std::uint64_t System_Item = 41;
    constexpr std::uint64_t Picture = 1019;
    Bytes body;
    for (int k = 0; k < 6; ++k) {
        Append(body, System_Metadata_Pack(0x04, 10, 0, 0, std::uint8_t(k)));
        Append(body, Klv(Essence_Key(0x15010501), Bytes(1000, std::uint8_t(k))));
    }
    struct Case {
        const char* What;
        std::uint64_t Step;
        std::uint8_t Decision;
    } cases[] = {{"index counts the system items", System_Item + Picture, 1},
                 {"index leaves them out", Picture, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<Index_Entry_Bytes> entries;
        for (std::uint64_t k = 0; k < 6; ++k)
            entries.push_back({std::uint8_t(k ? 0x22 : 0x00), k * c.Step});
        const Bytes index = Index_Segment(Local_Set().U64(0x3F0D, 6).U32(0x3F05, 0).Item(0x3F0A, Index_Entry_Array(entries)));
        const Mxf_Demux_Run run = Run_Mxf_Demux(File_With({}, index, body, 1ull << 40));
        EXPECT_EQ(run.Records.System_Item_Size, System_Item);
        EXPECT_EQ(run.Records.Index_Counts_System_Item, c.Decision);
        EXPECT_EQ(Ordinals_Of(run.Log.Of_Stream(0x0D01030115010501ull)), (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 4}));
    }
}

TEST(Mxf_Clip, PullModeGivesTheSamePieces)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(1.0f); // the whole body, not the tail rules
    restore.With_Demux(2);
    // In next-packet mode the parse pauses after each piece and resumes where it stood.
    const Bytes file = Read_Fixture("pcm-atom.mxf");
    const Mxf_Demux_Run push = Run_Mxf_Demux(file, Unpacketize, Same_For_Every_Split::Events, {4097});
    const Mxf_Demux_Run pull = Run_Mxf_Demux(
        file,
        [](QuorvintaLib::Options_PerFile& config) {
            config.Write_Demux_Unpacketize(true);
            config.Write_NextPacket(true);
        },
        Same_For_Every_Split::Events, {4097});
    EXPECT_EQ(pull.Log.Events.size(), 5u); // each edit unit once, the held first one too
    EXPECT_EQ(QuorvintaTest::First_Difference(push.Log.Text(), pull.Log.Text()), "");
}

TEST(Mxf_Positions, MetadataCountsPastTheElementGiveNoFrameNumber)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    // The header partition claims more header metadata than the file holds: the element
    // lies "before" its essence container, and its frame number is unknown, not a
    // difference that wrapped around.
    struct Case {
        const char* What;
        Bytes Metadata;
        std::uint32_t Track;
    } cases[] = {
        {"constant-size index", Index_Segment(Local_Set().U64(0x3F0D, 4).U32(0x3F05, 100)), 0x15010201},
        {"PCM byte rate", Wave_Descriptor(96000), 0x16010101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Mxf_File file;
        Partition_Fields header;
        header.Header_Byte_Count = 1u << 20;
        file.Add(Partition_Pack(Partition_Kind::Header, 4, header));
        file.Add(c.Metadata);
        file.Add(Klv(Essence_Key(c.Track), Bytes(100, 7)));
        const Mxf_Demux_Run run = Run_Mxf_Demux(file.Content());
        ASSERT_EQ(run.Log.Events.size(), 1u);
        EXPECT_EQ(run.Log.Events[0].Ordinal, QuorvintaLib::All_Ones);
    }
}

TEST(Mxf_Clip, ClipWithoutIndexForAClassThatCutsNothingStaysDeliveredHere)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(1.0f); // the whole body, not the tail rules
    restore.With_Demux(2);
    // Frames asked for, no index: the clip's cutting goes to its sub-parser only when its
    // class can cut frames. The AVC parser does not cut MXF clips: the clip leaves here in
    // the pieces the buffer gives.
    const Bytes clip = Counting_Bytes(6000);
    const Bytes descriptor =
        Set(Set_Cdci_Descriptor, Local_Set().Uid(0x3C0A, 1).Item(0x3201, Hex("060E2B34 0401010A 04010202 01323100")));
    const Mxf_Demux_Run run =
        Run_Mxf_Demux(File_With(descriptor, {}, Klv(Essence_Key(0x15010601), clip)), Unpacketize, Same_For_Every_Split::Payloads);
    const Essence_Copy& e = run.Records.Essences.at(0x15010601);
    EXPECT_EQ(e.Choice.Kind, QuorvintaLib::File_Mxf::Essence_Parser::Avc);
    EXPECT_FALSE(e.Parser_Cuts_Frames);
    EXPECT_TRUE(run.Log.Concatenated(0x0D01030115010601ull) == clip);
}
