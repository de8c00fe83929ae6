// The names of QuickTime sound channel layouts (the "chan" atom: layout tags, channel
// labels and the channel bitmap, as Core Audio defines them) and of the vendors of 3GPP
// decoder configurations ("damr", "d263"). Pure look-ups; texts are UTF-8 (ASCII).
#pragma once

#include <cstdint>
#include <string>

#include "util/WideText.h"

namespace QuorvintaLib {

// The position text of a set of channel labels (bit n stands for label n): labels 1 to 6
// and 9 to 11 are the speakers of a WAVE speaker mask one bit higher.
std::string Mpeg4_ChannelLabels_PositionText(std::uint32_t labels);

// By the upper 16 bits of a layout tag; empty outside the tags 100 to 146.
const char* Mpeg4_ChannelLayout_PositionText(std::uint32_t layout);
const char* Mpeg4_ChannelLayout_Text(std::uint32_t layout);

// The short name of one channel label, or of one bit of the channel bitmap; "?" when the
// number is not listed.
const char* Mpeg4_ChannelLabel_Name(std::uint32_t label);
const char* Mpeg4_ChannelBit_Name(std::uint32_t bit);

// The vendor of a decoder configuration; any other code gives its four characters.
OrnLib::WideText Mpeg4_Vendor_Name(std::uint32_t code);

} // namespace QuorvintaLib
