// The element header of File_Mpeg4: atom sizes of every form, the vendor atom codes, the
// format from the first atoms; the sample mode that walks the listed sample positions;
// the repositioning after a seek.
#include "parsers/mpeg4/Mpeg4_Test_Support.h"

using namespace Mpeg4Test;
using QuorvintaLib::Mpeg4_Sample_Position;

namespace {

Parser_Maker Make_Logging()
{
    return [] { return std::make_unique<Logging_Mpeg4>(); };
}

Mpeg4_Result Parse_Logged(const Bytes& input) { return Parse(input, nullptr, Make_Logging(), Logging_Mpeg4::Log_Of); }

// The movie atom that every case below is after: its header sets the movie time scale.
const Bytes Movie = Atom("moov", Mvhd(600, 1200));

} // namespace

TEST(Mpeg4_Header, AtomSizesOfEveryForm)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* Name;
        Bytes Input;
        std::uint32_t Time_Scale; // 1: the movie header was not read
        const char* Log;
    } cases[] = {
        {"64-bit size of 16: an empty atom", Cat({Ftyp("isom"), Atom64("abcd", {}), Movie}), 600,
         "ftyp@8+8 abcd@32+0 moov@40+108 mvhd@48+100 "},
        {"64-bit size of a movie", Cat({Ftyp("isom"), Atom64("moov", Mvhd(600, 1200))}), 600,
         "ftyp@8+8 moov@32+108 mvhd@40+100 "},
        {"size 0: to the end of the file", Cat({Ftyp("isom"), Atom_To_End("moov", Mvhd(600, 1200))}), 600,
         "ftyp@8+8 moov@24+108 mvhd@32+100 "},
        {"size 5: to the end of the file",
         Cat({Ftyp("isom"), Be({{5, 4}, {Code("moov"), 4}}), Mvhd(600, 1200)}), 600,
         "ftyp@8+8 moov@24+108 mvhd@32+100 "},
        {"64-bit size below the header: the header alone", Cat({Ftyp("isom"), Atom64("abcd", {}, 9), Movie}), 600,
         "ftyp@8+8 abcd@32+0 moov@40+108 mvhd@48+100 "},
        // Eight zero bytes at the top level of a recognised file: media data from there,
        // those bytes included; the movie atom after them is part of it.
        {"eight zero bytes", Cat({Ftyp("isom"), Bytes(8, 0), Movie}), 1, "ftyp@8+8 mdat@16+124 "},
        // ... but four or eight zero bytes that end their container are padding.
        {"padding at the end", Cat({Ftyp("isom"), Movie, Bytes(8, 0)}), 600,
         "ftyp@8+8 moov@24+108 mvhd@32+100 0@136+0 0@140+0 "},
        {"padding in a container", Cat({Ftyp("isom"), Atom("moov", Cat({Mvhd(600, 1200), Bytes(4, 0)}))}), 600,
         "ftyp@8+8 moov@24+112 mvhd@32+100 0@136+0 "},
        {"3dvf is a movie atom", Cat({Ftyp("isom"), Atom("3dvf", Mvhd(600, 1200))}), 600,
         "ftyp@8+8 moov@24+108 mvhd@32+100 "},
        {"avid is a media data atom", Cat({Ftyp("isom"), Atom("avid", Bytes(10, 1)), Movie}), 600,
         "ftyp@8+8 mdat@24+10 moov@42+108 mvhd@50+100 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Mpeg4_Result r = Parse_Logged(c.Input);
        EXPECT_EQ(r.Movie_Time_Scale, c.Time_Scale);
        EXPECT_EQ(r.Extra, c.Log);
    }
}

TEST(Mpeg4_Header, FormatFromTheFirstAtoms)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* Name;
        Bytes Input;
        const char* Format;
        const char* Codec_Id;
    } cases[] = {
        {"wide before mdat", Cat({Atom("wide"), Atom("mdat", Bytes(100, 7))}), "QuickTime", ""},
        {"free first", Cat({Atom("free", Bytes(3, 0)), Movie}), "QuickTime", ""},
        {"movie atom alone", Movie, "QuickTime", ""},
        {"media data first", Cat({Atom("mdat", Bytes(5000, 3)), Movie}), "QuickTime", ""},
        // An atom the table does not list, before any that recognises: whole in the buffer
        // or not, it is passed.
        {"unlisted atom first", Cat({Atom("uuid", Bytes(40, 1)), Ftyp("isom"), Movie}), "MPEG-4", "isom"},
        {"vendor movie atom alone", Atom("3dvf", Mvhd(600, 1200)), "QuickTime", ""},
        {"file type isom then movie", Cat({Ftyp("isom"), Movie}), "MPEG-4", "isom"},
        // The brand's own format name does not replace "MPEG-4".
        {"file type qt", Cat({Ftyp("qt  "), Atom("wide"), Movie}), "MPEG-4", "qt  "},
        // A file type after recognition is passed over.
        {"file type after free", Cat({Atom("free"), Ftyp("isom"), Movie}), "QuickTime", ""},
        {"second file type", Cat({Ftyp("isom"), Ftyp("mp42"), Movie}), "MPEG-4", "isom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Mpeg4_Result r = Parse(c.Input);
        EXPECT_EQ(r.Field("General/0/Format"), c.Format);
        EXPECT_EQ(r.Field("General/0/CodecID"), c.Codec_Id);
        EXPECT_TRUE(r.Run.Status & QuorvintaLib::Status_Recognised);
    }
}

