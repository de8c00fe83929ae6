// What an SBR header (sbr_header of ISO/IEC 14496-3) and the frequency band tables
// built from it give the SBR data readers, with the time grid of the frame being read.
// Kept from one SBR header to the next.
#pragma once

#include <cstdint>

namespace QuorvintaLib {

struct Sbr_Header_Record {
    // A FIXFIX grid announces up to 8 envelopes, a VARVAR grid up to 7: every table
    // indexed by envelope holds the grid's maximum.
    static constexpr std::uint8_t Max_Envelopes = 8;

    std::uint8_t Amp_Res[2] = {};
    std::uint8_t bs_amp_res = 0;
    std::uint8_t bs_start_freq = 0;
    std::uint8_t bs_stop_freq = 0;
    std::uint8_t bs_xover_band = 0;
    std::uint8_t bs_freq_scale = 2;
    std::uint8_t bs_alter_scale = 1;
    std::uint8_t bs_noise_bands = 2;
    std::uint8_t bs_num_env[2] = {};
    std::uint8_t bs_freq_res[2][Max_Envelopes] = {};
    std::uint8_t bs_num_noise[2] = {};
    std::uint8_t bs_df_env[2][Max_Envelopes] = {};
    std::uint8_t bs_df_noise[2][2] = {};
    std::uint8_t N_Q = 0;
    std::uint8_t N_low = 0;
    std::uint8_t N_high = 0;
};

} // namespace QuorvintaLib
