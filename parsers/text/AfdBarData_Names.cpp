/*
 * Maps a four-bit code to a constant text by direct indexing, with one table per frame shape; the
 * caller chooses the table by calling the matching function.
 */
#include "parsers/text/AfdBarData_Names.h"

namespace QuorvintaLib {

namespace {

constexpr const char* Names_4_3[16] = {
    "",
    "Reserved",
    "Letterbox 16:9 image (top)",
    "Letterbox 14:9 image (top)",
    "Letterbox image with an aspect ratio greater than 16:9",
    "Reserved",
    "Reserved",
    "Reserved",
    "Full frame 4:3 image",
    "Full frame 4:3 image",
    "Letterbox 16:9 image",
    "Letterbox 14:9 image",
    "Reserved",
    "Full frame 4:3 image, with alternative 14:9 center",
    "Letterbox 16:9 image, with alternative 14:9 center",
    "Letterbox 16:9 image, with alternative 4:3 center",
};

// Indexed by the code like the table above, with other names: code 9 is a full frame 4:3 image
// there and a pillarbox 4:3 image here.
constexpr const char* Names_16_9[16] = {
    "",
    "Reserved",
    "Letterbox 16:9 image (top)",
    "Pillarbox 14:9 image (top)",
    "Letterbox image with an aspect ratio greater than 16:9",
    "Reserved",
    "Reserved",
    "Reserved",
    "Full frame 16:9 image",
    "Pillarbox 4:3 image",
    "Letterbox 16:9 image",
    "Pillarbox 14:9 image",
    "Reserved",
    "Full frame 4:3 image, with alternative 14:9 center",
    "Letterbox 16:9 image, with alternative 14:9 center",
    "Letterbox 16:9 image, with alternative 4:3 center",
};

} // namespace

// The test keeps an eight-bit argument, which can reach 255, inside the 16 entries.
const char* AfdBarData_Name_4_3(std::uint8_t code) { return code < 16 ? Names_4_3[code] : ""; }

const char* AfdBarData_Name_16_9(std::uint8_t code) { return code < 16 ? Names_16_9[code] : ""; }

} // namespace QuorvintaLib
