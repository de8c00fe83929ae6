#include "util/Keyed_Rows.h"

#include "util/RowMap.h"

#include <gtest/gtest.h>

#include <string_view>

using OrnLib::Keyed_Rows;
using OrnLib::RowMap;
using OrnLib::WideText;

namespace {

// The rows split on demand answer every look-up as the whole map does: first rows
// under repeated keys, rows matched by item 3, quoted keys, short rows, lines
// without ";", a last line without LF.
TEST(Keyed_Rows, AnswersAsTheWholeMap)
{
    const WideText text(u"dvsd;DV;;V;first video\n"
                           u"dvsd;DV;;A;audio\n"
                           u"mp4a;AAC;;A;aac\n"
                           u"dvsd;DV2;;A;second audio\n"
                           u"no separator here\n"
                           u"short;x\r\n"
                           u"\"quoted;key\";q;;V;quoted\n"
                           u";empty key;;T");
    const WideText letters[] = {WideText(u"V"), WideText(u"A"), WideText(u"T"), WideText()};
    RowMap map;
    map.Split(text);
    const Keyed_Rows rows(text);
    for (const auto& [key, row] : map) {
        for (std::size_t item = 0; item <= row.size(); ++item) {
            EXPECT_EQ(rows.Item_Of(key, item), map.Item_Of(key, item)) << key.Encode_Utf8() << " " << item;
            for (const WideText& letter : letters)
                EXPECT_EQ(rows.Item_Of_Matching(key, item, letter), map.Item_Of_Matching(key, item, letter))
                    << key.Encode_Utf8() << " " << item;
        }
    }
    EXPECT_EQ(&rows.Item_Of(u"no such key", 0), &OrnLib::Empty_Text());
    EXPECT_EQ(&rows.Item_Of_Matching(u"no such key", 0, letters[0]), &OrnLib::Empty_Text());

    // A row is split once: later look-ups answer the same texts.
    const WideText& first = rows.Item_Of(u"dvsd", 4);
    EXPECT_EQ(first, u"first video");
    EXPECT_EQ(&rows.Item_Of(u"dvsd", 4), &first);
    EXPECT_EQ(rows.Item_Of_Matching(u"dvsd", 1, WideText(u"A")), u"DV");
    EXPECT_EQ(rows.Item_Of(u"\"quoted", 0), u"quoted;key");
    EXPECT_EQ(&Keyed_Rows(WideText()).Item_Of(u"", 0), &OrnLib::Empty_Text());
}

} // namespace
