// TextGrid: split and join of a table of delimited text, and cell access.
#include "util/TextGrid.h"

#include <algorithm>

namespace OrnLib {

namespace {

// Finds, from the start of a row, the first position outside quotes where a line
// end begins. Quoting follows the rows' own split: a quote opens only at the start of
// a cell (the row's start or right behind a column separator), a doubled quote inside
// is part of the cell, and a lone quote closes it. A line end inside quotes belongs to
// the cell. Gives the text's size when no line end is found.
template <typename Is_Line_End>
std::size_t Find_Row_End(std::u16string_view text, std::size_t start, const WideText& column_separator,
                         const WideText& quote, Is_Line_End is_line_end)
{
    const std::size_t n = text.size();
    const bool has_quote = !quote.empty();
    const char16_t q = has_quote ? quote[0] : 0;
    bool inside = false;
    bool cell_start = true;
    std::size_t i = start;
    while (i < n) {
        char16_t u = text[i];
        if (inside) {
            if (u == q) {
                if (i + 1 < n && text[i + 1] == q) {
                    i += 2;
                    continue;
                }
                inside = false;
            }
            ++i;
            continue;
        }
        if (is_line_end(i))
            return i;
        if (cell_start && has_quote && u == q) {
            inside = true;
            cell_start = false;
            ++i;
            continue;
        }
        if (!column_separator.empty() && u == column_separator[0]
            && text.compare(i, column_separator.size(), column_separator) == 0) {
            i += column_separator.size();
            cell_start = true;
            continue;
        }
        cell_start = false;
        ++i;
    }
    return n;
}

} // namespace

TextGrid::TextGrid(std::u16string_view text)
{
    Split(text);
}

TextGrid::TextGrid(const char16_t* text)
{
    if (text)
        Split(std::u16string_view(text));
}

void TextGrid::Set_Up_Row(TextList& row) const
{
    row.Use_Separator(0, Separators[1]);
    row.Use_Quote(Quote_Text);
    if (Maximums[1] != 0)
        row.Use_Maximum(Maximums[1]);
}

// The line end is the row separator, except for the default "\r\n": then the first
// line end of the text outside quotes decides between "\r\n", "\n" and "\r", so that
// files from any system split into the same rows. A text ending with a line end
// gives no empty last row; two line ends in a row give a row without items.
void TextGrid::Split(std::u16string_view text)
{
    clear();
    const std::size_t n = text.size();
    if (!n)
        return;

    WideText line_end = Separators[0];
    if (line_end == u"\r\n") {
        std::size_t first = Find_Row_End(text, 0, Separators[1], Quote_Text, [&](std::size_t i) {
            return text[i] == u'\r' || text[i] == u'\n';
        });
        if (first < n && text[first] == u'\n')
            line_end = u"\n";
        else if (first < n && !(first + 1 < n && text[first + 1] == u'\n'))
            line_end = u"\r";
    }

    // A text holds at most one row more than units that begin a line end.
    std::size_t most = 1;
    if (!line_end.empty())
        most += std::size_t(std::count(text.begin(), text.end(), line_end[0]));
    reserve(most);

    std::size_t p = 0;
    while (p < n) {
        std::size_t end = n;
        if (!line_end.empty()) {
            const char16_t first_unit = line_end[0];
            end = Find_Row_End(text, p, Separators[1], Quote_Text, [&](std::size_t i) {
                return text[i] == first_unit && text.compare(i, line_end.size(), line_end) == 0;
            });
        }
        TextList& row = emplace_back();
        Set_Up_Row(row);
        row.Split(text.substr(p, end - p));
        if (end >= n)
            break;
        p = end + line_end.size();
    }
}

// Cells holding CR or LF are quoted by the rows' own join, and so are cells holding
// the row separator, so that a joined grid splits back into the same rows whatever
// its separators.
WideText TextGrid::Join() const
{
    WideText out;
    for (std::size_t i = 0; i < size(); ++i) {
        if (i)
            out += Separators[0];
        out += (*this)[i].Join(Separators[0]);
    }
    return out;
}

WideText TextGrid::Join_Row(std::size_t row) const
{
    return row < size() ? (*this)[row].Join(Separators[0]) : WideText();
}

void TextGrid::Assign_Rows(const TextGrid& other)
{
    if (&other == this)
        return;
    clear();
    reserve(other.size());
    for (const TextList& row : other)
        Append_Row(row);
}

TextList& TextGrid::Row_Growing(std::size_t row)
{
    while (size() <= row) {
        emplace_back();
        Set_Up_Row(back());
    }
    return (*this)[row];
}

WideText& TextGrid::Cell_Growing(std::size_t row, std::size_t column)
{
    return Row_Growing(row).Item_Growing(column);
}

const WideText& TextGrid::Cell(std::size_t row, std::size_t column) const
{
    if (row >= size() || column >= (*this)[row].size())
        return Empty_Text();
    return (*this)[row][column];
}

WideText& TextGrid::Cell_By_Key(std::size_t column, const WideText& key)
{
    for (TextList& row : *this)
        if (!row.empty() && row[0] == key)
            return row.Item_Growing(column);
    TextList& row = Row_Growing(size());
    row.push_back(key);
    return row.Item_Growing(column);
}

std::size_t TextGrid::Row_Where(std::size_t column, const WideText& text) const
{
    for (std::size_t i = 0; i < size(); ++i) {
        const TextList& row = (*this)[i];
        if (column < row.size() && row[column] == text)
            return i;
    }
    return npos;
}

void TextGrid::Put_Row(std::size_t row, const TextList& list)
{
    if (row == npos)
        return;
    if (row < size()) {
        (*this)[row].Assign_Items(list);
        return;
    }
    if (row > 0)
        Row_Growing(row - 1);
    Append_Row(list);
}

void TextGrid::Put_Row_Key(std::size_t row, const WideText& key)
{
    Row_Growing(row).Item_Growing(0) = key;
}

void TextGrid::Append_Row(const TextList& list)
{
    TextList row = list;
    Set_Up_Row(row);
    push_back(std::move(row));
}

void TextGrid::Use_Separator(std::size_t level, const WideText& separator)
{
    if (level == 0) {
        Separators[0] = separator;
    } else if (level == 1) {
        Separators[1] = separator;
        for (TextList& row : *this)
            row.Use_Separator(0, separator);
    }
}

void TextGrid::Use_Quote(const WideText& quote)
{
    Quote_Text = quote;
    for (TextList& row : *this)
        row.Use_Quote(quote);
}

void TextGrid::Use_Maximum(std::size_t level, std::uint32_t maximum)
{
    if (level == 0) {
        Maximums[0] = maximum;
    } else if (level == 1) {
        Maximums[1] = maximum;
        for (TextList& row : *this)
            row.Use_Maximum(maximum);
    }
}

} // namespace OrnLib
