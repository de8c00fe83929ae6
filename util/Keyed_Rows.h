// Keyed_Rows: the rows of a keyed table, read as RowMap::Split reads them, for
// look-ups of a few rows in a large table. Building it only indexes the lines by
// their key; a row is split into its items when it is first asked for, and kept, so
// the references answered stay valid for the life of the object. Look-ups may come
// from several threads at once.
#pragma once

#include "util/TextList.h"
#include "util/WideText.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace OrnLib {

class Keyed_Rows {
public:
    explicit Keyed_Rows(WideText text);
    Keyed_Rows(const Keyed_Rows&) = delete;
    Keyed_Rows& operator=(const Keyed_Rows&) = delete;

    // As RowMap::Item_Of: the item of the first row stored under the key; the shared
    // empty text when the key is absent or that row has no such item.
    const WideText& Item_Of(std::u16string_view key, std::size_t item) const;
    // As RowMap::Item_Of_Matching: the item of the first row under the key whose item
    // 3 equals the text.
    const WideText& Item_Of_Matching(std::u16string_view key, std::size_t item, const WideText& item3) const;

private:
    static constexpr std::uint32_t No_Line = 0xFFFFFFFFu;
    struct Line {
        std::size_t Begin;
        std::size_t Size;
        std::uint32_t Next; // the next line of the same key, in text order
    };
    const TextList& Row(std::uint32_t line) const;

    const WideText Text;
    std::vector<Line> Lines;
    struct Key_Lines {
        std::uint32_t First;
        std::uint32_t Last;
    };
    std::unordered_map<std::u16string_view, Key_Lines> Keys; // views of Text
    mutable std::vector<std::unique_ptr<const TextList>> Rows;
    mutable std::mutex Rows_Lock;
};

} // namespace OrnLib
