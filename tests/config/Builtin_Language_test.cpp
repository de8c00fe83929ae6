// The English terms, the ISO 639 code tables and the encoder version tables.
#include "Builtin_Table_Expected.h"
#include "Reference_Text.h"
#include "Table_Split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace {

// Only the 26 ASCII capitals change, whatever the locale: 'F' is 70, and 70 - 65 + 97 gives 102,
// 'f'. Digits, blanks and bytes of multi-byte characters pass through as they are.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Rows are matched by position, so order and repeats count: "tib bo" stands twice in the reference
// and needs two rows in the table.
TEST(BuiltinLanguageCodes, PairsInTableOrder)
{
    const std::pair<const char*, const char*> tables[] = {
        {"Builtin_Language_Codes_3_To_2", Builtin_Table_Expected::Language_Codes_3_To_2},
        {"Builtin_Language_Codes_2_To_3", Builtin_Table_Expected::Language_Codes_2_To_3},
    };
    for (const auto& [name, reference] : tables) {
        // The same checks run for both tables; the trace puts the table's name into a failure
        // message.
        SCOPED_TRACE(name);
        auto pairs = Reference_Text::Parse_Word_Pairs(reference);
        auto t = Table_Split::Load(name);
        // Fatal on purpose, since the loop below uses one index for both lists. A wrong size in
        // the first table also ends the test before the second.
        ASSERT_EQ(t.Rows.size(), pairs.size());
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            EXPECT_EQ(t.Cell(i, 0), pairs[i].first);
            EXPECT_EQ(t.Cell(i, 1), pairs[i].second);
        }
    }
}

TEST(BuiltinLanguageCodes, LookUps)
{
    auto shorten = Table_Split::Load("Builtin_Language_Codes_3_To_2");
    auto lengthen = Table_Split::Load("Builtin_Language_Codes_2_To_3");
    // Keys are lower case; the look-ups lower-case the code first.
    EXPECT_EQ(shorten.Item(Lower("FRE"), 1), "fr");
    // Two three-letter codes may shorten to the same two-letter one, as "ger" and "deu" do here.
    EXPECT_EQ(shorten.Item("ger", 1), "de");
    EXPECT_EQ(shorten.Item("deu", 1), "de");
    EXPECT_EQ(shorten.Item("scc", 1), "sr");
    // Two rows under one key: the first one answers.
    EXPECT_EQ(lengthen.Rows_Keyed("fr").size(), 2u);
    // "fra" stands before "fre" in the table, so swapping those two rows would change this answer.
    // The same holds for "gre" before "ell" under "el".
    EXPECT_EQ(lengthen.Item("fr", 1), "fra");
    EXPECT_EQ(lengthen.Item("de", 1), "deu");
    EXPECT_EQ(lengthen.Item("el", 1), "gre");
    EXPECT_EQ(lengthen.Item("bo", 1), "tib");
}

