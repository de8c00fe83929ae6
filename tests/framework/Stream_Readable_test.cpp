// Readable forms written beside the values, title fields, codec identifiers and the
// common field identities.
#include "Stream_Fixture.h"

#include "framework/Common_Fields.h"
#include "framework/Stream_Catalog.h"

#include <array>
#include <thread>
#include <vector>

using namespace Stream_Test;

namespace {

// Puts raw values into a parser state and compares the texts that appear in the neighbouring
// fields. The fixture class leaves P with a General, a Video and an Audio stream at position 0, so
// its tests can put a value by field name and read the derived fields back at once. The plain
// tests need no parser: they check the per-kind catalogs against the definition tables and the
// common identities against the catalogs. Options come from the one Global_Options() object, so a
// changed option acts on each parser state in use.
class Readable_Test : public Stream_Fields_Test {
protected:
    void SetUp() override
    {
        Stream_Fields_Test::SetUp();
        With_General();
        P.Create(Stream_Video);
        P.Create(Stream_Audio);
    }
};

// The catalog reads the field-definition tables itself: its rows, names, units and
// kind names are those of the definitions that the queries answer.
TEST(StreamCatalog, RowsOfTheFieldDefinitions)
{
    for (std::size_t kind = 0; kind < Stream_Kind_Count; ++kind) {
        const Stream_Catalog& catalog = Catalog_Of(kind);
        const auto definitions = Global_Options().Field_Definitions_Of_Kind(kind);
        // Fatal on purpose: the row loop below indexes both tables with the same number, so a
        // difference in length must stop the test before a cell is read.
        ASSERT_EQ(catalog.Rows(), definitions->size()) << kind;
        for (std::size_t row = 0; row < catalog.Rows(); ++row) {
            const WideText name(catalog.Name(row));
            // In the definition table column 0 holds the name and column 2 the unit.
            EXPECT_EQ(name, definitions->Cell(row, 0)) << kind << " " << row;
            EXPECT_EQ(catalog.Unit(row), definitions->Cell(row, 2)) << kind << " " << row;
            // Compared with Row_Where and not with the loop's own row, so a name that occurred
            // twice would only have to resolve to the same row in both lookups. The cast is needed
            // because Find returns a signed index, with -1 for a miss.
            EXPECT_EQ(std::size_t(catalog.Find(name)), definitions->Row_Where(0, name)) << U8(name);
            // An 8-bit name finds the same row as its wide form (catalog names are ASCII).
            const std::string narrow(name.begin(), name.end());
            EXPECT_EQ(catalog.Find(std::string_view(narrow)), catalog.Find(name)) << U8(name);
        }
        // The kind has no table of its own for its name: it is column 1 of the row named
        // StreamKind.
        EXPECT_EQ(catalog.Kind_Name(), definitions->Cell(definitions->Row_Where(0, u"StreamKind"), 1)) << kind;
    }
    // The count itself is one past the last kind; it has to give an empty catalog and not an
    // access out of range.
    EXPECT_EQ(Catalog_Of(Stream_Kind_Count).Rows(), 0u);
    // A byte past ASCII stands for the unit of that value; no prefix or extension of
    // a name matches it.
    const Stream_Catalog& general = Catalog_Of(Stream_General);
    // One letter short and one letter too long both miss, so the comparison covers the whole
    // length of the name.
    EXPECT_EQ(general.Find(std::string_view("Forma")), -1);
    EXPECT_EQ(general.Find(std::string_view("FormatX")), -1);
    // Only the agreement of the two lookups is checked here, whatever row or miss they report.
    EXPECT_EQ(general.Find(std::string_view("\xC9")), general.Find(std::u16string_view(u"\u00C9")));
    EXPECT_EQ(general.Find(std::string_view("")), general.Find(std::u16string_view()));
}

// Each kind's catalog is built at its first use: several threads asking at once, each
// kind in another order, all get the one catalog of each kind, whole.
TEST(StreamCatalog, FirstUseFromSeveralThreads)
{
    // Starts as null pointers. Each thread writes only the inner array of its own t, so the
    // threads share no element and need no lock here.
    std::array<std::array<const Stream_Catalog*, Stream_Kind_Count>, 4> seen{};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&seen, t] {
            for (std::size_t i = 0; i < Stream_Kind_Count; ++i) {
                // Thread t starts 3 * t kinds further on and wraps round: thread 0 begins with
                // kind 0, thread 1 with kind 3. Adding a constant before the modulo still visits
                // each kind exactly once, so no pointer in seen stays null.
                const std::size_t kind = (i + t * 3) % Stream_Kind_Count;
                seen[t][kind] = &Catalog_Of(kind);
            }
        });
    // The joins must come before seen is read: they make the threads' writes visible here, and
    // destroying a thread that is still joinable would end the program.
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t kind = 0; kind < Stream_Kind_Count; ++kind) {
        // Checking the rows for thread 0 is enough, since the loop below requires the other
        // threads to hold the same address.
        EXPECT_GT(seen[0][kind]->Rows(), 0u) << kind;
        for (std::size_t t = 1; t < seen.size(); ++t)
            EXPECT_EQ(seen[t][kind], seen[0][kind]) << kind << " " << t;
        // A later call gives the same address too, so a catalog is neither rebuilt nor moved after
        // its first use.
        EXPECT_EQ(&Catalog_Of(kind), seen[0][kind]) << kind;
    }
}

} // namespace

