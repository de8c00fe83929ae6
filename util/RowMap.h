// RowMap: whole rows of a table keyed by their first cell (the built-in codec, format
// and language tables). Keys are in unit-by-unit order; rows under equal keys stay in
// the order they were added. Its two separators (defaults "\r\n" and ";") are held
// for its owner; its own split reads lines ending at LF split with the list defaults.
#pragma once

#include "util/TextList.h"
#include "util/WideText.h"

#include <cstddef>
#include <functional>
#include <map>
#include <string_view>

namespace OrnLib {

class RowMap : public std::multimap<WideText, TextList, std::less<>> {
public:
    RowMap() = default;

    // Replaces the content: each line holding a ";" is split as a TextList with the
    // defaults and stored under the text before its first ";".
    void Split(std::u16string_view text);

    // Item of the first row stored under the key; the shared empty text when the key
    // is absent or that row has no such item.
    const WideText& Item_Of(const WideText& key, std::size_t item) const;
    // Item of the first row stored under the key whose item 3 equals the text (with the
    // codec table, item 3 is the stream kind letter); every row under the key is tried.
    const WideText& Item_Of_Matching(const WideText& key, std::size_t item,
                                     const WideText& item3) const;

    WideText Separators[2] = {WideText(u"\r\n"), WideText(u";")};
};

} // namespace OrnLib
