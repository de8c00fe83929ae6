// Texts of a WAVE-style speaker mask (the dwChannelMask of WAVEFORMATEXTENSIBLE): bit 0
// front left, 1 front right, 2 front centre, 3 low frequency, 4 back left, 5 back right,
// 8 back centre, 9 side left, 10 side right. Other bits are not looked at. Containers
// that carry such a mask (WAVE, Matroska, QuickTime, Vorbis comments) describe their
// channels with these.
#pragma once

#include <cstdint>
#include <string>

namespace QuorvintaLib {

// The positions present, by group: "Front: L C R, Side: L R, Back: L C R, LFE"; a group
// without channels is left out; empty when no looked-at bit is set. UTF-8.
std::string ChannelMask_PositionText(std::uint32_t mask);

// The channel counts front/side/back, then ".1" with a low-frequency channel:
// 0x3F gives "3/0/2.1". UTF-8.
std::string ChannelMask_CountText(std::uint32_t mask);

} // namespace QuorvintaLib
