// Builders of the fixed general event records.
#pragma once

#include "config/Event_Records.h"
#include "util/WideText.h"

#include <cstdint>

namespace QuorvintaLib {

Start_Event Make_Start_Event(std::uint64_t Total_Size);
End_Event Make_End_Event(std::uint64_t End_Position);
Moved_Event Make_Moved_Event(std::uint64_t New_Position);
// The parser name in the local code page, cut to 15 bytes, the rest zero.
Accepted_Event Make_Accepted_Event(const OrnLib::WideText& Parser_Name);

} // namespace QuorvintaLib
