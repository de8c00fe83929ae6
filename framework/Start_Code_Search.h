// The search for the 00 00 01 prefix of the start codes of MPEG-style streams (ISO/IEC
// 11172, 13818, 14496 and their relatives), shared by the framework's start-code
// synchronisation and the video parsers' framing.
#pragma once

#include <cstdint>

namespace QuorvintaLib {

// Position of the first start code at or after `from` that has `needed` bytes in the
// `size` bytes of `buffer`, `is_code` telling whether a start code begins at a pointer;
// when there is none, the position where the search stopped, which is the place to
// resume it once more bytes came (fewer than `needed` bytes are left there). Every
// start code this serves begins with two zero bytes: the search steps two bytes at a
// time.
template <class Is_Code>
inline std::uint64_t Find_Start_Code_If(const std::uint8_t* buffer, std::uint64_t from, std::uint64_t size,
                                        std::uint64_t needed, Is_Code is_code)
{
    std::uint64_t p = from;
    while (p + needed <= size) {
        if (is_code(buffer + p))
            break;
        // A start code's first zero lies on an even step from here or one byte before it.
        p += 2;
        while (p < size && buffer[p] != 0)
            p += 2;
        if (p >= size || buffer[p - 1] == 0)
            --p;
    }
    return p;
}

// The synchronisation search of the start-code parsers: the position of the first
// start code from `from` with its 3 bytes in the buffer or, when there is none, of
// the trailing bytes that may still begin one and stay for the next block.
template <class Is_Code>
inline std::uint64_t Sync_Position_If(const std::uint8_t* b, std::uint64_t from, std::uint64_t n, Is_Code is_code)
{
    std::uint64_t p = Find_Start_Code_If(b, from, n, 3, is_code);
    if (p > n)
        p = n;
    if (n - p == 3 && !is_code(b + p))
        ++p;
    if (n - p == 2 && (b[p] != 0 || b[p + 1] != 0))
        ++p;
    if (n - p == 1 && b[p] != 0)
        ++p;
    return p;
}

inline bool Is_Start_Code_Prefix(const std::uint8_t* b) { return b[0] == 0 && b[1] == 0 && b[2] == 1; }

// Position of the first 00 00 01 prefix at or after `from` that has `needed` bytes
// (prefix included) in the `size` bytes of `buffer`; when there is none, the position
// where the search stopped (see Find_Start_Code_If).
inline std::uint64_t Find_Start_Code_Prefix(const std::uint8_t* buffer, std::uint64_t from, std::uint64_t size,
                                            std::uint64_t needed)
{
    return Find_Start_Code_If(buffer, from, size, needed, Is_Start_Code_Prefix);
}

} // namespace QuorvintaLib
