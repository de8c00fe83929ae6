// Writes DTS streams for the tests (ETSI TS 102 114): core frames with any AMODE, LFF,
// RATE, PCMR, EXT_AUDIO_ID and CPF and with XCh, XXCH and X96 blocks; extension
// substreams with or without static fields, with presentations, asset descriptors and
// assets of each sync word; and the other word forms of a 16-bit big-endian stream
// (14-bit words and byte-swapped 16-bit words).
#pragma once

#include <cstdint>
#include <vector>

namespace DtsTest {

using Bytes = std::vector<std::uint8_t>;

class Bit_Writer {
public:
    void Put(std::uint64_t value, unsigned bits)
    {
        for (unsigned i = bits; i-- > 0;) {
            if (Used % 8 == 0)
                Out.push_back(0);
            if (i < 64 && ((value >> i) & 1)) // a field wider than 64 bits has zeros above
                Out.back() |= std::uint8_t(0x80 >> (Used % 8));
            ++Used;
        }
    }
    void Pad_To_Bit(std::uint64_t bit)
    {
        while (Used < bit)
            Put(0, 1);
    }
    void Pad_To_Byte() { Pad_To_Bit((Used + 7) / 8 * 8); }
    std::uint64_t Used = 0;
    Bytes Out;
};

inline void Append(Bytes& to, const Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }
inline void Append_U32(Bytes& to, std::uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        to.push_back(std::uint8_t(v >> (8 * i)));
}

constexpr std::uint32_t Xch_Sync = 0x5A5A5A5A;
constexpr std::uint32_t Xxch_Sync = 0x47004A03;
constexpr std::uint32_t X96_Sync = 0x1D95F262;
constexpr std::uint32_t Xll_Sync = 0x41A29547;
constexpr std::uint32_t Xbr_Sync = 0x655E315E;
constexpr std::uint32_t Lbr_Sync = 0x0A801921;

struct Core {
    unsigned Frame_Size = 1024; // FSIZE + 1
    unsigned Blocks = 16;       // NBLKS + 1
    unsigned Amode = 9;
    unsigned Sfreq = 13;        // 48 kHz
    unsigned Rate = 15;         // 754.5 kbit/s
    unsigned Lff = 2;
    unsigned Pcmr = 0;
    unsigned Ext_Id = 0;
    bool Ext_Audio = false;
    bool Crc = false;
    // Extension blocks after the audio data, in this order.
    bool X96 = false;
    int Xch_Amode = -1;   // -1: no XCh block
    int Xxch_Value = -1;  // -1: no XXCH block
    unsigned Extension_At = 400; // body offset of the first block
};

// The 14-byte header (16 with HCRC), as the parser reads it.
inline Bytes Core_Header(const Core& c)
{
    Bit_Writer w;
    w.Put(0x7FFE8001, 32);
    w.Put(1, 1);  // FTYPE: normal frame
    w.Put(31, 5); // SHORT
    w.Put(c.Crc, 1);
    w.Put(c.Blocks - 1, 7);
    w.Put(c.Frame_Size - 1, 14);
    w.Put(c.Amode, 6);
    w.Put(c.Sfreq, 4);
    w.Put(c.Rate, 5);
    w.Put(0, 5);
    w.Put(c.Ext_Id, 3);
    w.Put(c.Ext_Audio, 1);
    w.Put(0, 1);
    w.Put(c.Lff, 2);
    w.Put(0, 1);
    if (c.Crc)
        w.Put(0, 16);
    w.Put(0, 1);
    w.Put(7, 4); // VERNUM
    w.Put(0, 2);
    w.Put(c.Pcmr, 3);
    w.Put(0, 2);
    w.Put(0, 8);
    w.Pad_To_Byte();
    return w.Out;
}

inline Bytes Core_Frame(const Core& c)
{
    Bytes frame = Core_Header(c);
    const std::size_t body_start = frame.size();
    frame.resize(body_start + c.Extension_At, 0);
    if (c.X96) {
        Append_U32(frame, X96_Sync);
        frame.insert(frame.end(), {0x12, 0x34, 0, 0, 0, 0, 0, 0});
    }
    if (c.Xch_Amode >= 0) {
        // XChFSIZE counts the block from its sync word; the block is 16 bytes.
        Append_U32(frame, Xch_Sync);
        Bit_Writer w;
        w.Put(16 - 1, 10);
        w.Put(unsigned(c.Xch_Amode), 4);
        w.Pad_To_Byte();
        Append(frame, w.Out);
        frame.resize(frame.size() + 10, 0);
    }
    if (c.Xxch_Value >= 0) {
        Append_U32(frame, Xxch_Sync);
        Bit_Writer w;
        w.Put(0, 8);
        w.Put(unsigned(c.Xxch_Value), 2);
        w.Put(0, 6);
        Append(frame, w.Out);
        frame.resize(frame.size() + 10, 0);
    }
    if (frame.size() < c.Frame_Size)
        frame.resize(c.Frame_Size, 0);
    return frame;
}

struct Asset_Descriptor {
    unsigned Bit_Resolution = 24;
    unsigned Max_Sample_Rate = 12; // 48 kHz
    unsigned Channels = 8;
    int Speaker_Mask = 0x084F;     // -1: no mask
    unsigned Mask_Bits = 16;
    unsigned Extra_Bytes = 3;      // unread tail of the descriptor
};

struct Asset {
    std::uint32_t Sync;
    unsigned Payload = 32; // bytes after the sync word
};

struct Substream {
    unsigned Index = 0;        // nExtSSIndex
    bool Long_Sizes = false;   // bHeaderSizeType
    bool Static_Fields = true;
    unsigned Duration_Code = 3; // nuExSSFrameDurationCode + 1: 4 x 512 samples
    std::vector<unsigned> Presentation_Masks = {1}; // nuActiveExSSMask of each presentation
    std::vector<Asset_Descriptor> Descriptors = {Asset_Descriptor{}};
    std::vector<Asset> Assets = {{Xll_Sync, 64}};
    unsigned Frame_Size = 0;   // 0: as written
    unsigned Header_Size = 0;  // 0: as written
};

inline Bytes Substream_Frame(const Substream& s)
{
    Bytes body;
    for (const Asset& a : s.Assets) {
        Append_U32(body, a.Sync);
        body.resize(body.size() + a.Payload, 0);
    }
    // Twice: the sizes are known once the header was laid out.
    Bytes header;
    unsigned header_size = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const unsigned written_header = s.Header_Size ? s.Header_Size : header_size;
        const unsigned frame_size = s.Frame_Size ? s.Frame_Size : unsigned(header_size + body.size());
        Bit_Writer w;
        w.Put(0x64582025, 32);
        w.Put(0, 8);
        w.Put(s.Index, 2);
        w.Put(s.Long_Sizes, 1);
        w.Put(written_header ? written_header - 1 : 0, s.Long_Sizes ? 12 : 8);
        w.Put(frame_size ? frame_size - 1 : 0, s.Long_Sizes ? 20 : 16);
        w.Put(s.Static_Fields, 1);
        const std::size_t assets = s.Static_Fields ? s.Descriptors.size() : 1;
        if (s.Static_Fields) {
            w.Put(0, 2);
            w.Put(s.Duration_Code - 1, 3);
            w.Put(0, 1);
            w.Put(s.Presentation_Masks.size() - 1, 3);
            w.Put(assets - 1, 3);
            for (unsigned mask : s.Presentation_Masks)
                w.Put(mask, s.Index + 1);
            for (unsigned mask : s.Presentation_Masks)
                for (unsigned i = 0; i <= s.Index; ++i)
                    if (mask & (1u << i))
                        w.Put(0xA5, 8);
            w.Put(0, 1); // no mixing metadata
        }
        for (std::size_t a = 0; a < assets; ++a)
            w.Put(body.size() / assets, s.Long_Sizes ? 20 : 16);
        for (std::size_t a = 0; a < assets; ++a) {
            const Asset_Descriptor& d = a < s.Descriptors.size() ? s.Descriptors[a] : Asset_Descriptor{};
            // The descriptor's size field is written once its length is known.
            Bit_Writer descriptor;
            descriptor.Put(0, 9);
            descriptor.Put(a, 3);
            if (s.Static_Fields) {
                descriptor.Put(0, 3); // no type, language or text
                descriptor.Put(d.Bit_Resolution - 1, 5);
                descriptor.Put(d.Max_Sample_Rate, 4);
                descriptor.Put(d.Channels - 1, 8);
                descriptor.Put(1, 1);
                if (d.Channels > 2)
                    descriptor.Put(0, 1);
                if (d.Channels > 6)
                    descriptor.Put(0, 1);
                descriptor.Put(d.Speaker_Mask >= 0, 1);
                if (d.Speaker_Mask >= 0) {
                    descriptor.Put(d.Mask_Bits / 4 - 1, 2);
                    descriptor.Put(unsigned(d.Speaker_Mask), d.Mask_Bits);
                }
                descriptor.Put(0, 3);
                // The unread tail: ones, so that a reader that does not skip it reads
                // other values for the next descriptor.
                for (unsigned i = 0; i < d.Extra_Bytes * 8; ++i)
                    descriptor.Put(1, 1);
            }
            descriptor.Pad_To_Byte();
            const std::uint64_t length = descriptor.Out.size();
            descriptor.Out[0] = std::uint8_t((length - 1) >> 1);
            descriptor.Out[1] = std::uint8_t((descriptor.Out[1] & 0x7F) | (((length - 1) & 1) << 7));
            for (std::uint8_t byte : descriptor.Out)
                w.Put(byte, 8);
        }
        w.Pad_To_Byte();
        if (s.Header_Size && w.Out.size() < s.Header_Size)
            w.Out.resize(s.Header_Size, 0);
        header = w.Out;
        header_size = unsigned(header.size());
    }
    Append(header, body);
    return header;
}

