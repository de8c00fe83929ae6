/*
 * Checks the built-in tables and the look-ups that Options_Global answers from them. The loaders
 * are read directly first; then the whole tables they fill serve as the reference for the term
 * index and for the single-row look-ups. Further tests cover keys, kinds and families without an
 * answer, and catalogs loaded on request. The last test runs look-ups in several threads while
 * another changes the language.
 */
#include "config/Builtin_Table_Data.h"
#include "config/Builtin_Tables.h"
#include "config/Options_Global.h"

#include "config/Test_Support.h"

#include <atomic>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

using QuorvintaLib::Options_Global;
using OrnLib::RowMap;
using OrnLib::TextGrid;
using OrnLib::WideText;

TEST(Builtin_Tables, Loaders_Read_The_Embedded_Text)
{
    RowMap formats;
    QuorvintaLib::Load_Builtin_Formats(formats);
    // A lower bound, so that formats can be added to the table without changing the test.
    EXPECT_GE(formats.size(), 135u);
    // A key may own several rows, so code that needs all of them must walk the range of the key.
    EXPECT_EQ(formats.count(W("HLS")), 2u);
    EXPECT_EQ(U8(formats.Item_Of(W("DV"), 9)), "Lossy");
    EXPECT_EQ(U8(formats.Item_Of(W("HLS"), 8)), "");
    EXPECT_EQ(U8(formats.Item_Of(W("HLS"), 9)), "");
    EXPECT_EQ(U8(formats.Separators[0]), "\r\n");
    // Key order, whatever the order of the text.
    auto aac = formats.find(W("AAC"));
    auto adif = formats.find(W("ADIF"));
    ASSERT_NE(aac, formats.end());
    ASSERT_NE(adif, formats.end());
    EXPECT_LT(std::distance(formats.begin(), aac), std::distance(formats.begin(), adif));

    TextGrid video;
    QuorvintaLib::Load_Builtin_Fields_Video(video);
    EXPECT_EQ(U8(video.Cell(3, 0)), "StreamKind");
    EXPECT_EQ(U8(video.Cell(3, 1)), "Video");
    EXPECT_EQ(U8(video.Separator(0)), "\r\n");
    // Join writes the CR LF line ends back, so the separators found at load survive a round trip.
    EXPECT_NE(video.Join().find(u"\r\n"), WideText::npos);
    TextGrid chapters;
    QuorvintaLib::Load_Builtin_Fields_Chapters(chapters);
    EXPECT_EQ(U8(chapters.Cell(2, 1)), "Chapters");

    OrnLib::TermMap english;
    QuorvintaLib::Load_Builtin_Default_Language(english);
    EXPECT_EQ(U8(english.Lookup(W("Language_fr"))), "French");
}

// The index of the built-in terms reads its text as a term map's split does: the same
// keys and terms, a repeated key keeping its last term, a CR before the LF in the term.
TEST(Options_Global_Tables, Builtin_Terms_Read_As_A_Term_Map)
{
    const std::u16string_view texts[] = {
        u"a;1\nb;2;x\nno separator\n;empty key\na;again\r\nlast;line",
        QuorvintaLib::Builtin_Table_Units("Builtin_Default_Language"),
    };
    for (std::u16string_view text : texts) {
        const QuorvintaLib::Builtin_Terms terms(text);
        OrnLib::TermMap map;
        map.Split(WideText(text));
        EXPECT_GT(map.size(), 3u);
        EXPECT_EQ(terms.Size(), map.size());
        // The comparison runs both ways: the walk shows that the index holds nothing the map
        // lacks, the second loop that no key of the map is missing. The count would reveal a
        // repeated key being visited twice.
        std::size_t walked = 0;
        terms.For_Each([&](std::u16string_view key, std::u16string_view term) {
            ++walked;
            EXPECT_EQ(map.Lookup(WideText(key)), term) << U8(WideText(key));
        });
        EXPECT_EQ(walked, map.size());
        for (const auto& [key, term] : map) {
            const std::optional<std::u16string_view> found = terms.Find(key);
            ASSERT_TRUE(found) << U8(key);
            EXPECT_EQ(*found, term) << U8(key);
        }
    }
    // A missing key gives an empty optional, which a caller can tell apart from a key whose term
    // is empty.
    EXPECT_FALSE(QuorvintaLib::Builtin_Terms(u"a;1").Find(u"b"));
}

