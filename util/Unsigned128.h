// Unsigned128: a 128-bit unsigned integer, used for identifiers (UUIDs, SMPTE labels,
// segment ids) and their text in any radix. Arithmetic is modulo 2^128.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

#include "util/ByteOrder.h"

namespace OrnLib {

struct Unsigned128 {
    // Low half first: in memory (little-endian) this is the four 32-bit words, least
    // significant first.
    std::uint64_t Low = 0;
    std::uint64_t High = 0;

    constexpr Unsigned128() = default;
    constexpr Unsigned128(std::uint64_t low) : Low(low) {}
    static constexpr Unsigned128 From_Halves(std::uint64_t high, std::uint64_t low)
    {
        Unsigned128 v;
        v.High = high;
        v.Low = low;
        return v;
    }
    static constexpr Unsigned128 Max() { return From_Halves(~0ull, ~0ull); }

    // 32-bit word i (0 least significant) of the four.
    constexpr std::uint32_t Word(unsigned i) const
    {
        const std::uint64_t half = i < 2 ? Low : High;
        return std::uint32_t(half >> ((i & 1) * 32));
    }

    constexpr bool Is_Zero() const { return (Low | High) == 0; }

    void Assign(const Unsigned128& value) { *this = value; }

    // this = this - value, modulo 2^128.
    constexpr void Subtract(const Unsigned128& value)
    {
        const std::uint64_t borrow = Low < value.Low;
        Low -= value.Low;
        High -= value.High + borrow;
    }
    constexpr void Add(const Unsigned128& value)
    {
        const std::uint64_t low = Low + value.Low;
        High += value.High + (low < Low);
        Low = low;
    }

    struct Division;
    // Quotient and remainder of this by divisor. A zero divisor gives quotient 0 and
    // the dividend as remainder (no caller divides by zero; this keeps it harmless).
    Division Divide_Rem(const Unsigned128& divisor) const;

    // The value's digits in radix 2 to 37: "0"-"9", then "A" onward (radix 37 writes its
    // digit 36 as "["). 0 gives "0" in any radix; any other value in a radix outside
    // 2-37 gives "(invalid radix)".
    std::string Format_Radix(std::uint32_t radix) const;

    constexpr Unsigned128& operator+=(const Unsigned128& v) { Add(v); return *this; }
    constexpr Unsigned128& operator-=(const Unsigned128& v) { Subtract(v); return *this; }
    constexpr Unsigned128& operator&=(const Unsigned128& v) { Low &= v.Low; High &= v.High; return *this; }
    constexpr Unsigned128& operator|=(const Unsigned128& v) { Low |= v.Low; High |= v.High; return *this; }
    constexpr Unsigned128& operator^=(const Unsigned128& v) { Low ^= v.Low; High ^= v.High; return *this; }

    // Shifts by 128 or more give 0, as the bits are all shifted out.
    constexpr Unsigned128& operator<<=(unsigned n)
    {
        if (n >= 128) {
            Low = High = 0;
        } else if (n >= 64) {
            High = Low << (n - 64);
            Low = 0;
        } else if (n) {
            High = High << n | Low >> (64 - n);
            Low <<= n;
        }
        return *this;
    }
    constexpr Unsigned128& operator>>=(unsigned n)
    {
        if (n >= 128) {
            Low = High = 0;
        } else if (n >= 64) {
            Low = High >> (n - 64);
            High = 0;
        } else if (n) {
            Low = Low >> n | High << (64 - n);
            High >>= n;
        }
        return *this;
    }

    friend constexpr Unsigned128 operator+(Unsigned128 a, const Unsigned128& b) { return a += b; }
    friend constexpr Unsigned128 operator-(Unsigned128 a, const Unsigned128& b) { return a -= b; }
    friend constexpr Unsigned128 operator&(Unsigned128 a, const Unsigned128& b) { return a &= b; }
    friend constexpr Unsigned128 operator|(Unsigned128 a, const Unsigned128& b) { return a |= b; }
    friend constexpr Unsigned128 operator^(Unsigned128 a, const Unsigned128& b) { return a ^= b; }
    friend constexpr Unsigned128 operator~(const Unsigned128& a) { return From_Halves(~a.High, ~a.Low); }
    friend constexpr Unsigned128 operator<<(Unsigned128 a, unsigned n) { return a <<= n; }
    friend constexpr Unsigned128 operator>>(Unsigned128 a, unsigned n) { return a >>= n; }

    friend constexpr bool operator==(const Unsigned128& a, const Unsigned128& b)
    {
        return a.Low == b.Low && a.High == b.High;
    }
    // Ordered by value, so that it can key ordered maps.
    friend constexpr std::strong_ordering operator<=>(const Unsigned128& a, const Unsigned128& b)
    {
        if (a.High != b.High)
            return a.High <=> b.High;
        return a.Low <=> b.Low;
    }
};

struct Unsigned128::Division {
    Unsigned128 Quotient;
    Unsigned128 Remainder;
};

// 16 bytes as one number: most significant byte first (bytes 0-7 the high half), or
// least significant byte first (bytes 0-7 the low half).
inline Unsigned128 Load_U128_BE(const std::uint8_t* b)
{
    return Unsigned128::From_Halves(Load_U64_BE(b), Load_U64_BE(b + 8));
}
inline Unsigned128 Load_U128_LE(const std::uint8_t* b)
{
    return Unsigned128::From_Halves(Load_U64_LE(b + 8), Load_U64_LE(b));
}

} // namespace OrnLib