inline Bytes Repeat(const Bytes& frame, unsigned count)
{
    Bytes out;
    for (unsigned i = 0; i < count; ++i)
        Append(out, frame);
    return out;
}

// 16-bit big-endian words as 14-bit words (sign-extended to 16 bits), in either byte
// order; the last group of 7 bytes is completed with zeros.
inline Bytes Repack_14(Bytes data, bool little_endian)
{
    while (data.size() % 7)
        data.push_back(0);
    Bytes out;
    for (std::size_t g = 0; g < data.size(); g += 7) {
        std::uint64_t v = 0;
        for (int i = 0; i < 7; ++i)
            v = v << 8 | data[g + i];
        for (int w = 0; w < 4; ++w) {
            std::uint16_t word = std::uint16_t((v >> (42 - 14 * w)) & 0x3FFF);
            if (word & 0x2000)
                word |= 0xC000;
            if (little_endian) {
                out.push_back(std::uint8_t(word));
                out.push_back(std::uint8_t(word >> 8));
            } else {
                out.push_back(std::uint8_t(word >> 8));
                out.push_back(std::uint8_t(word));
            }
        }
    }
    return out;
}

inline Bytes Swap_16(Bytes data)
{
    for (std::size_t i = 0; i + 1 < data.size(); i += 2)
        std::swap(data[i], data[i + 1]);
    return data;
}

} // namespace DtsTest