// Look-ups of single rows, which split only the rows asked for, answer as the whole
// loaded tables do, for every key of the codec, codec-identifier and language tables.
TEST(Options_Global_Tables, Row_Look_Ups_Answer_As_The_Whole_Tables)
{
    Options_Global options;
    // The position in this array is the kind number, so kind 1 must stay "V" and kind 2 "A" to
    // match column 3 of the codec rows.
    const WideText letters[] = {W("G"), W("V"), W("A"), W("T")}; // kinds 0 to 3
    auto codecs = options.Codecs_Table();
    ASSERT_GT(codecs->size(), 1000u);
    // A row is indexed by the same column number as the look-ups, so going up to and including its
    // size also compares the answers one column past its end.
    for (const auto& [key, row] : *codecs)
        for (std::size_t column = 0; column <= row.size(); ++column) {
            EXPECT_EQ(options.Lookup_Codec(key, column), codecs->Item_Of(key, column)) << U8(key);
            for (std::size_t kind = 0; kind < 4; ++kind)
                EXPECT_EQ(options.Lookup_Codec_Of_Kind(kind, key, column),
                          codecs->Item_Of_Matching(key, column, letters[kind]))
                    << U8(key);
        }
    for (std::size_t family = 0; family < QuorvintaLib::CodecId_Family_Count; ++family)
        for (std::size_t kind = 0; kind < QuorvintaLib::Stream_Kind_Count; ++kind) {
            // Inside these bounds the result can be dereferenced: a pair without a table, such as
            // family 2 with kind 3, gives an empty table and not null.
            auto table = options.CodecId_Table(family, kind);
            for (const auto& [key, row] : *table)
                for (std::size_t column = 0; column <= row.size(); ++column)
                    EXPECT_EQ(options.Lookup_CodecId(family, kind, key, column), table->Item_Of(key, column))
                        << family << " " << kind << " " << U8(key);
        }
    OrnLib::RowMap short_codes, long_codes;
    QuorvintaLib::Load_Builtin_Language_Codes_3_To_2(short_codes);
    QuorvintaLib::Load_Builtin_Language_Codes_2_To_3(long_codes);
    for (const auto& [key, row] : short_codes) {
        // The look-ups ignore the case of a code by searching its lower-case form, so the
        // reference has to be asked with the lowered key too.
        WideText lower = key;
        lower.Lowercase_In_Place();
        EXPECT_EQ(options.Shorten_Language_Code(key), short_codes.Item_Of(lower, 1)) << U8(key);
    }
    for (const auto& [key, row] : long_codes) {
        WideText lower = key;
        lower.Lowercase_In_Place();
        EXPECT_EQ(options.Lengthen_Language_Code(key), long_codes.Item_Of(lower, 1)) << U8(key);
    }
}

TEST(Options_Global_Tables, Look_Ups)
{
    Options_Global options;
    EXPECT_EQ(U8(options.Lookup_Format(W("DV"), 4)), "DvdDif");
    EXPECT_EQ(U8(options.Lookup_Format(W("dv"), 4)), "") << "exact keys";
    // Comparing addresses shows that a miss returns a reference to the one shared empty text,
    // which stays valid after the call.
    EXPECT_EQ(&options.Lookup_Format(W("no such format"), 1), &OrnLib::Empty_Text());

    // Shortening and lengthening are not exact inverses: "FRE" gives "fr", but "fr" gives "fra".
    EXPECT_EQ(U8(options.Shorten_Language_Code(W("FRE"))), "fr");
    EXPECT_EQ(U8(options.Lengthen_Language_Code(W("fr"))), "fra");
    EXPECT_EQ(U8(options.Find_Language_Code(W("french"))), "fr");
    EXPECT_EQ(U8(options.Find_Language_Code(W("no language"))), "");

    // Out of range families and kinds, and pairs without a table.
    EXPECT_EQ(&options.Lookup_CodecId(4, 1, W("x"), 1), &OrnLib::Empty_Text());
    EXPECT_EQ(&options.Lookup_CodecId(0, 7, W("x"), 1), &OrnLib::Empty_Text());
    EXPECT_EQ(&options.Lookup_CodecId(2, 3, W("x"), 1), &OrnLib::Empty_Text());
    EXPECT_TRUE(options.CodecId_Table(2, 3)->empty());
    // Only here is the answer null, for a family out of range, so callers with an unchecked family
    // must test the pointer.
    EXPECT_EQ(options.CodecId_Table(4, 0), nullptr);
    EXPECT_FALSE(options.CodecId_Table(3, 1)->empty());
}

