// Texts of a WAVE-style speaker mask (WAVEFORMATEXTENSIBLE dwChannelMask): the containers
// that carry one (WAVE, Matroska, MPEG-4 channel layouts, Vorbis comments) write the same
// position text.
#pragma once

#include <cstdint>
#include <string>

namespace QuorvintaLib {

// "Front: L C R, Side: L R, Back: L C R, LFE" from the mask bits 0 (front left), 1 (front
// right), 2 (front centre), 3 (low frequency), 4 and 5 (back left and right), 8 (back
// centre), 9 and 10 (side left and right); other bits are not looked at. Each group
// starts with its separator even when no group came before it; empty when no listed bit
// is set. UTF-8.
std::string ChannelMask_PositionText(std::uint32_t mask);

} // namespace QuorvintaLib
