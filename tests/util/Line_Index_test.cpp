#include "util/Line_Index.h"

#include "util/RowMap.h"
#include "util/TextGrid.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using OrnLib::Line_Index;
using OrnLib::WideText;

namespace {

std::string U8(std::u16string_view text)
{
    return WideText(text).Encode_Utf8();
}

// Repeated keys, a line without ";", an empty line, an empty key, a CR before the LF,
// a short row and a last line without LF.
constexpr std::u16string_view Table = u"dvsd;DV;;V\n"
                                      u"mp4a;AAC\n"
                                      u"dvsd;DV2;;A\n"
                                      u"no separator\n"
                                      u"\n"
                                      u";empty key\n"
                                      u"short;x\r\n"
                                      u"dvsd;DV3;\n"
                                      u"last;line";

// Every line is a grid row, its key item 0 and its items those of the row's split.
TEST(Line_Index, EveryLineReadsAsTheGridRows)
{
    OrnLib::TextGrid grid;
    grid.Use_Separator(0, u"\n");
    grid.Split(Table);
    const Line_Index lines(Table, Line_Index::Lines_Taken::Every);
    ASSERT_EQ(lines.Size(), grid.size());
    for (std::uint32_t i = 0; i < lines.Size(); ++i) {
        EXPECT_EQ(lines.Key(i), grid.Cell(i, 0)) << i;
        for (std::size_t column = 0; column < 6; ++column)
            EXPECT_EQ(Line_Index::Item(lines.Line(i), column), grid.Cell(i, column)) << i << " " << column;
        // The first row of that item 0, a row without items counting as an empty one.
        std::uint32_t first = 0;
        while (grid.Cell(first, 0) != lines.Key(i))
            ++first;
        EXPECT_EQ(lines.First(lines.Key(i)), first) << i;
    }
    EXPECT_EQ(lines.First(u"no separator"), 3u);
    EXPECT_EQ(lines.First(u""), 4u) << "the empty line comes before the empty key";
}

// The keyed lines are those a row map keeps, each key's lines in text order.
TEST(Line_Index, KeyedLinesReadAsTheRowMap)
{
    OrnLib::RowMap map;
    map.Split(Table);
    const Line_Index lines(Table, Line_Index::Lines_Taken::Keyed);
    ASSERT_EQ(lines.Size(), map.size());
    for (auto it = map.begin(); it != map.end();) {
        const auto range = map.equal_range(it->first);
        std::uint32_t line = lines.First(it->first);
        std::uint32_t last = Line_Index::None;
        for (auto row = range.first; row != range.second; ++row) {
            ASSERT_NE(line, Line_Index::None) << U8(it->first);
            for (std::size_t column = 0; column < row->second.size(); ++column)
                EXPECT_EQ(Line_Index::Item(lines.Line(line), column), row->second[column]) << U8(it->first);
            last = line;
            line = lines.Next(line);
        }
        EXPECT_EQ(line, Line_Index::None) << U8(it->first);
        EXPECT_EQ(lines.Last(it->first), last) << U8(it->first);
        it = range.second;
    }
    EXPECT_EQ(lines.First(u"no separator"), Line_Index::None);
    EXPECT_EQ(lines.Line(lines.First(u"short")), u"short;x\r") << "a CR before the LF stays in the line";
    EXPECT_EQ(lines.First(u"dvs"), Line_Index::None);
    EXPECT_EQ(lines.First(u"dvsd;"), Line_Index::None);
}

TEST(Line_Index, EightBitKeysFindTheSameLines)
{
    const Line_Index lines(Table, Line_Index::Lines_Taken::Keyed);
    for (std::uint32_t i = 0; i < lines.Size(); ++i) {
        const std::string key = U8(lines.Key(i));
        EXPECT_EQ(lines.First(std::string_view(key)), lines.First(lines.Key(i))) << key;
    }
    EXPECT_EQ(lines.First(std::string_view("mp4b")), Line_Index::None);
    // A byte is one unit: 0xE9 is U+00E9, not the start of a UTF-8 sequence.
    const std::u16string_view latin = u"caf\u00e9;1";
    const Line_Index one(latin, Line_Index::Lines_Taken::Keyed);
    EXPECT_EQ(one.First(std::string_view("caf\xe9")), 0u);
}

TEST(Line_Index, EmptyTextsAndLinesPastTheEnd)
{
    for (const auto taken : {Line_Index::Lines_Taken::Keyed, Line_Index::Lines_Taken::Every}) {
        const Line_Index none(std::u16string_view(), taken);
        EXPECT_EQ(none.Size(), 0u);
        EXPECT_EQ(none.First(u""), Line_Index::None);
        EXPECT_EQ(none.Last(u"a"), Line_Index::None);
        EXPECT_TRUE(none.Line(0).empty());
        EXPECT_TRUE(none.Key(7).empty());
        EXPECT_EQ(none.Next(0), Line_Index::None);
    }
    EXPECT_EQ(Line_Index().First(u"a"), Line_Index::None);
    // A final LF gives no empty last line.
    EXPECT_EQ(Line_Index(u"a;1\n", Line_Index::Lines_Taken::Every).Size(), 1u);
}

// Keys and lines of every length around the eight-unit steps of the search, each line
// found by its key, its items where a plain split puts them.
TEST(Line_Index, KeysAndLinesOfEveryLength)
{
    std::u16string text;
    std::vector<std::u16string> keys;
    for (std::size_t length = 0; length <= 20; ++length) {
        std::u16string key;
        for (std::size_t i = 0; i < length; ++i)
            key += char16_t(u'a' + (length + i) % 26);
        keys.push_back(key);
        // A value as long as the key, a short unit, then a line end or the text's end.
        text += key + u";" + std::u16string(length, u'v') + u"; u" + (length < 20 ? u"\n" : u"");
    }
    // A line without ";" whose length crosses a step: all key, only in the Every index.
    text.insert(0, u"no-separator-line-17\n");
    const Line_Index every(text, Line_Index::Lines_Taken::Every);
    const Line_Index keyed(text, Line_Index::Lines_Taken::Keyed);
    ASSERT_EQ(every.Size(), keys.size() + 1);
    ASSERT_EQ(keyed.Size(), keys.size());
    EXPECT_EQ(every.Key(0), u"no-separator-line-17");
    EXPECT_EQ(keyed.First(u"no-separator-line-17"), Line_Index::None);
    for (std::uint32_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(keyed.Key(i), keys[i]);
        EXPECT_EQ(keyed.First(keys[i]), i);
        EXPECT_EQ(every.First(keys[i]), i + 1);
        EXPECT_EQ(Line_Index::Item(keyed.Line(i), 1), std::u16string(i, u'v'));
        EXPECT_EQ(Line_Index::Item(keyed.Line(i), 2), u" u");
        EXPECT_TRUE(Line_Index::Item(keyed.Line(i), 3).empty());
    }
}

} // namespace
