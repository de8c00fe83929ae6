// TextGrid: a table of delimited text, rows of TextList with a row separator (level
// 0, default "\r\n"), a column separator (level 1, default ";"), a quote (default the
// double quote) and a maximum per level (default all ones). Level 0's maximum is held
// but not applied; level 1's is the maximum item count of every row.
#pragma once

#include "util/TextList.h"
#include "util/WideText.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace OrnLib {

class TextGrid : public std::vector<TextList> {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    TextGrid() = default;
    TextGrid(const TextGrid&) = default;
    TextGrid(TextGrid&&) = default;
    TextGrid& operator=(const TextGrid&) = default;
    TextGrid& operator=(TextGrid&&) = default;
    ~TextGrid() = default;
    explicit TextGrid(std::u16string_view text); // defaults, then Split
    explicit TextGrid(const char16_t* text);     // zero-terminated units; null gives no rows

    // Replaces the rows by those of the text (see the rules in TextGrid.cpp).
    void Split(std::u16string_view text);
    // The rows joined by their own Join, with the row separator between rows.
    WideText Join() const;
    WideText Join_Row(std::size_t row) const;
    bool Equals(const TextGrid& other) const { return Join() == other.Join(); }

    // Replaces the rows by copies of the other grid's, set up as this grid's rows.
    void Assign_Rows(const TextGrid& other);
    // The row, created (with any rows before it) when past the end.
    TextList& Row_Growing(std::size_t row);
    WideText& Cell_Growing(std::size_t row, std::size_t column);
    // Read-only: the shared empty text when either index is out of range.
    const WideText& Cell(std::size_t row, std::size_t column) const;
    // The cell of the first row whose item 0 is the key; a row holding the key is
    // appended when none is. Meant for writing.
    WideText& Cell_By_Key(std::size_t column, const WideText& key);
    // Index of the first row whose item at the column equals the text, or npos.
    std::size_t Row_Where(std::size_t column, const WideText& text) const;
    // Sets the row's items; npos does nothing; past the end, empty rows fill the gap.
    void Put_Row(std::size_t row, const TextList& list);
    void Put_Row_Key(std::size_t row, const WideText& key);
    // Appends a copy of the list, set up as this grid's rows.
    void Append_Row(const TextList& list);

    void Use_Separator(std::size_t level, const WideText& separator);
    void Use_Quote(const WideText& quote);
    // Sets the maximum of the level to 2 (for level 1, in every row too).
    void Limit_Items(std::size_t level) { Use_Maximum(level, 2); }
    // Sets the maximum of the level (for level 1, in every row too).
    void Use_Maximum(std::size_t level, std::uint32_t maximum);

    const WideText& Separator(std::size_t level) const { return Separators[level ? 1 : 0]; }
    const WideText& Quote() const { return Quote_Text; }
    std::uint32_t Maximum(std::size_t level) const { return Maximums[level ? 1 : 0]; }

private:
    // Gives a row this grid's column separator, quote and (when not 0) level-1 maximum.
    void Set_Up_Row(TextList& row) const;

    WideText Separators[2] = {WideText(u"\r\n"), WideText(u";")};
    WideText Quote_Text = u"\"";
    std::uint32_t Maximums[2] = {TextList::No_Limit, TextList::No_Limit};
};

} // namespace OrnLib
