// The track atoms of File_Mpeg4: the track atom and its stream order, edit lists of both
// versions, handler names and types, vendors, the media header and its rescale, the track
// header (durations, dates, aspect, rotation), references, the provisional track record.
#include "parsers/mpeg4/Mpeg4_Test_Support.h"

using namespace Mpeg4Test;

namespace {

// Checks how track-level atoms turn into track records and stream fields. Small builders nest the
// atoms, Parse_Movie puts a movie header in front of the tracks, and the results are looked up by
// track number or by stream. Several values depend on more than one atom: durations need the movie
// time scale, rescaling needs the media header, and a stream exists only after a handler has named
// its kind. The order of atoms inside a track therefore matters, and some cases change it on
// purpose.
Bytes Media(const Bytes& children) { return Atom("mdia", children); }
Bytes Stbl(const Bytes& children) { return Atom("minf", Atom("stbl", children)); }

// The movie header stands before the tracks, so its time scale is known when their headers are
// read. A scale of 0 is allowed, and two tests use it.
Mpeg4_Result Parse_Movie(std::uint32_t movie_scale, std::initializer_list<Bytes> tracks)
{
    Bytes movie = Mvhd(movie_scale, 0);
    for (const Bytes& t : tracks)
        movie = Cat({movie, t});
    return Parse(Cat({Ftyp("isom"), Atom("moov", movie)}));
}

} // namespace

