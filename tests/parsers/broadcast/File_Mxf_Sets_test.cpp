// The header metadata sets into File_Mxf's records: the instance-UID rule (properties
// read before a set's InstanceUID), the first-value and last-value fields, batches, the
// preface date and the identification texts, the time-code start delay, descriptive
// metadata segments and locators. Every input is also fed in every split.
#include "parsers/broadcast/Mxf_Test_Support.h"

#include <algorithm>
#include <array>

using namespace MxfTest;

namespace {

// Runs a file made of just these sets and hands back the parser's records. Tests that also check
// General fields, such as Encoded_Date, call Run_Mxf themselves, because the rest of the run is
// dropped here.
Mxf_Records Records_Of(const Bytes& metadata)
{
    return Run_Mxf(Minimal_File(metadata)).Records;
}

// Looks for a leftover under the zero UID, the key that holds a set's properties until its
// InstanceUID is read. Once a later InstanceUID has claimed them, these maps must not hold that
// key any more; a hit means that the record was copied instead of moved, or never claimed.
bool Has_Zero_Record(const Mxf_Records& r)
{
    const Unsigned128 zero;
    return r.Tracks.count(zero) || r.Components.count(zero) || r.Packages.count(zero) || r.Prefaces.count(zero)
           || r.Identifications.count(zero) || r.Content_Storages.count(zero) || r.Locators.count(zero)
           || r.Descriptors.count(zero);
}

} // namespace

TEST(Mxf_Sets, InstanceUidAsTheLastPropertyKeepsTheOthers)
{
    // The InstanceUID is written after the four other properties, so each of them is read while
    // the set's UID is still unknown. They must all arrive under UID 7 once it is read.
    const Mxf_Records r = Records_Of(
        Set(Set_Timeline_Track,
            Local_Set().U32(0x4801, 4).Text(0x4802, "V1").U32(0x4804, 0x15010500).Rational(0x4B01, 30000, 1001).Uid(0x3C0A, 7)));
    // The size is checked as well as the key: a single track proves that the early values did not
    // stay behind in a second record. The ASSERTs come before at(), which throws for a missing
    // key.
    ASSERT_EQ(r.Tracks.size(), 1u);
    ASSERT_EQ(r.Tracks.count(Uid_Value(7)), 1u);
    const File_Mxf::Track& track = r.Tracks.at(Uid_Value(7));
    EXPECT_EQ(track.TrackID, 4u);
    EXPECT_EQ(track.TrackName.Encode_Utf8(), "V1");
    EXPECT_EQ(track.TrackNumber, 0x15010500u);
    // The edit rate is the quotient of the two written numbers, 30000 / 1001, about 29.97, and not
    // the numerator alone.
    EXPECT_DOUBLE_EQ(track.EditRate, 30000.0 / 1001.0);
    EXPECT_FALSE(Has_Zero_Record(r));
}

TEST(Mxf_Sets, RecordsOfASetWithoutInstanceUidGoToTheNextSetThatHasOne)
{
    // A sequence without InstanceUID, then a track with one: the sequence's fields move
    // to the track's UID among the components; the track gets its own record.
    const Mxf_Records r = Records_Of(Concat({Set(Set_Sequence, Local_Set().U64(0x0202, 250).Uid_Batch(0x1001, {3})),
                                             Set(Set_Timeline_Track, Local_Set().Uid(0x3C0A, 9).U32(0x4801, 2))}));
    // The sequence has no UID of its own, so its Duration 250 and its one component wait under
    // zero until the track's InstanceUID 9 is read. That UID claims them although it belongs to
    // another kind of set, and they stay among the components.
    ASSERT_EQ(r.Components.count(Uid_Value(9)), 1u);
    EXPECT_EQ(r.Components.at(Uid_Value(9)).Duration, 250);
    EXPECT_EQ(r.Components.at(Uid_Value(9)).StructuralComponents, std::vector<Unsigned128>{Uid_Value(3)});
    // The track's own property follows its InstanceUID, so TrackID 2 goes straight to UID 9 in the
    // other map. The same key in two maps does not mix the two records.
    ASSERT_EQ(r.Tracks.count(Uid_Value(9)), 1u);
    EXPECT_EQ(r.Tracks.at(Uid_Value(9)).TrackID, 2u);
    EXPECT_FALSE(Has_Zero_Record(r));
}

