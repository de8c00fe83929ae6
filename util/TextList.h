// TextList: one row of delimited text, a list of WideText items with a separator
// (default ";"), a quote (default the double quote) and a maximum item count that a
// split may store (default all ones: no limit).
#pragma once

#include "util/WideText.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace OrnLib {

class TextList : public std::vector<WideText> {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    static constexpr std::uint32_t No_Limit = 0xFFFFFFFFu;

    TextList() = default;                  // no items, defaults
    TextList(const TextList&) = default;   // copies items, separator, quote and maximum
    TextList(TextList&&) = default;
    TextList& operator=(const TextList&) = default;
    TextList& operator=(TextList&&) = default;
    explicit TextList(std::u16string_view text); // defaults, then Split
    static TextList Construct_Parse_One();   // the one-item list "1"

    // The items joined with the separator; items holding the separator, the quote, CR
    // or LF are quoted, with every quote inside doubled.
    WideText Join() const { return Join(std::u16string_view()); }
    // The same, quoting also the items that hold also_quote (a table's row separator).
    WideText Join(std::u16string_view also_quote) const;
    // Replaces the items by those of the text (see the rules in TextList.cpp).
    void Split(std::u16string_view text);

    bool Equals(const TextList& other) const { return Join() == other.Join(); }
    bool Differs(const TextList& other) const { return !Equals(other); }

    void Append_All(const TextList& other);
    // Replaces the items only: separator, quote and maximum stay this list's own.
    void Assign_Items(const TextList& other);

    // The item at the index; empty items are appended up to and including it.
    WideText& Item_Growing(std::size_t index);
    // Sets the item; npos does nothing; past the end, empty items fill the gap.
    void Put_Item(std::size_t index, const WideText& text);
    // Index of the first item for which item.Test_Relation(operator_text, value) holds.
    std::size_t Index_Where(const WideText& value, std::u16string_view operator_text) const;

    // Level 0 is the only level of a list.
    void Use_Separator(std::size_t level, const WideText& separator);
    void Use_Quote(const WideText& quote) { Quote_Text = quote; }
    void Use_Maximum(std::uint32_t maximum) { Maximum_Items = maximum; }

    const WideText& Separator() const { return Separator_Text; }
    const WideText& Quote() const { return Quote_Text; }
    std::uint32_t Maximum() const { return Maximum_Items; }

private:
    WideText Separator_Text = u";";
    WideText Quote_Text = u"\"";
    std::uint32_t Maximum_Items = No_Limit;
};

} // namespace OrnLib
