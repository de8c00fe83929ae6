// WideText construction, decoders and encoders.
#include "util/WideText.h"

#include "util/CodePages.h"

#include <cstring>

namespace OrnLib {

namespace {

// Length of an 8-bit source: up to the first zero byte, and within the count when
// one is given (a zero byte inside the count ends the text there).
std::size_t Byte_Length(const char* source, std::size_t count)
{
    if (count == WideText::Up_To_Zero)
        return std::strlen(source);
    const void* zero = std::memchr(source, 0, count);
    return zero ? std::size_t(static_cast<const char*>(zero) - source) : count;
}

// UTF-8 (RFC 3629 sequence shapes) of n bytes holding no zero byte. The end of the
// span stands for the terminating zero: a sequence cut by it is invalid. Overlong
// forms and encoded surrogates are taken as they decode; four-byte sequences keep the
// low 16 bits of their code point. Any fault empties the whole text.
void Decode_Utf8_Span(WideText& text, const unsigned char* p, std::size_t n)
{
    text.resize(n); // every byte gives at most one unit
    char16_t* out = text.data();
    const unsigned char* end = p + n;
    while (p < end) {
        // Most texts are ASCII: copy eight bytes at a time while no high bit is set.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ull)
                break;
            for (int i = 0; i < 8; ++i)
                out[i] = p[i];
            out += 8;
            p += 8;
        }
        if (p == end)
            break;
        unsigned lead = *p;
        if (lead < 0x80) {
            *out++ = char16_t(lead);
            ++p;
            continue;
        }
        unsigned need;
        std::uint32_t code;
        if ((lead & 0xE0) == 0xC0) {
            need = 1;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            need = 2;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            need = 3;
            code = lead & 0x07;
        } else {
            text.clear();
            return;
        }
        ++p;
        if (std::size_t(end - p) < need) {
            text.clear();
            return;
        }
        for (unsigned i = 0; i < need; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) {
                text.clear();
                return;
            }
            code = code << 6 | (*p & 0x3F);
        }
        *out++ = char16_t(code & 0xFFFF);
    }
    text.resize(std::size_t(out - text.data()));
}

// UTF-16 of byte_count bytes (rounded down to even), up to the first zero unit.
void Decode_Utf16_Span(WideText& text, const unsigned char* p, std::size_t byte_count,
                       bool big_endian)
{
    std::size_t units = byte_count / 2;
    text.clear();
    text.reserve(units);
    for (std::size_t i = 0; i < units; ++i, p += 2) {
        char16_t unit = big_endian ? char16_t(p[0] << 8 | p[1]) : char16_t(p[1] << 8 | p[0]);
        if (unit == 0)
            break;
        text.push_back(unit);
    }
}

template <typename Map>
void Decode_Bytes(WideText& text, const char* source, std::size_t count, Map map)
{
    std::size_t n = Byte_Length(source, count);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(source);
    text.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        text[i] = map(p[i]);
}

char16_t Latin1_To_Unit(std::uint8_t byte)
{
    return byte;
}

} // namespace

const WideText& Empty_Text()
{
    static const WideText empty;
    return empty;
}

WideText WideText::Construct_Utf8(const char* source)
{
    WideText text;
    text.Decode_Utf8(source);
    return text;
}

WideText WideText::Construct_Wide(const char16_t* source)
{
    return source ? WideText(source) : WideText();
}

WideText WideText::Text_Of_Utf8_Counted(const char* source, std::size_t count)
{
    WideText text;
    text.Decode_Utf8_Counted(source, count);
    return text;
}

WideText WideText::Text_Of_Utf8(std::string_view bytes)
{
    WideText text;
    text.Decode_Utf8_Counted(bytes.data() ? bytes.data() : "", bytes.size());
    return text;
}

WideText& WideText::Decode_Utf8(const char* source)
{
    return Decode_Utf8_Counted(source, Up_To_Zero);
}

