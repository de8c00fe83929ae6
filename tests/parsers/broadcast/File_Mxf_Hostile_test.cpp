// Hostile MXF inputs: counts of four billion items in a few bytes, BER lengths of all
// ones and just past the input, packs cut by the end of the file. Each is read to its
// end in bounded work, keeps what the bytes really hold, and allocates no more than the
// input justifies (counted by the test binary's allocation functions).
#include "parsers/broadcast/Mxf_Test_Support.h"

#include "parsers/Allocation_Tracker.h"
#include "parsers/text/File_Ancillary.h"

using namespace MxfTest;

namespace {

constexpr std::int64_t Four_Billion = 0xFFFFFFFF;

struct Hostile_Case {
    const char* Name;
    Bytes Input;
    std::function<void(const Mxf_Records&)> Check;
};

// Whole, every split, then once more whole with the allocations counted.
void Expect_Bounded(const Hostile_Case& c)
{
    SCOPED_TRACE(c.Name);
    const Mxf_Run run = Run_Mxf(c.Input);
    EXPECT_EQ(run.General("Format"), "MXF");
    c.Check(run.Records);
    Allocation_Tracker::Scope scope;
    QuorvintaTest::Feed_In_Blocks(Make_Mxf, c.Input, 0);
    if (!Allocation_Tracker::Active())
        return;
    EXPECT_LE(Allocation_Tracker::Largest(), c.Input.size() + 256 * 1024);
    EXPECT_LE(Allocation_Tracker::Total(), 64 * c.Input.size() + 4 * 1024 * 1024);
}

Bytes Index_With_Entries(std::int64_t declared, std::size_t real)
{
    std::vector<Index_Entry_Bytes> entries(real);
    for (std::size_t i = 0; i < real; ++i)
        entries[i].Stream_Offset = i;
    return Klv(Index_Key(), Local_Set()
                                .Uid(0x3C0A, 1)
                                .U64(0x3F0D, 0)
                                .Item(0x3F0A, Index_Entry_Array(entries, 0, 0, declared))
                                .U32(0x3F05, 77)
                                .Value());
}

} // namespace