TEST(Mpeg4_Track, EditListsOfBothVersions)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const std::uint64_t none = QuorvintaLib::All_Ones;
    // The media time 0xFFFFFFFF marks an empty edit. It must be widened to 64 one bits, so that
    // both atom versions give the same value for it. The rate is a 16.16 number: 0x10000 is 1.0,
    // the value expected where none is given, and 0x8000 is one half.
    const Bytes v0 = Elst({{1000, 0xFFFFFFFF}, {2000, 1024, 0x8000}});
    // Version 1 (ISO/IEC 14496-12 8.6.6): 64-bit segment duration and media time.
    const Bytes v1 = Elst({{0x100000000ull, 0xFFFFFFFFFFFFFFFFull}, {0x200000005ull, 0x100000400ull}}, 1);
    // Three entries announced, two present.
    Bytes cut = Elst({{1000, 0}, {2000, 3}});
    // Two atom headers of 8 bytes and 4 bytes of version and flags come before the 32-bit count,
    // whose low byte is at index 23. Raising it from 2 to 3 announces an entry that the atom does
    // not hold. Reading has to stop after the second one without adding a made-up edit.
    cut[8 + 8 + 4 + 3] = 3;
    struct Case {
        const char* Name;
        Bytes Edits;
        std::vector<QuorvintaLib::Mpeg4_Edit> Expected;
    } cases[] = {
        {"version 0, an empty edit", v0, {{1000, none, 0x10000}, {2000, 1024, 0x8000}}},
        {"version 1", v1, {{0x100000000ull, none, 0x10000}, {0x200000005ull, 0x100000400ull, 0x10000}}},
        {"count past the atom", cut, {{1000, 0, 0x10000}, {2000, 3, 0x10000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Mpeg4_Result r = Parse_Movie(600, {Atom("trak", Cat({Tkhd(1, 600), c.Edits}))});
        const auto& edits = r.Track(1).Edit_List;
        // Ends the test on a wrong size, because the loop below uses the same index in both lists.
        ASSERT_EQ(edits.size(), c.Expected.size());
        for (std::size_t i = 0; i < edits.size(); ++i) {
            EXPECT_EQ(edits[i].Duration, c.Expected[i].Duration) << i;
            EXPECT_EQ(edits[i].Delay, c.Expected[i].Delay) << i;
            EXPECT_EQ(edits[i].Rate, c.Expected[i].Rate) << i;
        }
    }
}

TEST(Mpeg4_Track, HandlersMakeTheStreams)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* Name;
        Bytes Handlers; // under mdia, then under minf
        const char* Stream;
        // Names that just describe the handler are dropped: "VideoHandler" and "Apple soun media"
        // give no title, while "Commentary" is kept. In the row with a handler under minf, the
        // title and kind of the first handler must survive the second one.
        const char* Title;
        std::uint32_t Kind;
    } cases[] = {
        {"video", Hdlr("vide", "VideoHandler"), "Video/0", "", QuorvintaLib::Stream_Video},
        {"sound with a title", Hdlr("soun", "Commentary"), "Audio/0", "Commentary", QuorvintaLib::Stream_Audio},
        {"sound named after its kind", Hdlr("soun", "Apple soun media"), "Audio/0", "", QuorvintaLib::Stream_Audio},
        {"text", Hdlr("text", "Chapters"), "Text/0", "Chapters", QuorvintaLib::Stream_Text},
        {"closed captions", Hdlr("clcp", "CC"), "Text/0", "CC", QuorvintaLib::Stream_Text},
        {"QuickTime counted name", Hdlr("vide", "\xA9vide", nullptr, true), "Video/0", "", QuorvintaLib::Stream_Video},
        {"a second handler under minf", Cat({Hdlr("vide", "Core Media Video", "appl", true),
                                            Atom("minf", Hdlr("alis", "Apple Alias Data Handler", "appl", true))}),
         "Video/0", "Core Media Video", QuorvintaLib::Stream_Video},
        {"time code: no stream yet", Hdlr("tmcd", "TimeCodeHandler"), "", "", QuorvintaLib::Stream_None},
        {"unknown handler", Hdlr("abcd", "X"), "", "", QuorvintaLib::Stream_None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Mpeg4_Result r = Parse_Movie(600, {Atom("trak", Cat({Tkhd(1, 600), Media(c.Handlers)}))});
        EXPECT_EQ(r.Track(1).StreamKind, c.Kind);
        // Adds up three truth values, so it counts the kinds present and not the streams. A
        // handler that made streams of two kinds would give 2.
        const int streams = r.Has_Stream("Video/0") + r.Has_Stream("Audio/0") + r.Has_Stream("Text/0");
        EXPECT_EQ(streams, *c.Stream ? 1 : 0);
        // Looks at the first character: an empty name stands for a row in which no stream is
        // expected.
        if (*c.Stream) {
            EXPECT_TRUE(r.Has_Stream(c.Stream));
            EXPECT_EQ(r.Field(std::string(c.Stream) + "/Title"), c.Title);
            EXPECT_EQ(r.Field(std::string(c.Stream) + "/ID"), "1");
        }
    }
    // Subtitle handlers mark their stream.
    const Mpeg4_Result sbtl = Parse_Movie(600, {Atom("trak", Cat({Tkhd(1, 600), Media(Hdlr("sbtl", "x"))}))});
    // The two subtitle handlers leave their mark in different fields: "sbtl" in MuxingMode, "subp"
    // in the codec fields.
    EXPECT_EQ(sbtl.Field("Text/0/MuxingMode"), "sbtl");
    const Mpeg4_Result subp = Parse_Movie(600, {Atom("trak", Cat({Tkhd(1, 600), Media(Hdlr("subp", "x"))}))});
    EXPECT_EQ(subp.Field("Text/0/CodecID"), "subp");
    EXPECT_EQ(subp.Field("Text/0/Codec"), "subp");
}

TEST(Mpeg4_Track, VendorOfTheHandlers)
{
    QuorvintaTest::Global_Settings_Guard restore;
    auto track = [](std::uint32_t id, const char* vendor) {
        return Atom("trak", Cat({Tkhd(id, 600), Media(Hdlr("vide", "", vendor))}));
    };
    EXPECT_EQ(Parse_Movie(600, {track(1, "appl"), track(2, "appl")}).Vendor, Code("appl"));
    // A handler without a vendor is no contradiction, so the vendor of the first track stays.
    EXPECT_EQ(Parse_Movie(600, {track(1, "appl"), track(2, nullptr)}).Vendor, Code("appl"));
    EXPECT_EQ(Parse_Movie(600, {track(1, "appl"), track(2, "FFMP")}).Vendor, 0xFFFFFFFFu);
    // A conflict must last. The third track repeats the vendor of the first, and the result still
    // has to be 0xFFFFFFFF rather than going back to "appl".
    EXPECT_EQ(Parse_Movie(600, {track(1, "appl"), track(2, "FFMP"), track(3, "appl")}).Vendor, 0xFFFFFFFFu);
}

TEST(Mpeg4_Track, MediaHeaderRescalesTheTrackDuration)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* Name;
        std::uint32_t Movie_Scale, Media_Scale;
        std::uint64_t Track_Duration, Media_Duration;
        // A track duration close to the media duration is taken to be in media units and is
        // converted: 480000 x 600 / 48000 = 6000. A media duration of 484000 is 0.8% away and
        // still counts as equal, but 480000 against 6000 does not. With a scale of 0 on either
        // side the value stays as it was.
        std::uint64_t Expected_Track_Duration;
        // In milliseconds, after the rescale: 6000 / 600 = 10 seconds gives 10000. The field has
        // to be written again when the media header corrects the duration, as 480000 / 600 would
        // have given 800000.
        const char* Duration;
    } cases[] = {
        // The track header gave the media duration: brought to the movie's time scale.
        {"rescaled", 600, 48000, 480000, 480000, 6000, "10000"},
        {"within 1%", 600, 48000, 480000, 484000, 6000, "10000"},
        {"not the media duration", 600, 48000, 6000, 480000, 6000, "10000"},
        {"same time scale", 600, 600, 6000, 6000, 6000, "10000"},
        {"media time scale 0", 600, 0, 6000, 6000, 6000, "10000"},
        // A movie time scale of 0 gives no duration from the track header, and no rescale.
        {"movie time scale 0", 0, 48000, 480000, 480000, 480000, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Mpeg4_Result r = Parse_Movie(
            c.Movie_Scale, {Atom("trak", Cat({Tkhd(1, c.Track_Duration),
                                              Media(Cat({Mdhd(c.Media_Scale, c.Media_Duration), Hdlr("soun", "")}))}))});
        EXPECT_EQ(r.Track(1).tkhd_Duration, c.Expected_Track_Duration);
        EXPECT_EQ(r.Track(1).mdhd_TimeScale, c.Media_Scale);
        EXPECT_EQ(r.Field("Audio/0/Duration"), c.Duration);
    }
}