WideText& WideText::Decode_Utf8_Counted(const char* source, std::size_t count)
{
    if (!source)
        return *this;
    Decode_Utf8_Span(*this, reinterpret_cast<const unsigned char*>(source),
                     Byte_Length(source, count));
    return *this;
}

WideText& WideText::Decode_Utf16_BE(const char* source)
{
    if (!source)
        return *this;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(source);
    clear();
    for (; p[0] || p[1]; p += 2)
        push_back(char16_t(p[0] << 8 | p[1]));
    return *this;
}

WideText& WideText::Decode_Utf16_BE_Counted(const char* source, std::size_t byte_count)
{
    if (source)
        Decode_Utf16_Span(*this, reinterpret_cast<const unsigned char*>(source), byte_count, true);
    return *this;
}

WideText& WideText::Decode_Utf16_LE_Counted(const char* source, std::size_t byte_count)
{
    if (source)
        Decode_Utf16_Span(*this, reinterpret_cast<const unsigned char*>(source), byte_count, false);
    return *this;
}

// The byte-order mark (U+FEFF) decides the order; without one, little-endian, the
// order Windows writes.
WideText& WideText::Decode_Utf16(const char* source, std::size_t byte_count)
{
    if (!source || byte_count < 2)
        return *this;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(source);
    if (p[0] == 0xFF && p[1] == 0xFE)
        Decode_Utf16_Span(*this, p + 2, byte_count - 2, false);
    else if (p[0] == 0xFE && p[1] == 0xFF)
        Decode_Utf16_Span(*this, p + 2, byte_count - 2, true);
    else if (p[0] == 0 && p[1] == 0)
        clear();
    else
        Decode_Utf16_Span(*this, p, byte_count, false);
    return *this;
}

WideText& WideText::Decode_Local(const char* source)
{
    return Decode_Local_Counted(source, Up_To_Zero);
}

WideText& WideText::Decode_Local_Counted(const char* source, std::size_t count)
{
    if (source)
        Decode_Bytes(*this, source, count, Cp1252_To_Unit);
    return *this;
}

WideText& WideText::Decode_Latin1(const char* source)
{
    return Decode_Latin1_Counted(source, Up_To_Zero);
}

WideText& WideText::Decode_Latin1_Counted(const char* source, std::size_t count)
{
    if (source)
        Decode_Bytes(*this, source, count, Latin1_To_Unit);
    return *this;
}

WideText& WideText::Decode_Latin2(const char* source)
{
    return Decode_Latin2_Counted(source, Up_To_Zero);
}

WideText& WideText::Decode_Latin2_Counted(const char* source, std::size_t count)
{
    if (source)
        Decode_Bytes(*this, source, count, Latin2_To_Unit);
    return *this;
}

WideText& WideText::Decode_Wide_Counted(const char16_t* source, std::size_t unit_count)
{
    if (!source)
        return *this;
    std::size_t n = 0;
    while (n < unit_count && source[n])
        ++n;
    assign(source, n);
    return *this;
}

std::string WideText::Encode_Utf8() const
{
    std::string out;
    out.reserve(size());
    for (char16_t u : *this) {
        if (u == 0)
            break;
        if (u < 0x80) {
            out.push_back(char(u));
        } else if (u < 0x800) {
            out.push_back(char(0xC0 | u >> 6));
            out.push_back(char(0x80 | (u & 0x3F)));
        } else {
            out.push_back(char(0xE0 | u >> 12));
            out.push_back(char(0x80 | (u >> 6 & 0x3F)));
            out.push_back(char(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

// Characters that Windows-1252 cannot show become "?", its default character.
std::string WideText::Encode_Local() const
{
    std::string out;
    out.reserve(size());
    for (char16_t u : *this) {
        if (u == 0)
            break;
        std::uint8_t byte;
        out.push_back(Unit_To_Cp1252(u, byte) ? char(byte) : '?');
    }
    return out;
}

std::u16string WideText::Copy_As_Wide() const
{
    return std::u16string(c_str());
}

} // namespace OrnLib
