// The names of the active format description codes (SMPTE ST 2016-1, ETSI TS 101 154):
// one table for pictures of a 4:3 frame and one for pictures of a 16:9 frame, which the
// AFD parser and the containers that carry the code (MXF descriptors) share.
#pragma once

#include <cstdint>

namespace QuorvintaLib {

// The name of `code` (0 to 15); empty for code 0 and for codes above 15.
const char* AfdBarData_Name_4_3(std::uint8_t code);
const char* AfdBarData_Name_16_9(std::uint8_t code);

} // namespace QuorvintaLib
