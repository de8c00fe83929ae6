// The code tables of Blu-ray playlists and clip information files: the stream coding
// type (format name, stream kind, audio profile) and the attribute codes of video and
// audio streams.
#pragma once

#include <cstdint>

#include "framework/Stream_Tables.h"

namespace QuorvintaLib {

// The format name of a stream coding type; empty for a type not listed.
const char* Bdmv_Coding_Type_Name(std::uint8_t coding_type);
// The kind of stream a coding type gives; Stream_None for none (0x91, unlisted types).
StreamCategory Bdmv_Coding_Type_Kind(std::uint8_t coding_type);
// "HD", "MA" or empty.
const char* Bdmv_Audio_Profile(std::uint8_t coding_type);

struct Bdmv_Video_Format {
    std::uint16_t Width;
    std::uint16_t Height;
    const char* Interlacement;
    const char* Standard;
};

// Indexed by the 4-bit codes.
extern const Bdmv_Video_Format Bdmv_Video_Format_Table[16];
extern const float Bdmv_Frame_Rate_Table[16];
extern const float Bdmv_Aspect_Ratio_Table[16];
extern const std::uint8_t Bdmv_Audio_Channels_Table[16];
extern const std::uint32_t Bdmv_Sampling_Rate_Table[16];

} // namespace QuorvintaLib
