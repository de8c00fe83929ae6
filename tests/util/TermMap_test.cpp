#include "util/TermMap.h"

#include <gtest/gtest.h>

using OrnLib::TermMap;
using OrnLib::WideText;

namespace {

TEST(TermMap, SplitLinesAtTheFirstSemicolon)
{
    TermMap map;
    map.Split(WideText(u"alpha;one\nbeta;two;x\nno separator\n;empty key\ngamma;\nalpha;again\r\nlast;line"));
    EXPECT_EQ(map.size(), 5u);
    EXPECT_EQ(map.Lookup(WideText(u"alpha")), u"again\r"); // a key met again replaces; CR stays
    EXPECT_EQ(map.Lookup(WideText(u"beta")), u"two;x");
    EXPECT_EQ(map.Lookup(WideText(u"")), u"empty key");
    EXPECT_EQ(map.Lookup(WideText(u"gamma")), u"");
    EXPECT_EQ(map.Lookup(WideText(u"last")), u"line");

    map.Split(WideText());
    EXPECT_TRUE(map.empty());
}

// A look-up of a missing term answers the term itself and leaves the map as it was,
// so a shared map can be read without being written.
TEST(TermMap, LookupOfMissingKeyDoesNotStoreIt)
{
    TermMap map;
    map.Split(WideText(u"Duration;Durée"));
    const TermMap& shared = map;
    EXPECT_EQ(shared.Lookup(WideText(u"Width")), u"Width");
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(map.count(WideText(u"Width")), 0u);
    EXPECT_EQ(shared.Lookup(WideText(u"Duration")), u"Durée");
}

TEST(TermMap, KeysInUnitOrder)
{
    TermMap map;
    map.Split(WideText(u"b;1\n\u00E9;2\nB;3\na;4"));
    std::u16string keys;
    for (const auto& [key, value] : map)
        keys += key;
    EXPECT_EQ(keys, u"Bab\u00E9");
}

} // namespace
