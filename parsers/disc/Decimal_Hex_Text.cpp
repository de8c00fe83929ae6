/*
 * Writes one value twice into a single string, first in base 10, then in base 16.
 */
#include "parsers/disc/Decimal_Hex_Text.h"

namespace QuorvintaLib {

OrnLib::WideText Decimal_Hex_Text(std::uint64_t value)
{
    OrnLib::WideText text = OrnLib::WideText::Text_Of_U64(value);
    text += u" (0x";
    text += OrnLib::WideText::Text_Of_U64(value, 16);
    text += u")";
    return text;
}

} // namespace QuorvintaLib