// Gathers six reference texts into one map of key to text, then compares both ways: every gathered
// key has exactly one row with that text, and every row is either gathered or listed in own.
TEST(BuiltinDefaultLanguage, TermsAsTheReferenceGivesThem)
{
    auto t = Table_Split::Load("Builtin_Default_Language");
    std::set<std::string> keys;
    for (const auto& r : t.Rows)
        EXPECT_TRUE(keys.insert(r[0]).second) << "key twice: " << r[0];

    // A reference row without a value in its second cell is passed over here; the author rows of
    // the configuration text are checked by key alone, through own.
    std::map<std::string, std::string> expected;
    for (const char* md : {Builtin_Table_Expected::Language_Config, Builtin_Table_Expected::Language_Units})
        for (const auto& r : Reference_Text::Parse_Md(md).Rows)
            if (r[1])
                expected[*r[0]] = *r[1];
    // '000 "Blues"; 001 "Classic Rock"; ...'
    std::string_view genres = Builtin_Table_Expected::Language_Genres;
    // For the first entry the opening quote is at 4, so the number is the three characters from 0,
    // "000". The closing quote is at 10, the name is the five characters from 5, "Blues", and the
    // search goes on at 11.
    std::size_t genre_count = 0;
    for (std::size_t at = 0; (at = genres.find('"', at)) != std::string_view::npos; ++genre_count) {
        std::size_t close = genres.find('"', at + 1);
        std::string number(genres.substr(at - 4, 3));
        expected["Genre_" + number] = std::string(genres.substr(at + 1, close - at - 1));
        at = close + 1;
    }
    // Numbers 000 to 147 make 148 entries; a scan that stopped early would show up here.
    EXPECT_EQ(genre_count, 148u);
    std::size_t names = 0;
    for (const auto& [k, v] : Reference_Text::Parse_Pairs(std::string(": ") + Builtin_Table_Expected::Language_Names)) {
        expected[k] = v;
        ++names;
    }
    EXPECT_EQ(names, 191u);
    // '", ", ": ", "About", ...': labels shown as their own key.
    std::string_view labels = Builtin_Table_Expected::Language_Labels;
    // Cutting at quotes rather than commas keeps the first label whole: quotes at 0 and 3 enclose
    // ", ", and the next search starts at 4.
    for (std::size_t at = 0; (at = labels.find('"', at)) != std::string_view::npos;) {
        std::size_t close = labels.find('"', at + 1);
        std::string key(labels.substr(at + 1, close - at - 1));
        // The map already holds the terms gathered above, so this also fails for a label that is a
        // key in one of those lists.
        EXPECT_TRUE(expected.emplace(key, key).second) << "label twice: " << key;
        at = close + 1;
    }
    for (const auto& [k, v] : Reference_Text::Parse_Pairs(std::string(": ") + Builtin_Table_Expected::Language_Texts))
        EXPECT_TRUE(expected.emplace(k, v).second) << "text twice: " << k;
    for (const auto& [k, v] : expected) {
        auto rows = t.Rows_Keyed(k);
        ASSERT_EQ(rows.size(), 1u) << "'" << k << "'";
        EXPECT_EQ(t.Cell(rows[0], 1), v) << "'" << k << "'";
    }
    // The rows whose texts are this system's own; every other row is one of the reference's.
    const std::set<std::string> own = {"  Author_Email", "  Author_Name", "Send HeaderFile", "WebSite_Url"};
    for (const auto& k : own)
        EXPECT_EQ(t.Rows_Keyed(k).size(), 1u) << k;
    for (const auto& r : t.Rows)
        EXPECT_TRUE(expected.count(r[0]) || own.count(r[0])) << "row not in the reference: '" << r[0] << "'";
    // With unique keys and the two checks above, equal totals also show that no key is in both
    // expected and own.
    EXPECT_EQ(t.Rows.size(), expected.size() + own.size());
}

TEST(BuiltinDefaultLanguage, LookUps)
{
    auto t = Table_Split::Load("Builtin_Default_Language");
    // The carriage return at the end belongs to the text.
    EXPECT_EQ(t.Item("Quorvinta_About", 1), "Supply very detailled information\r");
    EXPECT_EQ(t.Item("  Config_Text_ThousandsSeparator", 1), " ");
    EXPECT_EQ(t.Item("  Config_Text_Separator", 1), " : ");
    EXPECT_EQ(t.Item("  Config_Text_ColumnSize", 1), "40");
    EXPECT_EQ(t.Item(" MBps", 1), " MebiBytes");
    EXPECT_EQ(t.Item(" GibiByte1", 1), " GibiBytes");
    EXPECT_EQ(t.Item(" warppoint0", 1), "No warppoints");
    EXPECT_EQ(t.Item("Genre_000", 1), "Blues");
    EXPECT_EQ(t.Item("Genre_147", 1), "Synthpop");
    EXPECT_EQ(t.Item(", ", 1), ", ");
    EXPECT_EQ(t.Item("Channel(s)", 1), "Channel(s)");
    EXPECT_EQ(t.Item("Audio stream(s)", 1), "Audio streams");
    EXPECT_EQ(t.Item("BitRate_Mode_VBR", 1), "Variable");
    EXPECT_EQ(t.Item("ZZ_Automatic_Percent", 1), "100");

    // A language code from its English name: walking the terms in key order, the first
    // "Language_" term whose lower-cased text is the name.
    std::vector<std::pair<std::string, std::string>> sorted;
    // A row may consist of its key alone, so the second cell is read only if it exists.
    for (const auto& r : t.Rows)
        sorted.emplace_back(r[0], r.size() > 1 ? r[1] : "");
    std::sort(sorted.begin(), sorted.end());
    // The prefix has nine characters, so "Language_fr" leaves "fr". The key "  Language_Name",
    // whose text is "English", sorts earlier but starts with blanks and fails the prefix test. An
    // unknown name gives an empty string.
    auto code_of = [&](const std::string& name) {
        for (const auto& [k, v] : sorted)
            if (Lower(v) == Lower(name) && k.rfind("Language_", 0) == 0)
                return k.substr(9);
        return std::string();
    };
    EXPECT_EQ(code_of("french"), "fr");
    EXPECT_EQ(code_of("English (Great Britain)"), "en-gb");
    EXPECT_EQ(code_of("Ndebele"), "nd") << "two codes share the name; key order decides";
    EXPECT_EQ(code_of("Francais"), "");
}

