// Writes HE-AAC for the tests, since no encoder at hand does: SBR payloads (ISO/IEC
// 14496-3 sbr_extension_data: header, time grid, delta directions, envelopes and noise
// floors of difference 0, PS in the extended data) in fill elements after a single
// channel element or a channel pair with no spectral data.
#pragma once

#include <string>
#include <vector>

#include "parsers/audio/Aac_Sbr_Huffman_Tables.h"
#include "tests/parsers/audio/Aac_Writer.h"

namespace AacTest {

using QuorvintaLib::Sbr_Huffman;

// The bits of the codeword whose value is `value` ("0"/"1" text), found by walking the
// tree.
inline std::string Sbr_Codeword(Sbr_Huffman which, int value = 0)
{
    const QuorvintaLib::Aac_Sbr_Huffman_Tree& tree = QuorvintaLib::Aac_Sbr_Tree(which);
    std::string found;
    std::vector<std::pair<int, std::string>> open = {{0, ""}};
    while (!open.empty() && found.empty()) {
        const auto [node, path] = open.back();
        open.pop_back();
        for (int bit = 0; bit < 2; ++bit) {
            const int next = tree.Nodes[node][bit];
            const std::string here = path + char('0' + bit);
            if (next < 0 && next + 64 == value)
                found = here;
            else if (next >= 0)
                open.push_back({next, here});
        }
    }
    return found;
}

inline void Put_Text_Bits(Bit_Writer& w, const std::string& bits)
{
    for (char c : bits)
        w.Put(c == '1' ? 1 : 0, 1);
}

struct Sbr_Header_Fields {
    unsigned Amp_Res = 0;
    unsigned Start_Freq = 5; // at 44100 Hz: k0 14
    unsigned Stop_Freq = 9;  // k2 47
    unsigned Xover_Band = 0;
    bool Extra_1 = false; // else freq_scale 2, alter_scale 1, noise_bands 2
    unsigned Freq_Scale = 2;
    unsigned Alter_Scale = 1;
    unsigned Noise_Bands = 2;
    bool Extra_2 = false;
};

// What the header's band tables give: the default header at 44100 Hz has 16 master
// bands from 14 to 47 (two regions of 10 and 6), hence 8 low and 16 high resolution
// envelope bands and 3 noise bands.
struct Sbr_Counts {
    unsigned N_low = 8;
    unsigned N_high = 16;
    unsigned N_Q = 3;
};

struct Sbr_Grid {
    unsigned Class = 0; // FIXFIX, FIXVAR, VARFIX, VARVAR
    unsigned Tmp = 0;   // FIXFIX: 2^Tmp envelopes
    unsigned Rel_0 = 0, Rel_1 = 0;
    unsigned Freq_Res = 0; // of every envelope
    unsigned Df_Env = 0;   // every envelope's delta direction (1: time)
    unsigned Df_Noise = 0;
    unsigned Envelopes() const { return Class == 0 ? 1u << Tmp : Rel_0 + Rel_1 + 1; }
    unsigned Noise_Floors() const { return Envelopes() > 1 ? 2 : 1; }
};

struct Sbr_Payload {
    bool Crc = false;
    bool Header = true;
    Sbr_Header_Fields Fields;
    Sbr_Counts Counts;
    bool Pair = false; // SBR data of a channel pair
    bool Coupling = false;
    Sbr_Grid Grid[2];
    bool Ps = false;
    bool Ps_Header = true;
    std::vector<unsigned> Ids_Before_Ps; // other bs_extension_id before the PS one
    int Extension_Size = -1;             // bytes; -1: what the extension holds
    // Each envelope and noise codeword: 0 the codeword of difference 0, 1 a run of 24
    // ones, 2 24 bits of no pattern.
    unsigned Codewords = 0;
    mutable std::uint32_t Noise = 0x9E3779B9u;
};

inline void Put_Codeword(Bit_Writer& w, const Sbr_Payload& p, Sbr_Huffman tree)
{
    if (p.Codewords == 0) {
        Put_Text_Bits(w, Sbr_Codeword(tree));
        return;
    }
    p.Noise = p.Noise * 1664525u + 1013904223u;
    w.Put(p.Codewords == 1 ? 0xFFFFFFu : p.Noise >> 8, 24);
}

inline void Put_Sbr_Grid(Bit_Writer& w, const Sbr_Grid& g)
{
    w.Put(g.Class, 2);
    const unsigned envelopes = g.Envelopes();
    if (g.Class == 0) {
        w.Put(g.Tmp, 2);
        w.Put(g.Freq_Res, 1);
        return;
    }
    if (g.Class == 1) {
        w.Put(0, 2);
        w.Put(g.Rel_1, 2);
    } else if (g.Class == 2) {
        w.Put(0, 2);
        w.Put(g.Rel_0, 2);
    } else {
        w.Put(0, 4);
        w.Put(g.Rel_0, 2);
        w.Put(g.Rel_1, 2);
    }
    w.Put(0, 2 * (g.Rel_0 + g.Rel_1));
    unsigned pointer = 0;
    while ((1u << pointer) < envelopes + 1)
        ++pointer;
    w.Put(0, pointer);
    for (unsigned e = 0; e < envelopes; ++e)
        w.Put(g.Freq_Res, 1);
}

inline void Put_Sbr_Dtdf(Bit_Writer& w, const Sbr_Grid& g)
{
    for (unsigned e = 0; e < g.Envelopes(); ++e)
        w.Put(g.Df_Env, 1);
    for (unsigned n = 0; n < g.Noise_Floors(); ++n)
        w.Put(g.Df_Noise, 1);
}

// `amp_res`: the channel's amplitude resolution (1: 3.0 dB).
inline void Put_Sbr_Envelope(Bit_Writer& w, const Sbr_Payload& p, const Sbr_Grid& g, unsigned amp_res, bool balance)
{
    const Sbr_Huffman t = balance ? (amp_res ? Sbr_Huffman::t_huffman_env_bal_3_0dB : Sbr_Huffman::t_huffman_env_bal_1_5dB)
                                  : (amp_res ? Sbr_Huffman::t_huffman_env_3_0dB : Sbr_Huffman::t_huffman_env_1_5dB);
    const Sbr_Huffman f = balance ? (amp_res ? Sbr_Huffman::f_huffman_env_bal_3_0dB : Sbr_Huffman::f_huffman_env_bal_1_5dB)
                                  : (amp_res ? Sbr_Huffman::f_huffman_env_3_0dB : Sbr_Huffman::f_huffman_env_1_5dB);
    const unsigned bands = g.Freq_Res ? p.Counts.N_high : p.Counts.N_low;
    for (unsigned e = 0; e < g.Envelopes(); ++e) {
        if (g.Df_Env) {
            for (unsigned b = 0; b < bands; ++b)
                Put_Codeword(w, p, t);
        } else {
            w.Put(0, (amp_res ? 6 : 7) - (balance ? 1 : 0));
            for (unsigned b = 1; b < bands; ++b)
                Put_Codeword(w, p, f);
        }
    }
}

inline void Put_Sbr_Noise(Bit_Writer& w, const Sbr_Payload& p, const Sbr_Grid& g, bool balance)
{
    const Sbr_Huffman t = balance ? Sbr_Huffman::t_huffman_noise_bal_3_0dB : Sbr_Huffman::t_huffman_noise_3_0dB;
    const Sbr_Huffman f = balance ? Sbr_Huffman::f_huffman_env_bal_3_0dB : Sbr_Huffman::f_huffman_env_3_0dB;
    for (unsigned n = 0; n < g.Noise_Floors(); ++n) {
        if (g.Df_Noise) {
            for (unsigned b = 0; b < p.Counts.N_Q; ++b)
                Put_Codeword(w, p, t);
        } else {
            w.Put(0, 5);
            for (unsigned b = 1; b < p.Counts.N_Q; ++b)
                Put_Codeword(w, p, f);
        }
    }
}

inline void Put_Sbr_Extended_Data(Bit_Writer& w, const Sbr_Payload& p)
{
    if (!p.Ps && p.Ids_Before_Ps.empty()) {
        w.Put(0, 1);
        return;
    }
    Bit_Writer ext;
    for (unsigned id : p.Ids_Before_Ps)
        ext.Put(id, 2);
    if (p.Ps) {
        ext.Put(2, 2); // EXTENSION_ID_PS
        ext.Put(p.Ps_Header ? 1 : 0, 1);
        if (p.Ps_Header) {
            ext.Put(1, 1); // enable_iid
            ext.Put(0, 3);
            ext.Put(1, 1); // enable_icc
            ext.Put(0, 3);
            ext.Put(0, 1); // enable_ext
        }
        ext.Put(0, 12); // frame class, envelopes...: not read
    }
    ext.Pad_To_Byte();
    const unsigned size = p.Extension_Size >= 0 ? unsigned(p.Extension_Size) : unsigned(ext.Out.size());
    w.Put(1, 1);
    w.Put(size >= 15 ? 15 : size, 4);
    if (size >= 15)
        w.Put(size - 15, 8);
    for (std::uint8_t b : ext.Out) // a stated size past them is not padded out
        w.Put(b, 8);
}

inline void Put_Sbr_Payload(Bit_Writer& w, const Sbr_Payload& p)
{
    if (p.Crc)
        w.Put(0x155, 10);
    w.Put(p.Header ? 1 : 0, 1);
    if (p.Header) {
        const Sbr_Header_Fields& h = p.Fields;
        w.Put(h.Amp_Res, 1);
        w.Put(h.Start_Freq, 4);
        w.Put(h.Stop_Freq, 4);
        w.Put(h.Xover_Band, 3);
        w.Put(0, 2);
        w.Put(h.Extra_1 ? 1 : 0, 1);
        w.Put(h.Extra_2 ? 1 : 0, 1);
        if (h.Extra_1) {
            w.Put(h.Freq_Scale, 2);
            w.Put(h.Alter_Scale, 1);
            w.Put(h.Noise_Bands, 2);
        }
        if (h.Extra_2)
            w.Put(0x2A, 6);
    }
    // A single FIXFIX envelope forces 1.5 dB steps on its channel.
    const auto amp_res = [&p](const Sbr_Grid& g) { return g.Class == 0 && g.Tmp == 0 ? 0u : p.Fields.Amp_Res; };
    w.Put(0, 1); // bs_data_extra
    if (!p.Pair) {
        Put_Sbr_Grid(w, p.Grid[0]);
        Put_Sbr_Dtdf(w, p.Grid[0]);
        w.Put(0, 2 * p.Counts.N_Q); // bs_invf_mode
        Put_Sbr_Envelope(w, p, p.Grid[0], amp_res(p.Grid[0]), false);
        Put_Sbr_Noise(w, p, p.Grid[0], false);
        w.Put(0, 1); // bs_add_harmonic_flag
        Put_Sbr_Extended_Data(w, p);
        return;
    }
    w.Put(p.Coupling ? 1 : 0, 1);
    Put_Sbr_Grid(w, p.Grid[0]);
    Sbr_Grid second = p.Grid[1];
    if (p.Coupling) {
        // The second channel's grid is the first one's; its delta bits are its own.
        second = p.Grid[0];
        second.Df_Env = p.Grid[1].Df_Env;
        second.Df_Noise = p.Grid[1].Df_Noise;
    } else {
        Put_Sbr_Grid(w, second);
    }
    Put_Sbr_Dtdf(w, p.Grid[0]);
    Put_Sbr_Dtdf(w, second);
    w.Put(0, 2 * p.Counts.N_Q);
    if (!p.Coupling)
        w.Put(0, 2 * p.Counts.N_Q);
    // With coupling the second channel keeps the header's resolution.
    const unsigned second_amp = p.Coupling ? p.Fields.Amp_Res : amp_res(second);
    if (p.Coupling) {
        Put_Sbr_Envelope(w, p, p.Grid[0], amp_res(p.Grid[0]), false);
        Put_Sbr_Noise(w, p, p.Grid[0], false);
        Put_Sbr_Envelope(w, p, second, second_amp, true);
        Put_Sbr_Noise(w, p, second, true);
    } else {
        Put_Sbr_Envelope(w, p, p.Grid[0], amp_res(p.Grid[0]), false);
        Put_Sbr_Envelope(w, p, second, second_amp, false);
        Put_Sbr_Noise(w, p, p.Grid[0], false);
        Put_Sbr_Noise(w, p, second, false);
    }
    w.Put(0, 2); // bs_add_harmonic_flag of both channels
    Put_Sbr_Extended_Data(w, p);
}

// A fill element holding one extension payload of type 13 (EXT_SBR_DATA) or 14
// (EXT_SBR_DATA_CRC), padded to its byte count.
inline void Put_Sbr_Fill(Bit_Writer& w, const Sbr_Payload& p)
{
    Bit_Writer payload;
    payload.Put(p.Crc ? 14 : 13, 4);
    Put_Sbr_Payload(payload, p);
    payload.Pad_To_Byte();
    const unsigned bytes = unsigned(payload.Out.size());
    w.Put(6, 3); // ID_FIL
    if (bytes >= 15) {
        w.Put(15, 4);
        w.Put(bytes - 14, 8);
    } else {
        w.Put(bytes, 4);
    }
    for (std::uint8_t b : payload.Out)
        w.Put(b, 8);
}

// An empty long-window channel stream (max_sfb 0: no sections, no spectral data).
inline void Put_Empty_Ics(Bit_Writer& w, bool with_info = true)
{
    w.Put(100, 8); // global_gain
    if (with_info) {
        w.Put(0, 4); // ics_reserved_bit, ONLY_LONG_SEQUENCE, window_shape
        w.Put(0, 6); // max_sfb
        w.Put(0, 1); // predictor_data_present
    }
    w.Put(0, 3); // pulse, tns, gain control absent
}

// A raw data block of an empty SCE (or CPE with `p.Pair`), the SBR fill element, END.
inline Bytes Sbr_Block(const Sbr_Payload& p)
{
    Bit_Writer w;
    if (p.Pair) {
        w.Put(1, 3); // ID_CPE
        w.Put(0, 4);
        w.Put(0, 1); // common_window
        Put_Empty_Ics(w);
        Put_Empty_Ics(w);
    } else {
        w.Put(0, 3); // ID_SCE
        w.Put(0, 4);
        Put_Empty_Ics(w);
    }
    Put_Sbr_Fill(w, p);
    w.Put(7, 3); // ID_END
    w.Pad_To_Byte();
    return w.Out;
}

// `count` ADTS frames of LC at 22050 Hz (index 7), each the block.
inline Bytes Sbr_Adts_Stream(const Bytes& block, unsigned count = 8, unsigned channels = 1, unsigned index = 7)
{
    Adts header;
    header.Sampling_Index = index;
    header.Channels = channels;
    Bytes out;
    for (unsigned i = 0; i < count; ++i)
        Append(out, Adts_Frame(header, block));
    return out;
}

} // namespace AacTest
