// The colour description fields that several video parsers write from the codes of
// ISO/IEC 23091-2 (colour_primaries, transfer_characteristics, matrix_coefficients).
#pragma once

#include <cstdint>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

// Writes "colour_primaries", "transfer_characteristics" and "matrix_coefficients" to the
// Video stream at `position`; a code the tables do not name gives an empty text.
void Put_VideoColour_Fields(File__Analyze& parser, std::uint32_t position, std::uint8_t primaries,
                            std::uint8_t transfer, std::uint8_t matrix);

} // namespace QuorvintaLib
