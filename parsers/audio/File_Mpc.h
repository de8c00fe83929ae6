// File_Mpc: Musepack stream version 7 files ("MP+"): the 25-byte header gives the frame
// count, the profile, the sampling rate and the encoder version.
#pragma once

#include <array>
#include <cstdint>

#include "parsers/audio/File__Tagged_Audio.h"

namespace QuorvintaLib {

// Hz by the 2-bit index of SV7 (and the first four indexes of SV8).
extern const std::array<std::uint16_t, 4> Mpc_Sampling_Rates;
// By the 4-bit SV7 profile; empty for the unnamed ones.
extern const std::array<const char16_t*, 16> Mpc_Profile_Names;
// "1.10", "1.16 Beta", "1.15 Alpha" for encoder versions 110, 116, 115.
WideText Mpc_Encoder_Text(std::uint8_t version);

class File_Mpc : public File__Tagged_Audio {
public:
    File_Mpc();

    void Read_File_Header() override;
};

} // namespace QuorvintaLib
