// The streams File_Mxf builds when it concludes: the walk from the preface down, the
// essence of each track with its IDs, titles, durations, delays and languages, the
// identification fields, the encoded sizes, channel pairs, DV audio, captions and the
// commercial names. Sub-parsers that report fixed streams stand for the classes not
// built yet; every file is fed whole and in every split.
#include "parsers/broadcast/Mxf_Stream_Builder.h"

using namespace MxfTest;
using QuorvintaLib::Stream_Audio;
using QuorvintaLib::Stream_General;
using QuorvintaLib::Stream_Text;
using QuorvintaLib::Stream_Video;

namespace {

// Stream kinds as plain numbers for Count and Field. V, A and T choose the Video, Audio and Text
// streams in the checks below.
constexpr int G = 0, V = 1, A = 2, T = 3;

// Generic-container picture and sound elements (SMPTE 379M): item type, count, element
// type, element number.
constexpr std::uint32_t Picture_1 = 0x15010501;
// Differs from Picture_1 only in the last byte, the element number: 15 is the item type, 01 the
// count, 05 the element type and 02 the number. One body can therefore hold both as separate
// essences.
constexpr std::uint32_t Picture_2 = 0x15010502;
constexpr std::uint32_t Sound_1 = 0x16010101;
constexpr std::uint32_t Sound_2 = 0x16010102;

// The ID and the number are signed so that -1 can mean that the track has no such property.
// Duration and edit rate keep the defaults of Track_Def, and tests that need others set them on
// the result.
Track_Def Track(std::uint64_t uid, std::int64_t id, std::int64_t number, std::string name = "")
{
    Track_Def t;
    t.Uid = uid;
    t.Track_Id = id;
    t.Track_Number = number;
    t.Name = std::move(name);
    return t;
}

// Leaves the Source flag at its default, which makes a source package; a test that needs a
// material package clears the flag afterwards. Tracks keep the order given, and the streams come
// out in that order.
Package_Def Source_Package(std::uint64_t uid, std::vector<Track_Def> tracks, std::uint64_t descriptor = 0)
{
    Package_Def p;
    p.Uid = uid;
    p.Tracks = std::move(tracks);
    p.Descriptor = descriptor;
    return p;
}

Stream_Def Stream(StreamCategory kind, std::vector<std::pair<std::string, std::string>> fields = {})
{
    return Stream_Def{kind, std::move(fields)};
}

// The essences get their elements in the order listed, which may differ from the order of the
// tracks. Tests use that to tell the two orders apart.
Bytes File_Of(const Metadata_Def& m, const std::vector<std::uint32_t>& essences)
{
    return Minimal_File(Metadata(m), Essence_Elements(essences));
}

} // namespace

TEST(Mxf_Streams, TrackIdNameDurationAndTheSubParsersId)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // The body holds Picture_1 before Picture_2, but the track of Picture_2 is listed first. Its
    // stream must be Video 0, so it is the tracks that set the order of the streams.
    Metadata_Def m;
    Track_Def video = Track(10, 2, Picture_2, "V1");
    video.Duration = 250;
    Track_Def unnamed = Track(11, -1, Picture_1);
    m.Packages = {Source_Package(20, {video, unnamed})};
    const Mxf_Run run = Run_Fixed(File_Of(m, {Picture_1, Picture_2}),
                                  {{Picture_2, {Stream(Stream_Video, {{"ID", "224"}})}}, {Picture_1, {Stream(Stream_Video)}}});
    ASSERT_EQ(run.Count(V), 2u);
    // The TrackID comes first and the sub-parser's own ID is appended after a hyphen, so that
    // several streams of one essence can still be told apart.
    EXPECT_EQ(run.Field(V, 0, "ID"), "2-224");
    EXPECT_EQ(run.Field(V, 0, "Title"), "V1");
    EXPECT_EQ(run.Field(V, 0, "Duration"), "10000"); // 250 edit units at 25
    // Without a TrackID: the track number, with its hexadecimal form.
    EXPECT_EQ(run.Field(V, 1, "ID"), "352388353");
    // 352388353 is 0x15010501 in decimal. The ID field has the decimal form and its String form
    // the eight hexadecimal digits.
    EXPECT_EQ(run.Field(V, 1, "ID/String"), "15010501");
    EXPECT_EQ(run.Field(V, 1, "Duration"), "");
}

