// A small splitter for the built-in table texts, independent of the loaders: rows end
// with "\n" (the last one too), cells are separated by ";".
#pragma once

#include "config/Builtin_Table_Data.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Table_Split {

using Row = std::vector<std::string>;

struct Table {
    std::vector<Row> Rows;
    bool Ends_With_Line_Feed = false;

    // The cell, or the empty text when the row is shorter (trailing empty cells may be left out).
    const std::string& Cell(std::size_t row, std::size_t column) const
    {
        static const std::string empty;
        if (row >= Rows.size() || column >= Rows[row].size())
            return empty;
        return Rows[row][column];
    }

    // Indexes of the rows whose first cell is key, in table order.
    std::vector<std::size_t> Rows_Keyed(std::string_view key) const
    {
        std::vector<std::size_t> hits;
        for (std::size_t i = 0; i < Rows.size(); ++i)
            if (!Rows[i].empty() && Rows[i][0] == key)
                hits.push_back(i);
        return hits;
    }

    // Column of the first row keyed by key, as a keyed look-up answers; empty when absent.
    const std::string& Item(std::string_view key, std::size_t column) const
    {
        auto hits = Rows_Keyed(key);
        return Cell(hits.empty() ? Rows.size() : hits[0], column);
    }
};

inline Table Split(std::string_view text)
{
    Table t;
    t.Ends_With_Line_Feed = !text.empty() && text.back() == '\n';
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        Row row;
        std::size_t cell_start = 0;
        for (;;) {
            std::size_t sep = line.find(';', cell_start);
            if (sep == std::string_view::npos) {
                row.emplace_back(line.substr(cell_start));
                break;
            }
            row.emplace_back(line.substr(cell_start, sep - cell_start));
            cell_start = sep + 1;
        }
        t.Rows.push_back(std::move(row));
        start = end + 1;
    }
    return t;
}

inline Table Load(std::string_view name)
{
    return Split(QuorvintaLib::Builtin_Table_Text(name));
}

} // namespace Table_Split
