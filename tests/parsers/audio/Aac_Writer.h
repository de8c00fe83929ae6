// Writes AAC for the tests (ISO/IEC 14496-3, 13818-7): AudioSpecificConfigs of any
// object type (general audio with a program config element, explicit and
// backward-compatible SBR/PS signalling, ELD extensions, ALS headers), program config
// elements, ADTS frames, LOAS/LATM frames with their StreamMuxConfig, and ADIF files.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/parsers/audio/Dts_Writer.h"

namespace AacTest {

using Bytes = std::vector<std::uint8_t>;
using DtsTest::Append;
using DtsTest::Bit_Writer;

// ---- Program config element --------------------------------------------------------------

struct Pce {
    unsigned Object_Type = 1; // 2-bit field: profile, 1 = LC
    unsigned Sampling_Index = 4;
    std::vector<bool> Front; // true: a channel pair
    std::vector<bool> Side;
    std::vector<bool> Back;
    unsigned Lfe = 0;
    std::vector<std::uint8_t> Comment;
    int Comment_Bytes = -1; // -1: the comment's size
};

// Written after `w.Used` bits; the byte alignment is measured from the writer's start.
inline void Put_Pce(Bit_Writer& w, const Pce& p)
{
    w.Put(0, 4); // element_instance_tag
    w.Put(p.Object_Type, 2);
    w.Put(p.Sampling_Index, 4);
    w.Put(p.Front.size(), 4);
    w.Put(p.Side.size(), 4);
    w.Put(p.Back.size(), 4);
    w.Put(p.Lfe, 2);
    w.Put(0, 3); // assoc data
    w.Put(0, 4); // cc
    w.Put(0, 3); // no mixdowns
    for (const auto* list : {&p.Front, &p.Side, &p.Back})
        for (bool cpe : *list) {
            w.Put(cpe ? 1 : 0, 1);
            w.Put(0, 4);
        }
    for (unsigned i = 0; i < p.Lfe; ++i)
        w.Put(0, 4);
    w.Pad_To_Byte();
    w.Put(p.Comment_Bytes < 0 ? p.Comment.size() : unsigned(p.Comment_Bytes), 8);
    for (std::uint8_t c : p.Comment)
        w.Put(c, 8);
}

// ---- AudioSpecificConfig -----------------------------------------------------------------

inline void Put_Object_Type(Bit_Writer& w, unsigned type)
{
    if (type >= 32) {
        w.Put(31, 5);
        w.Put(type - 32, 6);
    } else {
        w.Put(type, 5);
    }
}

inline void Put_Rate(Bit_Writer& w, unsigned index, unsigned explicit_rate)
{
    w.Put(index, 4);
    if (index == 15)
        w.Put(explicit_rate, 24);
}

struct Asc {
    unsigned Object_Type = 2;
    unsigned Sampling_Index = 4;
    unsigned Explicit_Rate = 0; // with index 15
    unsigned Channels = 2;
    // Object type 5 or 29: the extension rate and the inner object type.
    unsigned Extension_Index = 3;
    unsigned Inner_Type = 2;
    bool Frame_Length_Flag = false;
    const Pce* Program = nullptr; // channel configuration 0
    // Backward-compatible signalling after the GA configuration.
    bool Sync_Extension = false;
    bool Sbr_Present = false;
    unsigned Sync_Extension_Index = 3;
    bool Ps_Sync = false;
    bool Ps_Present = false;
};

inline void Put_Ga(Bit_Writer& w, unsigned type, unsigned channels, bool frame_length_flag, const Pce* pce)
{
    w.Put(frame_length_flag ? 1 : 0, 1);
    w.Put(0, 1); // dependsOnCoreCoder
    w.Put(0, 1); // extensionFlag
    if (channels == 0 && pce)
        Put_Pce(w, *pce);
    if (type == 6 || type == 20)
        w.Put(0, 3);
}

inline void Put_Audio_Specific_Config(Bit_Writer& w, const Asc& a)
{
    Put_Object_Type(w, a.Object_Type);
    Put_Rate(w, a.Sampling_Index, a.Explicit_Rate);
    w.Put(a.Channels, 4);
    unsigned type = a.Object_Type;
    if (type == 5 || type == 29) {
        Put_Rate(w, a.Extension_Index, 0);
        Put_Object_Type(w, a.Inner_Type);
        type = a.Inner_Type;
    }
    const bool general_audio = (type >= 1 && type <= 4) || type == 6 || type == 7 || type == 17 || (type >= 19 && type <= 23);
    if (general_audio)
        Put_Ga(w, type, a.Channels, a.Frame_Length_Flag, a.Program);
    if (a.Sync_Extension) {
        w.Put(0x2B7, 11);
        Put_Object_Type(w, 5);
        w.Put(a.Sbr_Present ? 1 : 0, 1);
        if (a.Sbr_Present)
            Put_Rate(w, a.Sync_Extension_Index, 0);
        if (a.Ps_Sync) {
            w.Put(0x548, 11);
            w.Put(a.Ps_Present ? 1 : 0, 1);
        }
    }
}

inline Bytes Audio_Specific_Config(const Asc& a)
{
    Bit_Writer w;
    Put_Audio_Specific_Config(w, a);
    w.Pad_To_Byte();
    return w.Out;
}

// An ALS configuration (object type 36) of `channels` channels at `rate` Hz whose
// original header (file_type 1, WAVE) is `header`; the identifier `late_bits` bits late.
inline Bytes Als_Config(unsigned channels, unsigned rate, const Bytes& header, unsigned late_bits = 0,
                        std::uint32_t samples = 48000, unsigned random_access = 0, unsigned ra_flag = 0)
{
    Bit_Writer w;
    Put_Object_Type(w, 36);
    Put_Rate(w, 4, 0); // 44100: the ALS header's rate replaces it
    w.Put(0, 4); // channel configuration
    w.Put(0, 5); // fillBits
    w.Put(0, late_bits);
    w.Put(0x414C5300, 32);
    w.Put(rate, 32);
    w.Put(samples, 32);
    w.Put(channels - 1, 16);
    w.Put(header.empty() ? 0 : 1, 3); // file_type
    w.Put(1, 3);                      // resolution: 16 bits
    w.Put(0, 2);                      // floating, msb_first
    w.Put(2047, 16);                  // frame_length
    w.Put(random_access, 8);
    w.Put(ra_flag, 2);
    w.Put(0, 20);
    w.Put(0, 3); // chan_config, chan_sort, crc_enabled
    w.Put(0, 6);
    w.Put(0, 1); // aux_data_enabled
    w.Pad_To_Byte();
    DtsTest::Append_U32(w.Out, std::uint32_t(header.size()));
    DtsTest::Append_U32(w.Out, 0); // trailer_size
    Append(w.Out, header);
    return w.Out;
}

// A 44-byte WAVE header of PCM 16-bit.
inline Bytes Wave_Header(unsigned channels, unsigned rate)
{
    const auto le32 = [](Bytes& b, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(std::uint8_t(v >> (8 * i)));
    };
    const auto le16 = [](Bytes& b, unsigned v) {
        b.push_back(std::uint8_t(v));
        b.push_back(std::uint8_t(v >> 8));
    };
    Bytes b = {'R', 'I', 'F', 'F'};
    le32(b, 36 + 4800);
    Append(b, Bytes{'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    le32(b, 16);
    le16(b, 1);
    le16(b, channels);
    le32(b, rate);
    le32(b, rate * channels * 2);
    le16(b, channels * 2);
    le16(b, 16);
    Append(b, Bytes{'d', 'a', 't', 'a'});
    le32(b, 4800);
    return b;
}

// ---- Raw data blocks -------------------------------------------------------------------------

// A block of one fill element of `bytes` bytes, then END.
inline Bytes Fill_Block(unsigned bytes)
{
    Bit_Writer w;
    w.Put(6, 3);
    if (bytes >= 15) {
        w.Put(15, 4);
        w.Put(bytes - 14, 8);
    } else {
        w.Put(bytes, 4);
    }
    for (unsigned i = 0; i < bytes; ++i)
        w.Put(0xA5, 8);
    w.Put(7, 3);
    w.Pad_To_Byte();
    return w.Out;
}

// A block of exactly `total` bytes (4 to 514): a byte-aligned data stream element, then END.
inline Bytes Data_Block(unsigned total)
{
    const unsigned bytes = total - 3 < 255 ? total - 3 : total - 4;
    Bit_Writer w;
    w.Put(4, 3);
    w.Put(0, 4);
    w.Put(1, 1); // data_byte_align_flag
    w.Put(bytes < 255 ? bytes : 255, 8);
    if (bytes >= 255)
        w.Put(bytes - 255, 8);
    for (unsigned i = 0; i < bytes; ++i)
        w.Put(0x3C, 8);
    w.Put(7, 3);
    w.Pad_To_Byte();
    return w.Out;
}

// A block that opens with a program config element, then a channel pair.
inline Bytes Pce_Block(const Pce& pce)
{
    Bit_Writer w;
    w.Put(5, 3);
    Put_Pce(w, pce);
    w.Put(1, 3); // CPE: its walk is not read
    w.Put(0x5A5A, 16);
    w.Pad_To_Byte();
    return w.Out;
}

// ---- ADTS ------------------------------------------------------------------------------------

struct Adts {
    bool Mpeg2 = false;
    unsigned Profile = 1; // LC
    unsigned Sampling_Index = 4;
    unsigned Channels = 2;
    unsigned Fullness = 0x7FF;
    bool Protection_Absent = true;
};

inline Bytes Adts_Frame(const Adts& a, const Bytes& block)
{
    const unsigned header = a.Protection_Absent ? 7 : 9;
    Bit_Writer w;
    w.Put(0xFFF, 12);
    w.Put(a.Mpeg2 ? 1 : 0, 1);
    w.Put(0, 2);
    w.Put(a.Protection_Absent ? 1 : 0, 1);
    w.Put(a.Profile, 2);
    w.Put(a.Sampling_Index, 4);
    w.Put(0, 1);
    w.Put(a.Channels, 3);
    w.Put(0, 4);
    w.Put(header + block.size(), 13);
    w.Put(a.Fullness, 11);
    w.Put(0, 2);
    if (!a.Protection_Absent)
        w.Put(0, 16);
    Append(w.Out, block);
    return w.Out;
}

// The ADTS frames of a stream, each as it is.
inline std::vector<Bytes> Adts_Frames(const Bytes& stream)
{
    std::vector<Bytes> frames;
    std::size_t at = 0;
    while (at + 7 <= stream.size() && stream[at] == 0xFF && (stream[at + 1] & 0xF6) == 0xF0) {
        const std::size_t length = std::size_t(stream[at + 3] & 3) << 11 | std::size_t(stream[at + 4]) << 3
                                   | stream[at + 5] >> 5;
        if (length < 7 || at + length > stream.size())
            break;
        frames.emplace_back(stream.begin() + long(at), stream.begin() + long(at + length));
        at += length;
    }
    return frames;
}

// ---- LOAS/LATM -------------------------------------------------------------------------------

inline Bytes Loas_Frame(const Bytes& mux_element)
{
    Bytes out = {std::uint8_t(0x56), std::uint8_t(0xE0 | (mux_element.size() >> 8)),
                 std::uint8_t(mux_element.size())};
    Append(out, mux_element);
    return out;
}

// An AudioMuxElement of one program and layer: its StreamMuxConfig (version 0,
// frameLengthType 0) with `config` unless `same_mux`, then the payload.
inline Bytes Audio_Mux_Element(const Asc& config, const Bytes& payload, bool same_mux)
{
    Bit_Writer w;
    w.Put(same_mux ? 1 : 0, 1);
    if (!same_mux) {
        w.Put(0, 1); // audioMuxVersion
        w.Put(1, 1); // allStreamsSameTimeFraming
        w.Put(0, 6); // numSubFrames
        w.Put(0, 4); // numProgram
        w.Put(0, 3); // numLayer
        Put_Audio_Specific_Config(w, config);
        w.Put(0, 3);    // frameLengthType
        w.Put(0xFF, 8); // latmBufferFullness
        w.Put(0, 1);    // otherDataPresent
        w.Put(0, 1);    // crcCheckPresent
    }
    std::size_t left = payload.size();
    while (left >= 255) {
        w.Put(255, 8);
        left -= 255;
    }
    w.Put(left, 8);
    for (std::uint8_t b : payload)
        w.Put(b, 8);
    w.Pad_To_Byte();
    return w.Out;
}

// ---- ADIF ------------------------------------------------------------------------------------

inline Bytes Adif_File(bool variable_rate, unsigned bitrate, const Pce& pce, const std::vector<Bytes>& blocks)
{
    Bit_Writer w;
    for (char c : {'A', 'D', 'I', 'F'})
        w.Put(std::uint8_t(c), 8);
    w.Put(0, 1); // copyright_id_present
    w.Put(0, 2);
    w.Put(variable_rate ? 1 : 0, 1);
    w.Put(bitrate, 23);
    w.Put(0, 4); // one program config element
    if (!variable_rate)
        w.Put(0, 20);
    // The element's byte alignment is counted from the bit reader's start, after "ADIF".
    Bit_Writer pce_bits;
    pce_bits.Put(0, unsigned(w.Used - 32));
    Put_Pce(pce_bits, pce);
    for (std::uint64_t i = w.Used - 32; i < pce_bits.Used; ++i)
        w.Put((pce_bits.Out[i / 8] >> (7 - i % 8)) & 1, 1);
    w.Pad_To_Byte();
    for (const Bytes& block : blocks)
        Append(w.Out, block);
    return w.Out;
}

} // namespace AacTest
