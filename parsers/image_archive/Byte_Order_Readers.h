// Readers of the picture formats whose byte order is set by the file itself (TIFF "II" or
// "MM", DPX and Cineon by their magic number): one call reads in the order found.
#pragma once

#include <cstdint>

#include "framework/File__Analyze.h"
#include "util/ByteOrder.h"

namespace QuorvintaLib {

inline void Take_U16_In_Order(File__Analyze& parser, bool little_endian, std::uint16_t& out)
{
    if (little_endian)
        parser.Take_U16_LE(out);
    else
        parser.Take_U16_BE(out);
}

inline void Take_U32_In_Order(File__Analyze& parser, bool little_endian, std::uint32_t& out)
{
    if (little_endian)
        parser.Take_U32_LE(out);
    else
        parser.Take_U32_BE(out);
}

// A 32-bit value at `p`, which the caller has checked holds 4 bytes.
inline std::uint32_t U32_In_Order(const std::uint8_t* p, bool little_endian)
{
    return little_endian ? OrnLib::Load_U32_LE(p) : OrnLib::Load_U32_BE(p);
}

} // namespace QuorvintaLib