TEST(BuiltinEncoderVersions, RowsInTableOrder)
{
    const std::pair<const char*, const char*> tables[] = {
        {"Builtin_DivX_Builds", Builtin_Table_Expected::DivX_Builds},
        {"Builtin_XviD_Builds", Builtin_Table_Expected::XviD_Builds},
        {"Builtin_Vorbis_Vendors", Builtin_Table_Expected::Vorbis_Vendors},
    };
    for (const auto& [name, reference] : tables) {
        SCOPED_TRACE(name);
        auto ref = Reference_Text::Parse_Md(reference);
        auto t = Table_Split::Load(name);
        // The table has one row more than the reference, the source note at index 0, so reference
        // row i is compared with table row i + 1.
        ASSERT_EQ(t.Rows.size(), ref.Rows.size() + 1);
        EXPECT_EQ(t.Cell(0, 0), "Main source") << "a source note before the builds";
        for (std::size_t i = 0; i < ref.Rows.size(); ++i)
            for (std::size_t c = 0; c < 3; ++c)
                EXPECT_EQ(t.Cell(i + 1, c), *ref.Rows[i][c]) << *ref.Rows[i][0];
    }
    auto mainconcept = Table_Split::Load("Builtin_MainConcept_Avc_Builds");
    // This table has no source-note row; its single row is the build itself.
    ASSERT_EQ(mainconcept.Rows.size(), 1u);
    EXPECT_EQ(mainconcept.Item("2.0.1889", 1), "2.0.1889");
    EXPECT_EQ(mainconcept.Item("2.0.1889", 2), "UTC 2006-01-11");
}

TEST(BuiltinEncoderVersions, LookUps)
{
    auto vorbis = Table_Split::Load("Builtin_Vorbis_Vendors");
    EXPECT_EQ(vorbis.Item("Xiph.Org libVorbis I 20020717", 1), "1.0");
    EXPECT_EQ(vorbis.Item("Xiph.Org libVorbis I 20020717", 2), "UTC 2002-07-17");
    EXPECT_EQ(vorbis.Item("Xiphophorus libVorbis I 20010615", 1), "1.0 RC1");
    EXPECT_EQ(vorbis.Item("Xiphophorus libVorbis I 20010615", 2), "UTC 2001-06-15");
    auto divx = Table_Split::Load("Builtin_DivX_Builds");
    EXPECT_EQ(divx.Item("1429", 1), ">5.3.0, <5.9.0");
    // A build with no known date is still found, and its date cell reads as empty.
    EXPECT_EQ(divx.Item("1429", 2), "");
    EXPECT_EQ(divx.Item("413", 1), "5.0.0");
    // Starts at row 1 to leave out the source note, and adds 1 for each row whose date cell is
    // empty.
    auto undated = [](const Table_Split::Table& t) {
        std::size_t n = 0;
        for (std::size_t i = 1; i < t.Rows.size(); ++i)
            n += t.Cell(i, 2).empty();
        return n;
    };
    EXPECT_EQ(undated(divx), 7u);
    EXPECT_EQ(undated(Table_Split::Load("Builtin_XviD_Builds")), 3u);
}

} // namespace
