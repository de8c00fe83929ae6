// Keyed_Rows: the rows of a keyed table, read as RowMap::Split reads them, for
// look-ups of a few rows in a large table. Building it only indexes the lines by
// their key; a row is split into its items when it is first asked for, and kept, so
// the references answered stay valid for the life of the object. Look-ups may come
// from several threads at once. The text is viewed, not copied: it must outlive the
// object unchanged.
#pragma once

#include "util/Line_Index.h"
#include "util/TextList.h"
#include "util/WideText.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace OrnLib {

class Keyed_Rows {
public:
    explicit Keyed_Rows(std::u16string_view text);
    Keyed_Rows(const Keyed_Rows&) = delete;
    Keyed_Rows& operator=(const Keyed_Rows&) = delete;

    // As RowMap::Item_Of: the item of the first row stored under the key; the shared
    // empty text when the key is absent or that row has no such item.
    const WideText& Item_Of(std::u16string_view key, std::size_t item) const;
    // As RowMap::Item_Of_Matching: the item of the first row under the key whose item
    // 3 equals the text.
    const WideText& Item_Of_Matching(std::u16string_view key, std::size_t item, const WideText& item3) const;
    // The first row stored under the key, or null.
    const TextList* Row_Of(std::u16string_view key) const;

    // The rows by line, in text order, for walks over the whole table: the line's
    // text and key, and its row (an empty one past the last line).
    const Line_Index& Lines() const { return Index; }
    const TextList& Row(std::uint32_t line) const;

private:
    const Line_Index Index;
    mutable std::vector<std::unique_ptr<const TextList>> Rows;
    mutable std::mutex Rows_Lock;
};

} // namespace OrnLib
