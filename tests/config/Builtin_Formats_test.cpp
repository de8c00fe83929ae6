// Builtin_Formats and Builtin_Summary_Templates against the reference rows.
#include "Builtin_Table_Expected.h"
#include "Reference_Text.h"
#include "Table_Split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(BuiltinFormats, RowsInTableOrder)
{
    auto ref = Reference_Text::Parse_Md(Builtin_Table_Expected::Formats);
    ASSERT_EQ(ref.Rows.size(), 135u);
    // The reference lists "HLS" once; the table holds that row twice, one after the other.
    std::vector<std::vector<std::optional<std::string>>> expected;
    for (const auto& r : ref.Rows) {
        expected.push_back(r);
        if (*r[0] == "HLS")
            expected.push_back(r);
    }
    // Reference column -> table column.
    const std::size_t to_table[] = {0, 1, 3, 4, 5, 6, 7, 9};
    auto t = Table_Split::Load("Builtin_Formats");
    ASSERT_EQ(t.Rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(*expected[i][0]);
        for (std::size_t c = 0; c < 8; ++c)
            EXPECT_EQ(t.Cell(i, to_table[c]), *expected[i][c]) << ref.Header[c];
    }
}

TEST(BuiltinFormats, KeyedRowsAndKeyOrder)
{
    auto t = Table_Split::Load("Builtin_Formats");
    EXPECT_EQ(t.Rows_Keyed("HLS").size(), 2u);
    // As a row map holds them: ordered by key, equal keys in table order.
    std::multimap<std::string, std::size_t> by_key;
    for (std::size_t i = 0; i < t.Rows.size(); ++i)
        by_key.emplace(t.Rows[i][0], i);
    std::vector<std::string> order;
    for (const auto& [key, row] : by_key)
        order.push_back(key);
    auto pos = [&](const std::string& k) { return std::find(order.begin(), order.end(), k) - order.begin(); };
    EXPECT_LT(pos("AAC"), pos("ADIF"));
    EXPECT_LT(pos("ADIF"), pos("ADTS"));
    EXPECT_EQ(order.front(), "7-Zip") << "first by key, though near the end of the text";
    EXPECT_GT(t.Rows_Keyed("7-Zip")[0], 100u);
    EXPECT_LT(pos("DV"), pos("DivX")) << "keys are compared unit by unit, case included";

    // The rows as texts, and a shorter row whose missing cells read as empty.
    std::string_view text = QuorvintaLib::Builtin_Table_Text("Builtin_Formats");
    EXPECT_NE(text.find("\nDV;;;M;DvdDif;;dv dif;video/DV;;Lossy\n"), std::string_view::npos);
    EXPECT_NE(text.find("\nHLS;;;M;Hls;;m3u8;\nHLS;;;M;Hls;;m3u8;\n"), std::string_view::npos);
    EXPECT_EQ(t.Item("DV", 9), "Lossy");
    EXPECT_EQ(t.Item("HLS", 8), "");
    EXPECT_EQ(t.Item("HLS", 9), "");
    // Parser names are kept as written ("DvdDif", "Mkv", "pcx").
    EXPECT_EQ(t.Item("DV", 4), "DvdDif");
    EXPECT_EQ(t.Item("WebM", 4), "Mkv");
    EXPECT_EQ(t.Item("PCX", 4), "pcx");
    EXPECT_EQ(t.Item("MPEG-4", 3), "M");
}

TEST(BuiltinSummaryTemplates, RowsInTableOrder)
{
    auto ref = Reference_Text::Parse_Md(Builtin_Table_Expected::Summary_Templates);
    auto t = Table_Split::Load("Builtin_Summary_Templates");
    ASSERT_EQ(t.Rows.size(), ref.Rows.size());
    for (std::size_t i = 0; i < ref.Rows.size(); ++i) {
        EXPECT_EQ(t.Cell(i, 0), *ref.Rows[i][0]);
        EXPECT_EQ(t.Cell(i, 1), *ref.Rows[i][1]);
    }
    EXPECT_TRUE(t.Rows_Keyed("Menu").empty());
    // Literal brackets are written "\(" and "\)" in the template language.
    EXPECT_NE(t.Item("Text", 1).find("$if(%MuxingMode%, \\(%MuxingMode%\\))"), std::string::npos);
}

} // namespace
