// Text, caption and time-code sample entries of File_Mpeg4, the time-code sample parser,
// and the media information atoms (media headers, tcmi, data references and the QuickTime
// alias record).
#include "parsers/mpeg4/Mpeg4_Entry_Test_Support.h"

using namespace Mpeg4Test;

namespace {

// Builds text, caption and time-code sample entries and media information atoms, then checks the
// streams, track records and parsers that come out of them. Most cases run a complete one-track
// movie through the parser. Two tests drive parsers by hand instead: one feeds a movie into the
// caption parser of another until the nesting limit stops it, the other gives single samples to
// the time-code parser through a parent. In both, a parser has to be started before bytes are fed,
// and its parent must outlive it.
Bytes Name_Atom(const Bytes& text) { return Atom("name", Cat({U16(text.size()), U16(0), text})); }

// The media header built with 1 is what makes the parser text end in "visual=1", a value that the
// sample entry does not supply.
Mpeg4_Result Parse_TimeCode(const Bytes& entry)
{
    return Parse_Recorded(Movie_Of_Track("tmcd", Stsd({entry}), TimeCode_Media_Header(1)));
}

} // namespace

TEST(Mpeg4_Text_Entry, TimeCodeEntries)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* Name;
        // The arguments are the flags, the time scale, the frame duration and the bytes that
        // follow. Those trailing bytes vary in length between rows, so the name atom must be found
        // after 1 reserved byte as well as after 3.
        Bytes Entry;
        // With the drop-frame flag 30000 / 1001 stays 29.97, without it the rate is rounded to 30.
        // A scale of 25 with a duration of 100 is read as 2500 / 100 = 25, not as 0.25, and a
        // duration of 0 gives rate 0 instead of a division. The last group of "timecode=" lists
        // the flag bits from the lowest up: 1 gives 100 and 6 gives 011.
        const char* Parser;
        const char* Source_Medium;
    } cases[] = {
        {"drop frame", Tmcd_Entry(1, 30000, 1001, Bytes(3, 0)), "TimeCode rate=29.97 timecode=30000/1001/100", ""},
        {"without drop frame", Tmcd_Entry(0, 30000, 1001, Bytes(3, 0)), "TimeCode rate=30", ""},
        {"25/100", Tmcd_Entry(6, 25, 100, Bytes(3, 0)), "TimeCode rate=25 negative timecode=2500/100/011", ""},
        {"frame duration 0", Tmcd_Entry(0, 25, 0, Bytes(3, 0)), "TimeCode rate=0", ""},
        {"3 reserved bytes, a name and 4 more bytes",
         Tmcd_Entry(0, 25, 1, Cat({Bytes(3, 0), Name_Atom(Text("Tape 0001")), U32(0)})), "TimeCode rate=25",
         "Tape 0001"},
        {"1 reserved byte, a name", Tmcd_Entry(0, 25, 1, Cat({Bytes(1, 0), Name_Atom(Text("Reel"))})),
         "TimeCode rate=25", "Reel"},
        // A first byte below 32 is a length byte of its own.
        {"a name with a length byte", Tmcd_Entry(0, 25, 1, Cat({Bytes(1, 0), Name_Atom(Cat({U8(5), Text("Cam A")}))})),
         "TimeCode rate=25", "Cam A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Mpeg4_Result r = Parse_TimeCode(c.Entry);
        EXPECT_TRUE(Has_Words(Parser_Of(r, 1), std::string(c.Parser) + " tc=1 visual=1"));
        EXPECT_EQ(r.Field("General/0/OriginalSourceMedium"), c.Source_Medium);
        EXPECT_EQ(r.Field("Menu/0/Format"), "TimeCode");
        // The closing space belongs to the search: without it, a priority of 10 would match too.
        EXPECT_NE(r.Extra.find("must_parse=1 priority=1 "), std::string::npos);
    }
}

