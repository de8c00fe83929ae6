// Merging the streams of a sub-parser and of a nested instance, through the parser's
// own field operations.
#include "Stream_Fixture.h"

#include "framework/File__Analyze.h"

#include <map>
#include <tuple>

using namespace Stream_Test;

namespace {

// Makes two parsers that differ in Is_Child alone and opens their named fields to the tests, so a
// merge runs through the same field operations a real parser uses, with no input fed.
class Plain_Parser : public File__Analyze {
public:
    explicit Plain_Parser(bool child = false)
    {
        Is_Child = child;
        Attach_Stream_Tables(nullptr, nullptr, nullptr);
    }
    // Has to run on the destination before a merge: GuardsOfTheMerge expects a parser that never
    // confirmed its format to take nothing.
    void Recognise() { Confirm_Format(); }
    std::string Get(StreamCategory kind, std::uint32_t position, const char* name) const
    {
        return U8(Read_Field_Named(kind, position, name));
    }
    // Passes true for replace, where Parser_State::Put defaults to false, so a test can set a
    // field that already has a value.
    void Put(StreamCategory kind, std::uint32_t position, const char* name, const char16_t* value)
    {
        Put_Field_Named(kind, position, name, WideText(value), true);
    }
};

class Merge_Test : public Stream_Fields_Test {
protected:
    // This override hides the fixture's SetUp, so it calls it first to reset the global options
    // before any stream exists. The two parsers are members and are therefore constructed earlier,
    // before that reset. Each test then starts with one Video stream at position 0 on both sides.
    void SetUp() override
    {
        Stream_Fields_Test::SetUp();
        container.Recognise();
        sub.Recognise();
        container.Create_Stream(Stream_Video);
        sub.Create_Stream(Stream_Video);
    }
    Plain_Parser container;
    Plain_Parser sub{true};
};

} // namespace

// Covers the three outcomes for a field with an _Original counterpart. Width differs (720 against
// 704), so the container keeps 720 and 704 goes to Width_Original. Height is missing in the
// container, so 576 fills it and no original is written. FrameRate is 25.000 on both sides, so
// there is nothing to record.
TEST_F(Merge_Test, ContainerValuesStayAndTheOthersBecomeOriginals)
{
    container.Put(Stream_Video, 0, "Width", u"720");
    container.Put(Stream_Video, 0, "FrameRate", u"25.000");
    sub.Put(Stream_Video, 0, "Width", u"704");
    sub.Put(Stream_Video, 0, "Height", u"576");
    sub.Put(Stream_Video, 0, "FrameRate", u"25.000");
    sub.Put(Stream_Video, 0, "Format", u"MPEG Video");
    sub.Put(Stream_Video, 0, "my tag", u"extra");
    // The first number is the stream's position in the sub-parser, the one after the kind is its
    // position in the container, and the last argument is the overwrite flag. Width keeps 720 even
    // though the flag is true here.
    EXPECT_EQ(container.Absorb_Parser_Stream(0, &sub, Stream_Video, 0, true), 1u);
    EXPECT_EQ(container.Get(Stream_Video, 0, "Width"), "720");
    EXPECT_EQ(container.Get(Stream_Video, 0, "Width_Original"), "704");
    EXPECT_EQ(container.Get(Stream_Video, 0, "Height"), "576");
    EXPECT_EQ(container.Get(Stream_Video, 0, "Height_Original"), "");
    EXPECT_EQ(container.Get(Stream_Video, 0, "FrameRate_Original"), "");
    EXPECT_EQ(container.Get(Stream_Video, 0, "Format"), "MPEG Video");
    EXPECT_EQ(container.Get(Stream_Video, 0, "my tag"), "extra");
    EXPECT_EQ(container.Get(Stream_Video, 0, "Count"), "249");
    // The bookkeeping fields are the container's own.
    EXPECT_EQ(container.Get(Stream_Video, 0, "StreamKindID"), "0");
    // The sub-parser's format reaches the file's lists.
    EXPECT_EQ(container.Get(Stream_General, 0, "Video_Format_List"), "MPEG Video");
}

// The flag matters only where both sides have a value: Encoded_Library is empty in the container,
// so x264 arrives even with false. Format_Profile stays "container" after the first merge and
// becomes "sub" after the second, which also shows that the same stream can be merged again.
TEST_F(Merge_Test, OverwriteFlag)
{
    container.Put(Stream_Video, 0, "Format_Profile", u"container");
    container.Put(Stream_Video, 0, "Title", u"container");
    sub.Put(Stream_Video, 0, "Format_Profile", u"sub");
    sub.Put(Stream_Video, 0, "Title", u"sub");
    sub.Put(Stream_Video, 0, "Encoded_Library", u"x264");
    container.Absorb_Parser_Stream(0, &sub, Stream_Video, 0, false);
    EXPECT_EQ(container.Get(Stream_Video, 0, "Format_Profile"), "container");
    EXPECT_EQ(container.Get(Stream_Video, 0, "Encoded_Library"), "x264");
    container.Absorb_Parser_Stream(0, &sub, Stream_Video, 0, true);
    EXPECT_EQ(container.Get(Stream_Video, 0, "Format_Profile"), "sub");
    EXPECT_EQ(container.Get(Stream_Video, 0, "Title"), "sub");
}

