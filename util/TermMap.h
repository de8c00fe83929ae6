// TermMap: an ordered map from text to text (the interface-language terms), keys in
// unit-by-unit order. Its two separators (defaults "\r\n" and ";") are held for its
// owner; its own split reads lines ending at LF with ";" between key and value.
#pragma once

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

// Lines end at LF; a CR in front of it belongs to the value. Further ";" belong to
// the value too. Lines without ";" are skipped; the last line needs no LF.
template <class Take>
void TermMap::For_Each_Term(std::u16string_view text, Take take)
{
    std::size_t p = 0;
    const std::size_t n = text.size();
    while (p < n) {
        std::size_t line_end = text.find(u'\n', p);
        if (line_end == std::u16string_view::npos)
            line_end = n;
        const std::u16string_view line = text.substr(p, line_end - p);
        const std::size_t semicolon = line.find(u';');
        if (semicolon != std::u16string_view::npos)
            take(line.substr(0, semicolon), line.substr(semicolon + 1));
        p = line_end + 1;
    }
}

} // namespace OrnLib
