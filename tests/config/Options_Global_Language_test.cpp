/*
 * Checks how Options_Global turns texts into terms, translated field catalogs, amounts with units,
 * report templates and mapped field names. Each test sets options as key and value texts through
 * Apply_Option and reads the result back through the look-ups. Where a built-in term is the
 * expected answer, it mostly comes from a second object left in its default language. Catalogs
 * depend on the order of calls: one handed out before a language change keeps its old names, one
 * requested afterwards has the new ones.
 */
#include "config/Options_Global.h"

#include "config/Test_Support.h"

using QuorvintaLib::Options_Global;
using OrnLib::TextGrid;
using OrnLib::WideText;

namespace {

// The reference comes from a fresh object, so a test can switch the language of its own options
// without changing the expected term. Leading blanks belong to the key, as in " frame1".
WideText English_Term(const char* key)
{
    Options_Global english;
    english.Fill_Defaults();
    return english.Translate_Text(W(key));
}

} // namespace

TEST(Options_Global_Language, Raw_Language_Shows_Names_Untranslated)
{
    Options_Global options;
    options.Fill_Defaults();
    auto before = options.Field_Definitions_Of_Kind(1);
    options.Apply_Option(W("language"), W("raw"));
    EXPECT_TRUE(options.Read_Language_Raw());
    EXPECT_EQ(U8(options.Translate_Text(W("Duration"))), "Duration");
    // Raw mode is not a plain echo: these two settings get fixed answers, 32 and an empty text,
    // instead of their own names.
    EXPECT_EQ(U8(options.Translate_Text(W("  Config_Text_ColumnSize"))), "32");
    EXPECT_EQ(U8(options.Translate_Text(W("  Config_Text_ThousandsSeparator"))), "");

    // Loaded catalogs follow: column 4 holds the names themselves, suffixes included.
    auto video = options.Field_Definitions_Of_Kind(1);
    EXPECT_NE(video, before) << "a new catalog is swapped in";
    std::size_t row = video->Row_Where(0, W("Duration/String1"));
    ASSERT_NE(row, TextGrid::npos);
    EXPECT_EQ(U8(video->Cell(row, 4)), "Duration/String1");
    // The catalog handed out before keeps its content.
    EXPECT_EQ(before->Cell(row, 4), English_Term("Duration"));
}

TEST(Options_Global_Language, Partial_Table_Overrides_The_English_Terms)
{
    Options_Global options;
    // The second row has no separator, so "Video" gets an empty term instead of keeping its name.
    // Terms absent from the table, such as "Duration", stay English.
    options.Apply_Option(W("language"), W("Audio;Son\r\nVideo"));
    EXPECT_FALSE(options.Read_Language_Raw());
    EXPECT_EQ(U8(options.Translate_Text(W("Audio"))), "Son");
    EXPECT_EQ(U8(options.Translate_Text(W("Video"))), "");
    EXPECT_EQ(options.Translate_Text(W("Duration")), English_Term("Duration"));
    // A text with " / " is translated part by part, and a part without a term stays as it is.
    EXPECT_EQ(U8(options.Translate_Text(W("Audio / Audio"))), "Son / Son");
    EXPECT_EQ(U8(options.Translate_Text(W("Not a term / Audio"))), "Not a term / Son");

    // Catalogs loaded after the change are translated at their load.
    auto audio = options.Field_Definitions_Of_Kind(2);
    std::size_t kind = audio->Row_Where(0, W("StreamKind"));
    ASSERT_NE(kind, TextGrid::npos);
    // "StreamKind" is not in the partial table, so column 4 falls back to its English term.
    EXPECT_EQ(audio->Cell(kind, 4), English_Term("StreamKind"));
}

