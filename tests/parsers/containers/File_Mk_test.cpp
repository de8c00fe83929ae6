// The EBML layer, the element tree, segment information, seek head, tags, chapters and
// attachments of the Matroska parser, on documents made by the EBML writer.
#include <gtest/gtest.h>

#include "Mk_Test_Support.h"

namespace {

using namespace MkTest;

// The default codec id is one the tests use for a track without a sub-parser, so what the stream
// shows comes from the container's own elements.
Bytes Video_Track(std::uint64_t number = 1, const std::string& codec_id = "V_UNLISTED")
{
    return Track(number, 1, codec_id, Video_Size(320, 240));
}

// Makes count blocks on track 1, 40 ticks apart, starting at from * 40. The times are relative to
// the cluster and held in 16 signed bits, so from + i may not exceed 819 (32760 ticks).
Bytes Times_40_Apart(int from, int count)
{
    Bytes blocks;
    for (int i = 0; i < count; ++i)
        Append(blocks, Simple_Block(1, std::int16_t(40 * (from + i)), Filled(8, 0x11)));
    return blocks;
}

// ---- EBML header and recognition ----------------------------------------------------------

TEST(File_Mk, DocTypeAndVersions)
{
    struct Case {
        const char* Doc_Type;
        std::uint64_t Version, Read_Version;
        const char* Format;
        const char* Format_Version;
    };
    // Two equal versions are reported once, two different ones as a pair. A null Format marks a
    // DocType that must be refused.
    const Case cases[] = {
        {"matroska", 4, 2, "Matroska", "Version 4 / Version 2"},
        {"matroska", 2, 2, "Matroska", "Version 2"},
        {"webm", 2, 2, "WebM", "Version 2"},
        {"mkv", 4, 2, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Doc_Type);
        // The title lies inside the Segment, so finding it shows that the parser went on past the
        // EBML header.
        const Bytes file = Cat({Ebml_Header(c.Doc_Type, c.Version, c.Read_Version),
                                El(Ids::Segment, Info(Str(Ids::Title, "x")))});
        const Feed_Result run = Parse_All(file);
        if (!c.Format) {
            EXPECT_FALSE(Has_Stream(run, 0, 0)) << run.Streams; // refused: no stream left
            continue;
        }
        EXPECT_EQ(Value(run, 0, 0, "Format"), c.Format);
        EXPECT_EQ(Value(run, 0, 0, "Format_Version"), c.Format_Version);
        EXPECT_EQ(Value(run, 0, 0, "Title"), "x");
    }
}

TEST(File_Mk, ZeroRunsAndOpenSizes)
{
    // 41 block times 40 ticks apart give 25.000 only when every cluster was read.
    const Bytes tracks = Tracks({Video_Track()});
    struct Case {
        const char* Name;
        Bytes Segment;
    };
    // In the first case the clusters hold 20 and 21 blocks: times 0 to 760, then 800 + 0 to 800 +
    // 800, an unbroken row of 41. The size 0xFF is EBML's one-byte form of "unknown", so that
    // cluster's end has to be found without a length. The unlisted element has to be skipped by
    // its size for the track entry behind it to be found.
    const Case cases[] = {
        {"300 zero bytes between clusters",
         Cat({tracks, Cluster(0, Times_40_Apart(0, 20)), Zeros(300), Cluster(800, Times_40_Apart(0, 21))})},
        {"zero run before the first cluster", Cat({Zeros(3), tracks, Zeros(1), Cluster(0, Times_40_Apart(0, 41))})},
        {"cluster of size 0xFF",
         Cat({tracks, Unknown_Sized(Ids::Cluster, Cat({Uint(Ids::Timecode, 0), Times_40_Apart(0, 41)}))})},
        {"unknown id under Tracks",
         Cat({El(Ids::Tracks, Cat({Str(0x7777, "unlisted"), Video_Track()})), Cluster(0, Times_40_Apart(0, 41))})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Feed_Result run = Parse_All(Document(c.Segment));
        // At the default scale of one millisecond a tick, 40 ticks are 40 ms, and 1000 / 40 = 25.
        EXPECT_EQ(Value(run, 1, 0, "FrameRate"), "25.000") << run.Streams;
        EXPECT_EQ(Value(run, 1, 0, "FrameRate_Mode"), "CFR");
    }
}

// ---- Segment information -----------------------------------------------------------------

TEST(File_Mk, SegmentInformation)
{
    const Bytes uid = {0xD4, 0xEC, 0x17, 0xFC, 0x0A, 0x3F, 0x7F, 0x34, 0x8D, 0x08, 0xC5, 0xB7, 0xB3, 0x98, 0x2E, 0x0C};
    // The scale is in nanoseconds a tick: 2500 * 2000000 ns = 5000 ms. Matroska dates count
    // nanoseconds from the start of 2001, so a date of 0 is a valid value and must not be taken
    // for a missing one.
    const Feed_Result run = Parse_All(Document(Info(Cat({
        Uint(Ids::Timecode_Scale, 2000000), Float8(Ids::Duration, 2500), Uint(Ids::Date_Utc, 0, 8),
        Str(Ids::Title, "T"), Str(Ids::Muxing_App, "lib"), Str(Ids::Writing_App, "app"), Raw(Ids::Segment_Uid, uid),
    }))));
    EXPECT_EQ(Value(run, 0, 0, "Duration"), "5000");
    EXPECT_EQ(Value(run, 0, 0, "Encoded_Date"), "UTC 2001-01-01 00:00:00");
    EXPECT_EQ(Value(run, 0, 0, "Encoded_Library"), "lib");
    EXPECT_EQ(Value(run, 0, 0, "Encoded_Application"), "app");
    // The 16 bytes are read as one big-endian 128-bit number and printed in decimal, which needs
    // more than a 64-bit integer; the String form adds the same bytes in hexadecimal.
    EXPECT_EQ(Value(run, 0, 0, "UniqueID"), "283022203629105835093758896828021485068");
    EXPECT_EQ(Value(run, 0, 0, "UniqueID/String"),
              "283022203629105835093758896828021485068 (0xD4EC17FC0A3F7F348D08C5B7B3982E0C)");
}

TEST(File_Mk, TimecodeScaleOfNineBytesIsZero)
{
    // An EBML integer has at most 8 bytes. The nine bytes are all 1, so the 0 comes from the
    // length and not from the content, and the file must still be recognised.
    const Feed_Result run = Parse_All(Document(Info(Cat({El(Ids::Timecode_Scale, Filled(9, 1)), Float8(Ids::Duration, 2500)}))));
    EXPECT_TRUE(Has_Stream(run, 0, 0));
    EXPECT_EQ(Value(run, 0, 0, "Duration"), ""); // a scale of 0 gives no duration
}

TEST(File_Mk, InfoAfterTheFirstClusterIsPassedOver)
{
    // The same title element is read when it stands before the clusters, as in DocTypeAndVersions;
    // here only its place differs.
    const Feed_Result run = Parse_All(Document(Cat({Tracks({Video_Track()}), Cluster(0, Times_40_Apart(0, 3)),
                                              Info(Str(Ids::Title, "late"))})));
    EXPECT_EQ(Value(run, 0, 0, "Title"), "");
}

// ---- Leaving the clusters ------------------------------------------------------------------

// Two audio tracks without sub-parser need one block time each; Tags after the clusters
// are read only when the SeekHead names them.
Bytes Leaving_File(bool with_seek_head)
{
    const Bytes tracks = Tracks({Track(1, 2, "A_UNLISTED"), Track(2, 2, "A_UNLISTED")});
    // The first cluster already has a block for each track, so both tracks are satisfied there and
    // the second cluster is what the parser can leave out.
    Bytes clusters = Cluster(0, Cat({Simple_Block(1, 0, Filled(4, 1)), Simple_Block(2, 5, Filled(4, 2))}));
    Append(clusters, Cluster(100, Simple_Block(1, 0, Filled(4, 3))));
    const Bytes tags = El(Ids::Tags, El(Ids::Tag, El(Ids::Simple_Tag, Cat({Str(Ids::Tag_Name, "ENCODER"),
                                                                            Str(Ids::Tag_String, "enc")}))));
    // The position is always written in 8 bytes, so the size of the seek head does not depend on
    // the value it holds.
    const auto seek_head = [](std::uint64_t position) {
        return El(Ids::Seek_Head, El(Ids::Seek, Cat({Raw(Ids::Seek_Id, Id(Ids::Tags)),
                                                      Uint(Ids::Seek_Position, position, 8)})));
    };
    if (!with_seek_head)
        return Document(Cat({tracks, clusters, tags}));
    // A seek position counts from the first byte of the Segment's content, and the seek head
    // itself lies in front of the tags. Its size is therefore measured with a dummy position of 0
    // before the real one is worked out.
    const std::size_t head_size = seek_head(0).size();
    return Document(Cat({seek_head(head_size + tracks.size() + clusters.size()), tracks, clusters, tags}));
}

TEST(File_Mk, LeavingTheClusters)
{
    const Feed_Result jumped = Parse_All(Leaving_File(true));
    EXPECT_EQ(Value(jumped, 0, 0, "Encoded_Library"), "enc");
    const Feed_Result ended = Parse_All(Leaving_File(false));
    // Without a seek head the run must still end in an orderly way, with both audio streams
    // present.
    EXPECT_TRUE(Has_Stream(ended, 2, 1));
    EXPECT_EQ(Value(ended, 0, 0, "Encoded_Library"), ""); // the Segment end: the Tags are not read
}

// ---- Tags ---------------------------------------------------------------------------------

Bytes Simple_Tag(const std::string& name, const std::string& value, const Bytes& nested = {})
{
    // A nested tag goes inside its parent, after the parent's name and value; with the default of
    // no bytes nothing is added.
    return El(Ids::Simple_Tag, Cat({Str(Ids::Tag_Name, name), Str(Ids::Tag_String, value), nested}));
}

Bytes Tag(std::uint64_t track_uid, const Bytes& simple_tags)
{
    // A track_uid of 0 writes an empty Targets element, which means the tag applies to the whole
    // file.
    const Bytes targets = track_uid ? El(Ids::Targets, Uint(Ids::Tag_Track_Uid, track_uid)) : El(Ids::Targets, {});
    return El(Ids::Tag, Cat({targets, simple_tags}));
}

TEST(File_Mk, TagsToNamedFields)
{
    const Bytes tracks = Tracks({Track(1, 2, "A_UNLISTED"), Track(2, 2, "A_UNLISTED")});
    // Track 2 carries the TrackUID 1002, while 4242 belongs to no track. The tags cover a renamed
    // field (ENCODER), one that is dropped (BPS), a date, a nested tag and names kept as they are.
    const Bytes tags = El(Ids::Tags, Cat({
        Tag(0, Cat({Simple_Tag("ENCODER", "enc"), Simple_Tag("BPS", "128000"),
                    Simple_Tag("CREATION_TIME", "2012-01-01 10:00:00"),
                    Simple_Tag("ARTIST", "someone", Simple_Tag("URL", "http://example.com"))})),
        Tag(1002, Simple_Tag("TITLE", "second")),
        Tag(4242, Simple_Tag("COMMENT", "nowhere")),
    }));
    const Feed_Result run = Parse_All(Document(Cat({tracks, tags})));
    EXPECT_EQ(Value(run, 0, 0, "Encoded_Library"), "enc");
    EXPECT_EQ(run.Streams.find("BPS"), std::string::npos);
    EXPECT_EQ(Value(run, 0, 0, "Encoded_Date"), "UTC 2012-01-01 10:00:00");
    EXPECT_EQ(Value(run, 0, 0, "ARTIST"), "someone");
    // The nested tag's name is joined to its parent's with a slash, so it cannot be mistaken for a
    // URL of the file.
    EXPECT_EQ(Value(run, 0, 0, "ARTIST/Url"), "http://example.com");
    EXPECT_EQ(Value(run, 2, 1, "TITLE"), "second"); // the second audio track's TrackUID
    EXPECT_EQ(Value(run, 2, 0, "TITLE"), "");
    EXPECT_EQ(Value(run, 0, 0, "COMMENT"), "nowhere"); // no stream matches: General
}

// ---- Chapters -----------------------------------------------------------------------------

Bytes Atom(const Bytes& children) { return El(Ids::Chapter_Atom, children); }
Bytes Display(const std::string& text, const std::string& language)
{
    return El(Ids::Chapter_Display, Cat({Str(Ids::Chap_String, text), Str(Ids::Chap_Language, language)}));
}

TEST(File_Mk, ChaptersAsMenuStreams)
{
    // Start times are in nanoseconds: 90000000000 is 90 seconds, shown as 00:01:30.000. The atoms
    // are deliberately out of time order.
    const Bytes chapters = El(Ids::Chapters, Cat({
        El(Ids::Edition_Entry, Cat({
            Atom(Cat({Uint(Ids::Chapter_Time_Start, 90000000000), Display("Intro", "eng"), Display("Suite", "fre")})),
            Atom(Display("never", "eng")),                          // no ChapterTimeStart: not written
            Atom(Uint(Ids::Chapter_Time_Start, 120000000000)),       // no display: an empty text
            Atom(Cat({Uint(Ids::Chapter_Time_Start, 1000000000), Display("ABC", "")})),
        })),
        El(Ids::Edition_Entry, {}), // an edition without atoms
    }));
    const Feed_Result run = Parse_All(Document(chapters));
    // Several displays of one atom share a field, joined by " - ", each with its language
    // shortened to two letters. With an empty language the colon goes too, as the next check
    // shows.
    EXPECT_EQ(Value(run, 6, 0, "00:01:30.000"), "en:Intro - fr:Suite");
    EXPECT_EQ(Value(run, 6, 0, "00:00:01.000"), "ABC"); // only the trailing separator goes
    EXPECT_EQ(run.Streams.find("never"), std::string::npos);
    // Two of the four atoms have both a start time and a text, and the positions differ by 2.
    EXPECT_EQ(std::stoi(Value(run, 6, 0, "Chapters_Pos_End")) - std::stoi(Value(run, 6, 0, "Chapters_Pos_Begin")), 2);
    ASSERT_TRUE(Has_Stream(run, 6, 1));
    // An edition without atoms still gets a menu stream of its own, with an empty range.
    EXPECT_EQ(Value(run, 6, 1, "Chapters_Pos_Begin"), Value(run, 6, 1, "Chapters_Pos_End"));
}

// ---- Attachments --------------------------------------------------------------------------

TEST(File_Mk, Attachments)
{
    // The file name and data are the same in each attachment, so only the description can decide
    // how it is reported.
    const auto attached = [](const Bytes& description) {
        return El(Ids::Attached_File, Cat({Str(Ids::File_Name, "a.bin"), description, Raw(Ids::File_Data, Filled(64, 7))}));
    };
    const Feed_Result run = Parse_All(Document(El(Ids::Attachments, Cat({
        attached({}), attached(Str(Ids::File_Description, "Front COVER")), attached(Str(Ids::File_Description, "Notes")),
    }))));
    // A file without description counts as "Yes". One whose description contains "cover", in upper
    // or lower case, goes to Cover and stays out of this list.
    EXPECT_EQ(Value(run, 0, 0, "Attachment"), "Yes / Notes");
    EXPECT_EQ(Value(run, 0, 0, "Cover"), "Front COVER");
}

} // namespace