TEST(Mpeg4_Text_Entry, TextAndCaptionEntries)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes text = Atom("text", Cat({Bytes(6, 0), U16(1), Bytes(50, 0), U8(4), Text("Font")}));
    const Bytes style = Bytes(12, 0);
    // 8-bit text box fields: the font table's code stands at content offset 38.
    const Bytes ftab = Atom("ftab", Cat({U16(1), U16(1), U8(5), Text("Serif")}));
    // Two entries that differ in the width of the text box, 4 bytes here and 8 in the next one.
    // This one reaches its font table after 8 + 4 + 2 + 4 + 4 + 12 = 34 bytes, with the code 4
    // bytes further on; in the wide form the code stands at 42. The parser has to tell them apart
    // by that.
    const Bytes tx3g_narrow = Atom("tx3g", Cat({Bytes(6, 0), U16(1), U32(0), U16(0), U32(0), U32(0), style, ftab}));
    const Bytes tx3g = Atom("tx3g", Cat({Bytes(6, 0), U16(1), U32(0), U16(0), U32(0), U64(0), style, ftab}));
    const auto caption = [](const char* code) { return Atom(code, Cat({Bytes(6, 0), U16(1)})); };
    struct Case {
        const char* Name;
        const char* Handler;
        Bytes Stsd;
        std::vector<std::pair<const char*, const char*>> Fields;
        // The two caption codes lead to different parsers: c608 samples go to a nested movie
        // parser, one level deep, and c708 samples to a Cdp parser with an aspect ratio of 16 / 9
        // = 1.77778. The last row holds both codes, and the first entry decides.
        const char* Parser;
    } cases[] = {
        {"text", "text", Stsd({text}), {{"Codec", "text"}, {"Format", "Apple text"}}, "none"},
        {"tx3g", "sbtl", Stsd({tx3g}), {{"Codec", "tx3g"}, {"Format", "Timed text"}}, "none"},
        {"tx3g with 8-bit box fields", "sbtl", Stsd({tx3g_narrow}), {{"Codec", "tx3g"}}, "none"},
        {"c608", "clcp", Stsd({caption("c608")}), {{"Format", "EIA-608"}}, "Mpeg4 depth=1"},
        {"c708", "clcp", Stsd({caption("c708")}), {{"Format", "EIA-708"}}, "Cdp kind=3 finalcut dar=1.77778"},
        {"a second caption entry does nothing", "clcp", Stsd({caption("c608"), caption("c708")}),
         {{"Format", "EIA-608"}}, "Mpeg4 depth=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Mpeg4_Result r = Parse_Recorded(Movie_Of_Track(c.Handler, c.Stsd));
        for (const auto& [name, value] : c.Fields)
            EXPECT_EQ(r.Field(std::string("Text/0/") + name), value) << name;
        EXPECT_TRUE(Has_Words(Parser_Of(r, 1), c.Parser));
    }
    // Both text-box widths reach the font table as the entry's child.
    for (const Bytes* entry : {&tx3g, &tx3g_narrow}) {
        // The stream fields would look alike if the font table were passed over, so a logging
        // parser is used to show that the atom was reached.
        const Mpeg4_Result logged = Parse(Movie_Of_Track("sbtl", Stsd({*entry})), nullptr,
                                          [] { return std::make_unique<Logging_Mpeg4>(); }, Logging_Mpeg4::Log_Of);
        EXPECT_NE(logged.Extra.find("ftab@"), std::string::npos) << logged.Extra;
    }
    // Demultiplexed timed text passes through a parser.
    restore.With_Demux(2);
    // Runs after the table because the setting changes the outcome: the same entry expects "none"
    // there.
    const Mpeg4_Result r = Parse_Recorded(Movie_Of_Track("sbtl", Stsd({tx3g})));
    EXPECT_TRUE(Has_Words(Parser_Of(r, 1), "plain"));
}