// Values are milliseconds. 5025000 is 5025 s, that is 3600 + 23 * 60 + 45, hence 1h 23mn 45s.
// String and String2 keep the two largest units, String1 goes down to milliseconds and String3 is
// the clock form. Zero leaves the worded forms empty but still has a clock form, a minus sign goes
// once in front, and hours do not roll over into days. A joined value is converted part by part.
TEST_F(Readable_Test, Durations)
{
    struct Case { const char16_t* Value; const char* S; const char* S1; const char* S2; const char* S3; };
    const Case cases[] = {
        {u"5025000", "1h 23mn", "1h 23mn 45s 0ms", "1h 23mn", "01:23:45.000"},
        {u"0", "", "", "", "00:00:00.000"},
        {u"-1500", "-1s 500ms", "-1s 500ms", "-1s 500ms", "-00:00:01.500"},
        {u"1000 / 2000", "1s 0ms / 2s 0ms", "1s 0ms / 2s 0ms", "1s 0ms / 2s 0ms", "00:00:01.000 / 00:00:02.000"},
        // 30 days: past 2^31 ms.
        {u"2592000000", "720h 0mn", "720h 0mn 0s 0ms", "720h 0mn", "720:00:00.000"},
    };
    for (const Case& c : cases) {
        // Replaces, because a plain write would join the cases with " / ". The derived texts must
        // be replaced as well: the case of 0 expects empty texts right after a case that filled
        // them.
        P.Put(Stream_Audio, 0, "Duration", c.Value, true);
        EXPECT_EQ(P.Get(Stream_Audio, 0, "Duration/String"), c.S) << U8(c.Value);
        EXPECT_EQ(P.Get(Stream_Audio, 0, "Duration/String1"), c.S1) << U8(c.Value);
        EXPECT_EQ(P.Get(Stream_Audio, 0, "Duration/String2"), c.S2) << U8(c.Value);
        EXPECT_EQ(P.Get(Stream_Audio, 0, "Duration/String3"), c.S3) << U8(c.Value);
    }
}

