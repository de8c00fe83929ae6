// The H.264 profile_idc names (ITU-T H.264 Annex A, G and H), shared by the AVC parser
// and the AVC video descriptor of MPEG systems streams.
#pragma once

#include <cstdint>

namespace QuorvintaLib {

// "Unknown" for a profile_idc the table does not list.
const char* AvcProfile_Name(std::uint8_t profile_idc);

} // namespace QuorvintaLib
