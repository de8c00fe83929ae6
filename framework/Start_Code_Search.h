// The search for the 00 00 01 prefix of the start codes of MPEG-style streams (ISO/IEC
// 11172, 13818, 14496 and their relatives), shared by the framework's start-code
// synchronisation and the video parsers' framing.
#pragma once

#include <cstdint>

namespace QuorvintaLib {

// Position of the first 00 00 01 prefix at or after `from` that has `needed` bytes
// (prefix included) in the `size` bytes of `buffer`; when there is none, the position
// where the search stopped, which is the place to resume it once more bytes came (fewer
// than `needed` bytes are left there). Steps two bytes at a time.
inline std::uint64_t Find_Start_Code_Prefix(const std::uint8_t* buffer, std::uint64_t from, std::uint64_t size,
                                            std::uint64_t needed)
{
    std::uint64_t p = from;
    while (p + needed <= size) {
        if (buffer[p] == 0 && buffer[p + 1] == 0 && buffer[p + 2] == 1)
            break;
        // A prefix's first zero lies on an even step from here or one byte before it.
        p += 2;
        while (p < size && buffer[p] != 0)
            p += 2;
        if (p >= size || buffer[p - 1] == 0)
            --p;
    }
    return p;
}

} // namespace QuorvintaLib
