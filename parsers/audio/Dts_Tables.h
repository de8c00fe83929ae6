// The number and text tables of DTS (ETSI TS 102 114): bit rates, sampling rates, bit
// depths, the core's channel arrangements and the texts of the DTS-HD substream's
// speaker activity mask.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace QuorvintaLib {

// Bit/s by core RATE; 0 for "Open", "Variable" and "LossLess" (29 to 31).
extern const std::array<std::uint32_t, 32> DtsBitRate_Table;
// Hz by core SFREQ; 0 where the code is invalid.
extern const std::array<std::uint32_t, 16> DtsSamplingRate_Table;
// Hz by the substream's maximum sample rate code.
extern const std::array<std::uint32_t, 16> DtsHdSamplingRate_Table;
// Bits by the upper two bits of PCMR.
extern const std::array<std::uint8_t, 4> DtsBitDepth_Table;

// Core AMODE 0 to 15: channels without LFE, positions and count text.
struct Dts_Channel_Arrangement {
    std::uint8_t Count;
    const char* Positions;
    const char* Count_Text;
};
extern const std::array<Dts_Channel_Arrangement, 16> DtsChannelArrangement_Table;

// The texts of a speaker activity mask (ETSI TS 102 114 table 7-21).
std::string DtsSpeakerMask_PositionText(std::uint16_t mask);
std::string DtsSpeakerMask_CountText(std::uint16_t mask);

} // namespace QuorvintaLib