// A sub-parser delay whose source is Container displaces one whose source is Stream. The old value
// moves as a group: 40, its source and its settings all go to the Delay_Original fields.
// Delay_Settings must end up empty, since the old settings would otherwise describe the new delay
// of 80.
TEST_F(Merge_Test, DelayFromTheSubParsersContainer)
{
    container.Put(Stream_Video, 0, "Delay", u"40");
    container.Put(Stream_Video, 0, "Delay_Source", u"Stream");
    container.Put(Stream_Video, 0, "Delay_Settings", u"container settings");
    sub.Put(Stream_Video, 0, "Delay", u"80");
    sub.Put(Stream_Video, 0, "Delay_Source", u"Container");
    sub.Put(Stream_Video, 0, "Format", u"AVC");
    container.Absorb_Parser_Stream(0, &sub, Stream_Video, 0, true);
    EXPECT_EQ(container.Get(Stream_Video, 0, "Delay"), "80");
    EXPECT_EQ(container.Get(Stream_Video, 0, "Delay_Source"), "Container");
    EXPECT_EQ(container.Get(Stream_Video, 0, "Delay_Original"), "40");
    EXPECT_EQ(container.Get(Stream_Video, 0, "Delay_Original_Source"), "Stream");
    EXPECT_EQ(container.Get(Stream_Video, 0, "Delay_Original_Settings"), "container settings");
    EXPECT_EQ(container.Get(Stream_Video, 0, "Delay_Settings"), "");
}

// The reverse case: the container's delay already has the source Container, so it stays and the
// sub-parser's goes to the original fields. A delay of "0" is a real value and has to be recorded,
// not treated as absent. Source follows the same keep-and-record pattern as Width, despite the
// overwrite flag.
TEST_F(Merge_Test, ContainerDelayStaysAgainstAnotherSource)
{
    container.Put(Stream_Video, 0, "Delay", u"40");
    container.Put(Stream_Video, 0, "Delay_Source", u"Container");
    sub.Put(Stream_Video, 0, "Delay", u"0");
    sub.Put(Stream_Video, 0, "Delay_Source", u"Stream");
    sub.Put(Stream_Video, 0, "Source", u"sub source");
    container.Put(Stream_Video, 0, "Source", u"container source");
    container.Absorb_Parser_Stream(0, &sub, Stream_Video, 0, true);
    EXPECT_EQ(container.Get(Stream_Video, 0, "Delay"), "40");
    EXPECT_EQ(container.Get(Stream_Video, 0, "Delay_Source"), "Container");
    EXPECT_EQ(container.Get(Stream_Video, 0, "Delay_Original"), "0");
    EXPECT_EQ(container.Get(Stream_Video, 0, "Delay_Original_Source"), "Stream");
    EXPECT_EQ(container.Get(Stream_Video, 0, "Source"), "container source");
    EXPECT_EQ(container.Get(Stream_Video, 0, "Source_Original"), "sub source");
}

// The count of 3 is one Video and two Audio streams; General is neither counted nor copied.
// Streams are appended, not merged into those at the same position, hence two Video streams
// afterwards. The first Audio stream has no fields set, yet it must still be added, or AC-3 would
// land at position 0 instead of 1.
TEST_F(Merge_Test, AllStreamsOfASubParser)
{
    sub.Create_Stream(Stream_Audio);
    sub.Create_Stream(Stream_Audio);
    sub.Put(Stream_Audio, 1, "Format", u"AC-3");
    sub.Put(Stream_General, 0, "Title", u"not taken");
    EXPECT_EQ(container.Absorb_Parser_Streams(&sub), 3u);
    EXPECT_EQ(container.Count_Items(Stream_Video), 2u);
    EXPECT_EQ(container.Count_Items(Stream_Audio), 2u);
    EXPECT_EQ(container.Get(Stream_Audio, 1, "Format"), "AC-3");
    EXPECT_EQ(container.Get(Stream_General, 0, "Title"), "");
    EXPECT_EQ(container.Get(Stream_General, 0, "AudioCount"), "2");
}

