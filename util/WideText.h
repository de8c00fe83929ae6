// WideText: the text type of the whole system, a string of 16-bit code units.
//
// One unit holds one character up to U+FFFF: no decoder produces surrogate pairs
// and the UTF-8 encoder treats every unit alone. A text may hold a zero unit in its
// middle; the operations that hand a text on as a zero-terminated string (the
// encoders, Copy_As_Wide, Test_Relation) stop at the first one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace OrnLib {

struct Unsigned128;

class WideText : public std::u16string {
public:
    using std::u16string::u16string;
    WideText() = default;
    WideText(const std::u16string& s) : std::u16string(s) {}
    WideText(std::u16string&& s) : std::u16string(std::move(s)) {}

    // A count of all ones given to the counted 8-bit decoders means "up to the zero byte".
    static constexpr std::size_t Up_To_Zero = static_cast<std::size_t>(-1);

    // Option bits of Between and Replace_Text.
    static constexpr unsigned Option_To_End = 0x04;       // Between: no end marker runs to the end
    static constexpr unsigned Option_Replace_All = 0x08;  // Replace_Text: every occurrence

    // Construction. A null pointer gives an empty text.
    static WideText Construct_Utf8(const char* source);
    static WideText Construct_Wide(const char16_t* source);
    static WideText Text_Of_Utf8_Counted(const char* source, std::size_t count);
    static WideText Text_Of_Utf8(std::string_view bytes);

    // Decoders: each replaces the whole content and returns the text; a null source
    // leaves the text unchanged. Counted 8-bit forms stop at a zero byte inside the count.
    WideText& Decode_Utf8(const char* source);
    WideText& Decode_Utf8_Counted(const char* source, std::size_t count);
    WideText& Decode_Utf16_BE(const char* source);
    WideText& Decode_Utf16_BE_Counted(const char* source, std::size_t byte_count);
    WideText& Decode_Utf16_LE_Counted(const char* source, std::size_t byte_count);
    WideText& Decode_Utf16(const char* source, std::size_t byte_count);
    WideText& Decode_Local(const char* source);
    WideText& Decode_Local_Counted(const char* source, std::size_t count);
    WideText& Decode_Latin1(const char* source);
    WideText& Decode_Latin1_Counted(const char* source, std::size_t count);
    WideText& Decode_Latin2(const char* source);
    WideText& Decode_Latin2_Counted(const char* source, std::size_t count);
    WideText& Decode_Wide_Counted(const char16_t* source, std::size_t unit_count);

    // Encoders: the text is not changed; the output ends at the first zero unit.
    std::string Encode_Utf8() const;
    std::string Encode_Local() const;
    std::u16string Copy_As_Wide() const;

    // Utilities.
    char16_t Char_At_Growing(std::size_t index);
    WideText Between(std::u16string_view start_marker, std::u16string_view end_marker,
                     std::size_t start_position = 0, unsigned options = 0) const;
    std::size_t Replace_Text(std::u16string_view find, std::u16string_view replacement,
                             std::size_t start_position = 0, unsigned options = 0);
    bool Is_Digits() const;
    WideText& Lowercase_In_Place();
    WideText& Uppercase_In_Place();
    WideText& Strip_Leading(char16_t unit);
    WideText& Strip_Trailing(char16_t unit);
    bool Test_Relation(std::u16string_view operator_text, const WideText& other) const;

    // Numbers as text. Each formatter replaces the content and returns the text, except
    // Format_Guid, which appends. A radix other than 2, 8, 10 or 16 formats in decimal.
    WideText& Format_S8(std::int8_t value);
    WideText& Format_U8(std::uint8_t value, std::uint8_t radix = 10);
    WideText& Format_S16(std::int16_t value);
    WideText& Format_U16(std::uint16_t value, std::uint8_t radix = 10);
    WideText& Format_S32(std::int32_t value, std::uint8_t radix = 10);
    WideText& Format_U32(std::uint32_t value, std::uint8_t radix = 10);
    WideText& Format_S64(std::int64_t value, std::uint8_t radix = 10);
    WideText& Format_U64(std::uint64_t value, std::uint8_t radix = 10);
    WideText& Format_F32(float value, std::uint8_t decimals = 3);
    WideText& Format_F64(double value, std::uint8_t decimals = 3);
    WideText& Format_F80(long double value, std::uint8_t decimals = 3);
    WideText& Format_Hex2(std::uint8_t value);
    WideText& Format_Hex4(std::uint16_t value);
    // The 128-bit identifier as its two 64-bit halves: high holds the first eight bytes
    // stored (most significant first), low the last eight.
    WideText& Format_Guid(std::uint64_t high, std::uint64_t low);
    WideText& Format_Guid(const Unsigned128& value);
    WideText& Format_Code4(std::uint32_t code);
    WideText& Format_Code3(std::uint32_t code);
    WideText& Format_Duration_Ms(std::uint64_t milliseconds);
    WideText& Format_Date_S1970(std::uint32_t seconds);
    WideText& Format_Date_S1601(std::uint64_t seconds);
    WideText& Format_Date_Ms1601(std::uint64_t milliseconds);
    WideText& Format_Date_S1904(std::uint64_t seconds);
    WideText& Format_Date_Fields(std::uint8_t year, std::uint8_t month, std::uint8_t day,
                                 std::uint8_t hour, std::uint8_t minute, std::uint8_t second);
    WideText& Format_Date_Text(const char* source, std::size_t count);

    static WideText Text_Of_U8(std::uint8_t value, std::uint8_t radix = 10);
    static WideText Text_Of_U16(std::uint16_t value, std::uint8_t radix = 10);
    static WideText Text_Of_S32(std::int32_t value, std::uint8_t radix = 10);
    static WideText Text_Of_U32(std::uint32_t value, std::uint8_t radix = 10);
    static WideText Text_Of_S64(std::int64_t value, std::uint8_t radix = 10);
    static WideText Text_Of_U64(std::uint64_t value, std::uint8_t radix = 10);
    static WideText Text_Of_F32(float value, std::uint8_t decimals = 3);
    static WideText Text_Of_F64(double value, std::uint8_t decimals = 3);
    static WideText Text_Of_F80(long double value, std::uint8_t decimals = 3);

    // Readers: 0 for an empty text and for a text that does not begin with a number.
    std::uint8_t Parse_U8(std::uint8_t radix = 10) const;
    std::uint16_t Parse_U16() const;
    std::int32_t Parse_S32() const;
    std::uint32_t Parse_U32(std::uint8_t radix = 10) const;
    std::int64_t Parse_S64() const;
    std::uint64_t Parse_U64() const;
    float Parse_F32() const;
    double Parse_F64() const;
    long double Parse_F80() const;
};

// The shared empty text that read-only look-ups answer when nothing is found.
const WideText& Empty_Text();

} // namespace OrnLib