TEST(Options_Global_Language, Field_Names_Are_Translated_By_Their_Parts)
{
    Options_Global options;
    options.Apply_Option(W("language"), W("Duration;Dauer\r\nEncoded_Library;Bibliothek\r\nName;Bezeichnung\r\n ms;Millisekunden"));
    auto general = options.Field_Definitions_Of_Kind(0);
    // A suffix such as "/String3" is dropped from the translated name, while in
    // "Encoded_Library/Name" both parts are translated and joined again with "/".
    const struct {
        const char* Field;
        const char* Name;
    } cases[] = {
        {"Duration", "Dauer"},
        {"Duration/String3", "Dauer"},
        {"Encoded_Library/Name", "Bibliothek/Bezeichnung"},
    };
    for (const auto& c : cases) {
        std::size_t row = general->Row_Where(0, W(c.Field));
        ASSERT_NE(row, TextGrid::npos) << c.Field;
        EXPECT_EQ(U8(general->Cell(row, 4)), c.Name) << c.Field;
    }
    std::size_t duration = general->Row_Where(0, W("Duration"));
    // Column 2 keeps the unit as the catalog defines it; the translation goes to column 5. The
    // term is found only with its leading blank.
    EXPECT_EQ(U8(general->Cell(duration, 2)), " ms");
    EXPECT_EQ(U8(general->Cell(duration, 5)), "Millisekunden");
}

// Translating a text found in a file must not grow the term map.
TEST(Options_Global_Language, Translation_Does_Not_Store_Unknown_Texts)
{
    Options_Global options;
    options.Fill_Defaults();
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(options.Translate_Text(W("no such term ") + WideText::Text_Of_U32(i)),
                  W("no such term ") + WideText::Text_Of_U32(i));
    // Nothing to observe but the answers: the map is shared and immutable, and a
    // concurrent reader would see a change under it (see the concurrency test).
}

TEST(Options_Global_Language, Translate_Amount)
{
    Options_Global options;
    options.Fill_Defaults();
    // A unit has numbered forms, stored under the unit followed by a digit. The leading blank is
    // part of the term, so it is appended straight to the number.
    WideText frame1 = English_Term(" frame1");
    WideText frame2 = English_Term(" frame2");
    WideText frame3 = English_Term(" frame3");
    WideText thousands = English_Term("  Config_Text_ThousandsSeparator");
    WideText point = English_Term("  Config_Text_FloatSeparator");
    ASSERT_FALSE(frame1.empty());

    EXPECT_EQ(options.Translate_Amount(W("1234.5"), W(" frame"), false), W("1") + thousands + W("234") + point + W("5") + frame3);
    // Only one separator is placed, before the last three digits: 12345678 becomes 12345 and 678,
    // not three groups.
    EXPECT_EQ(options.Translate_Amount(W("12345678"), W(" frame"), false), W("12345") + thousands + W("678") + frame3);
    // With true as the last argument the unit is looked up without a form number.
    EXPECT_EQ(options.Translate_Amount(W("5"), W(" frame"), true), W("5") + English_Term(" frame"));
    // A sign is not a digit: no separator between it and three digits.
    EXPECT_EQ(options.Translate_Amount(W("-123"), W(" frame"), true), W("-123") + English_Term(" frame"));
    EXPECT_EQ(options.Translate_Amount(W("-123.5"), W(" frame"), true), W("-123") + point + W("5") + English_Term(" frame"));
    EXPECT_EQ(options.Translate_Amount(W("-1234"), W(" frame"), true), W("-1") + thousands + W("234") + English_Term(" frame"));
    EXPECT_EQ(U8(options.Translate_Amount(W(""), W(" frame"), false)), "");
    // An exact "0" is replaced as a whole by the zero form, digit included. "00" is not that case:
    // it keeps its digits and takes form 1.
    EXPECT_EQ(options.Translate_Amount(W("0"), W(" warppoint"), false), English_Term(" warppoint0"));
    EXPECT_EQ(options.Translate_Amount(W("00"), W(" warppoint"), false), W("00") + English_Term(" warppoint1"));
    // A language without the zero form of a unit shows 0 as any other number, not the key.
    ASSERT_EQ(options.Translate_Text(W(" Byte0")), W(" Byte0"));
    EXPECT_EQ(options.Translate_Amount(W("0"), W(" Byte"), false), W("0") + English_Term(" Byte3"));

    // 1 takes form 1, but 21 and 101 take form 3. 22 and 102 follow 2 into form 2.
    const struct {
        const char* Value;
        int Form;
    } forms[] = {{"1", 1}, {"2", 2}, {"4", 2}, {"5", 3}, {"11", 3}, {"20", 3}, {"21", 3},
                 {"22", 2}, {"100", 3}, {"101", 3}, {"102", 2}};
    for (const auto& f : forms) {
        WideText unit = f.Form == 1 ? frame1 : f.Form == 2 ? frame2 : frame3;
        EXPECT_EQ(options.Translate_Amount(W(f.Value), W(" frame"), false), W(f.Value) + unit) << f.Value;
    }

    // A language that maps the first form to nothing shows the unit itself.
    options.Apply_Option(W("language"), W(" byte1"));
    EXPECT_EQ(options.Translate_Amount(W("3"), W(" byte"), false), W("3") + English_Term(" byte"));
}