TEST(Mpeg4_Text_Entry, CaptionMoviesNestOnlySoDeep)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // A caption track's samples are given to a nested movie parser; a crafted sample
    // holding a movie with a caption track again, ten times over, stops at the limit.
    const Bytes movie = Movie_Of_Track("clcp", Stsd({Atom("c608", Cat({Bytes(6, 0), U16(1)}))}));
    QuorvintaLib::Options_PerFile config;
    QuorvintaLib::File_Mpeg4 top;
    top.Attach_Stream_Tables(nullptr, &config, nullptr);
    top.Feed_Start(movie.size() + 1); // not ended: the track parsers stay open
    top.Feed_Bytes(movie.data(), movie.size());
    // Borrowed pointer that walks down the chain of parsers. Each nested parser is owned by a
    // track of the one above it, so the whole chain lives as long as top.
    QuorvintaLib::File_Mpeg4* parser = &top;
    int nested = 0;
    // Ten rounds are an upper bound, so that a parser without a limit cannot loop for ever. The
    // expected way out is the break below.
    for (int level = 0; level < 10; ++level) {
        const auto track = parser->Tracks.find(1);
        ASSERT_NE(track, parser->Tracks.end());
        // Gives null both when the track has no parser and when its parser is of another type.
        // Either one ends the descent.
        auto* inner = dynamic_cast<QuorvintaLib::File_Mpeg4*>(track->second.Parser.get());
        if (!inner)
            break;
        ++nested;
        EXPECT_EQ(inner->Nesting_Depth, nested);
        // As the sample reading will: the sample is the inner movie, at the start of the
        // parent's input.
        parser->Buffer_Start = 0;
        parser->Parse_Offset = 0;
        parser->Element_Cursor = 0;
        QuorvintaLib::File__Analyze::Feed_Bytes_Child(inner, parser, movie.data(), movie.size());
        parser = inner;
    }
    EXPECT_EQ(nested, int(QuorvintaLib::File_Mpeg4::Nesting_Limit));
    // The square brackets would insert an empty record for an absent track, but the loop left
    // through the break after finding track 1 in this same parser. What is tested is the existing
    // record at the deepest level.
    EXPECT_FALSE(parser->Tracks[1].Parser);
}

TEST(Mpeg4_Text_Entry, TimeCodeSamples)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* Name;
        double Rate;
        bool Negative;
        Bytes Sample;
        // Milliseconds as text: 90000 / 25 = 3600 seconds gives 3600000, and frame -1 gives -1000
        // / 25 = -40. With a rate of 0 there is nothing to divide by, and the field stays empty.
        const char* Delay;
        // With negative times the four bytes are sign-extended, so 0xFFFFFFFF becomes 64 one bits;
        // otherwise it stays 0xFFFFFFFF. That value is also what remains after the 2-byte block,
        // from which no frame number is read.
        std::uint64_t First;
        // Four bytes exactly are recognised. The 6-byte block still leaves 50 from its first four
        // bytes in the frame number, without being accepted as a time-code sample.
        bool Recognised;
    } cases[] = {
        {"90000 at 25 frames per second", 25, false, {0x00, 0x01, 0x5F, 0x90}, "3600000", 90000, true},
        {"-1 with negative times", 25, true, {0xFF, 0xFF, 0xFF, 0xFF}, "-40", QuorvintaLib::All_Ones, true},
        {"a rate of 0", 0, false, {0x00, 0x01, 0x5F, 0x90}, "", 90000, true},
        {"0xFFFFFFFF without negative times reads as unset", 25, false, {0xFF, 0xFF, 0xFF, 0xFF}, "", 0xFFFFFFFF, true},
        {"a block of 6 bytes", 25, false, {0, 0, 0, 50, 0, 1}, "", 50, false},
        {"a block of 2 bytes is no frame number", 25, false, {0, 9}, "", 0xFFFFFFFF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QuorvintaLib::Options_PerFile config;
        QuorvintaLib::File__Analyze parent;
        parent.Attach_Stream_Tables(nullptr, &config, nullptr);
        parent.Feed_Start(1000);
        QuorvintaLib::File_Mpeg4_TimeCode timecode;
        // Rate and sign handling are set by hand before the parser starts, as no sample entry is
        // parsed here to supply them.
        timecode.FrameRate = c.Rate;
        timecode.NegativeTimes = c.Negative;
        QuorvintaLib::File__Analyze::Feed_Start_Child(&timecode, &parent, 1000);
        QuorvintaLib::File__Analyze::Feed_Bytes_Child(&timecode, &parent, c.Sample.data(), c.Sample.size());
        // A handful of bytes was fed out of the 1000 announced, so the parser would go on waiting.
        // Concluding it by hand settles the results before they are read.
        timecode.Conclude_Parsing();
        EXPECT_EQ(timecode.FirstFrame, c.First);
        EXPECT_EQ(timecode.Is_Recognised(), c.Recognised);
        EXPECT_EQ(timecode.Read_Field_Named(QuorvintaLib::Stream_General, 0, "Delay").Encode_Utf8(), c.Delay);
    }
}

