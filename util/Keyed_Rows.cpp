// Keyed_Rows: index of a keyed table by line, rows split on first use.
#include "util/Keyed_Rows.h"

#include <algorithm>

#include "util/Keyed_Lines.h"

namespace OrnLib {

// Lines end at LF; lines without ";" are skipped; the key is the text before the
// first ";", the row the whole line.
Keyed_Rows::Keyed_Rows(WideText text)
    : Text(std::move(text))
{
    const std::u16string_view all = Text;
    const std::size_t most = std::size_t(std::count(all.begin(), all.end(), u'\n')) + 1;
    Lines.reserve(most);
    Keys.reserve(most);
    For_Each_Keyed_Line(all, [this](std::u16string_view line, std::size_t key_length, std::size_t start) {
        const std::uint32_t index = std::uint32_t(Lines.size());
        Lines.push_back({start, line.size(), No_Line});
        auto [found, added] = Keys.try_emplace(line.substr(0, key_length), Key_Lines{index, index});
        if (!added) {
            // Equal keys keep their text order: the new line follows the key's last.
            Lines[found->second.Last].Next = index;
            found->second.Last = index;
        }
        return Lines.size() < No_Line;
    });
    Rows.resize(Lines.size());
}

const TextList& Keyed_Rows::Row(std::uint32_t line) const
{
    std::lock_guard<std::mutex> hold(Rows_Lock);
    std::unique_ptr<const TextList>& row = Rows[line];
    if (!row)
        row = std::make_unique<const TextList>(std::u16string_view(Text).substr(Lines[line].Begin, Lines[line].Size));
    return *row;
}

const WideText& Keyed_Rows::Item_Of(std::u16string_view key, std::size_t item) const
{
    auto found = Keys.find(key);
    if (found == Keys.end())
        return Empty_Text();
    const TextList& row = Row(found->second.First);
    return item < row.size() ? row[item] : Empty_Text();
}

const WideText& Keyed_Rows::Item_Of_Matching(std::u16string_view key, std::size_t item, const WideText& item3) const
{
    auto found = Keys.find(key);
    for (std::uint32_t line = found == Keys.end() ? No_Line : found->second.First; line != No_Line;
         line = Lines[line].Next) {
        const TextList& row = Row(line);
        if (item < row.size() && row.size() >= 4 && row[3] == item3)
            return row[item];
    }
    return Empty_Text();
}

} // namespace OrnLib
