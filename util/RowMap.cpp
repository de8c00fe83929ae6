// RowMap: split of a table into keyed rows and look-ups.
#include "util/RowMap.h"

#include "util/Keyed_Lines.h"

namespace OrnLib {

void RowMap::Split(std::u16string_view text)
{
    clear();
    For_Each_Keyed_Line(text, [this](std::u16string_view line, std::size_t key_length, std::size_t) {
        WideText key(line.substr(0, key_length));
        // Insertion at the end of the equal range keeps equal keys in file order.
        emplace_hint(upper_bound(key), std::move(key), TextList(line));
        return true;
    });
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