TEST(Mpeg4_Media_Info, MediaHeaders)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes vmhd = Full_Atom("vmhd", 0, 1, Bytes(8, 0));
    const Bytes smhd = Full_Atom("smhd", 0, 0, Bytes(4, 0));
    // A video handler already made the stream: vmhd makes no second one.
    Mpeg4_Result r = Parse_Recorded(Movie_Of_Track("vide", {}, vmhd));
    EXPECT_TRUE(r.Has_Stream("Video/0"));
    EXPECT_FALSE(r.Has_Stream("Video/1"));
    EXPECT_EQ(r.Track(1).StreamKind, QuorvintaLib::Stream_Video);
    // Without a handler stream, the media header makes it.
    r = Parse_Recorded(Movie_Of_Track("xxxx", {}, smhd));
    EXPECT_TRUE(r.Has_Stream("Audio/0"));
    r = Parse_Recorded(Movie_Of_Track("xxxx", {}, vmhd));
    EXPECT_TRUE(r.Has_Stream("Video/0"));
    EXPECT_EQ(r.Track(1).StreamKind, QuorvintaLib::Stream_Video);

    // The text size is 32-bit when the atom is exactly that much longer.
    auto tcmi = [](bool wide, std::uint32_t flags) {
        // The fields after version and flags take 23 bytes with a 16-bit size and 25 with a 32-bit
        // one. The width is not stated anywhere in the atom, so its length alone tells them apart.
        const Bytes size = wide ? U32(12) : U16(12);
        return Atom("gmhd", Atom("tmcd", Full_Atom("tcmi", 0, flags, Cat({U16(0), U16(0), size, Bytes(12, 0), U8(4), Text("Helv")}))));
    };
    for (bool wide : {false, true})
        for (std::uint32_t flags : {0u, 1u}) {
            SCOPED_TRACE(std::to_string(wide) + " " + std::to_string(flags));
            r = Parse_Recorded(Movie_Of_Track("tmcd", {}, tcmi(wide, flags)));
            // The lowest flag of the tcmi atom decides the visual property, and it must come
            // through whichever width the size has.
            EXPECT_TRUE(Has_Words(Parser_Of(r, 1), flags ? "visual=1" : "visual=0"));
            EXPECT_EQ(r.Field("Menu/0/Format"), "TimeCode");
        }
}

TEST(Mpeg4_Media_Info, AliasRecords)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Alias record version 2: the file name field starts 50 bytes into the record, the
    // extra data 99 bytes after the name's first character.
    const auto alias = Alias_Data_Information;
    struct Case {
        const char* Name;
        Bytes Dinf;
        // The directory and the file name are joined with a slash, and an empty directory adds
        // none. Flag 1 marks data held in the movie itself, so a self reference must leave the
        // name empty even though its record holds "take1.mov".
        const char* File;
    } cases[] = {
        {"a directory and a file name", alias(0, "take1.mov", "Clips"), "Clips/take1.mov"},
        {"a file name alone", alias(0, "take2.mov", ""), "take2.mov"},
        {"a self reference", alias(1, "take1.mov", "Clips"), ""},
        {"a url", Atom("dinf", Full_Atom("dref", 0, 0, Cat({U32(1), Full_Atom("url ", 0, 1, {})}))), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Mpeg4_Result r = Parse_Recorded(Movie_Of_Track("vide", {}, c.Dinf));
        EXPECT_EQ(r.Track(1).File_Name, c.File);
    }
}
