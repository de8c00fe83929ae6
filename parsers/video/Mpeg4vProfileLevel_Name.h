// Names of the MPEG-4 Visual profile_and_level_indication values (ISO/IEC 14496-2
// annex G, with the studio and fine granularity scalable profiles of its amendments).
#pragma once

#include <cstdint>

namespace QuorvintaLib {

// The profile and level as "Simple@L1"; an empty text for a code without a name. The
// text is constant and lives as long as the program.
const char* Mpeg4vProfileLevel_Name(std::uint8_t profile_and_level_indication);

} // namespace QuorvintaLib
