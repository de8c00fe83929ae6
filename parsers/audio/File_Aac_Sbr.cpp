// File_Aac: spectral band replication in the fill elements of an AAC LC stream
// (sbr_extension_data of ISO/IEC 14496-3 and what it holds). The first SBR
// payload of a stream makes it HE-AAC; the header and the data are then walked, their
// envelope and noise values through the SBR Huffman codebooks, only far enough to reach
// the extended data that carries parametric stereo. Nothing is decoded.
#include "parsers/audio/File_Aac.h"

#include "parsers/audio/Aac_Sbr_Huffman_Tables.h"
#include "parsers/audio/Aac_Tables.h"

namespace QuorvintaLib {

namespace {

// Frame classes as sent in 2 bits. The fourth, 3, has variable borders at both ends and is the
// last branch of sbr_grid.
constexpr std::uint8_t Fixfix = 0;
constexpr std::uint8_t Fixvar = 1;
constexpr std::uint8_t Varfix = 2;
constexpr std::uint8_t Extension_Id_Ps = 2;

// bs_pointer: ceil(log2(envelopes + 1)) bits.
std::uint8_t Pointer_Bits(std::uint8_t envelopes)
{
    // Finds the smallest width whose range holds envelopes + 1 values: 1 envelope needs 1 bit, 3
    // need 2, and 4 need 3, as 5 values do not fit in 2 bits.
    std::uint8_t bits = 0;
    while ((1u << bits) < envelopes + 1u)
        ++bits;
    return bits;
}

} // namespace

void File_Aac::sbr_extension_data(std::uint32_t end, std::uint8_t previous_id, bool crc)
{
    // HE-AAC is decided once, and never over what the configuration said.
    if (Current_Element_Is_Sound() && Audio_Fields["Format_Settings_SBR"].empty())
        Rewrite_For_Sbr();

    Push_Element();
    if (crc)
        Pass_Bits(10); // bs_sbr_crc_bits
    bool header_flag = false;
    Take_Bit(header_flag);
    if (header_flag && Current_Element_Is_Sound()) {
        // 0xFF marks an extension rate not known yet. It is filled in before the header is used,
        // because the frequency tables depend on it; an index already set is kept.
        if (Extension_Sampling_Index == 0xFF && Sbr_Rate() != 0) {
            Extension_Sampling_Rate = Sbr_Rate();
            Extension_Sampling_Index = AacSamplingRate_Index(Extension_Sampling_Rate);
        }
        // Each header starts a new record, so no field of the header before it remains. A payload
        // without a header goes on with the record of an earlier one.
        Sbr_Header = std::make_unique<Sbr_Header_Record>();
        sbr_header();
        if (!Current_Element_Is_Sound() || !Sbr_Frequency_Tables(*Sbr_Header, Extension_Sampling_Index))
            Sbr_Header.reset();
    }
    // Without a usable header the band counts are unknown and the data cannot be walked. It is
    // then passed over until a later payload brings a header.
    if (Sbr_Header && Current_Element_Is_Sound()) {
        // Set again for each payload, because sbr_grid may have cleared a channel's value in the
        // one before while the header's own stays valid.
        Sbr_Header->Amp_Res[0] = Sbr_Header->bs_amp_res;
        Sbr_Header->Amp_Res[1] = Sbr_Header->bs_amp_res;
        // Tells sbr_extended_data where the payload ends, so that an extension size can be checked
        // against it.
        Sbr_End_Bits = end;
        sbr_data(previous_id);
        // Counts a payload only if it belonged to a single channel or a pair, stayed sound and did
        // not read past its end.
        if (previous_id <= 1 && Current_Element_Is_Sound() && Bits_Remaining() >= end)
            ++Sbr_Data_Read;
    }
    Pop_Element();
    if (Bits_Remaining() > end)
        Pass_Bits_Long(Bits_Remaining() - end); // bs_fill_bits and what was not read
}

void File_Aac::sbr_header()
{
    Sbr_Header_Record& h = *Sbr_Header;
    Push_Element();
    Take_Bits_U8(1, h.bs_amp_res);
    Take_Bits_U8(4, h.bs_start_freq);
    Take_Bits_U8(4, h.bs_stop_freq);
    Take_Bits_U8(3, h.bs_xover_band);
    Pass_Bits(2); // bs_reserved
    bool extra_1 = false, extra_2 = false;
    // Both flags come before either group of optional fields, so they are read together and acted
    // on afterwards.
    Take_Bit(extra_1);
    Take_Bit(extra_2);
    if (extra_1) {
        Take_Bits_U8(2, h.bs_freq_scale);
        Take_Bits_U8(1, h.bs_alter_scale);
        Take_Bits_U8(2, h.bs_noise_bands);
    } else {
        // Values that the standard gives for a header without these fields. They must be set
        // before Sbr_Frequency_Tables is given the record.
        h.bs_freq_scale = 2;
        h.bs_alter_scale = 1;
        h.bs_noise_bands = 2;
    }
    if (extra_2)
        Pass_Bits(6); // bs_limiter_bands, bs_limiter_gains, bs_interpol_freq, bs_smoothing_mode
    Pop_Element();
}

void File_Aac::sbr_data(std::uint8_t id)
{
    if (id == 0)
        sbr_single_channel_element();
    else if (id == 1)
        sbr_channel_pair_element();
}

void File_Aac::sbr_single_channel_element()
{
    Push_Element();
    bool present = false;
    Take_Bit(present); // bs_data_extra
    if (present)
        Pass_Bits(4); // bs_reserved
    // The order is that of the bitstream and also of need: the grid sets the envelope and noise
    // counts that sbr_dtdf loops over, and the direction bits of sbr_dtdf decide how sbr_envelope
    // and sbr_noise read each set of values.
    sbr_grid(0);
    sbr_dtdf(0);
    sbr_invf(0);
    sbr_envelope(0, false);
    sbr_noise(0, false);
    Take_Bit(present); // bs_add_harmonic_flag
    if (present)
        sbr_sinusoidal_coding(0);
    if (Current_Element_Is_Sound())
        sbr_extended_data();
    Pop_Element();
}

void File_Aac::sbr_channel_pair_element()
{
    Sbr_Header_Record& h = *Sbr_Header;
    Push_Element();
    bool present = false;
    Take_Bit(present); // bs_data_extra
    if (present)
        Pass_Bits(8); // two bs_reserved
    bool coupling = false;
    Take_Bit(coupling);
    sbr_grid(0);
    if (coupling) {
        // The second channel takes the first one's grid (not its amplitude resolution).
        h.bs_num_env[1] = h.bs_num_env[0];
        h.bs_num_noise[1] = h.bs_num_noise[0];
        for (std::uint8_t env = 0; env < Sbr_Header_Record::Max_Envelopes; ++env)
            h.bs_freq_res[1][env] = h.bs_freq_res[0][env];
    } else {
        sbr_grid(1);
    }
    sbr_dtdf(0);
    sbr_dtdf(1);
    sbr_invf(0);
    // Coupled channels share one set of inverse filtering modes, sent with the first.
    if (!coupling)
        sbr_invf(1);
    // The order depends on coupling: coupled channels send envelope and noise of the first and
    // then of the second, while independent ones send both envelopes before both noise sets.
    // Mixing them up would read values with the wrong codebooks.
    if (coupling) {
        sbr_envelope(0, true);
        sbr_noise(0, true);
        sbr_envelope(1, true);
        sbr_noise(1, true);
    } else {
        sbr_envelope(0, false);
        sbr_envelope(1, false);
        sbr_noise(0, false);
        sbr_noise(1, false);
    }
    for (std::uint8_t ch = 0; ch < 2; ++ch) {
        Take_Bit(present); // bs_add_harmonic_flag
        if (present)
            sbr_sinusoidal_coding(ch);
    }
    if (Current_Element_Is_Sound())
        sbr_extended_data();
    Pop_Element();
}

void File_Aac::sbr_extended_data()
{
    bool extended = false;
    Take_Bit(extended); // bs_extended_data
    if (!extended)
        return;
    std::uint8_t size_field = 0;
    Take_Bits_U8(4, size_field);
    // A size field of 15 adds a second byte: 15 and 5 give 20 bytes, or 160 bits.
    std::uint32_t size = size_field;
    if (size_field == 15) {
        std::uint8_t escape = 0;
        Take_Bits_U8(8, escape);
        size += escape;
    }
    if (!Current_Element_Is_Sound())
        return;
    const std::uint32_t bits = size * 8;
    // The bits left up to the end of the payload, or 0 if that is already reached, so the unsigned
    // subtraction cannot wrap.
    const std::uint32_t left = Bits_Remaining() > Sbr_End_Bits ? Bits_Remaining() - Sbr_End_Bits : 0;
    if (left < bits) {
        // An extension larger than its payload: the rest of the payload is passed over.
        if (left != 0)
            Pass_Bits_Long(left);
        return;
    }
    const std::uint32_t end = Bits_Remaining() - bits;
    // Fewer than 8 bits before the end are fill and hold no further extension. ps_data passes
    // everything down to end, so the loop is over after it.
    while (Current_Element_Is_Sound() && Bits_Remaining() > end + 7) {
        std::uint8_t id = 0;
        Take_Bits_U8(2, id); // bs_extension_id
        if (id == Extension_Id_Ps)
            ps_data(end);
    }
    if (Current_Element_Is_Sound() && Bits_Remaining() > end)
        Pass_Bits_Long(Bits_Remaining() - end); // bs_fill_bits
}

void File_Aac::sbr_grid(std::uint8_t ch)
{
    Sbr_Header_Record& h = *Sbr_Header;
    Push_Element();
    std::uint8_t frame_class = 0;
    Take_Bits_U8(2, frame_class);
    std::uint8_t envelopes = 1;
    std::uint8_t rel_0 = 0, rel_1 = 0;
    if (frame_class == Fixfix) {
        std::uint8_t tmp = 0;
        Take_Bits_U8(2, tmp);
        // Gives 1, 2, 4 or 8 envelopes, so the arrays for each channel need room for 8.
        envelopes = std::uint8_t(1u << tmp);
        // A single envelope in this class uses the fine 1.5 dB steps whatever the header says.
        // sbr_envelope chooses its codebooks and start width by this value.
        if (envelopes == 1)
            h.Amp_Res[ch] = 0;
        Take_Bits_U8(1, h.bs_freq_res[ch][0]);
        for (std::uint8_t env = 1; env < envelopes; ++env)
            h.bs_freq_res[ch][env] = h.bs_freq_res[ch][0];
    } else {
        if (frame_class == Fixvar) {
            Pass_Bits(2); // bs_var_bord_1
            Take_Bits_U8(2, rel_1);
        } else if (frame_class == Varfix) {
            Pass_Bits(2); // bs_var_bord_0
            Take_Bits_U8(2, rel_0);
        } else { // VARVAR
            Pass_Bits(4); // bs_var_bord_0, bs_var_bord_1
            Take_Bits_U8(2, rel_0);
            Take_Bits_U8(2, rel_1);
        }
        // Each relative border adds one envelope and takes 2 bits. With rel_0 = 1 and rel_1 = 2
        // there are 4 envelopes, 6 bits of borders and a pointer of 3 bits.
        envelopes = std::uint8_t(rel_0 + rel_1 + 1);
        Pass_Bits(std::uint8_t(2 * (rel_0 + rel_1))); // bs_rel_bord_0, bs_rel_bord_1
        Pass_Bits(Pointer_Bits(envelopes));             // bs_pointer
        for (std::uint8_t env = 0; env < envelopes; ++env) {
            // FIXVAR lists its resolutions from the last envelope backwards.
            const std::uint8_t at = frame_class == Fixvar ? std::uint8_t(envelopes - 1 - env) : env;
            Take_Bits_U8(1, h.bs_freq_res[ch][at]);
        }
    }
    h.bs_num_env[ch] = envelopes;
    // One noise set for a single envelope, otherwise two, however many envelopes there are.
    h.bs_num_noise[ch] = envelopes > 1 ? 2 : 1;
    Pop_Element();
}

void File_Aac::sbr_dtdf(std::uint8_t ch)
{
    Sbr_Header_Record& h = *Sbr_Header;
    Push_Element();
    // One bit for each envelope, then one for each noise set: 1 means coded as differences over
    // time, 0 over frequency.
    for (std::uint8_t env = 0; env < h.bs_num_env[ch]; ++env)
        Take_Bits_U8(1, h.bs_df_env[ch][env]);
    for (std::uint8_t noise = 0; noise < h.bs_num_noise[ch]; ++noise)
        Take_Bits_U8(1, h.bs_df_noise[ch][noise]);
    Pop_Element();
}

void File_Aac::sbr_invf(std::uint8_t)
{
    Push_Element();
    Pass_Bits_Long(2u * Sbr_Header->N_Q); // bs_invf_mode
    Pop_Element();
}

void File_Aac::sbr_sinusoidal_coding(std::uint8_t)
{
    Push_Element();
    Pass_Bits_Long(Sbr_Header->N_high); // bs_add_harmonic
    Pop_Element();
}

void File_Aac::sbr_envelope(std::uint8_t ch, bool coupling)
{
    const Sbr_Header_Record& h = *Sbr_Header;
    // In a coupled pair the second channel carries the balance between the two and not a level of
    // its own, which has separate codebooks.
    const bool balance = coupling && ch == 1;
    const bool coarse = h.Amp_Res[ch] != 0; // 3.0 dB steps
    Sbr_Huffman time, frequency;
    if (balance) {
        time = coarse ? Sbr_Huffman::t_huffman_env_bal_3_0dB : Sbr_Huffman::t_huffman_env_bal_1_5dB;
        frequency = coarse ? Sbr_Huffman::f_huffman_env_bal_3_0dB : Sbr_Huffman::f_huffman_env_bal_1_5dB;
    } else {
        time = coarse ? Sbr_Huffman::t_huffman_env_3_0dB : Sbr_Huffman::t_huffman_env_1_5dB;
        frequency = coarse ? Sbr_Huffman::f_huffman_env_3_0dB : Sbr_Huffman::f_huffman_env_1_5dB;
    }
    // The start value has 7 bits in 1.5 dB steps and 6 in 3.0 dB steps, as coarser steps need a
    // smaller range; balance values take one bit less, so 6 and 5.
    const std::uint8_t start_bits = std::uint8_t((coarse ? 6 : 7) - (balance ? 1 : 0));
    Push_Element();
    for (std::uint8_t env = 0; env < h.bs_num_env[ch] && Current_Element_Is_Sound(); ++env) {
        // The resolution bit from sbr_grid chooses between the high and the low band count for
        // each envelope.
        const std::uint8_t bands = h.bs_freq_res[ch][env] ? h.N_high : h.N_low;
        // Over time, each band is a codeword. Over frequency, the first band has no neighbour to
        // differ from and is sent as a plain number, leaving bands - 1 codewords.
        if (h.bs_df_env[ch][env]) {
            for (std::uint8_t band = 0; band < bands && Current_Element_Is_Sound(); ++band)
                sbr_huff_dec(Aac_Sbr_Tree(time));
        } else {
            Pass_Bits(start_bits); // bs_data_env of the first band
            for (std::uint8_t band = 1; band < bands && Current_Element_Is_Sound(); ++band)
                sbr_huff_dec(Aac_Sbr_Tree(frequency));
        }
    }
    Pop_Element();
}

void File_Aac::sbr_noise(std::uint8_t ch, bool coupling)
{
    const Sbr_Header_Record& h = *Sbr_Header;
    const bool balance = coupling && ch == 1;
    const Aac_Sbr_Huffman_Tree& time =
        Aac_Sbr_Tree(balance ? Sbr_Huffman::t_huffman_noise_bal_3_0dB : Sbr_Huffman::t_huffman_noise_3_0dB);
    // Noise has codebooks of its own for differences over time, but shares those of the 3.0 dB
    // envelopes for differences over frequency.
    const Aac_Sbr_Huffman_Tree& frequency =
        Aac_Sbr_Tree(balance ? Sbr_Huffman::f_huffman_env_bal_3_0dB : Sbr_Huffman::f_huffman_env_3_0dB);
    Push_Element();
    for (std::uint8_t noise = 0; noise < h.bs_num_noise[ch] && Current_Element_Is_Sound(); ++noise) {
        if (h.bs_df_noise[ch][noise]) {
            for (std::uint8_t band = 0; band < h.N_Q && Current_Element_Is_Sound(); ++band)
                sbr_huff_dec(time);
        } else {
            Pass_Bits(5); // bs_data_noise of the first band
            for (std::uint8_t band = 1; band < h.N_Q && Current_Element_Is_Sound(); ++band)
                sbr_huff_dec(frequency);
        }
    }
    Pop_Element();
}

// Walks the tree from node 0, one bit a step. An entry of 0 or more is the next node and a
// negative one a leaf: if Nodes[0][1] is 3 and Nodes[3][0] is negative, the bits 1 and 0 are a
// whole codeword.
void File_Aac::sbr_huff_dec(const Aac_Sbr_Huffman_Tree& table)
{
    std::int32_t node = 0;
    for (;;) {
        if (Bits_Remaining() == 0) {
            Distrust_Current_Element(); // a codeword cut by the end of the data
            return;
        }
        bool bit = false;
        Take_Bit(bit);
        const std::int32_t next = table.Nodes[node][bit ? 1 : 0];
        if (next < 0)
            return; // a leaf: the value (next + 64) is not needed
        // Tested before the entry is used as an index. Using up the bits makes the next codeword
        // find no data and distrust the element.
        if (next >= table.Count) {
            Pass_Remaining_Bits(); // no codeword goes there: not this codebook's bits
            return;
        }
        node = next;
    }
}

} // namespace QuorvintaLib