TEST(Mxf_Hostile, CountsLargerThanTheirProperty)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Hostile_Case cases[] = {
        {"index segment declaring 0xFFFFFFFF entries", Minimal_File({}, Index_With_Entries(Four_Billion, 5)),
         [](const Mxf_Records& r) {
             ASSERT_EQ(r.Index_Segments.size(), 1u);
             EXPECT_EQ(r.Index_Segments[0].Entries.size(), 5u);
             EXPECT_EQ(r.Index_Segments[0].EditUnitByteCount, 77u); // the property after it is read
         }},
        {"delta entry array declaring 0xFFFFFFFF entries",
         Minimal_File({}, Klv(Index_Key(), Local_Set()
                                               .Uid(0x3C0A, 1)
                                               .Item(0x3F09, Concat({U32(Four_Billion), U32(6), Bytes(12, 0)}))
                                               .U32(0x3F05, 88)
                                               .Value())),
         [](const Mxf_Records& r) {
             ASSERT_EQ(r.Index_Segments.size(), 1u);
             EXPECT_EQ(r.Index_Segments[0].EditUnitByteCount, 88u);
         }},
        {"primer declaring 0xFFFFFFFF items",
         Minimal_File(Primer_Pack({{0x8001, Uid(1)}, {0x8002, Uid(2)}, {0x3C0A, Uid(3)}}, Four_Billion)),
         [](const Mxf_Records& r) { EXPECT_EQ(r.Primer.size(), 2u); }},
        {"Tracks batch declaring 0xFFFFFFFF UIDs",
         Minimal_File(Set(Set_Source_Package,
                          Local_Set().Uid(0x3C0A, 1).Uid_Batch(0x4403, {5, 6}, Four_Billion).Uid(0x4701, 9))),
         [](const Mxf_Records& r) {
             const File_Mxf::Package& package = r.Packages.at(Uid_Value(1));
             EXPECT_EQ(package.Tracks, (std::vector<Unsigned128>{Uid_Value(5), Uid_Value(6)}));
             EXPECT_EQ(package.Descriptor, Uid_Value(9));
         }},
        {"batches of UIDs and 32-bit values declaring 0xFFFFFFFF items",
         Minimal_File(Concat({Set(Set_Preface, Local_Set().Uid(0x3C0A, 1).Uid_Batch(0x3B06, {2}, Four_Billion)),
                              Set(Set_Sequence, Local_Set().Uid(0x3C0A, 3).Uid_Batch(0x1001, {4}, Four_Billion)),
                              Set(Set_Content_Storage, Local_Set()
                                                           .Uid(0x3C0A, 5)
                                                           .Uid_Batch(0x1901, {6}, Four_Billion)
                                                           .Uid_Batch(0x1902, {7}, Four_Billion)),
                              Set(Set_Dm_Segment, Local_Set().Uid(0x3C0A, 8).U32_Batch(0x6102, {9}, Four_Billion)),
                              Set(Set_Preface, Local_Set().Uid_Batch(0x3B0B, {1}, Four_Billion).Uid(0x3C0A, 1))})),
         [](const Mxf_Records& r) {
             EXPECT_EQ(r.Prefaces.at(Uid_Value(1)).Identifications.size(), 1u);
             EXPECT_EQ(r.Components.at(Uid_Value(3)).StructuralComponents.size(), 1u);
             EXPECT_EQ(r.Content_Storages.at(Uid_Value(5)).Packages.size(), 1u);
             EXPECT_EQ(r.Dm_Segments.at(Uid_Value(8)).TrackIDs, std::vector<std::uint32_t>{9});
         }},
        {"system scheme time codes and registered items declaring 0xFFFFFFFF",
         Minimal_File({}, Concat({Klv(System_Scheme_Key(),
                                      Local_Set().Item(0x0102, Concat({U32(Four_Billion), U32(8), Bytes(8, 0)})).Value()),
                                  Klv(Hex("060E2B34 02530105 0E0B0102 01010100"),
                                      Local_Set().Uid_Batch(0x8001, {1}, Four_Billion).Uid(0x3C0A, 2).Value())})),
         [](const Mxf_Records& r) { EXPECT_EQ(r.SystemScheme1_Start_Ms, 0); }},
        {"partition pack declaring 0xFFFFFFFF essence containers",
         [] {
             Partition_Fields fields;
             fields.Essence_Containers = {Uid(1)};
             fields.Declared_Containers = Four_Billion;
             Mxf_File file;
             file.Add(Partition_Pack(Partition_Kind::Header, 4, fields));
             file.Add(Random_Index_Pack({{0, 0}}));
             return file.Content();
         }(),
         [](const Mxf_Records& r) {
             ASSERT_EQ(r.Partitions.size(), 1u);
             EXPECT_TRUE(r.Container_Ul.Is_Zero()); // the pack was distrusted at the missing label
         }},
    };
    for (const Hostile_Case& c : cases)
        Expect_Bounded(c);
}

TEST(Mxf_Hostile, LengthsOfAllOnesAndPastTheInput)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes all_ones = Hex("88 FFFFFFFFFFFFFFFF");
    const Bytes track = Set(Set_Timeline_Track, Local_Set().Uid(0x3C0A, 1).U32(0x4801, 3));
    Hostile_Case cases[] = {
        {"a header metadata set of all-ones length",
         Minimal_File(Concat({track, Klv_Declared(Set_Key(Set_Sequence), all_ones, Bytes(40, 0))})),
         [](const Mxf_Records& r) { EXPECT_EQ(r.Tracks.at(Uid_Value(1)).TrackID, 3u); }},
        {"an essence element of all-ones length, read in pieces to the input end",
         Minimal_File(track, Klv_Declared(Essence_Key(0x15010500), all_ones, Bytes(500, 0x77))),
         [](const Mxf_Records& r) {
             EXPECT_NE(r.Clip_Begin, QuorvintaLib::All_Ones);
             EXPECT_GT(r.Clip_End, r.Clip_Begin); // the input end, not a wrapped small position
             EXPECT_EQ(r.Partial_End, 0u);
         }},
        {"an essence element of indefinite length", Minimal_File(track, Klv_Declared(Essence_Key(0x15010500), Hex("80"), Bytes(500, 0x77))),
         [](const Mxf_Records& r) { EXPECT_GT(r.Clip_End, r.Clip_Begin); }},
        {"a system item whose BER item length is all ones",
         Minimal_File({}, Klv(System_Item_Element_Key(), Concat({U8(0x88), U16(30), Bytes(16, 0), all_ones, Bytes(5, 0)}))),
         [](const Mxf_Records&) {}},
        {"an index segment of all-ones length",
         Minimal_File({}, Klv_Declared(Index_Key(), all_ones, Local_Set().Uid(0x3C0A, 1).U32(0x3F05, 1).Value())),
         [](const Mxf_Records&) {}},
    };
    for (const Hostile_Case& c : cases)
        Expect_Bounded(c);

    // One byte past the input: the element runs to the input end.
    Mxf_File file;
    file.Add(Partition_Pack(Partition_Kind::Header, 4, {}));
    file.Add(track);
    const Bytes value = Local_Set().Uid(0x3C0A, 2).U32(0x4801, 4).Value();
    file.Add(Klv_Declared(Set_Key(Set_Timeline_Track), Ber(value.size() + 1, 2), value));
    Expect_Bounded({"a set one byte past the input", file.Content(), [](const Mxf_Records& r) {
                        EXPECT_EQ(r.Tracks.at(Uid_Value(1)).TrackID, 3u);
                        ASSERT_EQ(r.Tracks.count(Uid_Value(2)), 1u);
                        EXPECT_EQ(r.Tracks.at(Uid_Value(2)).TrackID, 4u);
                    }});
}