TEST(Mxf_Streams, SequenceDurations)
{
    // The duration is edit units * 1000 / edit rate in milliseconds, so 250 at 25 gives 10000.
    // Each of the other rows must leave the field empty instead of showing a wrong number.
    struct Case {
        const char* What;
        // Empty when the length is unknown. It is unsigned so that a row can give the raw bits of
        // a negative length: 0xFFFFFFFFFFFFFF00 is -256 when read as signed.
        std::optional<std::uint64_t> Duration;
        std::uint32_t Edit_Rate;
        const char* Expected;
    } cases[] = {
        {"250 at 25", 250, 25, "10000"},
        {"edit rate 0", 250, 0, ""},
        {"unknown", std::nullopt, 25, ""},
        {"negative", 0xFFFFFFFFFFFFFF00ull, 25, ""},
        {"product past 64 bits", 0x7FFFFFFFFFFFFFFFull, 25, ""},
    };
    // The stream must exist in every row: an unusable length or rate costs it only the Duration
    // field. The row with the largest signed value fails in the step to milliseconds, where times
    // 1000 no longer fits in 64 bits.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        QuorvintaTest::Global_Settings_Guard restore;
        Metadata_Def m;
        Track_Def t = Track(10, 2, Picture_1);
        t.Duration = c.Duration;
        t.Edit_Rate = c.Edit_Rate;
        m.Packages = {Source_Package(20, {t})};
        const Mxf_Run run = Run_Fixed(File_Of(m, {Picture_1}), {{Picture_1, {Stream(Stream_Video)}}});
        ASSERT_EQ(run.Count(V), 1u);
        EXPECT_EQ(run.Field(V, 0, "Duration"), c.Expected);
    }
}

TEST(Mxf_Streams, TracksWithoutTrackNumbersTakeTheEssencesOfTheirDescriptorsKinds)
{
    // No TrackNumber anywhere: each track takes the first free essence of its linked
    // descriptor's kind; the stand-ins of the element keys give the kinds.
    QuorvintaTest::Global_Settings_Guard restore;
    Metadata_Def m;
    // Both tracks have an ID but no number, so nothing ties them to an element key directly. The
    // way round is through the descriptors: 31 is a sound descriptor linked to track 3, and 32 a
    // picture descriptor linked to track 2.
    m.Packages = {Source_Package(20, {Track(10, 3, -1), Track(11, 2, -1)}, 30)};
    m.Descriptors = {{30, Set_Multiple_Descriptor, Local_Set().Uid_Batch(0x3F01, {31, 32})},
                     {31, Set_Sound_Descriptor, Local_Set().U32(0x3006, 3).U32(0x3D07, 2)},
                     {32, Set_Cdci_Descriptor, Local_Set().U32(0x3006, 2).U32(0x3203, 720)}};
    const Mxf_Run run = Run_Fixed(File_Of(m, {Sound_1, Picture_1}));
    ASSERT_EQ(run.Count(V), 1u);
    ASSERT_EQ(run.Count(A), 1u);
    // The IDs show that each essence was given to the right track. Width and Channel(s) then show
    // that each descriptor found its stream by that ID.
    EXPECT_EQ(run.Field(V, 0, "ID"), "2");
    EXPECT_EQ(run.Field(V, 0, "Width"), "720");
    EXPECT_EQ(run.Field(A, 0, "ID"), "3");
    EXPECT_EQ(run.Field(A, 0, "Channel(s)"), "2");
}

