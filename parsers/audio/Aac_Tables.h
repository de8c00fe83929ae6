// Tables of MPEG-4 audio (ISO/IEC 14496-3): the sampling-frequency indexes, the channel
// configurations and the names of the audio object types.
#pragma once

#include <cstdint>

namespace QuorvintaLib {

// Rate of each sampling-frequency index; 0 for 13 to 15 (15: an explicit rate follows).
extern const std::uint32_t Aac_Sampling_Rates[16];

// The index of a rate, by the thresholds of ISO/IEC 14496-3 (4.6.4.1.2).
std::uint8_t AacSamplingRate_Index(std::uint32_t rate);

// The rate of an index, 0 for an index of none.
inline std::uint32_t Aac_Rate_Of_Index(std::uint8_t index) { return index < 16 ? Aac_Sampling_Rates[index] : 0; }

// Channel configurations 1 to 7; null texts for the others.
struct Aac_Channel_Layout {
    std::uint8_t Count;
    const char* Positions;
    const char* Counts; // "ChannelPositions/String2"
};
const Aac_Channel_Layout* Aac_Channel_Layout_Of(std::uint8_t configuration);

// Names of an audio object type; empty texts for a type without one.
const char* AacFormat_Name(std::uint8_t object_type);
const char* AacCodec_Name(std::uint8_t object_type);
const char* AacProfile_Name(std::uint8_t object_type);

} // namespace QuorvintaLib
