// Numbers as text: integer and float formatters and readers.
//
// The forms are fixed and never depend on the process locale: no group separators,
// "." as the decimal point, upper-case hexadecimal without prefix.
#include "util/WideText.h"

#include <charconv>
#include <limits>
#include <string>
#include <system_error>

namespace OrnLib {

namespace {

void Assign_Ascii(WideText& text, const char* begin, const char* end)
{
    text.resize(std::size_t(end - begin));
    for (std::size_t i = 0; begin != end; ++begin, ++i) {
        char c = *begin;
        text[i] = char16_t((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c);
    }
}

// Radix 2 is written by hand, most significant bit first, without leading zeros.
void Assign_Binary(WideText& text, std::uint64_t value)
{
    text.clear();
    do {
        text.insert(text.begin(), char16_t(u'0' + (value & 1)));
        value >>= 1;
    } while (value);
}

void Assign_Unsigned(WideText& text, std::uint64_t value, std::uint8_t radix)
{
    if (radix == 2) {
        Assign_Binary(text, value);
        return;
    }
    int base = (radix == 8 || radix == 16) ? radix : 10;
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, base);
    Assign_Ascii(text, buffer, result.ptr);
}

// Signed values print with "-" in decimal; in radix 8 and 16 a negative shows its
// two's complement in the given width.
void Assign_Signed(WideText& text, std::int64_t value, std::uint8_t radix, std::uint64_t mask)
{
    if (radix == 8 || radix == 16) {
        Assign_Unsigned(text, std::uint64_t(value) & mask, radix);
        return;
    }
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    Assign_Ascii(text, buffer, result.ptr);
}

// Fixed notation as printf's "%.*f" writes it; nothing is upper-cased, so the
// non-finite values read "inf", "-inf" and "nan" as there.
void Assign_Fixed(WideText& text, double value, std::uint8_t decimals)
{
    // Largest double: 309 digits before the point, at most 255 after it.
    char buffer[600];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                int(decimals));
    text.assign(buffer, result.ptr);
}

// --- Reading -------------------------------------------------------------------

bool Is_Space(char16_t u)
{
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

int Digit_Value(char16_t u)
{
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'z')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'Z')
        return u - u'A' + 10;
    return 99;
}

struct Integer_Read {
    bool ok = false;
    bool negative = false;
    bool overflow = false;
    std::uint64_t magnitude = 0;
};

// The number at the start of the text, as a C++ stream reads an integer: leading
// white space, an optional sign, then the longest run of digits of the radix. Radix
// 16 accepts a "0x" prefix; a radix other than 8, 10 or 16 lets the number's own prefix
// decide (0x hexadecimal, 0 octal, otherwise decimal).
Integer_Read Read_Integer(const WideText& text, std::uint8_t radix)
{
    Integer_Read read;
    std::size_t i = 0, n = text.size();
    while (i < n && Is_Space(text[i]))
        ++i;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        read.negative = text[i] == u'-';
        ++i;
    }
    bool has_hex_prefix = i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X');
    unsigned base;
    if (radix == 16) {
        base = 16;
        if (has_hex_prefix)
            i += 2;
    } else if (radix == 8 || radix == 10) {
        base = radix;
    } else if (has_hex_prefix) {
        base = 16;
        i += 2;
    } else {
        base = (i < n && text[i] == u'0') ? 8 : 10;
    }
    std::size_t first = i;
    for (; i < n; ++i) {
        unsigned digit = unsigned(Digit_Value(text[i]));
        if (digit >= base)
            break;
        if (read.magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / base)
            read.overflow = true;
        read.magnitude = read.magnitude * base + digit;
    }
    read.ok = i > first && !read.overflow;
    return read;
}

// An unsigned reader takes a negative text as the stream does: the magnitude must fit,
// and the value is its negation modulo 2^width.
bool To_Unsigned(const Integer_Read& read, std::uint64_t max, std::uint64_t& value)
{
    if (!read.ok || read.magnitude > max)
        return false;
    value = read.negative ? (0 - read.magnitude) & max : read.magnitude;
    return true;
}

