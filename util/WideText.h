// WideText: the text type of the whole system, a string of 16-bit code units.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace OrnLib {

class WideText : public std::u16string {
public:
    using std::u16string::u16string;
    WideText() = default;
    WideText(const std::u16string& s) : std::u16string(s) {}
    WideText(std::u16string&& s) : std::u16string(std::move(s)) {}

    // Decoders: replace the whole content and return the text; a null source leaves it unchanged.
    WideText& Decode_Utf8(const char* source);
    WideText& Decode_Utf8_Counted(const char* source, std::size_t count);

    // Encoders: the text is not changed; output ends at the first zero unit.
    std::string Encode_Utf8() const;

    static WideText Text_Of_Utf8(std::string_view bytes);
};

} // namespace OrnLib
