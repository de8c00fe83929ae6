// Keyed_Rows: index of a keyed table by line, rows split on first use.
#include "util/Keyed_Rows.h"

namespace OrnLib {

// Lines end at LF; lines without ";" are skipped; the key is the text before the
// first ";", the row the whole line.
Keyed_Rows::Keyed_Rows(std::u16string_view text)
    : Index(text, Line_Index::Lines_Taken::Keyed)
{
    Rows.resize(Index.Size());
}

const TextList& Keyed_Rows::Row(std::uint32_t line) const
{
    static const TextList no_row;
    if (line >= Rows.size())
        return no_row;
    std::lock_guard<std::mutex> hold(Rows_Lock);
    std::unique_ptr<const TextList>& row = Rows[line];
    if (!row)
        row = std::make_unique<const TextList>(Index.Line(line));
    return *row;
}

const TextList* Keyed_Rows::Row_Of(std::u16string_view key) const
{
    const std::uint32_t line = Index.First(key);
    return line == Line_Index::None ? nullptr : &Row(line);
}

const WideText& Keyed_Rows::Item_Of(std::u16string_view key, std::size_t item) const
{
    const TextList* row = Row_Of(key);
    return row && item < row->size() ? (*row)[item] : Empty_Text();
}

const WideText& Keyed_Rows::Item_Of_Matching(std::u16string_view key, std::size_t item, const WideText& item3) const
{
    for (std::uint32_t line = Index.First(key); line != Line_Index::None; line = Index.Next(line)) {
        const TextList& row = Row(line);
        if (item < row.size() && row.size() >= 4 && row[3] == item3)
            return row[item];
    }
    return Empty_Text();
}

} // namespace OrnLib
