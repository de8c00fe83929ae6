// The walk over the lines of a key;value table text that the term maps, the row maps
// and the keyed rows share.
#pragma once

#include <cstddef>
#include <string_view>

namespace OrnLib {

// Lines end at LF (a CR in front of it stays in the line); a line's key is what comes
// before its first ";", and lines without ";" are skipped; the last line needs no LF.
// take(line, key_length, line_start) is called for each keyed line in text order, until
// it returns false.
template <class Take>
void For_Each_Keyed_Line(std::u16string_view text, Take take)
{
    std::size_t p = 0;
    const std::size_t n = text.size();
    while (p < n) {
        std::size_t line_end = text.find(u'\n', p);
        if (line_end == std::u16string_view::npos)
            line_end = n;
        const std::u16string_view line = text.substr(p, line_end - p);
        const std::size_t semicolon = line.find(u';');
        if (semicolon != std::u16string_view::npos && !take(line, semicolon, p))
            return;
        p = line_end + 1;
    }
}

} // namespace OrnLib
