// Names of the colour description codes that the MPEG video family shares (ISO/IEC
// 13818-2 6.3.6, reused by the H.264 VUI, the MPEG-4 Visual video object layer, the
// QuickTime/ISO colour box and others): colour_primaries, transfer_characteristics and
// matrix_coefficients. The texts are constant and live as long as the program; an
// argument the tables do not list gives the empty text.
#pragma once

#include <cstdint>

namespace QuorvintaLib {

// `index` is colour_primaries - 1; callers pass codes 1 to 8 only.
const char* VideoColour_PrimariesName(std::uint8_t index);
// `index` is transfer_characteristics - 1; callers pass codes 1 to 12 only.
const char* VideoColour_TransferName(std::uint8_t index);
// `code` is matrix_coefficients itself.
const char* VideoColour_MatrixName(std::uint8_t code);

} // namespace QuorvintaLib