bool To_Signed(const Integer_Read& read, std::int64_t max, std::int64_t& value)
{
    if (!read.ok)
        return false;
    std::uint64_t limit = std::uint64_t(max) + (read.negative ? 1 : 0);
    if (read.magnitude > limit)
        return false;
    value = read.negative ? std::int64_t(0 - read.magnitude) : std::int64_t(read.magnitude);
    return true;
}

// The float at the start of the text, as a C++ stream reads one: leading white
// space, sign, digits with one optional ".", and an exponent after at least one digit.
// The run taken must form a whole number ("1e" does not) or the read fails.
template <typename F>
F Read_Float(const WideText& text)
{
    std::size_t i = 0, n = text.size();
    while (i < n && Is_Space(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    std::string number;
    bool mantissa_digit = false, point = false;
    for (; i < n; ++i) {
        char16_t u = text[i];
        if (u >= u'0' && u <= u'9')
            mantissa_digit = true;
        else if (u == u'.' && !point)
            point = true;
        else
            break;
        number.push_back(char(u));
    }
    if (mantissa_digit && i < n && (text[i] == u'e' || text[i] == u'E')) {
        number.push_back('e');
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            number.push_back(char(text[i++]));
        for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i)
            number.push_back(char(text[i]));
    }
    F value = 0;
    const char* end = number.data() + number.size();
    auto result = std::from_chars(number.data(), end, value, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != end)
        return 0;
    return negative ? -value : value;
}

// A text holding a "." is rounded by its fraction: the whole text read as a float,
// less the integer read, is at least one half (above one half when strictly_above).
// The fraction is taken in extended precision, so integers above 2^24 keep their
// value. Negative texts have a negative fraction and are never rounded.
bool Rounds_Up(const WideText& text, long double integer, bool strictly_above)
{
    if (text.find(u'.') == WideText::npos)
        return false;
    long double fraction = Read_Float<long double>(text) - integer;
    return strictly_above ? fraction > 0.5L : fraction >= 0.5L;
}

std::uint64_t Read_Unsigned(const WideText& text, std::uint8_t radix, std::uint64_t max)
{
    if (text.empty())
        return 0;
    std::uint64_t value;
    if (!To_Unsigned(Read_Integer(text, radix), max, value))
        return 0;
    if (value < max && Rounds_Up(text, static_cast<long double>(value), false))
        ++value;
    return value;
}

std::int64_t Read_Signed(const WideText& text, std::int64_t max, bool strictly_above)
{
    if (text.empty())
        return 0;
    std::int64_t value;
    if (!To_Signed(Read_Integer(text, 10), max, value))
        return 0;
    if (value < max && Rounds_Up(text, static_cast<long double>(value), strictly_above))
        ++value;
    return value;
}

} // namespace

// --- Formatters ------------------------------------------------------------------

WideText& WideText::Format_S8(std::int8_t value)
{
    Assign_Signed(*this, value, 10, 0xFF);
    return *this;
}

WideText& WideText::Format_U8(std::uint8_t value, std::uint8_t radix)
{
    Assign_Unsigned(*this, value, radix);
    return *this;
}

WideText& WideText::Format_S16(std::int16_t value)
{
    Assign_Signed(*this, value, 10, 0xFFFF);
    return *this;
}

WideText& WideText::Format_U16(std::uint16_t value, std::uint8_t radix)
{
    Assign_Unsigned(*this, value, radix);
    return *this;
}

WideText& WideText::Format_S32(std::int32_t value, std::uint8_t radix)
{
    Assign_Signed(*this, value, radix, 0xFFFFFFFFu);
    return *this;
}

WideText& WideText::Format_U32(std::uint32_t value, std::uint8_t radix)
{
    Assign_Unsigned(*this, value, radix);
    return *this;
}

WideText& WideText::Format_S64(std::int64_t value, std::uint8_t radix)
{
    Assign_Signed(*this, value, radix, ~std::uint64_t(0));
    return *this;
}

