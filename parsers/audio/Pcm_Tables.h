// The tables of the PCM parser: the settings each container codec identifier implies,
// and the header codes of DVD and Blu-ray LPCM (DVD-Video audio pack header; Blu-ray
// LPCM audio header).
#pragma once

#include <array>
#include <cstdint>

namespace QuorvintaLib {

// What a codec identifier says of the samples; null for what it leaves unsaid.
struct Pcm_Codec_Setting {
    const char16_t* Codec_Id;
    const char16_t* Firm;
    const char16_t* Endianness;
    const char16_t* Sign;
    const char16_t* Itu;
    std::uint8_t Bit_Depth; // 0: unsaid
};

// The row of an identifier (exact, case-sensitive), null when it has none. The WAVE
// tag "1" depends on the bits per sample of its format header: 0 leaves it unsaid.
const Pcm_Codec_Setting* Pcm_Codec_Settings(const char16_t* codec_id, std::uint16_t bit_depth);

// DVD: by quantisation code and sampling-frequency code; 0 for the reserved codes.
extern const std::array<std::uint8_t, 4> Vob_Lpcm_Bit_Depth;
extern const std::array<std::uint32_t, 4> Vob_Lpcm_Sampling_Rate;
// Blu-ray: by channel assignment, sampling-frequency code and bits-per-sample code.
extern const std::array<std::uint8_t, 16> Bd_Lpcm_Channel_Count;
extern const std::array<std::uint32_t, 16> Bd_Lpcm_Sampling_Rate;
extern const std::array<std::uint8_t, 4> Bd_Lpcm_Bit_Depth;

// The channel layout texts of a Blu-ray channel assignment; empty for the others.
const char16_t* Pcm_Channel_Positions(std::uint8_t channel_assignment);
const char16_t* Pcm_Channel_Counts(std::uint8_t channel_assignment);

} // namespace QuorvintaLib