TEST(Mxf_Streams, EssencesWithoutTracksAndMaterialPackagesAlone)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // No track at all: the sub-parsers' streams as they are.
    const Mxf_Run bare = Run_Fixed(Minimal_File(Metadata({}), Essence_Elements({Picture_1, Sound_1})),
                                   {{Picture_1, {Stream(Stream_Video, {{"Format", "Fixed"}})}},
                                    {Sound_1, {Stream(Stream_Audio, {{"Format", "Fixed"}}), Stream(Stream_Audio)}}});
    // Two Audio streams from one sound essence: without a track each stream of the sub-parser is
    // still taken over, but there is no TrackID to give it, so the ID stays empty.
    ASSERT_EQ(bare.Count(V), 1u);
    EXPECT_EQ(bare.Count(A), 2u);
    EXPECT_EQ(bare.Field(V, 0, "Format"), "Fixed");
    EXPECT_EQ(bare.Field(V, 0, "ID"), "");

    // A material package alone: no stream, even with its essence in the body.
    Metadata_Def m;
    // Built as a source package and then turned into a material one, so that the flag is the only
    // thing that differs from the files which do give a stream.
    Package_Def material = Source_Package(20, {Track(10, 2, Picture_1)});
    material.Source = false;
    m.Packages = {material};
    const Mxf_Run alone = Run_Fixed(File_Of(m, {Picture_1}), {{Picture_1, {Stream(Stream_Video)}}});
    // This differs from the run above, where the essence had no track at all and its stream was
    // kept. Here a track claims the essence, but it belongs to a material package, so no stream is
    // made.
    EXPECT_EQ(alone.Count(V), 0u);
    EXPECT_EQ(alone.General("Format"), "MXF");
}

TEST(Mxf_Streams, IdentificationTexts)
{
    // The application text joins company, product and version string with spaces, and the library
    // name is the same without the version. The product is the part that must be there: without it
    // all three fields stay empty, even when company and version are known.
    struct Case {
        const char* What;
        std::string Company, Product, Version;
        const char* Application;
        const char* Name;
        const char* Library_Version;
    } cases[] = {
        {"company, product and version string", "ACME", "Writer", "2.1", "ACME Writer 2.1", "ACME Writer", "2.1"},
        {"no company", "", "Writer", "", "Writer", "Writer", ""},
        {"no product", "ACME", "", "2.1", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        QuorvintaTest::Global_Settings_Guard restore;
        Metadata_Def m;
        m.Identifications = {{5, c.Company, c.Product, c.Version}};
        const Mxf_Run run = Run_Fixed(Minimal_File(Metadata(m)));
        EXPECT_EQ(run.General("Encoded_Application"), c.Application);
        EXPECT_EQ(run.General("Encoded_Library/Name"), c.Name);
        EXPECT_EQ(run.General("Encoded_Library/Version"), c.Library_Version);
    }
}

TEST(Mxf_Streams, EncodedStreamSizeAndStreamSize)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Metadata_Def m;
    Track_Def t = Track(10, 3, Sound_1);
    t.Duration = 50; // 2000 ms
    m.Packages = {Source_Package(20, {t})};
    // 1536000 bits a second over 2 s are 3072000 bits, or 384000 bytes. The size needs both the
    // sub-parser's encoded bit rate and the duration that comes from the track. The expected text
    // has three decimals because the result is written as a fractional number.
    const Mxf_Run run = Run_Fixed(File_Of(m, {Sound_1}), {{Sound_1, {Stream(Stream_Audio, {{"BitRate_Encoded", "1536000"}})}}});
    ASSERT_EQ(run.Count(A), 1u);
    EXPECT_EQ(run.Field(A, 0, "Duration"), "2000");
    EXPECT_EQ(run.Field(A, 0, "StreamSize_Encoded"), "384000.000");
}

