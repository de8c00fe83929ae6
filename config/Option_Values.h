// Value forms of the options that both the process-wide settings and an analysis
// instance's own settings take, so that a value reads the same wherever it is kept.
#pragma once

#include "util/WideText.h"

#include <cstdint>

namespace QuorvintaLib {

// "demux": the lowered value gives the delivery mask ("all" 7, "frame" 1, "container" 2,
// "elementary" 4, anything else 0); the mask is read back in the form the key takes.
inline std::uint8_t Demux_Mask_Of_Text(const OrnLib::WideText& value)
{
    OrnLib::WideText mode = value;
    mode.Lowercase_In_Place();
    return mode == u"all" ? 7 : mode == u"frame" ? 1 : mode == u"container" ? 2 : mode == u"elementary" ? 4 : 0;
}
inline OrnLib::WideText Text_Of_Demux_Mask(std::uint8_t mask)
{
    switch (mask) {
    case 1:
        return u"Frame";
    case 2:
        return u"Container";
    case 4:
        return u"Elementary";
    case 7:
        return u"All";
    default:
        return {};
    }
}

// Byte limits: "-1" stands for no limit (all ones).
inline std::uint64_t Limit_Of_Text(const OrnLib::WideText& value)
{
    return value == u"-1" ? ~std::uint64_t(0) : value.Parse_U64();
}
inline OrnLib::WideText Text_Of_Limit(std::uint64_t value)
{
    return value == ~std::uint64_t(0) ? OrnLib::WideText(u"-1") : OrnLib::WideText::Text_Of_U64(value, 10);
}

// Fractions such as the parse speed are read back with three decimals.
inline OrnLib::WideText Text_Of_Option_Float(float value)
{
    return OrnLib::WideText::Text_Of_F32(value, 3);
}

} // namespace QuorvintaLib
