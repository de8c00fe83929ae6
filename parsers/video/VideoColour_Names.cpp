// The colour description names, as tables indexed by the argument.
#include "parsers/video/VideoColour_Names.h"

#include <iterator>

namespace QuorvintaLib {

namespace {

// colour_primaries - 1 (ISO/IEC 13818-2 Table 6-7; codes 2 unspecified and 3 reserved).
constexpr const char* Primaries[] = {
    "BT.709", "", "", "BT.470 System M", "BT.601 PAL", "BT.601 NTSC", "SMPTE 240M", "Generic film",
};

// transfer_characteristics - 1 (Table 6-8, with the codes H.264 Table E-4 adds up to 12).
constexpr const char* Transfers[] = {
    "BT.709",
    "",
    "",
    "BT.470 System M",
    "BT.470 System B, BT.470 System G",
    "BT.601",
    "SMPTE 240M",
    "Linear",
    "Logarithmic (100:1)",
    "Logarithmic (316.22777:1)",
    "IEC 61966-2-4",
    "BT.1361 extended colour gamut system",
};

// matrix_coefficients (Table 6-9, with code 0 and 8 of H.264 Table E-5).
constexpr const char* Matrices[] = {
    "RGB", "BT.709", "", "", "FCC 73.682", "BT.601", "BT.601", "SMPTE 240M", "YCgCo",
};

template <std::size_t N> const char* Name_At(const char* const (&table)[N], std::uint8_t index)
{
    return index < N ? table[index] : "";
}

} // namespace

const char* VideoColour_PrimariesName(std::uint8_t index) { return Name_At(Primaries, index); }
const char* VideoColour_TransferName(std::uint8_t index) { return Name_At(Transfers, index); }
const char* VideoColour_MatrixName(std::uint8_t code) { return Name_At(Matrices, code); }

} // namespace QuorvintaLib