TEST(Options_Global_Tables, Codec_Of_Kind_Matches_The_Kind_Letter)
{
    Options_Global options;
    auto codecs = options.Codecs_Table();
    // Find a key stored with both a video and an audio row, and one with a video row.
    WideText both;
    // Stepping by row scans the range of a repeated key more than once, which is harmless. The
    // loop ends at the first key that has both kinds.
    for (auto it = codecs->begin(); it != codecs->end() && both.empty(); ++it) {
        auto range = codecs->equal_range(it->first);
        bool v = false, a = false;
        for (auto r = range.first; r != range.second; ++r) {
            // Rows can be shorter than four cells, so the size is tested before column 3 is read.
            v |= r->second.size() > 3 && r->second[3] == u"V";
            a |= r->second.size() > 3 && r->second[3] == u"A";
        }
        if (v && a)
            both = it->first;
    }
    // These checks depend on the table data and are passed over when no key has both kinds.
    if (!both.empty()) {
        EXPECT_EQ(U8(options.Lookup_Codec_Of_Kind(1, both, 3)), "V");
        EXPECT_EQ(U8(options.Lookup_Codec_Of_Kind(2, both, 3)), "A");
        EXPECT_EQ(U8(options.Lookup_Codec_Of_Kind(3, both, 3)), "");
    }
    const WideText& key = codecs->begin()->first;
    EXPECT_EQ(U8(options.Lookup_Codec(key, 0)), U8(key));
    EXPECT_EQ(&options.Lookup_Codec_Of_Kind(7, key, 0), &OrnLib::Empty_Text()) << "kind 7 matches a blank";
    // A kind number beyond the known ones also ends at the shared empty text and does not fall
    // back to some row of the key.
    EXPECT_EQ(&options.Lookup_Codec_Of_Kind(9, key, 0), &OrnLib::Empty_Text());
}

TEST(Options_Global_Tables, Catalogs_Load_On_Their_Own_Request)
{
    // Fill_Defaults is not called here: asking for a catalog is enough to load it together with
    // the terms it needs.
    Options_Global options;
    EXPECT_EQ(options.Field_Definitions_Of_Kind(7), QuorvintaLib::Empty_Field_Catalog());
    EXPECT_TRUE(options.Field_Definitions_Of_Kind(7)->empty());

    auto video = options.Field_Definitions_Of_Kind(1);
    EXPECT_EQ(video->size(), 248u);
    EXPECT_EQ(U8(options.Field_Definition_Cell(1, 3, 1)), "Video");
    // A row, a column or a kind out of range each give an empty text, so callers need no bounds
    // check of their own.
    EXPECT_EQ(U8(options.Field_Definition_Cell(1, 100000, 0)), "");
    EXPECT_EQ(U8(options.Field_Definition_Cell(1, 3, 50)), "");
    EXPECT_EQ(U8(options.Field_Definition_Cell(8, 3, 1)), "");
    EXPECT_EQ(options.Field_Definitions_Of_Kind(1), video) << "loaded once";

    // Translated at load, in the current language.
    std::size_t kind = video->Row_Where(0, W("StreamKind"));
    EXPECT_EQ(U8(video->Cell(kind, 4)), "Kind of stream");
}

// Look-ups in one thread while another changes the language or lists the
// tables: every answer comes from a whole table, old or new, never a table that
// changes or goes away under the reader.
TEST(Options_Global_Tables, Look_Ups_While_The_Language_Changes)
{
    Options_Global options;
    options.Fill_Defaults();
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};

    std::thread changer([&] {
        // Sixty steps run each of the four cases 15 times. The listings in cases 2 and 3 are
        // called for their table access, and their answers are dropped.
        for (int i = 0; i < 60; ++i) {
            switch (i % 4) {
            case 0: options.Apply_Option(W("language"), W("Duration;Dauer\r\nVideo;Bild")); break;
            case 1: options.Apply_Option(W("language"), W("raw")); break;
            case 2: options.Apply_Option(W("info_codecs"), W("")); break;
            case 3: options.Apply_Option(W("info_parameters"), W("")); break;
            }
        }
        stop = true;
    });

    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&, t] {
            // The second condition keeps the readers going until 10 rounds are done in total, even
            // if the changer finishes before they start.
            while (!stop || rounds < 10) {
                WideText duration = options.Translate_Text(W("Duration"));
                EXPECT_TRUE(duration == u"Dauer" || duration == u"Duration" || duration == W("Duration"))
                    << U8(duration);
                // The local handle keeps this catalog alive while its rows are walked, even when
                // the changer swaps in a new one. Each of the three readers takes its own kind, 0
                // to 2.
                auto catalog = options.Field_Definitions_Of_Kind(std::size_t(t % 3));
                std::size_t cells = 0;
                for (const auto& row : *catalog)
                    cells += row.size();
                EXPECT_GT(cells, 0u);
                // Formats do not depend on the language, so a plain reference must stay valid
                // while the terms are exchanged.
                const WideText& format = options.Lookup_Format(W("MPEG-4"), 4);
                EXPECT_EQ(U8(format), "Mpeg4");
                EXPECT_FALSE(options.Field_Definition_Cell(0, 0, 0).empty());
                // The answer is not compared, since separators and unit depend on the language of
                // the moment.
                options.Translate_Amount(W("1234"), W(" frame"), false);
                ++rounds;
            }
        });
    // The changer is joined first because its end sets the stop flag. All threads use locals of
    // this test by reference, so they must be joined before it returns.
    changer.join();
    for (auto& r : readers)
        r.join();
    EXPECT_GE(rounds.load(), 10);
}