TEST(Mpeg4_Track, TrackHeader)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes video = Media(Hdlr("vide", ""));
    struct Case {
        const char* Name;
        std::uint32_t Movie_Scale;
        Bytes Header;
        // Ticks over the movie time scale, in milliseconds: 90000 / 600 gives 150000, and 1001 / 3
        // = 333.6667 seconds gives 333667 after rounding. A scale of 0 leaves the field empty.
        const char* Duration;
        float Rotation;
        // Width over height, 1920 / 1080 = 1.7778 with the identity matrix. A value of 0 means
        // none was set, as in the rows that give no picture size.
        float Aspect;
    } cases[] = {
        {"version 1, 64-bit duration", 600, Tkhd(1, 90000, 0, 0, {}, 0, 1), "150000", 0, 0},
        {"duration rounded half up", 3, Tkhd(1, 1001), "333667", 0, 0},
        {"identity matrix", 600, Tkhd(1, 600, 1920, 1080), "1000", 0, 1920.0f / 1080.0f},
        // 90 degrees with the constant writers use: slightly above 90; d is 0, no aspect.
        {"rotation 90", 600, Tkhd(1, 600, 1920, 1080, {0, 0x10000, -0x10000, 0}), "1000", 90.000076f, 0},
        {"rotation 270", 600, Tkhd(1, 600, 1920, 1080, {0, -0x10000, 0x10000, 0}), "1000", 269.99994f, 0},
        {"movie time scale 0", 0, Tkhd(1, 600), "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The header comes before the handler, so its duration and number are read while no stream
        // exists yet. They have to be kept and written once the handler makes the stream.
        const Mpeg4_Result r = Parse_Movie(c.Movie_Scale, {Atom("trak", Cat({c.Header, video}))});
        EXPECT_EQ(r.Field("Video/0/Duration"), c.Duration);
        // Compared exactly, unlike the aspect below, so a change in how the angle is computed can
        // fail here through its last digits.
        EXPECT_EQ(r.Rotation, c.Rotation);
        EXPECT_FLOAT_EQ(r.Display_Aspect_Ratio, c.Aspect);
        EXPECT_EQ(r.Field("Video/0/ID"), "1");
    }
    const Mpeg4_Result dated = Parse_Movie(600, {Atom("trak", Cat({Tkhd(1, 600, 0, 0, {}, Date_2020), video}))});
    EXPECT_EQ(dated.Field("Video/0/Encoded_Date"), "UTC 2020-01-01 00:00:00");
    EXPECT_EQ(dated.Field("Video/0/Tagged_Date"), "UTC 2020-01-01 00:00:00");
}

