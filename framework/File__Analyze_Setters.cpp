// Typed field setters: each turns a value into text and hands it to Put_Field (by index)
// or Put_Field_Named (by name), where every rule about fields lives.
#include "framework/File__Analyze.h"

namespace QuorvintaLib {

namespace {

// Converts numbers and character data to WideText and passes the result on in the same call,
// keeping no state of its own. Integers that can be written in a chosen radix pass through Upper,
// while decimal-only integers and floating-point values go straight on. Character data goes
// through From_Bytes or From_Wide, or is decoded in place, and a null pointer becomes empty text
// on each of these paths. The replace flag is handed over untouched, and named setters that do not
// offer it pass false.
WideText Upper(WideText text)
{
    text.Uppercase_In_Place();
    return text;
}

// The flag picks between UTF-8 and the local encoding, and the count bounds the read, so the bytes
// need no terminator. The counted decoders end the text at a zero byte inside the count.
WideText From_Bytes(const char* bytes, std::size_t length, bool utf8)
{
    WideText text;
    // A null pointer gives empty text whatever length says, so no decoder is handed null.
    if (!bytes)
        return text;
    if (utf8)
        text.Decode_Utf8_Counted(bytes, length);
    else
        text.Decode_Local_Counted(bytes, length);
    return text;
}

// No length comes with the pointer, so the text must end with a zero unit. Null is turned into
// empty text here, before a WideText would be built from it.
WideText From_Wide(const char16_t* text)
{
    WideText result;
    if (text)
        result = WideText(text);
    return result;
}

} // namespace

// Upper matters only for a radix above ten, where digits are letters: 255 in radix 16 is stored as
// FF. Decimal text passes through unchanged.
void File__Analyze::Put_Field_U8(StreamCategory kind, std::uint32_t position, std::int32_t field, std::uint8_t value,
                                 std::uint8_t radix, bool replace)
{
    Put_Field(kind, position, field, Upper(WideText::Text_Of_U8(value, radix)), replace);
}
void File__Analyze::Put_Field_U16(StreamCategory kind, std::uint32_t position, std::int32_t field,
                                  std::uint16_t value, std::uint8_t radix, bool replace)
{
    Put_Field(kind, position, field, Upper(WideText::Text_Of_U16(value, radix)), replace);
}
void File__Analyze::Put_Field_U32(StreamCategory kind, std::uint32_t position, std::int32_t field,
                                  std::uint32_t value, std::uint8_t radix, bool replace)
{
    Put_Field(kind, position, field, Upper(WideText::Text_Of_U32(value, radix)), replace);
}
// Takes the full 64-bit range; a narrower setter would cut the value down before it became text.
void File__Analyze::Put_Field_U64(StreamCategory kind, std::uint32_t position, std::int32_t field,
                                  std::uint64_t value, std::uint8_t radix, bool replace)
{
    Put_Field(kind, position, field, Upper(WideText::Text_Of_U64(value, radix)), replace);
}
void File__Analyze::Put_Field_S32(StreamCategory kind, std::uint32_t position, std::int32_t field,
                                  std::int32_t value, std::uint8_t radix, bool replace)
{
    Put_Field(kind, position, field, Upper(WideText::Text_Of_S32(value, radix)), replace);
}
// The radix is fixed at 10, so there are no letter digits and no call to Upper, unlike in the
// 32-bit signed setter.
void File__Analyze::Put_Field_S64(StreamCategory kind, std::uint32_t position, std::int32_t field,
                                  std::int64_t value, bool replace)
{
    Put_Field(kind, position, field, WideText::Text_Of_S64(value, 10), replace);
}
// The digits argument goes to the text conversion and takes the place that radix has in the
// integer setters.
void File__Analyze::Put_Field_F32(StreamCategory kind, std::uint32_t position, std::int32_t field, float value,
                                  std::uint8_t digits, bool replace)
{
    Put_Field(kind, position, field, WideText::Text_Of_F32(value, digits), replace);
}
void File__Analyze::Put_Field_F64(StreamCategory kind, std::uint32_t position, std::int32_t field, double value,
                                  std::uint8_t digits, bool replace)
{
    Put_Field(kind, position, field, WideText::Text_Of_F64(value, digits), replace);
}
// The caller must state the encoding, since nothing here detects it: with utf8 false the same
// bytes are decoded as local text.
void File__Analyze::Put_Field_Chars(StreamCategory kind, std::uint32_t position, std::int32_t field,
                                    const char* bytes, std::size_t length, bool utf8, bool replace)
{
    Put_Field(kind, position, field, From_Bytes(bytes, length, utf8), replace);
}
// The string's own size is the count, so the decoder does not depend on a terminator.
void File__Analyze::Put_Field_Std_Text(StreamCategory kind, std::uint32_t position, std::int32_t field,
                                       const std::string& text, bool utf8, bool replace)
{
    Put_Field(kind, position, field, From_Bytes(text.data(), text.size(), utf8), replace);
}
void File__Analyze::Put_Field_Wide_Chars(StreamCategory kind, std::uint32_t position, std::int32_t field,
                                         const char16_t* text, bool replace)
{
    Put_Field(kind, position, field, From_Wide(text), replace);
}

// Fixed to decimal and to replace = false; a caller that must replace a field by name needs a
// setter with that parameter, such as the 32-bit one.
void File__Analyze::Put_Field_Named_U8(StreamCategory kind, std::uint32_t position, const char* name,
                                       std::uint8_t value)
{
    Put_Field_Named(kind, position, name, WideText::Text_Of_U8(value, 10), false);
}
// The only integer setter by name that takes a radix, and therefore the only one that needs Upper.
void File__Analyze::Put_Field_Named_U16(StreamCategory kind, std::uint32_t position, const char* name,
                                        std::uint16_t value, std::uint8_t radix)
{
    Put_Field_Named(kind, position, name, Upper(WideText::Text_Of_U16(value, radix)), false);
}
void File__Analyze::Put_Field_Named_U32(StreamCategory kind, std::uint32_t position, const char* name,
                                        std::uint32_t value, bool replace)
{
    Put_Field_Named(kind, position, name, WideText::Text_Of_U32(value, 10), replace);
}
void File__Analyze::Put_Field_Named_S32(StreamCategory kind, std::uint32_t position, const char* name,
                                        std::int32_t value, bool replace)
{
    Put_Field_Named(kind, position, name, WideText::Text_Of_S32(value, 10), replace);
}
void File__Analyze::Put_Field_Named_U64(StreamCategory kind, std::uint32_t position, const char* name,
                                        std::uint64_t value, bool replace)
{
    Put_Field_Named(kind, position, name, WideText::Text_Of_U64(value, 10), replace);
}
// Offers digits but not replace, which is passed as false; the double version below does the same.
void File__Analyze::Put_Field_Named_F32(StreamCategory kind, std::uint32_t position, const char* name, float value,
                                        std::uint8_t digits)
{
    Put_Field_Named(kind, position, name, WideText::Text_Of_F32(value, digits), false);
}
void File__Analyze::Put_Field_Named_F64(StreamCategory kind, std::uint32_t position, const char* name,
                                        double value, std::uint8_t digits)
{
    Put_Field_Named(kind, position, name, WideText::Text_Of_F64(value, digits), false);
}
// Decodes without a count, so the text must end with a zero byte. For null the decoding is
// skipped, but the empty value is still handed on, and Put_Field_Named decides what becomes of it.
void File__Analyze::Put_Field_Named_Utf8(StreamCategory kind, std::uint32_t position, const char* name,
                                         const char* text, bool replace)
{
    WideText value;
    if (text)
        value.Decode_Utf8(text);
    Put_Field_Named(kind, position, name, value, replace);
}
// Reads the string as UTF-8 in every case, whereas Put_Field_Std_Text lets the caller choose;
// local text has to be decoded before it is set by name.
void File__Analyze::Put_Field_Named_Std_Text(StreamCategory kind, std::uint32_t position, const char* name,
                                             const std::string& text, bool replace)
{
    Put_Field_Named(kind, position, name, From_Bytes(text.data(), text.size(), true), replace);
}
// Shares From_Wide with the setter by index, so null and termination are treated alike in both.
void File__Analyze::Put_Field_Named_Wide_Chars(StreamCategory kind, std::uint32_t position, const char* name,
                                               const char16_t* text, bool replace)
{
    Put_Field_Named(kind, position, name, From_Wide(text), replace);
}

} // namespace QuorvintaLib