TEST(Mxf_Streams, MaterialTimeCodeAndSystemItemDelays)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Metadata_Def m;
    m.Packages = {Source_Package(20, {Track(10, 2, Picture_1)})};
    // 10:00:00:00 at 25 frames a second.
    m.More = Set(Set_Timecode_Component, Local_Set().Uid(0x3C0A, 90).U16(0x1502, 25).U64(0x1501, 900000));
    // The system item goes before the picture element and carries a time code of its own, one
    // hour. It is reported apart from the material time code, as 3600000 ms in Delay_SDTI.
    const Bytes body = Concat({System_Metadata_Pack(0x02 << 1, 1, 0, 0, 0), Essence_Elements({Picture_1})});
    const Mxf_Run run =
        Run_Fixed(Minimal_File(Metadata(m), body), {{Picture_1, {Stream(Stream_Video, {{"Delay", "40"}, {"Delay_Source", "Stream"}})}}});
    ASSERT_EQ(run.Count(V), 1u);
    // 900000 frames / 25 are 36000 s, so 36000000 ms. This start time takes the place of the
    // sub-parser's 40 ms, and the source changes from Stream to Container with it.
    EXPECT_EQ(run.Field(V, 0, "Delay"), "36000000");
    EXPECT_EQ(run.Field(V, 0, "Delay_Source"), "Container");
    EXPECT_EQ(run.Field(V, 0, "Delay_Original"), "40"); // the sub-parser's own
    EXPECT_EQ(run.Field(V, 0, "Delay_SDTI"), "3600000");
}

TEST(Mxf_Streams, LanguageOfTheDescriptiveMetadata)
{
    // Two DM segments name TrackID 2, each with a framework and its language: both are
    // written on the track's first stream, the second replacing the first; a further
    // stream of the same sub-parser gets none.
    QuorvintaTest::Global_Settings_Guard restore;
    // The label that gives the local tag 0x8010 its meaning. Tags from 0x8000 up have no fixed
    // meaning in MXF and are resolved through the primer pack of the file.
    const Bytes language_label = Hex("060E2B34 01010107 03010102 03110000");
    Metadata_Def m;
    m.Packages = {Source_Package(20, {Track(10, 2, Sound_1)})};
    // Each segment points to its framework by UID, 60 to 70 and 61 to 71, and to tracks by number.
    // The second one has TrackID 2 only as the second entry of its list, so the whole list has to
    // be searched.
    m.More = Concat({Set(Set_Dm_Segment, Local_Set().Uid(0x3C0A, 60).Uid(0x6101, 70).U32_Batch(0x6102, {2})),
                     Set(Set_Dm_Segment, Local_Set().Uid(0x3C0A, 61).Uid(0x6101, 71).U32_Batch(0x6102, {5, 2})),
                     Klv(Dms1_Framework_Key(), Local_Set().Uid(0x3C0A, 70).Item(0x8010, Hex("66 72 65")).Value()),
                     Klv(Dms1_Framework_Key(), Local_Set().Uid(0x3C0A, 71).Item(0x8010, Hex("67 65 72")).Value())});
    // The primer goes in front of the sets: the frameworks use 0x8010, and without the mapping
    // read first their language could not be recognised.
    const Bytes metadata = Concat({Primer_Pack({{0x8010, language_label}}), Metadata(m)});
    const Mxf_Run run = Run_Fixed(Minimal_File(metadata, Essence_Elements({Sound_1})),
                                  {{Sound_1, {Stream(Stream_Audio), Stream(Stream_Audio)}}});
    ASSERT_EQ(run.Count(A), 2u);
    // The value comes from framework 71, the one of the later segment. The stream tables shorten
    // the three-letter code to two letters.
    EXPECT_EQ(run.Field(A, 0, "Language"), "de"); // "ger", as the stream tables write it
    EXPECT_EQ(run.Field(A, 1, "Language"), "");
    // The second stream has the ID of the same track, so its empty Language is due to its place
    // after the first one and not to a missing link.
    EXPECT_EQ(run.Field(A, 1, "ID"), "2");
}

// ---- Channel pairs -----------------------------------------------------------------------------