TEST_F(Merge_Test, AStreamOfTheSameTablesIsTakenOverLikeAnother)
{
    // From the parser's own tables, where the writes land in the tables read from.
    container.Put(Stream_Video, 0, "Format", u"AVC");
    container.Put(Stream_Video, 0, "Height", u"576");
    container.Put(Stream_Video, 0, "my tag", u"extra");
    EXPECT_EQ(container.Absorb_Parser_Stream(0, &container, Stream_Video, 3, true), 1u);
    EXPECT_EQ(container.Count_Items(Stream_Video), 4u);
    EXPECT_EQ(container.Get(Stream_Video, 3, "Format"), "AVC");
    EXPECT_EQ(container.Get(Stream_Video, 3, "Height"), "576");
    EXPECT_EQ(container.Get(Stream_Video, 3, "my tag"), "extra");
    EXPECT_EQ(container.Get(Stream_General, 0, "Video_Format_List"), "AVC /  /  / AVC");
}

// Each refused merge returns 0, and the stream count checked after them shows that none left a
// stream behind.
TEST_F(Merge_Test, GuardsOfTheMerge)
{
    Plain_Parser unrecognised;
    EXPECT_EQ(unrecognised.Absorb_Parser_Stream(0, &sub, Stream_Video, 0, true), 0u);
    EXPECT_EQ(container.Absorb_Parser_Stream(5, &sub, Stream_Video, 0, true), 0u);
    EXPECT_EQ(container.Absorb_Parser_Stream(0, nullptr, Stream_Video, 0, true), 0u);
    EXPECT_EQ(container.Absorb_Parser_Stream(0, &sub, Stream_None, 0, true), 0u);
    // A position far past the last stream creates nothing.
    EXPECT_EQ(container.Absorb_Parser_Stream(0, &sub, Stream_Video, 0xFFFFFFFF, true), 0u);
    EXPECT_EQ(container.Count_Items(Stream_Video), 1u);
    // A position just past the end appends up to it.
    EXPECT_EQ(container.Absorb_Parser_Stream(0, &sub, Stream_Video, 2, true), 1u);
    // One Video stream existed, so position 2 needs positions 1 and 2 created, giving three. The
    // merge still returned 1: it counts merged streams, not created ones.
    EXPECT_EQ(container.Count_Items(Stream_Video), 3u);
}

namespace {

// A nested instance as the analysis control presents it.
class Fake_Instance : public Stream_Source {
public:
    // Kind, then stream, then name and value pairs; the vector keeps the fields in the order a
    // test lists them.
    std::map<std::size_t, std::vector<std::vector<std::pair<std::string, std::string>>>> Streams;
    // Looks the kind up with count first because operator[] on a map would insert an empty entry.
    // The methods below index directly, so a caller must stay within the counts returned here and
    // by Field_Count.
    std::size_t Stream_Count(std::size_t kind) override { return Streams.count(kind) ? Streams[kind].size() : 0; }
    std::size_t Field_Count(std::size_t kind, std::size_t position) override { return Streams[kind][position].size(); }
    WideText Field_Value(std::size_t kind, std::size_t position, std::size_t field) override
    {
        return WideText::Text_Of_Utf8(Streams[kind][position][field].second);
    }
    WideText Field_Name(std::size_t kind, std::size_t position, std::size_t field) override
    {
        return WideText::Text_Of_Utf8(Streams[kind][position][field].first);
    }
};

} // namespace

TEST_F(Stream_Fields_Test, NestedInstanceStreams)
{
    P.File_Name = u"/nonexistent/disc/index.bdmv";
    P.Create(Stream_General);
    P.Put(Stream_General, 0, "FileSize", u"100");
    Fake_Instance nested;
    nested.Streams[Stream_General] = {{{"CompleteName", "/other/clip.m2ts"}, {"FileSize", "999"},
                                       {"Format", "BDAV"}, {"Title", "Feature"}, {"Título", "ñ"}}};
    nested.Streams[Stream_Audio] = {{{"Format", "AC-3"}}, {{"Format", "DTS"}, {"Language", "fre"}}};
    Stream_Fields f = P.Fields();
    // General counts here, unlike in Absorb_Parser_Streams: one General and two Audio streams make
    // 3. The destination has no Audio stream yet, so both are created.
    EXPECT_EQ(f.Absorb_Instance_Streams(nested), 3u);
    EXPECT_EQ(P.Get(Stream_General, 0, "CompleteName"), "/nonexistent/disc/index.bdmv");
    EXPECT_EQ(P.Get(Stream_General, 0, "FileSize"), "100");
    EXPECT_EQ(P.Get(Stream_General, 0, "Title"), "Feature");
    // A name outside ASCII keeps its characters.
    EXPECT_EQ(U8(P.Extras.Kinds[Stream_General][0][0][0]), "Título");
    EXPECT_EQ(P.Get(Stream_Audio, 1, "Format"), "DTS");
    // The three-letter code "fre" given by the nested instance is stored as "fr".
    EXPECT_EQ(P.Get(Stream_Audio, 1, "Language"), "fr");

    P.Create(Stream_Video);
    nested.Streams[Stream_Video] = {{{"Count", "1"}, {"StreamCount", "9"}, {"A", ""}, {"B", ""}, {"C", ""},
                                     {"D", ""}, {"E", ""}, {"F", ""}, {"Width", "1920"}, {"Height", ""}}};
    // The nested StreamCount of 9 must not replace the destination's own, which stays 1.
    EXPECT_EQ(f.Absorb_Instance_Stream(nested, Stream_Video, 0, 0), 1u);
    EXPECT_EQ(P.Get(Stream_Video, 0, "Width"), "1920");
    EXPECT_EQ(P.Get(Stream_Video, 0, "StreamCount"), "1");
}