TEST(Mpeg4_Track, OrderReferencesAndUnlistedChildren)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // The "sync" reference must not be taken for a time-code track, and of the two numbers under
    // "tmcd" the first is the one kept.
    const Bytes references = Atom("tref", Cat({Atom("sync", U32(9)), Atom("tmcd", Cat({U32(3), U32(4)}))}));
    const Mpeg4_Result r = Parse_Movie(
        600, {Atom("trak", Cat({Tkhd(7, 600), Media(Hdlr("vide", ""))})),
              Atom("trak", Cat({Tkhd(9, 600), Media(Hdlr("soun", ""))})),
              // An unlisted child is skipped and the next one read.
              Atom("trak", Cat({Atom("zzzz", Bytes(30, 0xFF)), Tkhd(11, 600), references, Media(Hdlr("soun", ""))}))});
    // The order counts tracks across kinds, from 0 and in file order, and does not follow the
    // track numbers 7, 9 and 11. The position in StreamPos is counted within one kind instead:
    // track 11 is the second sound track, so it has 1.
    EXPECT_EQ(r.Field("Video/0/StreamOrder"), "0");
    EXPECT_EQ(r.Field("Audio/0/StreamOrder"), "1");
    EXPECT_EQ(r.Field("Audio/1/StreamOrder"), "2");
    EXPECT_EQ(r.Field("Audio/1/ID"), "11");
    EXPECT_EQ(r.Track(11).TimeCode_TrackID, 3u);
    // The value of a track that refers to no time code.
    EXPECT_EQ(r.Track(7).TimeCode_TrackID, 0xFFFFFFFFu);
    EXPECT_EQ(r.Track(11).StreamPos, 1u);
}

TEST(Mpeg4_Track, AtomsBeforeTheTrackHeaderJoinItsTrack)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // The language packs three letters of 5 bits: 0x15C7 splits into 5, 14 and 7, the letters e, n
    // and g, reported as "en". The duration is 96000 / 48000 = 2 seconds, which agrees with the
    // track header's 2000 at a scale of 1000.
    const Bytes media = Media(Cat({Mdhd(48000, 96000, 0x15C7), Hdlr("soun", ""), Stbl(Stts({{94, 1024}}))}));
    const Mpeg4_Result r = Parse_Movie(1000, {Atom("trak", Cat({media, Tkhd(5, 2000)}))});
    // What was read before the track number was known must move into the record of track 5. A
    // provisional record left behind would make the size 2.
    ASSERT_EQ(r.Tracks.size(), 1u);
    const Track_Copy& track = r.Track(5);
    EXPECT_EQ(track.mdhd_TimeScale, 48000u);
    EXPECT_EQ(track.stts_FrameCount, 94u);
    EXPECT_EQ(track.StreamKind, QuorvintaLib::Stream_Audio);
    EXPECT_EQ(r.Field("Audio/0/ID"), "5");
    EXPECT_EQ(r.Field("Audio/0/Duration"), "2000");
    EXPECT_EQ(r.Field("Audio/0/Language"), "en");
}

TEST(Mpeg4_Track, ReferencedMediaFile)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Puts 12 bytes between an atom's header and its content, at each of the three levels. The
    // innermost atom takes 8 + 12 + 8 = 28 bytes, the one around it 48 and the outer one 68. The
    // parser has to skip those 12 bytes each time to reach the file name.
    auto with_header = [](const char* type, const Bytes& body) { return Atom(type, Cat({Bytes(12, 0), body})); };
    const Bytes code = with_header("code", with_header("sean", with_header("RU*A", Text("clip.mov"))));
    const Mpeg4_Result r =
        Parse_Movie(600, {Atom("trak", Cat({Tkhd(1, 600), Media(Cat({Hdlr("vide", ""), Atom("minf", code)}))}))});
    EXPECT_EQ(r.Track(1).File_Name, "clip.mov");
}
