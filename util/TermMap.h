// TermMap: an ordered map from text to text (the interface-language terms), keys in
// unit-by-unit order. Its two separators (defaults "\r\n" and ";") are held for its
// owner; its own split reads lines ending at LF with ";" between key and value.
#pragma once

#include "util/Keyed_Lines.h"
#include "util/WideText.h"

#include <cstddef>
#include <functional>
#include <map>
#include <string_view>

namespace OrnLib {

class TermMap : public std::map<WideText, WideText, std::less<>> {
public:
    TermMap() = default;

    // Replaces the content: each line holding a ";" gives the key before its first
    // ";" and the value after it; a key met again replaces the earlier value.
    void Split(const WideText& text);

    // The value stored for the key, or the key itself when it has none. Only reads:
    // a key that is not stored is not added.
    WideText Lookup(const WideText& key) const;

    WideText Separators[2] = {WideText(u"\r\n"), WideText(u";")};

    // Walks the lines of a key;value text as Split reads them, handing each key and
    // value to take(key, value) in text order.
    template <class Take>
    static void For_Each_Term(std::u16string_view text, Take take);
};

// Further ";" belong to the value, and so does a CR before the LF.
template <class Take>
void TermMap::For_Each_Term(std::u16string_view text, Take take)
{
    For_Each_Keyed_Line(text, [&](std::u16string_view line, std::size_t key_length, std::size_t) {
        take(line.substr(0, key_length), line.substr(key_length + 1));
        return true;
    });
}

} // namespace OrnLib
