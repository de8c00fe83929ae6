// The encoder text that MPEG-1/2 and MPEG-4 video encoders write in user data: where it
// lies among the element's bytes, and the clean-ups of the stray bytes some encoders put
// before their name.
#pragma once

#include <cstdint>

#include "util/WideText.h"

namespace QuorvintaLib {

// The text begins with four printable bytes in a row (the first not a space or ")") and
// runs on while the bytes are printable or line ends ("@" and other control bytes end
// it). Gives [start, end) and true; false when no four such bytes are found.
bool Find_Encoder_Text(const std::uint8_t* bytes, std::uint64_t length, std::uint64_t& start, std::uint64_t& end);

// Drops a byte or two written before an encoder name ("xencoder", "pMPEG...").
void Trim_Encoder_Text(OrnLib::WideText& text);

} // namespace QuorvintaLib