TEST(Mxf_Sets, DescriptorWithoutInstanceUidFollowedByATrack)
{
    // The descriptor readers fill their record under the zero UID until the InstanceUID;
    // here that record is left by a descriptor set without one.
    const Bytes input = Minimal_File(Concat({Set(Set_Cdci_Descriptor, Local_Set().U32(0x3006, 2)),
                                             Set(Set_Timeline_Track, Local_Set().Uid(0x3C0A, 5).U32(0x4801, 2))}));
    // Builds each parser with records already waiting under the zero UID, before it reads a byte.
    // The track's InstanceUID 5 should then claim both the waiting descriptor and the waiting
    // locator.
    auto make = [] {
        auto parser = std::make_unique<File_Mxf>();
        File_Mxf::Descriptor descriptor;
        descriptor.LinkedTrackID = 2;
        descriptor.Infos["Format"] = u"DV";
        // Two locators that the descriptor lists: a single one would be dropped.
        descriptor.Locators = {Uid_Value(5), Uid_Value(6)};
        // The descriptor waits under the zero key together with the locator whose text is
        // clip.wav. The list above already names UID 5, the one that locator gets when the track
        // is read, so the reference holds only if the move takes place.
        parser->Descriptors[Unsigned128()] = descriptor;
        parser->Locators[Unsigned128()].Text = u"clip.wav";
        parser->Locators[Uid_Value(6)].Text = u"clip2.wav";
        return std::unique_ptr<File__Analyze>(std::move(parser));
    };
    Mxf_Records r;
    // Gives the split comparison a text dump to compare, and copies the records out on the way
    // because the checks below need them after the parser is gone. Each call overwrites r, so it
    // ends with the records of the parser probed last.
    auto probe = [&r](const File__Analyze& parser) {
        r = Copy_Records(static_cast<const File_Mxf&>(parser));
        return Dump_Records(static_cast<const File_Mxf&>(parser));
    };
    QuorvintaTest::Expect_Same_For_Every_Split(make, input, nullptr, probe);
    // Both waiting records must now be under 5, the UID of a track: the claim covers every kind of
    // record that is waiting, not just the kind of the set that brings the UID.
    ASSERT_EQ(r.Descriptors.count(Uid_Value(5)), 1u);
    EXPECT_EQ(r.Descriptors.at(Uid_Value(5)).LinkedTrackID, 2u);
    EXPECT_EQ(r.Descriptors.at(Uid_Value(5)).Infos.at("Format"), u"DV");
    ASSERT_EQ(r.Locators.count(Uid_Value(5)), 1u);
    EXPECT_EQ(r.Locators.at(Uid_Value(5)).Text.Encode_Utf8(), "clip.wav");
    ASSERT_EQ(r.Tracks.count(Uid_Value(5)), 1u);
    EXPECT_FALSE(Has_Zero_Record(r));
}

