/*
 * Checks how TextGrid splits text into rows of cells, joins them back, and reads or grows cells by
 * position and by key. Rows_Of and Grid_Of convert between a grid and plain vectors, so expected
 * content can be written as literals. The round trip relies on Grid_Of filling cells without a
 * split, which leaves quotes and separators to Join.
 */
#include "util/TextGrid.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using OrnLib::TextGrid;
using OrnLib::TextList;
using OrnLib::WideText;

namespace {

using Rows = std::vector<std::vector<std::u16string>>;

// A row without items becomes an empty vector, which stays distinct from a row holding one empty
// cell.
Rows Rows_Of(const TextGrid& grid)
{
    Rows rows;
    for (const TextList& row : grid)
        rows.emplace_back(row.begin(), row.end());
    return rows;
}

TextGrid Grid_Of(const Rows& rows)
{
    TextGrid grid;
    for (const auto& cells : rows) {
        TextList row;
        for (const auto& cell : cells)
            row.push_back(WideText(cell));
        grid.Append_Row(row);
    }
    return grid;
}

TEST(TextGridSplit, LineEndsOfAnySystem)
{
    // The fourth text ends with a line end, which must not add an empty third row.
    const Rows expected = {{u"a", u"b"}, {u"c", u"d"}};
    for (const char16_t* text : {u"a;b\r\nc;d", u"a;b\nc;d", u"a;b\rc;d", u"a;b\r\nc;d\r\n"})
        EXPECT_EQ(Rows_Of(TextGrid(text)), expected) << WideText(text).Encode_Utf8();

    // The first line end decides: after "\n", a CR is part of the cell.
    EXPECT_EQ(Rows_Of(TextGrid(u"a\nb\r\nc")), (Rows{{u"a"}, {u"b\r"}, {u"c"}}));
    EXPECT_EQ(Rows_Of(TextGrid(u"a\r")), (Rows{{u"a"}}));
}

TEST(TextGridSplit, EmptyRowsAndQuotedLineEnds)
{
    // The empty line between the two line ends is a row with no items.
    EXPECT_EQ(Rows_Of(TextGrid(u"a\r\n\r\nb")), (Rows{{u"a"}, {}, {u"b"}}));
    EXPECT_EQ(Rows_Of(TextGrid(u"a\r\n")), (Rows{{u"a"}}));
    EXPECT_EQ(Rows_Of(TextGrid(u"")), Rows{});
    // The cast selects the pointer constructor; a null pointer gives no rows, like an empty text.
    EXPECT_EQ(Rows_Of(TextGrid(static_cast<const char16_t*>(nullptr))), Rows{});
    EXPECT_EQ(Rows_Of(TextGrid(u"\"x\r\ny\";z\r\nw")), (Rows{{u"x\r\ny", u"z"}, {u"w"}}));
    // Inside quotes a doubled quote stands for one, so the cell goes on past the first line end
    // and closes at the quote after it.
    EXPECT_EQ(Rows_Of(TextGrid(u"\"x\"\"\r\n\"\r\nw")), (Rows{{u"x\"\r\n"}, {u"w"}}));
}

// A line break inside the quoted first cell is not the table's line end.
TEST(TextGridSplit, LineEndIsTakenOutsideQuotes)
{
    // Taking the quoted "\n" as the line end would leave a "\r" at the end of "d".
    EXPECT_EQ(Rows_Of(TextGrid(u"\"x\ny\"\r\nc;d\r\ne")), (Rows{{u"x\ny"}, {u"c", u"d"}, {u"e"}}));
}

// A cell made only of quotes is joined as a run of quotes; it must not open a quote
// that swallows the following rows.
TEST(TextGridSplit, CellOfQuotesOnly)
{
    const Rows rows = {{u"\""}, {u"next"}, {u"\"\"", u"x"}, {u"last"}};
    EXPECT_EQ(Rows_Of(TextGrid(Grid_Of(rows).Join())), rows);
}

// Quotes open a cell only at its start, as in a row's own split.
TEST(TextGridSplit, StrayQuoteInsideACell)
{
    EXPECT_EQ(Rows_Of(TextGrid(u"5.25\" disk;x\r\nnext")), (Rows{{u"5.25\" disk", u"x"}, {u"next"}}));
}

TEST(TextGridSplit, OtherSeparatorsAndLimit)
{
    TextGrid grid;
    // Index 0 sets the text between rows and index 1 the text between cells.
    grid.Use_Separator(0, WideText(u"|"));
    grid.Use_Separator(1, WideText(u","));
    grid.Split(WideText(u"a,b|c,\"d|e\""));
    EXPECT_EQ(Rows_Of(grid), (Rows{{u"a", u"b"}, {u"c", u"d|e"}}));
    // Join has to put the quotes back around "d|e", because the cell contains the row separator.
    EXPECT_EQ(grid.Join(), u"a,b|c,\"d|e\"");

    grid.Use_Separator(0, WideText());
    grid.Split(WideText(u"a,b"));
    EXPECT_EQ(Rows_Of(grid), (Rows{{u"a", u"b"}}));

    TextGrid limited;
    // The limit is the index of the last item kept, not a count: 1 keeps items 0 and 1, so Maximum
    // is 2. "extra" is dropped, not added to "v".
    limited.Limit_Items(1);
    limited.Split(WideText(u"k;v;extra\r\nk2;v2"));
    EXPECT_EQ(Rows_Of(limited), (Rows{{u"k", u"v"}, {u"k2", u"v2"}}));
    EXPECT_EQ(limited[0].Maximum(), 2u);
}

// Join then split gives the same rows, whatever the cells hold.
TEST(TextGrid, JoinSplitRoundTrip)
{
    const std::u16string pieces[] = {u"a", u"bc", u";", u"\"", u"\"\"", u"\r\n", u"\n", u"\r",
                                     u" ", u"\u00E9", u" / ", u"x\"y", u"|"};
    // The fixed seed repeats the same cells in each run, so a failure can be reproduced.
    std::mt19937 random(20240611);
    for (int round = 0; round < 2000; ++round) {
        Rows rows(1 + random() % 5);
        for (auto& cells : rows) {
            cells.resize(1 + random() % 4);
            for (auto& cell : cells) {
                int parts = int(random() % 4);
                for (int i = 0; i < parts; ++i)
                    cell += pieces[random() % std::size(pieces)];
            }
            // A trailing empty cell has no text of its own in the joined form.
            if (cells.back().empty())
                cells.back().push_back(u'z');
        }
        TextGrid grid = Grid_Of(rows);
        for (const char16_t* line_end : {u"\r\n", u"\n", u"|"}) {
            // What needs quoting depends on the row separator in use: a "|" in a cell is plain
            // text in the first two passes and a separator in the third. Both grids must therefore
            // be given the same one.
            grid.Use_Separator(0, WideText(line_end));
            TextGrid back;
            back.Use_Separator(0, WideText(line_end));
            back.Split(grid.Join());
            ASSERT_EQ(Rows_Of(back), rows) << grid.Join().Encode_Utf8();
        }
    }
}

TEST(TextGrid, CellAccess)
{
    TextGrid grid(u"k1;a\r\n;\r\nk2;b;c");
    EXPECT_EQ(grid.Cell(0, 1), u"a");
    EXPECT_EQ(grid.Cell(2, 2), u"c");
    // Reading past the rows or the items answers the shared empty text and does not grow the grid,
    // as the size below confirms.
    EXPECT_EQ(&grid.Cell(9, 0), &OrnLib::Empty_Text());
    EXPECT_EQ(&grid.Cell(0, 9), &OrnLib::Empty_Text());
    EXPECT_EQ(grid.size(), 3u);

    // Writing to row 4 of a three-row grid adds rows 3 and 4, and row 4 gets empty items 0 and 1
    // before the new one.
    grid.Cell_Growing(4, 2) = u"new";
    EXPECT_EQ(grid.size(), 5u);
    EXPECT_EQ(grid[4].size(), 3u);
    EXPECT_EQ(grid.Cell(4, 2), u"new");

    EXPECT_EQ(grid.Row_Where(1, WideText(u"b")), 2u);
    // "a" stands in column 1, and the search looks at column 2 alone.
    EXPECT_EQ(grid.Row_Where(2, WideText(u"a")), TextGrid::npos);
    EXPECT_EQ(grid.Join_Row(2), u"k2;b;c");
    EXPECT_EQ(grid.Join_Row(99), u"");

    EXPECT_EQ(grid.Cell_By_Key(1, WideText(u"k2")), u"b");
    // A key that is not found adds a row at the end with the key as item 0, so the new row is
    // number 5.
    grid.Cell_By_Key(1, WideText(u"k3")) = u"v3";
    EXPECT_EQ(grid.size(), 6u);
    EXPECT_EQ(grid.Join_Row(5), u"k3;v3");
    // Even a plain read through Cell_By_Key widens the row it finds: the two items of "k1" become
    // four.
    EXPECT_EQ(grid.Cell_By_Key(3, WideText(u"k1")), u"");
    EXPECT_EQ(grid[0].size(), 4u);
}

TEST(TextGrid, RowsGetTheGridsSettings)
{
    TextGrid grid;
    grid.Use_Separator(1, WideText(u","));
    grid.Use_Quote(WideText(u"'"));

    // This row was split at ";", yet it must take on the grid's "," once it is put there.
    TextList row(WideText(u"x;y"));
    grid.Append_Row(row);
    grid.Put_Row(3, row);
    // npos stores nothing: the grid still has four rows afterwards, and row 4 is the empty one
    // added when the key is put at 5.
    grid.Put_Row(TextGrid::npos, row);
    grid.Put_Row_Key(5, WideText(u"key"));
    grid.Row_Growing(6);
    ASSERT_EQ(grid.size(), 7u);
    for (const TextList& r : grid) {
        EXPECT_EQ(r.Separator(), u",");
        EXPECT_EQ(r.Quote(), u"'");
    }
    EXPECT_EQ(grid.Join(), u"x,y\r\n\r\n\r\nx,y\r\n\r\nkey\r\n");

    grid.Put_Row(0, TextList(WideText(u"p;q;r")));
    EXPECT_EQ(grid.Join_Row(0), u"p,q,r");

    TextGrid other(u"1;2\r\n3");
    TextGrid copy;
    copy.Use_Separator(1, WideText(u"\t"));
    // The rows are taken over, but copy keeps its own tab between cells.
    copy.Assign_Rows(other);
    EXPECT_EQ(copy.Join(), u"1\t2\r\n3");
    EXPECT_TRUE(TextGrid(other).Equals(other));
    // The cells are the same here, so Equals must count the separators too.
    EXPECT_FALSE(copy.Equals(other));

    // A separator changed later also reaches the rows already stored.
    grid.Use_Separator(1, WideText(u"|"));
    EXPECT_EQ(grid.Join_Row(0), u"p|q|r");
}

} // namespace