TEST(Mpeg4_Header, UnlistedTopLevelAtomsDoNotRecognise)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Whole, the atoms are walked to the end; in blocks, the first skip past the buffer
    // gives up at once (a parser skips nothing before it knows its format).
    const Bytes input = Cat({Atom("abcd", Bytes(20, 1)), Atom("efgh", Bytes(3, 2))});
    for (std::size_t block : {0, 5}) {
        const QuorvintaTest::Feed_Result r = QuorvintaTest::Feed_In_Blocks(Make_Mpeg4(), input, block);
        EXPECT_EQ(r.Status & (QuorvintaLib::Status_Recognised | QuorvintaLib::Status_Done), QuorvintaLib::Status_Done);
        EXPECT_EQ(r.Streams, "");
    }
}

// ---- Sample mode -------------------------------------------------------------------------

namespace {

// A parser that reads samples from its first byte on, as after the atom pass: the sample
// positions are given, track 3 is a time-code track.
class Sample_Walker : public Logging_Mpeg4 {
public:
    Sample_Walker(const std::map<std::uint64_t, Mpeg4_Sample_Position>& positions, bool all_tracks)
    {
        mdat_Pos = positions;
        mdat_Pos_Current = mdat_Pos.begin();
        mdat_Pos_Reading = true;
        mdat_Pos_AllTracks = all_tracks;
        Tracks[1];
        Tracks[2];
        Tracks[3].IsTimeCode = true;
    }
    void On_Input_Start() override { Confirm_Format(); }
};

const std::map<std::uint64_t, Mpeg4_Sample_Position> Interleaved = {
    {10, {1, 20}}, {40, {2, 30}}, {70, {1, 5}}, {100, {3, 10}}, {120, {1, 0}}, {130, {2, 170}},
};

std::string Walk(const std::map<std::uint64_t, Mpeg4_Sample_Position>& positions, bool all_tracks)
{
    Bytes input(300);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = std::uint8_t(i);
    const Mpeg4_Result r = Parse(input, nullptr, [&] { return std::make_unique<Sample_Walker>(positions, all_tracks); },
                                 Logging_Mpeg4::Log_Of);
    return r.Extra;
}

const std::string Gap = std::to_string(File_Mpeg4::Sample_Gap_Id);

} // namespace

TEST(Mpeg4_Header, SamplesAreReadAtTheirPositions)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // The pass of all tracks but time code: the bytes before the first sample are passed
    // as an element of no track, a gap after a sample is jumped over, a sample of no bytes
    // is no element, every split gives the same elements.
    EXPECT_EQ(Walk(Interleaved, true), Gap + "@0+10 1@10+20 2@40+30 1@70+5 2@130+170 ");
    // The time-code pass reads its first entry, then time-code samples only; after the
    // last one the reading goes to the input's end.
    EXPECT_EQ(Walk(Interleaved, false), Gap + "@0+10 1@10+20 3@100+10 ");
}

TEST(Mpeg4_Header, EndOfTheSamplePositionsIsNoSample)
{
    QuorvintaTest::Global_Settings_Guard restore;
    EXPECT_EQ(Walk({}, true), Gap + "@0+300 ");
    EXPECT_EQ(Walk({{0, {1, 0}}}, true), Gap + "@0+300 ");
}

TEST(Mpeg4_Header, PositionResetFindsTheSampleAndTheTrackCounters)
{
    struct Case {
        std::uint64_t Target;
        std::uint64_t Entry; // all ones: the end of the map
        bool Reading;
        std::uint64_t Frame_Pos;
        std::uint32_t Range;
    } cases[] = {
        {200, 200, true, 4, 1},                                       // at an entry; chunk 3
        {250, 200, true, 9, 1},                                       // between: the one before; chunk 4
        {50, QuorvintaLib::All_Ones, false, 0, 0},                    // before the first
        {400, QuorvintaLib::All_Ones, false, 77, 0},                  // past the last; no chunk after
        {1000, QuorvintaLib::All_Ones, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Target);
        File_Mpeg4 p;
        p.mdat_Pos = {{100, {1, 10}}, {200, {1, 10}}, {300, {2, 10}}};
        Mpeg4_Track& t = p.Tracks[1];
        t.stco = {60, 150, 200, 260};
        t.stsc = {{1, 2}, {3, 5}}; // chunks 1 and 2 hold 2 samples, the others 5
        t.stts_Durations = {{0, 4, 0, 4000, 1000}, {4, 100, 4000, 100000, 1000}};
        t.stts_FramePos = 77;
        p.Tracks[2]; // no sample tables: untouched
        p.Wanted_Position = c.Target;
        p.On_Position_Reset();
        if (c.Entry == QuorvintaLib::All_Ones)
            EXPECT_TRUE(p.mdat_Pos_Current == p.mdat_Pos.end());
        else
            ASSERT_TRUE(p.mdat_Pos_Current != p.mdat_Pos.end() && p.mdat_Pos_Current->first == c.Entry);
        EXPECT_EQ(p.mdat_Pos_Reading, c.Reading);
        if (c.Target <= 260) {
            EXPECT_EQ(t.stts_FramePos, c.Frame_Pos);
            EXPECT_EQ(t.stts_Durations_Pos, c.Range);
        } else {
            EXPECT_EQ(t.stts_FramePos, 77u);
        }
        EXPECT_EQ(p.Tracks[2].stts_FramePos, 0u);
    }
}