class Options_Global_Inform : public Config_Folder_Test {};

TEST_F(Options_Global_Inform, Details_Summary_And_Templates)
{
    Options_Global options;
    options.Apply_Option(W("inform"), W("General;%Format%"));
    EXPECT_EQ(U8(options.Apply_Option(W("inform_get"), W(""))), "General;%Format%");
    EXPECT_EQ(U8(options.Apply_Option(W("inform_replace_get"), W(""))), "General;%Format%");
    EXPECT_EQ(U8(options.Lookup_Report_Text(W("General"))), "%Format%");
    EXPECT_EQ(U8(options.Lookup_Report_Text(W("Video"))), "");

    // "Details" sets the trace level and is not stored as a template. 0.5 is exact in binary, so
    // comparing for equality works.
    options.Apply_Option(W("inform"), W("Details;0.5"));
    EXPECT_EQ(options.Read_Trace_Level(), 0.5f);
    EXPECT_EQ(U8(options.Read_Inform()), "General;%Format%") << "kept by Details";

    // The summary brings its own templates and sets the trace level back to 0.
    options.Apply_Option(W("output"), W("Summary"));
    EXPECT_EQ(options.Read_Trace_Level(), 0.0f);
    EXPECT_EQ(options.Lookup_Report_Text(W("Video")).substr(0, 20), W("[%Language/String%, "));
    EXPECT_EQ(OrnLib::TextGrid(options.Read_Inform()).size(), 6u);

    // Both kinds of line end, CR LF and a lone LF, become the four visible characters \r\n, so the
    // template holds no real line break.
    Write_File("general.txt", "line one\r\nline two\nend");
    EXPECT_EQ(U8(options.Apply_Option(W("inform"), W("General;file://") + Wide("general.txt"))), "");
    EXPECT_EQ(U8(options.Lookup_Report_Text(W("General"))), "line one\\r\\nline two\\r\\nend");

    // A failed read also replaces the earlier template with an empty text; the old one is not
    // kept.
    WideText answer = options.Apply_Option(W("inform"), W("General;file://") + Wide("missing.txt"));
    EXPECT_FALSE(answer.empty()) << "an unreadable template file is reported";
    EXPECT_EQ(U8(options.Lookup_Report_Text(W("General"))), "");
}

TEST(Options_Global_Language, Inform_Replace_Keeps_Pairs)
{
    Options_Global options;
    // The row with three cells is skipped, and the second "a" replaces the first, which leaves the
    // one pair a;f.
    options.Apply_Option(W("inform_replace"), W("a;b\r\nc;d;e\r\na;f"));
    OrnLib::TextGrid pairs = options.Read_Inform_Replace();
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(U8(pairs.Join()), "a;f");
}

TEST(Options_Global_Language, Custom_Mapping_Reads_Never_Insert)
{
    Options_Global options;
    EXPECT_EQ(U8(options.Apply_Option(W("custommapping"), W("MP4,Album,Title"))), "");
    // A mapping needs three parts. With two, the answer is still empty, but nothing is stored.
    EXPECT_EQ(U8(options.Apply_Option(W("custommapping"), W("MP4,Artist"))), "");
    EXPECT_TRUE(options.Has_Mapped_Field(W("MP4"), W("Album")));
    EXPECT_EQ(U8(options.Mapped_Field_Name(W("MP4"), W("Album"))), "Title");
    EXPECT_FALSE(options.Has_Mapped_Field(W("MP4"), W("Artist")));

    // Each read of an unknown name is followed by a test for it, since a look-up that inserted an
    // empty entry would show up there.
    EXPECT_EQ(U8(options.Mapped_Field_Name(W("MP4"), W("Genre"))), "");
    EXPECT_FALSE(options.Has_Mapped_Field(W("MP4"), W("Genre"))) << "asking stores nothing";
    EXPECT_EQ(U8(options.Mapped_Field_Name(W("ID3v2"), W("Album"))), "");
    EXPECT_FALSE(options.Has_Mapped_Field(W("ID3v2"), W("Album")));
}
