// TermMap: split of a key;value text and look-up.
#include "util/TermMap.h"

namespace OrnLib {

// Lines end at LF; a CR in front of it belongs to the value. Further ";" belong to
// the value too. Lines without ";" are skipped; the last line needs no LF.
void TermMap::Split(const WideText& text)
{
    clear();
    std::size_t p = 0;
    const std::size_t n = text.size();
    while (p < n) {
        std::size_t line_end = text.find(u'\n', p);
        if (line_end == WideText::npos)
            line_end = n;
        std::size_t semicolon = text.find(u';', p);
        if (semicolon < line_end) {
            WideText key(text, p, semicolon - p);
            WideText value(text, semicolon + 1, line_end - semicolon - 1);
            insert_or_assign(std::move(key), std::move(value));
        }
        p = line_end + 1;
    }
}

WideText TermMap::Lookup(const WideText& key) const
{
    auto found = find(key);
    return found != end() ? found->second : key;
}

} // namespace OrnLib
