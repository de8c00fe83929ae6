// RowMap: split of a table into keyed rows and look-ups.
#include "util/RowMap.h"

namespace OrnLib {

// Lines end at LF; lines without ";" are skipped; the last line needs no LF.
void RowMap::Split(std::u16string_view text)
{
    clear();
    std::size_t p = 0;
    const std::size_t n = text.size();
    while (p < n) {
        std::size_t line_end = text.find(u'\n', p);
        if (line_end == std::u16string_view::npos)
            line_end = n;
        const std::u16string_view line = text.substr(p, line_end - p);
        const std::size_t semicolon = line.find(u';');
        if (semicolon != std::u16string_view::npos) {
            WideText key(line.substr(0, semicolon));
            // Insertion at the end of the equal range keeps equal keys in file order.
            emplace_hint(upper_bound(key), std::move(key), TextList(line));
        }
        p = line_end + 1;
    }
}

const WideText& RowMap::Item_Of(const WideText& key, std::size_t item) const
{
    // The first row stored under the key: find() may return any of several equal keys.
    auto found = lower_bound(key);
    if (found == end() || found->first != key || item >= found->second.size())
        return Empty_Text();
    return found->second[item];
}

const WideText& RowMap::Item_Of_Matching(const WideText& key, std::size_t item,
                                         const WideText& item3) const
{
    auto range = equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
        const TextList& row = it->second;
        if (item < row.size() && row.size() >= 4 && row[3] == item3)
            return row[item];
    }
    return Empty_Text();
}

} // namespace OrnLib