TEST(Mxf_Streams, ChannelPairMerge)
{
    // Four mono tracks; the fourth (TrackID 4, element number 2, first counted from one
    // at stream position 2) is the second channel of the grouping whose first channel is
    // the essence before it (TrackID 3).
    constexpr std::uint32_t Other_1 = 0x16010105, Other_2 = 0x16010106, First = 0x16010201, Second = 0x16010202;
    // In both rows the sub-parser of the fourth track reports a General stream with the format
    // ChannelGrouping, which marks it as half of a pair. With one Audio stream the pair becomes a
    // single stream with both IDs, 3 / 4; with two, each keeps its own number after that prefix.
    struct Case {
        const char* What;
        std::vector<Stream_Def> Grouping;
        std::vector<std::string> Ids;      // of the Audio streams, in order
        std::int32_t Second_Position;      // the second channel's essence position afterwards
    } cases[] = {
        {"one stream", {Stream(Stream_General, {{"Format", "ChannelGrouping"}}), Stream(Stream_Audio)}, {"5", "6", "3 / 4"}, 0},
        {"two streams",
         {Stream(Stream_General, {{"Format", "ChannelGrouping"}}), Stream(Stream_Audio, {{"ID", "1"}}),
          Stream(Stream_Audio, {{"ID", "2"}})},
         {"5", "6", "3 / 4-1", "3 / 4-2"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        QuorvintaTest::Global_Settings_Guard restore;
        Metadata_Def m;
        // Tracks 5 and 6 come first only to fill Audio positions 0 and 1, so that the first
        // channel of the pair stands at position 2, where its element number places it. With fewer
        // tracks in front the merge would not take place.
        m.Packages = {Source_Package(
            20, {Track(10, 5, Other_1), Track(11, 6, Other_2), Track(12, 3, First), Track(13, 4, Second)}, 30)};
        m.Descriptors = {{30, Set_Multiple_Descriptor, Local_Set().Uid_Batch(0x3F01, {31, 32, 33, 34})}};
        // In the order of the tracks above, so that descriptor 31 links to track 5, 32 to 6, 33 to
        // 3 and 34 to 4. The UIDs 31 + i must match the list in the multiple descriptor.
        const std::uint32_t linked[] = {5, 6, 3, 4};
        for (std::uint32_t i = 0; i < 4; ++i)
            m.Descriptors.push_back({31 + i, Set_Sound_Descriptor, Local_Set().U32(0x3006, linked[i]).U32(0x3D07, 1)});
        const Mxf_Run run =
            Run_Fixed(File_Of(m, {Other_1, Other_2, First, Second}),
                      {{Other_1, {Stream(Stream_Audio)}}, {Other_2, {Stream(Stream_Audio)}}, {First, {Stream(Stream_Audio)}},
                       {Second, c.Grouping}});
        // Four tracks give three streams in the first row, since the first channel's separate
        // stream is absorbed by the merged one, and four in the second. Checking the count first
        // also keeps the loop below within the streams there are.
        ASSERT_EQ(run.Count(A), c.Ids.size());
        for (std::size_t i = 0; i < c.Ids.size(); ++i)
            EXPECT_EQ(run.Field(A, int(i), "ID"), c.Ids[i]) << i;
        // These are the positions stored in the essence records after the merge. The first
        // channel's is 1 in both rows; the second channel's depends on how many Audio streams its
        // sub-parser reported.
        EXPECT_EQ(run.Records.Essences.at(Second).StreamPos, c.Second_Position);
        EXPECT_EQ(run.Records.Essences.at(First).StreamPos, 1);
    }
}

TEST(Mxf_Streams, ChannelPairWithoutItsPairIsCopiedPlainly)
{
    // The grouping essence comes first (no essence before it), or its two streams are
    // not where the element numbers place them: its streams are copied as they are.
    struct Case {
        const char* What;
        std::vector<std::uint32_t> Numbers;
        std::vector<std::string> Ids;
    } cases[] = {
        {"first essence", {0x16010202}, {"4"}},
        {"two tracks only", {0x16010201, 0x16010202}, {"3", "4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        QuorvintaTest::Global_Settings_Guard restore;
        Metadata_Def m;
        std::vector<Track_Def> tracks;
        Fixed_Parsers parsers;
        for (std::size_t i = 0; i < c.Numbers.size(); ++i) {
            // Counts up so that the last track has ID 4 in both rows: one track gives 5 - 1 + 0 =
            // 4, two tracks give 3 and 4.
            const std::uint32_t id = 5 - std::uint32_t(c.Numbers.size()) + std::uint32_t(i);
            tracks.push_back(Track(10 + i, id, c.Numbers[i]));
            m.Descriptors.push_back({31 + i, Set_Sound_Descriptor, Local_Set().U32(0x3006, id)});
            // Each track first gets a plain Audio stream, the last one too; its entry is replaced
            // after the loop.
            parsers[c.Numbers[i]] = {Stream(Stream_Audio, {{"StreamSize", "100"}})};
        }
        // The last track becomes the grouping, so that it is either alone or right behind its
        // would-be partner. This has to follow the loop, which would otherwise overwrite it.
        parsers[c.Numbers.back()] = {Stream(Stream_General, {{"Format", "ChannelGrouping"}}), Stream(Stream_Audio)};
        m.Packages = {Source_Package(20, tracks)};
        const Mxf_Run run = Run_Fixed(File_Of(m, c.Numbers), parsers);
        // No stream is lost and no ID is joined. A failed merge must not have removed the
        // partner's stream before finding that the positions do not fit.
        ASSERT_EQ(run.Count(A), c.Ids.size());
        for (std::size_t i = 0; i < c.Ids.size(); ++i)
            EXPECT_EQ(run.Field(A, int(i), "ID"), c.Ids[i]) << i;
    }
}

// ---- DV audio and captions -------------------------------------------------------------------

TEST(Mxf_Streams, DvAudioOfTheVideoEssence)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Metadata_Def m;
    Track_Def video = Track(10, 2, Picture_1, "V1");
    video.Duration = 5;
    m.Packages = {Source_Package(20, {video}, 30)};
    m.Descriptors = {{30, Set_Cdci_Descriptor, Local_Set().U32(0x3006, 2)}};
    // 25 frames at 25 a second: a start delay of 1 s, expected as 1000 ms on the audio below.
    m.More = Set(Set_Timecode_Component, Local_Set().Uid(0x3C0A, 90).U16(0x1502, 25).U64(0x1501, 25));
    // A single picture element whose sub-parser reports four streams. The body has no sound
    // element, so all the audio has to be taken from the video's parser.
    const Mxf_Run run = Run_Fixed(
        File_Of(m, {Picture_1}),
        {{Picture_1,
          {Stream(Stream_General, {{"Recorded_Date", "2004-07-09"}}), Stream(Stream_Video, {{"Format", "DV"}, {"Duration", "200"}}),
           Stream(Stream_Audio, {{"ID", "1"}, {"Format", "PCM"}}), Stream(Stream_Audio, {{"ID", "2"}, {"MuxingMode", "AAUX"}})}}});
    ASSERT_EQ(run.Count(V), 1u);
    ASSERT_EQ(run.Count(A), 2u);
    // The sub-parser's General stream does not become a stream of the file; its recording date is
    // passed on to the General fields of the MXF file.
    EXPECT_EQ(run.General("Recorded_Date"), "2004-07-09");
    // The audio has no track of its own, so it takes the video's TrackID followed by its own
    // number, and below also the video's title, duration and delay.
    EXPECT_EQ(run.Field(A, 0, "ID"), "2-1");
    EXPECT_EQ(run.Field(A, 1, "ID"), "2-2");
    EXPECT_EQ(run.Field(A, 0, "MuxingMode"), "DV");
    // DV is put in front of the sub-parser's own muxing mode and does not replace it; with no mode
    // given, DV stands alone.
    EXPECT_EQ(run.Field(A, 1, "MuxingMode"), "DV / AAUX");
    EXPECT_EQ(run.Field(A, 0, "Title"), "V1");
    // 5 edit units at 25 a second are 200 ms, the same as the duration of the video that carries
    // the audio.
    EXPECT_EQ(run.Field(A, 0, "Duration"), "200");
    // Zero and not empty: the audio lies inside the picture element and takes no further bytes of
    // the container.
    EXPECT_EQ(run.Field(A, 0, "StreamSize_Encoded"), "0");
    EXPECT_EQ(run.Field(A, 1, "Delay"), "1000");
    EXPECT_EQ(run.Field(A, 1, "Delay_Source"), "Container");
    // The name is the container format followed by DV, which one DV Video stream is enough to
    // bring about. With two such streams the name stays plain MXF, as the last row of the
    // commercial names shows.
    EXPECT_EQ(run.General("Format_Commercial"), "MXF DV");
}

TEST(Mxf_Streams, CaptionsOfTheVideoEssence)
{
    // Captions in ancillary data take the data track's ID and the track's name; others
    // the video's ID and title. A Text stream made before is left alone.
    QuorvintaTest::Global_Settings_Guard restore;
    constexpr std::uint32_t Data = 0x17010101;
    Metadata_Def m;
    Track_Def video = Track(10, 2, Picture_1, "V1");
    video.Duration = 5;
    // The data track comes before the video, so its Text stream already exists when the captions
    // of the video are added. Its ID is 7, on purpose different from the 5 that the ancillary
    // descriptor links to.
    m.Packages = {Source_Package(20, {Track(9, 7, Data), video})};
    // Names TrackID 5, which no track here has. The 5 in the expected 5-1 can therefore come only
    // from this descriptor, not from the data track.
    m.Descriptors = {{30, Set_Anc_Descriptor, Local_Set().U32(0x3006, 5)}};
    m.More = Set(Set_Timecode_Component, Local_Set().Uid(0x3C0A, 90).U16(0x1502, 25).U64(0x1501, 25));
    const Mxf_Run run = Run_Fixed(File_Of(m, {Data, Picture_1}),
                                  {{Data, {Stream(Stream_Text, {{"Format", "Timed"}})}},
                                   {Picture_1,
                                    {Stream(Stream_Video, {{"Duration", "200"}}),
                                     Stream(Stream_Text, {{"ID", "1"}, {"MuxingMode", "Ancillary data / CDP"}}),
                                     Stream(Stream_Text, {{"ID", "3"}, {"MuxingMode", "A/53"}})}}});
    ASSERT_EQ(run.Count(V), 1u);
    ASSERT_EQ(run.Count(T), 3u);
    // The Text stream of the data essence keeps its plain ID and gets no duration, so the values
    // copied from the video have not spilled over to the streams made earlier.
    EXPECT_EQ(run.Field(T, 0, "ID"), "7");
    EXPECT_EQ(run.Field(T, 0, "Duration"), "");
    // The muxing mode chooses the prefix. Text that begins with Ancillary data gets the linked ID
    // 5, while the A/53 captions get the video's ID 2; the sub-parser's numbers 1 and 3 follow the
    // hyphen.
    EXPECT_EQ(run.Field(T, 1, "ID"), "5-1");
    EXPECT_EQ(run.Field(T, 1, "ID/String"), "5-1");
    EXPECT_EQ(run.Field(T, 1, "Title"), "V1");
    EXPECT_EQ(run.Field(T, 2, "ID"), "2-3");
    EXPECT_EQ(run.Field(T, 2, "Title"), "V1");
    // Starts at 1 because stream 0 belongs to the data essence. The two caption streams take the
    // video's 200 ms and the time code's 25 / 25 = 1 s.
    for (int t : {1, 2}) {
        EXPECT_EQ(run.Field(T, t, "Duration"), "200") << t;
        EXPECT_EQ(run.Field(T, t, "Delay"), "1000") << t;
    }
}

// ---- Commercial names --------------------------------------------------------------------------

TEST(Mxf_Streams, CommercialNames)
{
    // The stream tables make a General "Format_Commercial_IfAny" the "Format_Commercial"
    // too; only the AVC-Intra rows and the names of a sub-parser or DV write their own.
    using Fields = std::vector<std::pair<std::string, std::string>>;
    // The expected names are those of the General part, with and without the IfAny suffix, and of
    // the first Video stream. Where no rule applies the IfAny fields are empty and the commercial
    // name is just the format, MXF.
    struct Case {
        const char* What;
        std::vector<Stream_Def> Streams;
        const char* General_IfAny;
        const char* General_Commercial;
        const char* Video_IfAny;
    } cases[] = {
        {"IMX 50 by its maximum bit rate",
         {Stream(Stream_Video, Fields{{"Format", "MPEG Video"}, {"Format_Settings_GOP", "N=1"}, {"Colorimetry", "4:2:2"},
                                      {"BitRate", "49000000"}, {"BitRate_Maximum", "50000000"}})},
         "IMX 50", "IMX 50", "IMX 50"},
        {"XDCAM HD422 with an empty GOP text",
         {Stream(Stream_Video, Fields{{"Format", "MPEG Video"}, {"Colorimetry", "4:2:2"}, {"BitRate", "50000000"}})},
         "XDCAM HD422", "XDCAM HD422", "XDCAM HD422"},
        {"XDCAM HD 35",
         {Stream(Stream_Video, Fields{{"Format", "MPEG Video"}, {"Format_Settings_GOP", "M=3, N=12"},
                                      {"Colorimetry", "4:2:0"}, {"BitRate_Nominal", "35000000"}})},
         "XDCAM HD 35", "XDCAM HD 35", "XDCAM HD 35"},
        {"AVC-Intra 100",
         {Stream(Stream_Video, Fields{{"Format", "AVC"}, {"Format_Settings_GOP", "N=1"}, {"Colorimetry", "4:2:2"},
                                      {"BitRate", "113664000"}})},
         "AVC-Intra 100", "MXF AVC-Intra 100", "AVC-Intra 100"},
        {"AVC-Intra by BitRate only",
         {Stream(Stream_Video, Fields{{"Format", "AVC"}, {"Format_Settings_GOP", "N=1"}, {"Colorimetry", "4:2:2"},
                                      {"BitRate", "100000000"}, {"BitRate_Nominal", "113664000"}})},
         "", "MXF", ""},
        {"a name of the sub-parser",
         {Stream(Stream_Video, Fields{{"Format", "DV"}, {"Format_Commercial_IfAny", "DVCPRO HD"}})},
         "DVCPRO HD", "MXF DVCPRO HD", "DVCPRO HD"},
        {"two DV Video streams", {Stream(Stream_Video, Fields{{"Format", "DV"}}), Stream(Stream_Video, Fields{{"Format", "DV"}})},
         "", "MXF", ""},
    };
    // In the IMX row 49000000 alone would not give the name, the maximum of 50000000 does. The
    // AVC-Intra rows go by BitRate: 113664000 there gives AVC-Intra 100, but the same number as
    // nominal rate beside a BitRate of 100000000 gives no name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        QuorvintaTest::Global_Settings_Guard restore;
        Metadata_Def m;
        m.Packages = {Source_Package(20, {Track(10, 2, Picture_1)})};
        // The whole list of a row belongs to one essence and one track, so the row with two DV
        // streams tests the number of Video streams and not the number of tracks.
        const Mxf_Run run = Run_Fixed(File_Of(m, {Picture_1}), {{Picture_1, c.Streams}});
        EXPECT_EQ(run.General("Format_Commercial_IfAny"), c.General_IfAny);
        EXPECT_EQ(run.General("Format_Commercial"), c.General_Commercial);
        EXPECT_EQ(run.Field(V, 0, "Format_Commercial_IfAny"), c.Video_IfAny);
    }
}
