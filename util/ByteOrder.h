// Byte-order loaders and storers for the integer and float widths media files use,
// and the two float-to-integer roundings used wherever a float becomes an integer.
//
// Loaders read from a byte pointer with no alignment requirement and no bounds check:
// the caller guarantees that the bytes are there. Integers are combined as unsigned
// values, never sign-extended.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace OrnLib {

namespace ByteOrder_Detail {

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "mixed-endian machines are not supported");

inline std::uint16_t Raw_U16(const std::uint8_t* b) { std::uint16_t v; std::memcpy(&v, b, 2); return v; }
inline std::uint32_t Raw_U32(const std::uint8_t* b) { std::uint32_t v; std::memcpy(&v, b, 4); return v; }
inline std::uint64_t Raw_U64(const std::uint8_t* b) { std::uint64_t v; std::memcpy(&v, b, 8); return v; }

inline std::uint16_t To_BE16(std::uint16_t v) { return std::endian::native == std::endian::big ? v : __builtin_bswap16(v); }
inline std::uint32_t To_BE32(std::uint32_t v) { return std::endian::native == std::endian::big ? v : __builtin_bswap32(v); }
inline std::uint64_t To_BE64(std::uint64_t v) { return std::endian::native == std::endian::big ? v : __builtin_bswap64(v); }
inline std::uint16_t To_LE16(std::uint16_t v) { return std::endian::native == std::endian::little ? v : __builtin_bswap16(v); }
inline std::uint32_t To_LE32(std::uint32_t v) { return std::endian::native == std::endian::little ? v : __builtin_bswap32(v); }
inline std::uint64_t To_LE64(std::uint64_t v) { return std::endian::native == std::endian::little ? v : __builtin_bswap64(v); }

} // namespace ByteOrder_Detail

// ---- Integers ----------------------------------------------------------------------

inline std::uint16_t Load_U16_BE(const std::uint8_t* b) { return ByteOrder_Detail::To_BE16(ByteOrder_Detail::Raw_U16(b)); }
inline std::uint16_t Load_U16_LE(const std::uint8_t* b) { return ByteOrder_Detail::To_LE16(ByteOrder_Detail::Raw_U16(b)); }

inline std::uint32_t Load_U24_BE(const std::uint8_t* b)
{
    return std::uint32_t(b[0]) << 16 | std::uint32_t(b[1]) << 8 | b[2];
}
inline std::uint32_t Load_U24_LE(const std::uint8_t* b)
{
    return std::uint32_t(b[2]) << 16 | std::uint32_t(b[1]) << 8 | b[0];
}

inline std::uint32_t Load_U32_BE(const std::uint8_t* b) { return ByteOrder_Detail::To_BE32(ByteOrder_Detail::Raw_U32(b)); }
inline std::uint32_t Load_U32_LE(const std::uint8_t* b) { return ByteOrder_Detail::To_LE32(ByteOrder_Detail::Raw_U32(b)); }

inline std::uint64_t Load_U40_BE(const std::uint8_t* b)
{
    return std::uint64_t(Load_U32_BE(b)) << 8 | b[4];
}
inline std::uint64_t Load_U48_BE(const std::uint8_t* b)
{
    return std::uint64_t(Load_U32_BE(b)) << 16 | Load_U16_BE(b + 4);
}
inline std::uint64_t Load_U56_BE(const std::uint8_t* b)
{
    return std::uint64_t(Load_U32_BE(b)) << 24 | Load_U24_BE(b + 4);
}

inline std::uint64_t Load_U64_BE(const std::uint8_t* b) { return ByteOrder_Detail::To_BE64(ByteOrder_Detail::Raw_U64(b)); }
inline std::uint64_t Load_U64_LE(const std::uint8_t* b) { return ByteOrder_Detail::To_LE64(ByteOrder_Detail::Raw_U64(b)); }