WideText& WideText::Format_U64(std::uint64_t value, std::uint8_t radix)
{
    Assign_Unsigned(*this, value, radix);
    return *this;
}

WideText& WideText::Format_F32(float value, std::uint8_t decimals)
{
    Assign_Fixed(*this, value, decimals);
    return *this;
}

WideText& WideText::Format_F64(double value, std::uint8_t decimals)
{
    Assign_Fixed(*this, value, decimals);
    return *this;
}

// The extended float forms keep the precision of the 64-bit ones.
WideText& WideText::Format_F80(long double value, std::uint8_t decimals)
{
    Assign_Fixed(*this, static_cast<double>(value), decimals);
    return *this;
}

WideText& WideText::Format_Hex2(std::uint8_t value)
{
    static const char16_t digits[] = u"0123456789ABCDEF";
    assign({digits[value >> 4], digits[value & 0xF]});
    return *this;
}

WideText& WideText::Format_Hex4(std::uint16_t value)
{
    static const char16_t digits[] = u"0123456789ABCDEF";
    assign({digits[value >> 12], digits[value >> 8 & 0xF], digits[value >> 4 & 0xF],
            digits[value & 0xF]});
    return *this;
}

// --- Builders --------------------------------------------------------------------

WideText WideText::Text_Of_U8(std::uint8_t value, std::uint8_t radix)
{
    return WideText().Format_U8(value, radix);
}

WideText WideText::Text_Of_U16(std::uint16_t value, std::uint8_t radix)
{
    return WideText().Format_U16(value, radix);
}

WideText WideText::Text_Of_S32(std::int32_t value, std::uint8_t radix)
{
    return WideText().Format_S32(value, radix);
}

WideText WideText::Text_Of_U32(std::uint32_t value, std::uint8_t radix)
{
    return WideText().Format_U32(value, radix);
}

WideText WideText::Text_Of_S64(std::int64_t value, std::uint8_t radix)
{
    return WideText().Format_S64(value, radix);
}

WideText WideText::Text_Of_U64(std::uint64_t value, std::uint8_t radix)
{
    return WideText().Format_U64(value, radix);
}

WideText WideText::Text_Of_F32(float value, std::uint8_t decimals)
{
    return WideText().Format_F32(value, decimals);
}

WideText WideText::Text_Of_F64(double value, std::uint8_t decimals)
{
    return WideText().Format_F64(value, decimals);
}

WideText WideText::Text_Of_F80(long double value, std::uint8_t decimals)
{
    return WideText().Format_F80(value, decimals);
}

// --- Readers ---------------------------------------------------------------------

// The 8-bit and 16-bit readers read an unsigned 32-bit number and keep its low bits.
std::uint8_t WideText::Parse_U8(std::uint8_t radix) const
{
    return std::uint8_t(Read_Unsigned(*this, radix, 0xFFFFFFFFu));
}

std::uint16_t WideText::Parse_U16() const
{
    return std::uint16_t(Read_Unsigned(*this, 10, 0xFFFFFFFFu));
}

std::int32_t WideText::Parse_S32() const
{
    return std::int32_t(Read_Signed(*this, std::numeric_limits<std::int32_t>::max(), false));
}

std::uint32_t WideText::Parse_U32(std::uint8_t radix) const
{
    return std::uint32_t(Read_Unsigned(*this, radix, 0xFFFFFFFFu));
}

// The 64-bit signed reader rounds up only above one half: 2.5 reads as 2.
std::int64_t WideText::Parse_S64() const
{
    return Read_Signed(*this, std::numeric_limits<std::int64_t>::max(), true);
}

std::uint64_t WideText::Parse_U64() const
{
    return Read_Unsigned(*this, 10, ~std::uint64_t(0));
}

float WideText::Parse_F32() const
{
    return Read_Float<float>(*this);
}

double WideText::Parse_F64() const
{
    return Read_Float<double>(*this);
}

long double WideText::Parse_F80() const
{
    return Read_Float<double>(*this);
}

} // namespace OrnLib