TEST_F(Readable_Test, SizesAndTheirShareOfTheFile)
{
    // The file size goes in first, so that it is there when the stream size is written and its
    // share is worked out: 1234567 / 2469134 = 0.5.
    P.Put(Stream_General, 0, "FileSize", u"2469134");
    P.Put(Stream_Audio, 0, "StreamSize", u"1234567");
    // 1234567 / 1048576 is 1.1774; String1 to String4 show it with one to four significant digits.
    EXPECT_EQ(P.Get(Stream_Audio, 0, "StreamSize/String1"), "1 MiB");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "StreamSize/String2"), "1.2 MiB");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "StreamSize/String3"), "1.18 MiB");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "StreamSize/String4"), "1.177 MiB");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "StreamSize_Proportion"), "0.50000");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "StreamSize/String"), "1.18 MiB (50%)");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "StreamSize/String5"), "1.18 MiB (50%)");
    EXPECT_EQ(P.Get(Stream_General, 0, "FileSize/String"), "2.35 MiB");

    // Larger than the file: no share.
    P.Put(Stream_Video, 0, "Source_StreamSize", u"5000000");
    // 5000000 is more than the 2469134 of the file, so the text stands without a percentage:
    // 5000000 / 1048576 = 4.77.
    EXPECT_EQ(P.Get(Stream_Video, 0, "Source_StreamSize/String"), "4.77 MiB");
    EXPECT_EQ(P.Get(Stream_Video, 0, "Source_StreamSize_Proportion"), "");

    // The number of digits is fixed, not the number of decimals: 500 gives "500" in three digits
    // and "500.0" in four, 1 gives "1.00" and "1.000". 53687091200 is 50 * 2^30. 0 and 1 take the
    // singular Byte.
    struct Case { const char16_t* Value; const char* String; const char* String4; };
    const Case cases[] = {
        {u"0", "0.00 Byte", "0.000 Byte"}, {u"1", "1.00 Byte", "1.000 Byte"}, {u"500", "500 Bytes", "500.0 Bytes"},
        {u"5497558138880", "5.00 ?iB", "5.000 ?iB"}, {u"53687091200", "50.0 GiB", "50.00 GiB"},
    };
    Parser_State p;  // no file size: no shares
    p.Create(Stream_General);
    p.Create(Stream_Image);
    for (const Case& c : cases) {
        p.Put(Stream_Image, 0, "StreamSize", c.Value, true);
        EXPECT_EQ(p.Get(Stream_Image, 0, "StreamSize/String"), c.String) << U8(c.Value);
        EXPECT_EQ(p.Get(Stream_Image, 0, "StreamSize/String4"), c.String4) << U8(c.Value);
        EXPECT_EQ(p.Get(Stream_Image, 0, "StreamSize_Proportion"), "");
    }

    // A new file size redoes the shares, readable forms on or off; Menu streams excepted.
    P.Create(Stream_Menu);
    Global_Options().Write_ReadByHuman(false);
    // Twice the old file size, so the share of the untouched audio stream falls from 0.5 to 0.25.
    // Its text has to follow although only the General stream was written.
    P.Put(Stream_General, 0, "FileSize", u"4938268", true);
    EXPECT_EQ(P.Get(Stream_Audio, 0, "StreamSize/String"), "1.18 MiB (25%)");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "StreamSize_Proportion"), "0.25000");
}

// Most rates show three significant digits, as 48.0 or 128. For PCM one decimal is kept, so 352800
// reads 352.8 there and 353 for FLAC. Thousands are set apart by a space, joined values are
// converted part by part, and a word such as Variable passes through unchanged.
TEST_F(Readable_Test, RatesAndFrequencies)
{
    struct Case { std::uint32_t Kind; const char16_t* Format; const char* Field; const char16_t* Value; const char* String; };
    const Case cases[] = {
        {Stream_Audio, u"AAC", "BitRate", u"128000", "128 Kbps"},
        {Stream_Audio, u"AAC", "SamplingRate", u"48000", "48.0 KHz"},
        {Stream_Audio, u"AAC", "SamplingRate", u"44100", "44.1 KHz"},
        {Stream_Audio, u"AAC", "BitRate", u"800", "800 bps"},
        {Stream_Video, u"AVC", "BitRate", u"25000000", "25.0 Mbps"},
        {Stream_Audio, u"PCM", "BitRate", u"352800", "352.8 Kbps"},
        {Stream_Audio, u"FLAC", "BitRate", u"352800", "353 Kbps"},
        {Stream_Audio, u"PCM", "BitRate", u"1411200", "1 411.2 Kbps"},
        {Stream_Audio, u"AAC", "BitRate_Maximum", u"Variable", "Variable"},
        {Stream_Audio, u"AAC", "BitRate_Minimum", u"96000 / 128000", "96.0 Kbps / 128 Kbps"},
        {Stream_Video, u"AVC", "BitRate_Minimum", u"6000000000", "6 000 Mbps"},
    };
    for (const Case& c : cases) {
        // The format has to be stored before the rate, since the text of a rate depends on it.
        // Both writes replace, because the cases share one parser state.
        P.Put(c.Kind, 0, "Format", c.Format, true);
        P.Put(c.Kind, 0, c.Field, c.Value, true);
        EXPECT_EQ(P.Get(c.Kind, 0, (std::string(c.Field) + "/String").c_str()), c.String) << U8(c.Value);
    }
}