inline void Store_U16_BE(std::uint8_t* b, std::uint16_t v)
{
    v = ByteOrder_Detail::To_BE16(v);
    std::memcpy(b, &v, 2);
}
inline void Store_U32_BE(std::uint8_t* b, std::uint32_t v)
{
    v = ByteOrder_Detail::To_BE32(v);
    std::memcpy(b, &v, 4);
}
// Writes the low 56 bits as 7 bytes, most significant first; byte 7 is not touched.
inline void Store_U56_BE(std::uint8_t* b, std::uint64_t v)
{
    for (int i = 6; i >= 0; --i) {
        b[i] = std::uint8_t(v);
        v >>= 8;
    }
}
inline void Store_U64_BE(std::uint8_t* b, std::uint64_t v)
{
    v = ByteOrder_Detail::To_BE64(v);
    std::memcpy(b, &v, 8);
}

// ---- Floats ------------------------------------------------------------------------
// IEEE 754 layouts are decoded by hand so that the result does not depend on the
// processor's float format. Zeros, subnormals, infinities and NaN (an exponent field of
// all zeros or all ones) all give 0: no header field of interest holds them, and a NaN
// or an infinity must never reach the integer conversions downstream.

inline float Float_Of_Binary32(std::uint32_t bits)
{
    const std::uint32_t e = bits >> 23 & 0xFF;
    if (e == 0 || e == 0xFF)
        return 0.0f;
    double v = std::ldexp(1.0 + double(bits & 0x7FFFFF) * 0x1p-23, int(e) - 127);
    if (bits >> 31)
        v = -v;
    return float(v);
}

inline double Float_Of_Binary64(std::uint64_t bits)
{
    const std::uint32_t e = std::uint32_t(bits >> 52) & 0x7FF;
    if (e == 0 || e == 0x7FF)
        return 0.0;
    double v = std::ldexp(1.0 + double(bits & 0xFFFFFFFFFFFFFull) * 0x1p-52, int(e) - 1023);
    if (bits >> 63)
        v = -v;
    return v;
}

inline float Load_F32_BE(const std::uint8_t* b) { return Float_Of_Binary32(Load_U32_BE(b)); }
inline float Load_F32_LE(const std::uint8_t* b) { return Float_Of_Binary32(Load_U32_LE(b)); }
inline double Load_F64_BE(const std::uint8_t* b) { return Float_Of_Binary64(Load_U64_BE(b)); }
inline double Load_F64_LE(const std::uint8_t* b) { return Float_Of_Binary64(Load_U64_LE(b)); }

// The 80-bit extended float (AIFF sample rates and the like): sign and 15-bit exponent
// in bytes 0-1, then a 64-bit significand with an explicit integer bit, taken as 1.
// Exponents beyond single-precision range behave as a single-precision power of two
// would: above 2^127 the value is infinite, below 2^-127 it is 0.
inline double Load_F80_BE(const std::uint8_t* b)
{
    const std::uint32_t sign_exponent = Load_U16_BE(b);
    const std::uint32_t e = sign_exponent & 0x7FFF;
    if (e == 0 || e == 0x7FFF)
        return 0.0;
    const std::uint64_t f = Load_U64_BE(b + 2) & 0x7FFFFFFFFFFFFFFFull;
    const int power = int(e) - 16383;
    double v;
    if (power > 127)
        v = std::numeric_limits<double>::infinity();
    else if (power < -127)
        v = 0.0;
    else
        v = std::ldexp(1.0 + double(f) * 0x1p-63, power);
    return (sign_exponent & 0x8000) ? -v : v;
}

// ---- Rounding ----------------------------------------------------------------------
// Truncate toward zero, then add 1 when the dropped part is at least one half: positive
// halves round up (2.5 gives 3), negative values never round away from zero (-2.5 and
// -2.7 give -2). Values beyond the target range saturate and NaN gives 0, so that a
// value from a file can never make the conversion undefined.

inline std::int32_t Round_F32_To_S32(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<std::int32_t>::min();
    const std::int32_t t = std::int32_t(value);
    if (value - float(t) >= 0.5f && t != std::numeric_limits<std::int32_t>::max())
        return t + 1;
    return t;
}

inline std::int64_t Round_F64_To_S64(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    const std::int64_t t = std::int64_t(value);
    if (value - double(t) >= 0.5 && t != std::numeric_limits<std::int64_t>::max())
        return t + 1;
    return t;
}

} // namespace OrnLib
