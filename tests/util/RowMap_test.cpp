/*
 * Checks how RowMap keeps rows of ";"-separated text under their keys and answers look-ups in
 * them. The tests split one shared table, whose repeated, short and quoted rows supply the edge
 * cases. Plain look-ups read the first row under a key, while matching ones also compare item 3.
 */
#include "util/RowMap.h"

#include <gtest/gtest.h>

using OrnLib::RowMap;
using OrnLib::WideText;

namespace {

const char16_t Codec_Table[] =
    u"dvsd;DV;;V;first video\n"
    u"dvsd;DV;;A;audio\n"
    u"dvsd;DV;;T;text\n"
    u"mp4a;AAC;;A;aac\n"
    u"mp4v;MPEG-4;;V\n"
    u"no separator here\n"
    u"short;x\n"
    u"\"quoted;key\";q;;V;quoted";

TEST(RowMap, SplitKeepsWholeRowsInOrder)
{
    RowMap map;
    map.Split(WideText(Codec_Table));
    // Eight lines give seven rows, because the line without ";" is dropped.
    EXPECT_EQ(map.size(), 7u);
    EXPECT_EQ(map.count(WideText(u"dvsd")), 3u);
    auto range = map.equal_range(WideText(u"dvsd"));
    EXPECT_EQ(range.first->second[3], u"V");
    EXPECT_EQ(std::next(range.first)->second[3], u"A");
    // The key is the text before the first ";"; the row is split with quotes.
    auto quoted = map.find(WideText(u"\"quoted"));
    ASSERT_NE(quoted, map.end());
    EXPECT_EQ(quoted->second[0], u"quoted;key");

    // A new split replaces the earlier rows, even when the text is empty.
    map.Split(WideText());
    EXPECT_TRUE(map.empty());
}

TEST(RowMap, ItemOf)
{
    RowMap map;
    map.Split(WideText(Codec_Table));
    EXPECT_EQ(map.Item_Of(WideText(u"dvsd"), 4), u"first video");
    EXPECT_EQ(map.Item_Of(WideText(u"mp4a"), 0), u"mp4a");
    // Comparing addresses shows that a missing item or key is answered with the shared empty text,
    // not with a new one.
    EXPECT_EQ(&map.Item_Of(WideText(u"mp4v"), 4), &OrnLib::Empty_Text());
    EXPECT_EQ(&map.Item_Of(WideText(u"none"), 0), &OrnLib::Empty_Text());
    // The look-up of "none" above must not have stored that key.
    EXPECT_EQ(map.count(WideText(u"none")), 0u);
}

TEST(RowMap, ItemOfMatchingLooksAtEveryRowUnderTheKey)
{
    RowMap map;
    map.Split(WideText(Codec_Table));
    EXPECT_EQ(map.Item_Of_Matching(WideText(u"dvsd"), 4, WideText(u"V")), u"first video");
    EXPECT_EQ(map.Item_Of_Matching(WideText(u"dvsd"), 4, WideText(u"A")), u"audio");
    EXPECT_EQ(map.Item_Of_Matching(WideText(u"dvsd"), 4, WideText(u"T")), u"text"); // third row
    EXPECT_EQ(map.Item_Of_Matching(WideText(u"dvsd"), 1, WideText(u"T")), u"DV");
    // A key stored once whose item 3 does not match: the next key's row is not tried.
    EXPECT_EQ(map.Item_Of_Matching(WideText(u"mp4a"), 1, WideText(u"V")), u"");
    EXPECT_EQ(map.Item_Of_Matching(WideText(u"mp4v"), 4, WideText(u"V")), u""); // no item 4
    // An item 3 that does not exist differs from an empty one: if it matched the empty letter, the
    // answer would be "short".
    EXPECT_EQ(map.Item_Of_Matching(WideText(u"short"), 0, WideText(u"")), u""); // fewer than 4
    EXPECT_EQ(map.Item_Of_Matching(WideText(u"none"), 0, WideText(u"V")), u"");
}

} // namespace