TEST_F(Readable_Test, CountsAndYesNo)
{
    // The noun follows the number: 2 takes the plural and 1 the singular.
    P.Put(Stream_Audio, 0, "Channel(s)", u"2");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "Channel(s)/String"), "2 channels");
    // Without the replacement the field would hold "2 / 1".
    P.Put(Stream_Audio, 0, "Channel(s)", u"1", true);
    EXPECT_EQ(P.Get(Stream_Audio, 0, "Channel(s)/String"), "1 channel");
    P.Put(Stream_Video, 0, "Width", u"1920");
    EXPECT_EQ(P.Get(Stream_Video, 0, "Width/String"), "1 920 pixels");
    P.Put(Stream_Audio, 0, "Default", u"Yes");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "Default/String"), "Yes");
}

// Settling copies between field families. Title goes to Movie when there is a video stream and to
// Track when there is none; Track or Movie goes back to Title, subfields such as /More and /Url
// included. A numeric genre becomes its name, 17 giving Rock; 200 has no name and becomes
// Genre_200, while 1999 and plain words stay as they are.
TEST_F(Readable_Test, TitleFields)
{
    struct Case { bool Video; std::vector<std::pair<const char*, const char16_t*>> Given;
                  std::vector<std::pair<const char*, const char*>> Expected; };
    const Case cases[] = {
        {true, {{"Title", u"T"}, {"Title/More", u"M"}}, {{"Movie", "T"}, {"Movie/More", "M"}, {"Track", ""}}},
        {false, {{"Title", u"T"}}, {{"Track", "T"}, {"Movie", ""}}},
        {false, {{"Track", u"Song"}, {"Movie/Url", u"u"}}, {{"Title", "Song"}, {"Title/Url", "u"}}},
        {false, {{"Genre", u"17"}}, {{"Genre", "Rock"}}},
        {false, {{"Genre", u"200"}}, {{"Genre", "Genre_200"}}},
        {false, {{"Genre", u"1999"}}, {{"Genre", "1999"}}},
        {false, {{"Genre", u"Jazz"}}, {{"Genre", "Jazz"}}},
    };
    for (const Case& c : cases) {
        // A new state for each case, because the presence of a video stream and fields left from
        // an earlier case would change the outcome.
        Parser_State p;
        p.Create(Stream_General);
        if (c.Video)
            p.Create(Stream_Video);
        for (const auto& [field, value] : c.Given)
            p.Put(Stream_General, 0, field, value);
        // Runs once, after the given fields are in, since the direction of the copy depends on
        // which of them are filled.
        p.Fields().Settle_Title_Fields();
        for (const auto& [field, value] : c.Expected)
            EXPECT_EQ(p.Get(Stream_General, 0, field), value) << field;
    }
    Parser_State none;
    none.Fields().Settle_Title_Fields();  // no General stream: nothing to do
    EXPECT_TRUE(none.Pending.empty());
}

