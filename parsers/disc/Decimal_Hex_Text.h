// The text form of a stream id in "ID/String" and "MenuID/String" fields: the decimal
// digits, then " (0x", the upper-case hexadecimal digits without leading zeros and ")":
// 4352 gives "4352 (0x1100)".
#pragma once

#include <cstdint>

#include "util/WideText.h"

namespace QuorvintaLib {

OrnLib::WideText Decimal_Hex_Text(std::uint64_t value);

} // namespace QuorvintaLib