TEST(Mxf_Sets, ComponentsMergeByField)
{
    // Both source clips carry UID 4, and the second gives its Duration before that UID. The value
    // therefore waits under zero and has to be merged into a record that already exists: 90
    // overwrites 250, while all ones counts as no value and leaves 250.
    struct Case {
        const char* Name;
        // Unsigned, since it is written as a raw 64-bit property and one case needs all bits set.
        // The expected value is signed, like the duration it is compared with.
        std::uint64_t Later_Duration; // read before the second set's InstanceUID
        std::int64_t Expected;
    } cases[] = {
        {"a duration read first replaces the earlier one", 90, 90},
        {"an all-ones duration read first leaves the earlier one", ~0ull, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Only the first clip has a source track and a source package. A merge that replaced the
        // whole record, not single fields, would lose both.
        const Mxf_Records r = Records_Of(
            Concat({Set(Set_Source_Clip, Local_Set().Uid(0x3C0A, 4).U64(0x0202, 250).U32(0x1102, 1).Item(0x1101, Umid(8))),
                    Set(Set_Source_Clip, Local_Set().U64(0x0202, c.Later_Duration).Uid(0x3C0A, 4))}));
        ASSERT_EQ(r.Components.count(Uid_Value(4)), 1u);
        const File_Mxf::Component& clip = r.Components.at(Uid_Value(4));
        EXPECT_EQ(clip.Duration, c.Expected);
        EXPECT_EQ(clip.SourceTrackID, 1u);                    // not in the second set: kept
        EXPECT_EQ(clip.SourcePackageID.Second, Unsigned128(8)); // the same
        EXPECT_FALSE(Has_Zero_Record(r));
    }
}

TEST(Mxf_Sets, FirstValueAndLastValueFields)
{
    // Each repeated property shows which reading wins. TrackID 3 then 8 keeps 3 and SourceTrackID
    // 6 then 7 keeps 6, so the first value holds; the name changes from first to last, so there
    // the later one holds.
    const Mxf_Records r = Records_Of(Concat(
        {Set(Set_Timeline_Track,
             Local_Set().Uid(0x3C0A, 1).U32(0x4801, 3).U32(0x4801, 8).Text(0x4802, "first").Text(0x4802, "last")),
         Set(Set_Source_Clip, Local_Set().Uid(0x3C0A, 2).U32(0x1102, 6).U32(0x1102, 7).U64(0x0202, 100).U64(0x0202, ~0ull)),
         Set(Set_Event_Track, Local_Set().Uid(0x3C0A, 3).U32(0x4801, 9).Rational(0x4B01, 25, 1).U64(0x4901, 0)),
         Set(Set_Static_Track, Local_Set().Uid(0x3C0A, 4).U32(0x4804, 0x17010000))}));
    EXPECT_EQ(r.Tracks.at(Uid_Value(1)).TrackID, 3u);
    EXPECT_EQ(r.Tracks.at(Uid_Value(1)).TrackName.Encode_Utf8(), "last");
    EXPECT_EQ(r.Components.at(Uid_Value(2)).SourceTrackID, 6u);
    EXPECT_EQ(r.Components.at(Uid_Value(2)).Duration, 100); // an all-ones duration is not a value
    // An event track has no EditRate: that tag reads nothing.
    EXPECT_EQ(r.Tracks.at(Uid_Value(3)).TrackID, 9u);
    // The set does carry 25/1 under the edit rate tag, so 0.0 shows that the value was passed over
    // and not that it was absent.
    EXPECT_EQ(r.Tracks.at(Uid_Value(3)).EditRate, 0.0);
    EXPECT_EQ(r.Tracks.at(Uid_Value(4)).TrackNumber, 0x17010000u);
}

TEST(Mxf_Sets, OneUidInTwoSetKindsGetsARecordInEach)
{
    // Records are kept in one map for each kind, so UID 6 can name a track and a component at
    // once. The package map is checked to show that no entry appears in a kind that had no set.
    const Mxf_Records r = Records_Of(Concat({Set(Set_Timeline_Track, Local_Set().Uid(0x3C0A, 6).U32(0x4801, 1)),
                                             Set(Set_Sequence, Local_Set().Uid(0x3C0A, 6).U64(0x0202, 12))}));
    EXPECT_EQ(r.Tracks.count(Uid_Value(6)), 1u);
    EXPECT_EQ(r.Components.count(Uid_Value(6)), 1u);
    EXPECT_EQ(r.Packages.count(Uid_Value(6)), 0u);
}

TEST(Mxf_Sets, SourcePackageMarkMovesWithItsRecord)
{
    // The source package has its InstanceUID last, so the mark, the package UID, the tracks and
    // the descriptor are all gathered before UID 30 is known and have to move together. The
    // material package that follows must not inherit any of it.
    const Mxf_Records r = Records_Of(Concat(
        {Set(Set_Source_Package,
             Local_Set().Item(0x4401, Umid(3)).Uid_Batch(0x4403, {11, 12}).Uid(0x4701, 20).Uid(0x3C0A, 30)),
         Set(Set_Material_Package, Local_Set().Uid(0x3C0A, 31).Uid_Batch(0x4403, {13}).Uid(0x4701, 21))}));
    ASSERT_EQ(r.Packages.count(Uid_Value(30)), 1u);
    const File_Mxf::Package& source = r.Packages.at(Uid_Value(30));
    // The mark comes from the kind of set and not from a property, so it would be easy to lose
    // when the record moves from zero to 30.
    EXPECT_TRUE(source.IsSourcePackage);
    EXPECT_EQ(source.PackageUID.Second, Unsigned128(3));
    EXPECT_EQ(source.Tracks, (std::vector<Unsigned128>{Uid_Value(11), Uid_Value(12)}));
    EXPECT_EQ(source.Descriptor, Uid_Value(20));
    const File_Mxf::Package& material = r.Packages.at(Uid_Value(31));
    EXPECT_FALSE(material.IsSourcePackage);
    EXPECT_TRUE(material.Descriptor.Is_Zero()); // 0x4701 is not a material package property
    EXPECT_FALSE(Has_Zero_Record(r));
}

TEST(Mxf_Sets, PrefaceDateIdentificationAndStorage)
{
    // The date item holds a 16-bit year, then single bytes for month, day, hour, minute, second
    // and a last one in units of 4 ms. 07DA is 2010, 0C 1F is 31 December, 17 3B 3B is 23:59:59,
    // and 0A is 10, which gives 40 ms.
    const Bytes preface = Set(Set_Preface, Local_Set()
                                               .Uid(0x3C0A, 1)
                                               .Item(0x3B02, Hex("07DA 0C 1F 17 3B 3B 0A"))
                                               .Uid(0x3B03, 2)
                                               .Uid_Batch(0x3B06, {3, 4})
                                               .Uid(0x3B08, 5)
                                               .Item(0x3B09, Hex("060E2B34 04010101 0D010201 01020900")));
    const Bytes identification = Set(Set_Identification, Local_Set()
                                                             .Uid(0x3C0A, 3)
                                                             .Text(0x3C01, "ACME")
                                                             .Text(0x3C02, "Writer")
                                                             .Item(0x3C03, Hex("0001 0002 0000 0003 0004"))
                                                             .Text(0x3C04, "2.1")
                                                             .Text(0x3C08, "Linux"));
    // Item length 32: the items are still read 16 bytes apart.
    const Bytes storage = Set(Set_Content_Storage, Local_Set().Uid(0x3C0A, 2).Uid_Batch(0x1901, {7, 8}, -1, 32));
    // The whole run is kept because the date is a General field, while everything else checked
    // here is in the records.
    const Mxf_Run run = Run_Mxf(Minimal_File(Concat({preface, identification, storage})));
    const Mxf_Records& r = run.Records;
    EXPECT_EQ(run.General("Encoded_Date"), "2010-12-31 23:59:59.040");
    ASSERT_EQ(r.Prefaces.count(Uid_Value(1)), 1u);
    const File_Mxf::Preface& p = r.Prefaces.at(Uid_Value(1));
    EXPECT_EQ(p.ContentStorage, Uid_Value(2));
    // UID 4 stays in the list although the file has no identification set with that UID:
    // references are stored as read and not checked against the sets.
    EXPECT_EQ(p.Identifications, (std::vector<Unsigned128>{Uid_Value(3), Uid_Value(4)}));
    EXPECT_EQ(p.PrimaryPackage, Uid_Value(5));
    // The footer partition pack, read after the preface, gives the pattern last.
    EXPECT_EQ(r.OperationalPattern, Unsigned128::From_Halves(0x060E2B3404010101ull, 0x0D01020101010900ull));
    const File_Mxf::Identification& i = r.Identifications.at(Uid_Value(3));
    EXPECT_EQ(i.CompanyName.Encode_Utf8(), "ACME");
    EXPECT_EQ(i.ProductName.Encode_Utf8(), "Writer");
    // The product version is five 16-bit numbers joined by dots, with the zero in the middle kept.
    // It is stored apart from the version string, which is text of its own.
    EXPECT_EQ(i.ProductVersion.Encode_Utf8(), "1.2.0.3.4");
    EXPECT_EQ(i.VersionString.Encode_Utf8(), "2.1");
    EXPECT_EQ(r.Content_Storages.at(Uid_Value(2)).Packages, (std::vector<Unsigned128>{Uid_Value(7), Uid_Value(8)}));
}

TEST(Mxf_Sets, OperationalPatternOfThePrefaceAfterThePartitionPack)
{
    // Put together by hand instead of with Minimal_File, whose footer partition pack would be read
    // after the preface and set the pattern again. Here the preface comes last, so its own
    // pattern, with 02 where the footer's has 01, must remain.
    Mxf_File file;
    file.Add(Partition_Pack(Partition_Kind::Header, 4, {}));
    file.Add(Set(Set_Preface, Local_Set().Uid(0x3C0A, 1).Item(0x3B09, Hex("060E2B34 04010101 0D010201 01020900"))));
    file.Add(Random_Index_Pack({{0, 0}}));
    EXPECT_EQ(Run_Mxf(file.Content()).Records.OperationalPattern,
              Unsigned128::From_Halves(0x060E2B3404010101ull, 0x0D01020101020900ull));
}

// A second preface replaces the date; a stamp with month or day 0 (what ffmpeg writes
// without a creation time: eight zero bytes) was shown as "0-00-00 00:00:00.000": it is
// no date, and leaves an earlier one alone.
TEST(Mxf_Sets, SecondPrefaceReplacesTheDateUnlessItIsNone)
{
    struct Case {
        const char* First;
        const char* Second;
        // An empty text means that no date is expected. The last two rows pair a stamp whose month
        // or day is 0 with another unusable one, so neither is shown.
        const char* Date;
    } cases[] = {
        {"07DA 0C 1F 17 3B 3B 0A", "07E4 01 02 03 04 05 00", "2020-01-02 03:04:05.000"},
        {"07DA 0C 1F 17 3B 3B 0A", "0000 00 00 00 00 00 00", "2010-12-31 23:59:59.040"},
        {"0000 00 00 00 00 00 00", "07E4 00 02 03 04 05 00", ""}, // month 0
        {"07E4 01 00 03 04 05 00", "0000 00 00 00 00 00 00", ""}, // day 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.First) + " then " + c.Second);
        // The second preface gives its date before its InstanceUID and the first one after it. The
        // result must not depend on that order, nor on the two prefaces having different UIDs.
        const Mxf_Run run = Run_Mxf(Minimal_File(
            Concat({Set(Set_Preface, Local_Set().Uid(0x3C0A, 1).Item(0x3B02, Hex(c.First))),
                    Set(Set_Preface, Local_Set().Item(0x3B02, Hex(c.Second)).Uid(0x3C0A, 2))})));
        EXPECT_EQ(run.General("Encoded_Date"), c.Date);
    }
}

// RoundedTimecodeBase 30, DropFrame 1 and StartTimecode 108000 in every order: 3603.6 s;
// without drop frame 3600 s.
TEST(Mxf_Sets, TimecodeStartDelayInAnyOrder)
{
    for (const bool drop : {true, false}) {
        // Must start in ascending order: next_permutation returns false when it wraps round to the
        // sorted order, so any other start would skip some of the six. The do loop lets the first
        // order run before the array is changed.
        std::array<int, 3> order = {0, 1, 2};
        do {
            SCOPED_TRACE(::testing::Message() << "drop " << drop << " order " << order[0] << order[1] << order[2]);
            Local_Set set;
            set.Uid(0x3C0A, 1);
            for (int property : order) {
                if (property == 0)
                    set.U64(0x1501, 108000);
                else if (property == 1)
                    set.U16(0x1502, 30);
                else
                    set.U8(0x1503, drop ? 1 : 0);
            }
            const Mxf_Records r = Run_Mxf(Minimal_File(Set(Set_Timecode_Component, set)), nullptr, false).Records;
            // 108000 frames at 30 a second are 3600 s. With drop frame the real rate is
            // 30000/1001, so the same count lasts 3600 * 1.001 = 3603.6 s. The small tolerance
            // allows for rounding in that factor.
            EXPECT_NEAR(r.Start_Delay, drop ? 3603.6 : 3600.0, 1e-9);
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

TEST(Mxf_Sets, TimecodeStartDelayEdges)
{
    // The sets here have no InstanceUID, so the delay is computed without one. In the first three
    // rows the start or the base is no usable number and the delay stays 0; a base of 0 would
    // otherwise be a divisor.
    struct Case {
        const char* Name;
        Bytes Sets;
        double Expected;
    } cases[] = {
        {"start all ones", Set(Set_Timecode_Component, Local_Set().U16(0x1502, 25).U64(0x1501, ~0ull)), 0.0},
        {"base 0", Set(Set_Timecode_Component, Local_Set().U16(0x1502, 0).U64(0x1501, 500)), 0.0},
        {"base all ones", Set(Set_Timecode_Component, Local_Set().U16(0x1502, 0xFFFF).U64(0x1501, 500)), 0.0},
        {"the last component counts",
         Concat({Set(Set_Timecode_Component, Local_Set().U16(0x1502, 25).U64(0x1501, 900000)),
                 Set(Set_Timecode_Component, Local_Set().U16(0x1502, 25).U64(0x1501, 250))}),
         10.0},
        {"a last component without start resets it",
         Concat({Set(Set_Timecode_Component, Local_Set().U16(0x1502, 25).U64(0x1501, 900000)),
                 Set(Set_Timecode_Component, Local_Set().U16(0x1502, 25))}),
         0.0},
    };
    // In the two rows with several components the first one alone would give 900000 / 25 = 36000
    // s. The second one replaces it with 250 / 25 = 10 s, or with 0 when it has no start, so no
    // old value is carried over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_DOUBLE_EQ(Records_Of(c.Sets).Start_Delay, c.Expected);
    }
}

TEST(Mxf_Sets, DescriptiveSegmentsAndLocators)
{
    // The sound descriptor at the end lists both locators; without it they would be gone from the
    // records before the checks.
    const Mxf_Records r = Records_Of(Concat(
        {Set(Set_Dm_Segment, Local_Set().Uid(0x3C0A, 1).Uid(0x6101, 9).U32_Batch(0x6102, {2, 3}).U64(0x0202, 75)),
         Set(Set_Network_Locator, Local_Set().Uid(0x3C0A, 2).Text(0x4001, "file:///media/a.mxf")),
         Set(Set_Text_Locator, Local_Set().Uid(0x3C0A, 3).Text(0x4101, "tape 12")),
         // Locators that no descriptor lists are dropped.
         Set(Set_Sound_Descriptor, Local_Set().Uid(0x3C0A, 4).Uid_Batch(0x2F01, {2, 3}))}));
    EXPECT_EQ(r.Dm_Segments.at(Uid_Value(1)).DMFramework, Uid_Value(9));
    EXPECT_EQ(r.Dm_Segments.at(Uid_Value(1)).TrackIDs, (std::vector<std::uint32_t>{2, 3}));
    // A descriptive segment is stored in two places under one UID: the framework and the track IDs
    // in Dm_Segments, its duration among the components.
    EXPECT_EQ(r.Components.at(Uid_Value(1)).Duration, 75);
    EXPECT_EQ(r.Locators.at(Uid_Value(2)).Text.Encode_Utf8(), "file:///media/a.mxf");
    // Both kinds of locator share one map and one Text field, so this flag is what tells a network
    // locator from a text locator.
    EXPECT_FALSE(r.Locators.at(Uid_Value(2)).IsTextLocator);
    EXPECT_EQ(r.Locators.at(Uid_Value(3)).Text.Encode_Utf8(), "tape 12");
    EXPECT_TRUE(r.Locators.at(Uid_Value(3)).IsTextLocator);
}

TEST(Mxf_Sets, ShortPropertiesStoreNothing)
{
    // A GenerationUID of 4 bytes at the end of the set: the set is distrusted there, and
    // the properties read before it stay.
    const Mxf_Records r = Records_Of(
        Set(Set_Timeline_Track, Local_Set().Uid(0x3C0A, 1).U32(0x4801, 7).Item_Declared(0x0102, 16, Bytes(4, 1))));
    EXPECT_EQ(r.Tracks.at(Uid_Value(1)).TrackID, 7u);
    // A TrackID of 2 bytes: read as a short value, nothing stored.
    const Mxf_Records s = Records_Of(Set(Set_Timeline_Track, Local_Set().Uid(0x3C0A, 1).Item(0x4801, Hex("0005"))));
    // No record at all, rather than one with a default TrackID: an InstanceUID does not create a
    // track by itself, only a stored property does.
    EXPECT_EQ(s.Tracks.count(Uid_Value(1)), 0u);
}