namespace {

// A nested instance whose fields are the catalog's rows in their order, as the analysis
// control presents them; `Numbered` says so to the merge.
class Catalog_Instance : public Stream_Source {
public:
    bool Numbered = true;
    std::map<std::size_t, std::vector<std::map<std::string, std::string>>> Values;
    std::size_t Stream_Count(std::size_t kind) override { return Values.count(kind) ? Values[kind].size() : 0; }
    // Every stream reports all rows of its kind's catalog, whether or not a test gave them a
    // value.
    std::size_t Field_Count(std::size_t kind, std::size_t) override { return Catalog_Of(kind).Rows(); }
    WideText Field_Value(std::size_t kind, std::size_t position, std::size_t field) override
    {
        const auto& values = Values[kind][position];
        const auto found = values.find(U8(WideText(Catalog_Of(kind).Name(field))));
        // A row without a value reads as empty text, which is what lets the test below check that
        // empty values erase.
        return found == values.end() ? WideText() : WideText::Text_Of_Utf8(found->second);
    }
    WideText Field_Name(std::size_t kind, std::size_t, std::size_t field) override
    {
        return WideText(Catalog_Of(kind).Name(field));
    }
    bool Fields_Are_Catalog_Rows() override { return Numbered; }
};

} // namespace

TEST_F(Stream_Fields_Test, NestedCatalogRowsMergeAsByTheirNames)
{
    // Read by number or by name, the merge is the same: the referenced file's fields are
    // kept, a value is put, an empty value erases what the destination had.
    std::string merged[2];
    for (const bool numbered : {true, false}) {
        SCOPED_TRACE(numbered ? "by number" : "by name");
        // Built afresh in each pass, so both ways of reading start from the same fields.
        Parser_State d;
        d.File_Name = u"/nonexistent/disc/index.bdmv";
        d.Fields().Create_Stream(Stream_General, 0xFFFFFFFF);
        d.Fields().Create_Stream(Stream_Audio, 0xFFFFFFFF);
        d.Put(Stream_General, 0, "FileSize", u"100");
        d.Put(Stream_General, 0, "Title", u"Old");
        d.Put(Stream_Audio, 0, "Language", u"en");
        d.Put(Stream_Audio, 0, "BitRate", u"64000");
        Catalog_Instance nested;
        nested.Numbered = numbered;
        nested.Values[Stream_General] = {{{"FileSize", "999"}, {"CompleteName", "/other/clip.m2ts"}}};
        nested.Values[Stream_Audio] = {{{"Format", "AC-3"}, {"BitRate", "448000"}}, {{"Format", "DTS"}}};
        EXPECT_EQ(d.Fields().Absorb_Instance_Streams(nested), 3u);
        EXPECT_EQ(d.Get(Stream_General, 0, "FileSize"), "100");
        EXPECT_EQ(d.Get(Stream_General, 0, "CompleteName"), "/nonexistent/disc/index.bdmv");
        // The nested instance sets no Title, so its empty row erases "Old"; Language "en" goes the
        // same way. FileSize keeps 100 although 999 was offered.
        EXPECT_EQ(d.Get(Stream_General, 0, "Title"), "");
        EXPECT_EQ(d.Get(Stream_Audio, 0, "Format"), "AC-3");
        EXPECT_EQ(d.Get(Stream_Audio, 0, "BitRate"), "448000");
        EXPECT_EQ(d.Get(Stream_Audio, 0, "Language"), "");
        EXPECT_EQ(d.Get(Stream_Audio, 1, "Format"), "DTS");
        std::string& all = merged[numbered ? 0 : 1];
        // Gathers the values of all kinds and streams in table order. The newline after each one
        // keeps empty values visible, so a value put in a neighbouring row changes the text.
        for (std::uint32_t kind = Stream_General; kind < Stream_None; ++kind)
            for (std::uint32_t s = 0; s < d.Values.Kinds[kind].size(); ++s)
                for (const WideText& value : d.Values.Kinds[kind][s])
                    all += U8(value) + "\n";
    }
    // Compared once both passes are done; this catches differences in fields that the checks above
    // do not name.
    EXPECT_EQ(merged[0], merged[1]);
}