TEST(Mxf_Hostile, PacksCutByTheEndOfTheFile)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(1.0f); // the whole body, not the tail rules
    Partition_Fields fields;
    fields.Header_Byte_Count = 1000;
    fields.Footer_Partition = 5000;
    const Bytes pack = Partition_Pack(Partition_Kind::Header, 2, fields);
    for (std::size_t keep : {std::size_t(30), std::size_t(21 + 40), pack.size() - 10}) {
        SCOPED_TRACE(keep);
        const Bytes input(pack.begin(), pack.begin() + std::ptrdiff_t(keep));
        Expect_Bounded({"partition pack cut short", input, [&](const Mxf_Records& r) {
                            // The record is made from the zeros read past the cut; the
                            // status is still told.
                            ASSERT_EQ(r.Partitions.size(), 1u);
                            EXPECT_EQ(r.Partitions[0].Header_Byte_Count, keep >= 21 + 40 ? 1000u : 0u);
                        }});
        EXPECT_EQ(Run_Mxf(input, nullptr, false).General("Format_Settings"), "Closed / Incomplete");
    }
    // A random index pack whose last entry is cut: the entries before it stay.
    Mxf_File file;
    file.Add(Partition_Pack(Partition_Kind::Header, 4, {}));
    Bytes rip = Random_Index_Pack({{0, 0}, {1, 900}, {1, 1800}});
    rip.resize(rip.size() - 10);
    file.Add(rip);
    Expect_Bounded({"random index pack cut short", file.Content(), [](const Mxf_Records& r) {
                        ASSERT_EQ(r.Partitions_To_Visit.size(), 1u);
                        EXPECT_EQ(r.Partitions_To_Visit[0].Position, 900u);
                        EXPECT_FALSE(r.Rip_Read);
                    }});
}

// ---- Essence ------------------------------------------------------------------------------

namespace {

constexpr std::uint8_t Set_Wave = 0x48;

// A SMPTE 436M element: a packet count, then per packet line, wrapping, coding, sample
// count, array count, array element size and the payload.
Bytes Anc_Packet(std::uint16_t line, std::uint16_t samples, std::size_t payload)
{
    return Concat({U16(line), U8(1), U8(4), U16(samples), U32(samples), U32(1), Bytes(payload, 0x5A)});
}

} // namespace

TEST(Mxf_Hostile, AncillaryPacketLongerThanItsElement)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    // 65535 samples claimed in a 40-byte element: nothing reaches the sub-parser past the
    // element; the element is untrusted and the walk ends. A sound packet before it is fed.
    const Bytes bad = Concat({U16(1), Anc_Packet(9, 65535, 24)}); // 40 bytes
    const Bytes good = Concat({U16(2), Anc_Packet(9, 8, 8), Anc_Packet(10, 5, 8)});
    const Bytes file = Minimal_File({}, Concat({Klv(Essence_Key(0x17010201), bad), Klv(Essence_Key(0x17010202), good)}));
    const Mxf_Demux_Run run = Run_Mxf_Demux(file);
    const Essence_Copy& anc = run.Records.Essences.at(0x17010201);
    EXPECT_EQ(anc.Choice.Kind, File_Mxf::Essence_Parser::Ancillary);
    EXPECT_EQ(anc.Parser_Bytes_Fed, 8u + 5u); // the shared parser: the second element's packets only
    EXPECT_EQ(run.Log.Events.size(), 2u);     // each element leaves whole, before the walk
}

