#include "util/WideText.h"

#include <vector>

namespace OrnLib {

WideText& WideText::Decode_Utf8(const char* source)
{
    if (!source)
        return *this;
    clear();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(source);
    while (*p) {
        unsigned b = *p;
        unsigned need;
        unsigned code;
        if (b < 0x80) { push_back(char16_t(b)); ++p; continue; }
        if ((b & 0xE0) == 0xC0) { need = 1; code = b & 0x1F; }
        else if ((b & 0xF0) == 0xE0) { need = 2; code = b & 0x0F; }
        else if ((b & 0xF8) == 0xF0) { need = 3; code = b & 0x07; }
        else { clear(); return *this; }
        ++p;
        for (unsigned i = 0; i < need; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) { clear(); return *this; }
            code = code << 6 | (*p & 0x3F);
        }
        push_back(char16_t(code & 0xFFFF));
    }
    return *this;
}

WideText& WideText::Decode_Utf8_Counted(const char* source, std::size_t count)
{
    if (!source)
        return *this;
    if (count == std::size_t(-1))
        return Decode_Utf8(source);
    std::vector<char> copy(source, source + count);
    copy.push_back(0);
    return Decode_Utf8(copy.data());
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

WideText WideText::Text_Of_Utf8(std::string_view bytes)
{
    WideText t;
    t.Decode_Utf8_Counted(bytes.data(), bytes.size());
    return t;
}

} // namespace OrnLib
