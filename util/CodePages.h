// The fixed 8-bit code pages: Windows-1252 (the local code page of this system, chosen
// so that results never depend on the process locale) and ISO-8859-2.
#pragma once

#include <cstdint>

namespace OrnLib {

// The unit a Windows-1252 byte stands for. The five bytes the code page leaves
// undefined (81, 8D, 8F, 90, 9D) give the C1 control of the same value, as the
// Windows conversion does, so that they survive a round trip.
char16_t Cp1252_To_Unit(std::uint8_t byte);

// The Windows-1252 byte of a unit; false when the code page cannot show it.
bool Unit_To_Cp1252(char16_t unit, std::uint8_t& byte);

// The unit an ISO-8859-2 byte stands for (bytes below A0 stand for themselves).
char16_t Latin2_To_Unit(std::uint8_t byte);

} // namespace OrnLib