// An identifier that the table lacks becomes the format itself. Expansion erases a profile set
// earlier but keeps a bit depth when the table offers none.
TEST_F(Readable_Test, CodecIdentifierExpansion)
{
    Stream_Fields f = P.Fields();
    P.Put(Stream_Audio, 0, "Format_Profile", u"set by the parser");
    P.Put(Stream_Audio, 0, "BitDepth", u"24");
    f.Expand_Codec_Id(Stream_Audio, 0, CodecId_Matroska, u"A_NOT_IN_THE_TABLE");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "CodecID"), "A_NOT_IN_THE_TABLE");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "Format"), "A_NOT_IN_THE_TABLE");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "Format_Profile"), "");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "BitDepth"), "24");
    // The second call joins the identifier to the first one, while Format is replaced and so stays
    // single.
    f.Expand_Codec_Id(Stream_Audio, 0, CodecId_Matroska, u"A_NOT_IN_THE_TABLE");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "CodecID"), "A_NOT_IN_THE_TABLE / A_NOT_IN_THE_TABLE");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "Format"), "A_NOT_IN_THE_TABLE");

    const WideText id = u"A_AC3";
    // Column 1 of the identifier table is the format and column 2 the hint. The expected texts are
    // read from the table, so the test holds when its wording changes.
    const WideText format = Global_Options().Lookup_CodecId(CodecId_Matroska, Stream_Audio, id, 1);
    // An empty format would make the later comparison meaningless, as an identifier without a
    // format falls back to its own text.
    ASSERT_FALSE(format.empty());
    // A second audio stream, so that nothing joined or left on the first one mixes in.
    P.Create(Stream_Audio);
    f.Expand_Codec_Id(Stream_Audio, 1, CodecId_Matroska, id);
    EXPECT_EQ(P.Get(Stream_Audio, 1, "Format"), U8(format));
    EXPECT_EQ(P.Get(Stream_Audio, 1, "CodecID/Hint"),
              U8(Global_Options().Lookup_CodecId(CodecId_Matroska, Stream_Audio, id, 2)));

    // 10-bit 4:2:2 whatever the table row says, joined to a depth already there.
    f.Expand_Codec_Id(Stream_Video, 0, CodecId_Mpeg4, u"v210");
    // Only the first two characters are compared, which leaves room for a depth joined behind the
    // 10.
    EXPECT_EQ(P.Get(Stream_Video, 0, "BitDepth").substr(0, 2), "10");
    P.Create(Stream_Video);
    P.Put(Stream_Video, 1, "BitDepth", u"8");
    f.Expand_Codec_Id(Stream_Video, 1, CodecId_Riff, u"V210");
    EXPECT_EQ(P.Get(Stream_Video, 1, "BitDepth"), "8 / 10");

    // Chapters share none of these fields; only the named hint is written.
    P.Create(Stream_Chapters);
    f.Expand_Codec_Id(Stream_Chapters, 0, CodecId_Mpeg4, u"x");
    EXPECT_EQ(P.Get(Stream_Chapters, 0, "Format"), "");
}

