/*
 * Checks that a delimited text and a list of items turn into each other by one set of quoting
 * rules: Join quotes an item that Split would otherwise cut, and Split takes the quotes away
 * again. Lists with raw items are filled through push_back, so the joining side is tested apart
 * from the parser, and results are compared as plain vectors of strings. The separator and the
 * maximum are settings of the list itself and must be in place before Split, because they decide
 * how that call divides the text. Later tests cover copying, growing and searching.
 */
#include "util/TextList.h"

#include <gtest/gtest.h>

#include <vector>

using OrnLib::TextList;
using OrnLib::WideText;

namespace {

// Copies the items alone, so lists with different separators or maxima compare equal when their
// contents match.
std::vector<std::u16string> Items(const TextList& list)
{
    return std::vector<std::u16string>(list.begin(), list.end());
}

// Fills the list without parsing, so b;c goes in as one item instead of being split at its
// semicolon.
TextList List_Of(std::initializer_list<const char16_t*> items)
{
    TextList list;
    for (const char16_t* item : items)
        list.push_back(WideText(item));
    return list;
}

TEST(TextListJoin, QuotesOnlyWhatNeedsIt)
{
    TextList list = List_Of({u"a", u"b;c", u"d\"e"});
    EXPECT_EQ(list.Join(), u"a;\"b;c\";\"d\"\"e\"");
    EXPECT_EQ(Items(TextList(list.Join())), Items(list));

    // A line break forces quotes even though no separator is present. A lone space does not, so
    // the second item follows the separator bare.
    EXPECT_EQ(List_Of({u"x\ny", u" "}).Join(), u"\"x\ny\"; ");
    EXPECT_EQ(List_Of({u"x\ry"}).Join(), u"\"x\ry\"");
    EXPECT_EQ(TextList().Join(), u"");
    // Two empty items need one separator between them. Split reads that text back as a single
    // empty item, so a trailing empty item does not survive the round trip.
    EXPECT_EQ(List_Of({u"", u""}).Join(), u";");
}

struct Split_Case {
    const char16_t* text;
    std::vector<std::u16string> items;
};

TEST(TextListSplit, DefaultSeparatorAndQuote)
{
    // A separator at the very end closes the last item and opens no new one: "a;" gives one item
    // and ";" gives one empty item. An empty item at the front or between two separators is kept.
    const Split_Case cases[] = {
        {u"a;;b", {u"a", u"", u"b"}},
        {u"a;", {u"a"}},
        {u";a", {u"", u"a"}},
        {u"", {}},
        {u";", {u""}},
        {u"\"abc\"", {u"abc"}},
        {u"\"abc", {u"abc"}},              // an unclosed quote takes the rest
        {u"a;\"\"b", {u"a", u""}},         // an empty quoted item; what follows its quote is no item
        {u"a;\"\";b", {u"a", u"", u"b"}},
        {u"a\"\"b", {u"a\"b"}},            // a doubled quote in an unquoted item
        {u"\"x;y\";z", {u"x;y", u"z"}},
        {u"\"q\"\"\";z", {u"q\"", u"z"}},
        {u"\"\"\"\"", {u"\""}},
        {u"\"a\"junk;b", {u"a", u"b"}},    // units between the closing quote and the separator are dropped
        {u"\"a\"", {u"a"}},
    };
    for (const Split_Case& c : cases) {
        TextList list(WideText(c.text));
        EXPECT_EQ(Items(list), c.items) << WideText(c.text).Encode_Utf8();
    }
}

// The next item begins behind the separator, whatever the separator's length.
TEST(TextListSplit, QuotedItemBeforeALongSeparator)
{
    TextList list;
    list.Use_Separator(0, WideText(u" / "));
    list.Split(WideText(u"\"a / b\" / c / \"d\""));
    EXPECT_EQ(Items(list), (std::vector<std::u16string>{u"a / b", u"c", u"d"}));
    // The list does not remember which items were quoted in its source: d comes out bare, while a
    // / b needs its quotes because it contains the separator.
    EXPECT_EQ(list.Join(), u"\"a / b\" / c / d");
    TextList again;
    // The second list needs the same separator first. With the default one, everything behind the
    // closing quote would be dropped and only a / b would remain.
    again.Use_Separator(0, WideText(u" / "));
    again.Split(list.Join());
    EXPECT_EQ(Items(again), Items(list));
}

// An empty separator cannot divide: the split ends instead of looping.
TEST(TextListSplit, EmptySeparatorGivesOneItem)
{
    TextList list;
    list.Use_Separator(0, WideText());
    list.Split(WideText(u"abc"));
    EXPECT_EQ(Items(list), (std::vector<std::u16string>{u"abc"}));
    // Behind the closing quote the empty separator matches at once, so bc becomes the next item
    // instead of being dropped as text before a separator.
    list.Split(WideText(u"\"a\"bc"));
    EXPECT_EQ(Items(list), (std::vector<std::u16string>{u"a", u"bc"}));
}

TEST(TextListSplit, MaximumDropsLaterItems)
{
    TextList list;
    list.Use_Maximum(2);
    list.Split(WideText(u"a;b;c"));
    EXPECT_EQ(Items(list), (std::vector<std::u16string>{u"a", u"b"}));
    // A maximum of 0 means no items at all, not "no limit", and the two items of the previous
    // split are gone as well.
    list.Use_Maximum(0);
    list.Split(WideText(u"a;b"));
    EXPECT_TRUE(list.empty());
    // The items kept are those of a whole split, whatever follows them: an open quote,
    // a doubled one.
    list.Use_Maximum(2);
    list.Split(WideText(u"a;\"x;\"\"y\";\"z;w"));
    EXPECT_EQ(Items(list), (std::vector<std::u16string>{u"a", u"x;\"y"}));
    list.Use_Maximum(1);
    list.Split(WideText(u"a;\"b;c"));
    EXPECT_EQ(Items(list), (std::vector<std::u16string>{u"a"}));
}

TEST(TextList, ConstructionCopyAndAssignItems)
{
    EXPECT_EQ(Items(TextList::Construct_Parse_One()), std::vector<std::u16string>{u"1"});

    TextList source = List_Of({u"x", u"y"});
    // Copy construction takes the separator along with the items. Assign_Items further down takes
    // the items only.
    source.Use_Separator(0, WideText(u","));
    TextList copy(source);
    EXPECT_EQ(copy.Separator(), u",");
    EXPECT_EQ(copy.Join(), u"x,y");

    TextList target;
    target.Use_Maximum(7);
    target.Assign_Items(source);
    EXPECT_EQ(target.Join(), u"x;y"); // keeps its own separator
    EXPECT_EQ(target.Maximum(), 7u);

    target.Append_All(source);
    EXPECT_EQ(target.Join(), u"x;y;x;y");
    // Appending a list to itself must add the four items it had at the start and then stop, giving
    // eight. The maximum of 7 set above does not limit appending.
    target.Append_All(target);
    EXPECT_EQ(target.size(), 8u);

    EXPECT_TRUE(List_Of({u"a", u"b"}).Equals(TextList(WideText(u"a;b"))));
    // A common beginning is not enough: the extra third item alone makes the lists differ.
    EXPECT_TRUE(List_Of({u"a", u"b"}).Differs(List_Of({u"a", u"b", u"c"})));
}

TEST(TextList, GrowingPutAndIndexWhere)
{
    TextList list;
    // Writing at index 3 of an empty list first fills positions 0 to 2 with empty items.
    list.Put_Item(3, WideText(u"d"));
    EXPECT_EQ(Items(list), (std::vector<std::u16string>{u"", u"", u"", u"d"}));
    // npos, which a failed search returns, is ignored here rather than taken as a size to grow to.
    list.Put_Item(TextList::npos, WideText(u"ignored"));
    EXPECT_EQ(list.size(), 4u);
    list.Put_Item(0, WideText(u"a"));
    EXPECT_EQ(list[0], u"a");

    // The returned reference can be written to. Index 5 on a list of four adds items 4 and 5, and
    // an index inside the list, as below, adds nothing.
    list.Item_Growing(5) = u"f";
    EXPECT_EQ(list.size(), 6u);
    EXPECT_EQ(list[5], u"f");
    EXPECT_EQ(list.Item_Growing(1), u"");
    EXPECT_EQ(list.size(), 6u);

    TextList numbers(WideText(u"5;12;abc;7"));
    // The item stands on the left of the operator and the first match wins: 5 > 10 fails, 12 > 10
    // holds, so the index is 1. Against zzz the comparison is one of texts, and no item sorts
    // behind it.
    EXPECT_EQ(numbers.Index_Where(WideText(u"10"), u">"), 1u);
    EXPECT_EQ(numbers.Index_Where(WideText(u"ABC"), u"=="), 2u);
    EXPECT_EQ(numbers.Index_Where(WideText(u"zzz"), u">"), TextList::npos);
}

} // namespace
