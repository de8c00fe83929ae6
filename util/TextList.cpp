// TextList: split and join of one row of delimited text.
#include "util/TextList.h"

#include <algorithm>

namespace OrnLib {

TextList::TextList(std::u16string_view text)
{
    Split(text);
}

TextList TextList::Construct_Parse_One()
{
    return TextList(WideText(u"1"));
}

// An item is quoted when it holds the whole separator, the whole quote, CR or LF;
// quoting writes the quote, the item with every quote doubled, and the quote again.
WideText TextList::Join(std::u16string_view also_quote) const
{
    WideText out;
    if (empty())
        return out;

    // Most items hold none of these units and skip the exact tests.
    WideText special = u"\r\n";
    special += Separator_Text;
    if (!Quote_Text.empty())
        special.push_back(Quote_Text[0]);
    special += also_quote;
    WideText doubled_quote = Quote_Text + Quote_Text;

    for (std::size_t i = 0; i < size(); ++i) {
        if (i)
            out += Separator_Text;
        const WideText& item = (*this)[i];
        bool quoted = false;
        if (item.find_first_of(special) != WideText::npos) {
            quoted = item.find_first_of(u"\r\n") != WideText::npos
                || (!Separator_Text.empty() && item.find(Separator_Text) != WideText::npos)
                || (!Quote_Text.empty() && item.find(Quote_Text) != WideText::npos)
                || (!also_quote.empty() && item.find(also_quote) != WideText::npos);
        }
        if (!quoted) {
            out += item;
            continue;
        }
        WideText inner = item;
        inner.Replace_Text(Quote_Text, doubled_quote, 0, WideText::Option_Replace_All);
        out += Quote_Text;
        out += inner;
        out += Quote_Text;
    }
    return out;
}

// Items run to the next separator. An item that begins with the quote's first unit
// runs to the first lone quote unit (a doubled quote is part of the item), or to the
// end of the text when the quote is never closed; the next item begins behind the
// separator that follows the closing quote, whatever the separator's length. In
// every item a doubled quote stands for one quote. A separator at the very end gives
// no empty last item. Items beyond the maximum are dropped.
void TextList::Split(std::u16string_view text)
{
    clear();
    const std::size_t n = text.size();
    if (!n)
        return;
    const bool has_quote = !Quote_Text.empty();
    const char16_t q = has_quote ? Quote_Text[0] : 0;
    const std::size_t separator_size = Separator_Text.size();

    // A text holds at most one item more than units that begin a separator.
    std::size_t most = 1;
    if (separator_size)
        most += std::size_t(std::count(text.begin(), text.end(), Separator_Text[0]));
    reserve(std::min<std::size_t>(most, Maximum_Items));

    // Items beyond the maximum are dropped: the rest of the text need not be read.
    std::size_t p = 0;
    while (p < n && size() < Maximum_Items) {
        std::size_t begin;
        std::size_t end;
        std::size_t next;
        if (has_quote && text[p] == q) {
            std::size_t close = WideText::npos;
            for (std::size_t i = p + 1; i < n; ++i) {
                if (text[i] != q)
                    continue;
                if (i + 1 < n && text[i + 1] == q) {
                    ++i; // a doubled quote, both units passed
                    continue;
                }
                close = i;
                break;
            }
            end = close == WideText::npos ? n : close;
            begin = std::min(p + Quote_Text.size(), end);
            if (close == WideText::npos) {
                next = n;
            } else if (!separator_size) {
                next = close + 1;
            } else {
                // Units between the closing quote and the separator belong to no item.
                std::size_t separator = text.find(Separator_Text, close + 1);
                next = separator == WideText::npos ? n : separator + separator_size;
            }
        } else {
            // An empty separator cannot divide: the rest of the text is one item.
            std::size_t separator = !separator_size      ? WideText::npos
                                    : separator_size == 1 ? text.find(Separator_Text[0], p)
                                                          : text.find(Separator_Text, p);
            begin = p;
            end = separator == WideText::npos ? n : separator;
            next = separator == WideText::npos ? n : separator + separator_size;
        }
        WideText& item = emplace_back(text.substr(begin, end - begin));
        // Only an item holding the quote's first unit can hold a doubled quote.
        if (has_quote && item.find(q) != WideText::npos)
            item.Replace_Text(Quote_Text + Quote_Text, Quote_Text, 0, WideText::Option_Replace_All);
        p = next;
    }
}

void TextList::Append_All(const TextList& other)
{
    if (&other == this) {
        std::vector<WideText> copy(begin(), end());
        insert(end(), copy.begin(), copy.end());
        return;
    }
    insert(end(), other.begin(), other.end());
}

void TextList::Assign_Items(const TextList& other)
{
    if (&other != this)
        std::vector<WideText>::operator=(other);
}

WideText& TextList::Item_Growing(std::size_t index)
{
    if (index >= size())
        resize(index + 1);
    return (*this)[index];
}

void TextList::Put_Item(std::size_t index, const WideText& text)
{
    if (index == npos)
        return;
    Item_Growing(index) = text;
}

std::size_t TextList::Index_Where(const WideText& value, std::u16string_view operator_text) const
{
    for (std::size_t i = 0; i < size(); ++i)
        if ((*this)[i].Test_Relation(operator_text, value))
            return i;
    return npos;
}

void TextList::Use_Separator(std::size_t level, const WideText& separator)
{
    if (level == 0)
        Separator_Text = separator;
}

} // namespace OrnLib