TEST(Mxf_Hostile, VbiLine21MakesACaptionStream)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes vbi = Concat({U16(1), Anc_Packet(21, 4, 4)});
    const Mxf_Records r = Run_Mxf(Minimal_File({}, Klv(Essence_Key(0x17010101), vbi))).Records;
    const Essence_Copy& e = r.Essences.at(0x17010101);
    EXPECT_EQ(e.Parser_Bytes_Fed, 4u);
    EXPECT_EQ(e.Parser_Text_Streams, 1u);
}

TEST(Mxf_Hostile, ContainerBitRateGoesToItsOwnEssence)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // The first element is data of type 08, which gets no parser; the bit rate of the
    // only descriptor goes to the PCM essence's own parser, in 64 bits.
    struct Case {
        std::uint32_t Byte_Rate;
        double Bit_Rate;
    } cases[] = {{96000, 768000.0}, {0xFFFFFFF0u, 34359738240.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Byte_Rate);
        const Bytes metadata = Set(Set_Wave, Local_Set().Uid(0x3C0A, 1).U16(0x3D0A, 2).U32(0x3D09, c.Byte_Rate));
        const Bytes body =
            Concat({Klv(Essence_Key(0x17010801), Bytes(32, 1)), Klv(Essence_Key(0x16010101), Bytes(64, 2))});
        const Mxf_Records r = Run_Mxf(Minimal_File(metadata, body)).Records;
        EXPECT_FALSE(r.Essences.at(0x17010801).Has_Parser);
        EXPECT_EQ(r.Essences.at(0x16010101).Parser_Container_Bit_Rate, c.Bit_Rate);
    }
}

TEST(Mxf_Hostile, SystemItemsNestedDeep)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // A generic-container system item whose value is a system item, 100 deep: File_Mxf
    // sub-parsers go 4 deep, and the deepest passes its element over.
    Bytes element = Bytes(16, 0x33);
    for (int depth = 0; depth < 100; ++depth)
        element = Klv(Essence_Key(0x14010101), element);
    const Mxf_Records r = Run_Mxf(Minimal_File({}, element)).Records;
    const Essence_Copy& system = r.Essences.at(0x14010101);
    EXPECT_EQ(system.Choice.Kind, File_Mxf::Essence_Parser::Mxf);
    EXPECT_EQ(system.Nested_Mxf_Levels, File_Mxf::Maximum_Nesting);
}

TEST(Mxf_Hostile, AncillaryParserTakesThePictureOfTheFirstVideoDescriptor)
{
    File_Mxf mxf;
    File_Mxf::Descriptor sound;
    sound.StreamKind = QuorvintaLib::Stream_Audio;
    sound.SampleRate = 48000;
    File_Mxf::Descriptor picture;
    picture.StreamKind = QuorvintaLib::Stream_Video;
    picture.SampleRate = 25;
    picture.DisplayAspectRatio = 16.0 / 9.0;
    picture.Has_B_Frames = true;
    mxf.Descriptors[OrnLib::Unsigned128(1)] = sound;
    mxf.Descriptors[OrnLib::Unsigned128(2)] = picture;
    QuorvintaLib::File_Ancillary ancillary;
    mxf.Give_Picture_Settings(ancillary);
    EXPECT_EQ(ancillary.Frame_Rate, 25.0);
    EXPECT_DOUBLE_EQ(ancillary.Aspect_Ratio, 16.0 / 9.0);
    EXPECT_EQ(ancillary.Hold_Cdp, 1); // reordered pictures: the video parser's times decide
    // Values already given (by the MPEG video parser) stay.
    ancillary.Frame_Rate = 50;
    ancillary.Hold_Cdp = 0;
    mxf.Give_Picture_Settings(ancillary);
    EXPECT_EQ(ancillary.Frame_Rate, 50.0);
    EXPECT_EQ(ancillary.Hold_Cdp, 0);
}
