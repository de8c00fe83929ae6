/*
 * Divides and prints Unsigned128 values through the compiler's native 128-bit integer, converting
 * with To_Native and From_Native.
 */
#include "util/Unsigned128.h"

namespace OrnLib {

namespace {

__extension__ typedef unsigned __int128 Native128;

Native128 To_Native(const Unsigned128& v) { return Native128(v.High) << 64 | v.Low; }
Unsigned128 From_Native(Native128 v) { return Unsigned128::From_Halves(std::uint64_t(v >> 64), std::uint64_t(v)); }

} // namespace

Unsigned128::Division Unsigned128::Divide_Rem(const Unsigned128& divisor) const
{
    Division result;
    if (divisor.Is_Zero() || divisor > *this) {
        result.Remainder = *this;
        return result;
    }
    // divisor.Low cannot be 0 here: its High is 0 and a zero divisor has already returned.
    if ((High | divisor.High) == 0) {
        result.Quotient = Low / divisor.Low;
        result.Remainder = Low % divisor.Low;
        return result;
    }
    const Native128 n = To_Native(*this);
    const Native128 d = To_Native(divisor);
    result.Quotient = From_Native(n / d);
    result.Remainder = From_Native(n % d);
    return result;
}

std::string Unsigned128::Format_Radix(std::uint32_t radix) const
{
    if (Is_Zero())
        return "0";
    // Radix 0 would divide by zero below, and radix 1 would never shrink v.
    if (radix < 2 || radix > 37)
        return "(invalid radix)";
    // 128 digits (radix 2) is the longest a 128-bit value can need.
    char digits[128];
    char* first = digits + sizeof(digits);
    Native128 v = To_Native(*this);
    // Remainders come lowest digit first, so the buffer fills backwards: 26 in radix 16 stores
    // "A", then "1" before it.
    while (v) {
        const unsigned d = unsigned(v % radix);
        v /= radix;
        *--first = char(d < 10 ? '0' + d : 'A' + (d - 10));
    }
    return std::string(first, digits + sizeof(digits));
}

} // namespace OrnLib
