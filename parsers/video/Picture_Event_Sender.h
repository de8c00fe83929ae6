// The per-picture record the video parsers send to the per-file receiver while they
// read a picture (or, for AVC, a slice) header: position, current frame times, the
// stream-id chain, the frame and field counts and the picture type.
#pragma once

#include <cstdint>

namespace QuorvintaLib {

class File__Analyze;

// Picture types of the record.
constexpr std::uint8_t Picture_Type_I = 0;
constexpr std::uint8_t Picture_Type_P = 1;
constexpr std::uint8_t Picture_Type_B = 2;
constexpr std::uint8_t Picture_Type_Skipped = 3;
constexpr std::uint8_t Picture_Type_Other = 255;

// Called while the element body of the picture is read: the position is the first byte
// after the element header. Nothing is sent when no receiver is registered.
void Send_Picture_Event(const File__Analyze& parser, std::uint64_t first_macroblock, std::uint8_t picture_type);

} // namespace QuorvintaLib
