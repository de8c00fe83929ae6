// The number and text tables of AC-3 and E-AC-3 (ATSC A/52, ETSI TS 102 366) and of
// TrueHD/MLP major syncs, with the small pure functions built on them: frame sizes,
// the frame CRC, channel texts and the loudness conversions.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace QuorvintaLib {

// AC-3 (bsid 8 or lower) frame size in bytes; 0 for frmsizecod 38 or more or fscod 3.
std::uint32_t Ac3_Frame_Size_Bytes(std::uint8_t fscod, std::uint8_t frmsizecod);
// kbit/s by frmsizecod / 2; 0 from 19 on.
extern const std::array<std::uint16_t, 32> Ac3_Bit_Rate_Table;
// Hz by fscod, and by fscod2 for the half rates of E-AC-3.
extern const std::array<std::uint32_t, 4> Ac3_Sampling_Rate_Table;
extern const std::array<std::uint32_t, 4> Eac3_Half_Sampling_Rate_Table;

// By acmod.
extern const std::array<std::uint8_t, 8> Ac3_Channel_Count;
extern const std::array<const char*, 8> Ac3_Channel_Positions;
extern const std::array<const char*, 8> Ac3_Channel_Counts;
extern const std::array<const char*, 8> Ac3_Bsmod_Names;
extern const std::array<const char*, 4> Ac3_Dsurmod_Names;

// CRC-16, polynomial 0x8005, initial value 0, most significant bit first, over `size`
// bytes continuing from `crc`.
std::uint16_t Ac3_Crc16(std::uint16_t crc, const std::uint8_t* bytes, std::size_t size);

// TrueHD/MLP.
std::uint32_t TrueHD_Sampling_Rate(std::uint8_t code);
std::string TrueHD_Channel_Positions(std::uint16_t assignment);
std::string TrueHD_Channel_Counts(std::uint16_t assignment);
std::uint8_t TrueHD_Channel_Count(std::uint16_t assignment);
extern const std::array<std::uint8_t, 13> TrueHD_Channel_Weights;
extern const std::array<std::uint8_t, 32> Mlp_Channel_Count;
extern const std::array<std::uint8_t, 16> Mlp_Bit_Depth;

// Loudness words in dB.
double Compr_To_dB(std::uint8_t compr);
double Dynrng_To_dB(std::uint8_t dynrng);
int Dialnorm_To_dB(std::uint8_t dialnorm);

} // namespace QuorvintaLib