// The position in the names array is the identity's number, so the order of the entries is what is
// being tested: an identity inserted or moved without its name here makes the names after it
// disagree. The null entry keeps place 7 for Common_Unused_7.
TEST(CommonFields, EveryIdentityLandsOnTheRowOfItsName)
{
    // This test does not use the fixture, so it sets the default options itself before it asks for
    // a catalog.
    Global_Options().Fill_Defaults();
    // The identity names, as the catalogs spell them.
    const char* const names[Common_Field_Count] = {
        "Format", "Format/Info", "Format/Url", "Format_Commercial", "Format_Commercial_IfAny", "Format_Version",
        "Format_Profile", nullptr, "Format_Settings", "InternetMediaType", "CodecID", "CodecID/Info", "CodecID/Hint",
        "CodecID/Url", "CodecID_Description", "Codec", "Codec/String", "Codec/Info", "Codec/Url", "Codec/CC",
        "Duration", "Duration/String", "Duration/String1", "Duration/String2", "Duration/String3",
        "Source_Duration", "Source_Duration/String", "Source_Duration/String1", "Source_Duration/String2",
        "Source_Duration/String3", "BitRate_Mode", "BitRate_Mode/String", "BitRate", "BitRate/String",
        "BitRate_Minimum", "BitRate_Minimum/String", "BitRate_Nominal", "BitRate_Nominal/String", "BitRate_Maximum",
        "BitRate_Maximum/String", "BitRate_Encoded", "BitRate_Encoded/String", "FrameCount", "Source_FrameCount",
        "ColorSpace", "ChromaSubsampling", "Resolution", "Resolution/String", "BitDepth", "BitDepth/String",
        "Compression_Mode", "Compression_Mode/String", "Compression_Ratio", "Delay", "Delay/String",
        "Delay/String1", "Delay/String2", "Delay/String3", "Delay/String4", "Delay_Settings", "Delay_Source",
        "Delay_Source/String", "Delay_Original", "Delay_Original/String", "Delay_Original/String1",
        "Delay_Original/String2", "Delay_Original/String3", "Delay_Original/String4", "Delay_Original_Settings",
        "Delay_Original_Source", "Video_Delay", "Video_Delay/String", "Video_Delay/String1", "Video_Delay/String2",
        "Video_Delay/String3", "Video_Delay/String4", "StreamSize", "StreamSize/String", "StreamSize/String1",
        "StreamSize/String2", "StreamSize/String3", "StreamSize/String4", "StreamSize/String5",
        "StreamSize_Proportion", "Source_StreamSize", "Source_StreamSize/String", "Source_StreamSize/String1",
        "Source_StreamSize/String2", "Source_StreamSize/String3", "Source_StreamSize/String4",
        "Source_StreamSize/String5", "Source_StreamSize_Proportion", "StreamSize_Encoded",
        "StreamSize_Encoded/String", "StreamSize_Encoded/String1", "StreamSize_Encoded/String2",
        "StreamSize_Encoded/String3", "StreamSize_Encoded/String4", "StreamSize_Encoded/String5",
        "StreamSize_Encoded_Proportion", "Source_StreamSize_Encoded", "Source_StreamSize_Encoded/String",
        "Source_StreamSize_Encoded/String1", "Source_StreamSize_Encoded/String2",
        "Source_StreamSize_Encoded/String3", "Source_StreamSize_Encoded/String4",
        "Source_StreamSize_Encoded/String5", "Source_StreamSize_Encoded_Proportion", "Language", "ServiceName",
        "ServiceProvider",
    };
    // Counts the comparisons made. Without the lower bound after the loops, a lookup that answered
    // -1 for everything would pass, since -1 is skipped.
    int mapped = 0;
    for (std::uint32_t kind = 0; kind < Stream_None; ++kind) {
        const Stream_Catalog& catalog = Catalog_Of(kind);
        for (std::uint32_t id = 0; id < Common_Field_Count; ++id) {
            const std::int32_t index = Locate_Common_Field(id, kind);
            if (index >= 0) {
                EXPECT_EQ(U8(WideText(catalog.Name(std::size_t(index)))), names[id]) << kind << " " << id;
                ++mapped;
            }
        }
    }
    EXPECT_GT(mapped, 400);
    EXPECT_EQ(Locate_Common_Field(Common_Language, Stream_Video), std::int32_t(Field_Video::Language));
    // A real kind may lack a common field: the identity is valid and the answer is still -1.
    EXPECT_EQ(Locate_Common_Field(Common_Language, Stream_General), -1);
    EXPECT_EQ(Locate_Common_Field(Common_Unused_7, Stream_Audio), -1);
    EXPECT_EQ(Locate_Common_Field(Common_Format, Stream_Chapters), -1);
    EXPECT_EQ(Locate_Common_Field(Common_Format, Stream_None), -1);
    // The list above has 111 entries, 0 to 110, so 111 is the first number without a name.
    EXPECT_EQ(Locate_Common_Field(111, Stream_Video), -1);
}
