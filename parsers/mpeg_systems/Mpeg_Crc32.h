// CRC-32/MPEG-2 (ISO/IEC 13818-1 Annex A): generator polynomial 0x04C11DB7, most
// significant bit first, initial value all ones, no final inversion. The section
// parser checks every section with it (a whole section, CRC_32 included, leaves 0);
// the transport-stream output filter writes the CRC of the sections it rebuilds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace QuorvintaLib {

// The 256-entry table, built at compile time.
inline constexpr std::array<std::uint32_t, 256> Mpeg_Crc32_Table = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t crc = byte << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        table[byte] = crc;
    }
    return table;
}();

// The CRC of `length` bytes, continuing from `crc` (all ones for a new computation).
inline std::uint32_t Mpeg_Crc32(const std::uint8_t* bytes, std::size_t length, std::uint32_t crc = 0xFFFFFFFFu)
{
    for (std::size_t i = 0; i < length; ++i)
        crc = (crc << 8) ^ Mpeg_Crc32_Table[((crc >> 24) ^ bytes[i]) & 0xFF];
    return crc;
}

} // namespace QuorvintaLib
