// Builds MPEG audio frames for the tests of File_Mpega: a frame of any version, layer,
// bit rate, sampling rate and mode, with a body of a chosen filler, and the first frames
// that carry a Xing or Info header (with a LAME extension) or a VBRI header.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace MpegaTest {

using Bytes = std::vector<std::uint8_t>;

struct Frame_Shape {
    std::uint8_t Version = 3;        // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    std::uint8_t Layer = 1;          // 1 Layer 3, 2 Layer 2, 3 Layer 1
    std::uint8_t Bit_Rate_Index = 9; // 128 kbit/s for MPEG-1 Layer 3
    std::uint8_t Sampling_Index = 0;
    std::uint8_t Mode = 1;           // joint stereo
    bool Padding = false;
};

inline std::uint32_t Frame_Length(const Frame_Shape& s)
{
    static const std::uint16_t rates[4][4] = {{11025, 12000, 8000, 0}, {0, 0, 0, 0}, {22050, 24000, 16000, 0},
                                              {44100, 48000, 32000, 0}};
    static const std::uint16_t l3_v1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const std::uint16_t l2_v1[16] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0};
    static const std::uint16_t l23_v2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    const std::uint32_t rate = rates[s.Version][s.Sampling_Index];
    std::uint32_t kbps = 0;
    if (s.Version == 3)
        kbps = s.Layer == 1 ? l3_v1[s.Bit_Rate_Index] : l2_v1[s.Bit_Rate_Index];
    else
        kbps = l23_v2[s.Bit_Rate_Index];
    const std::uint32_t coefficient = s.Version == 3 || s.Layer == 2 ? 144 : 72;
    return rate && kbps ? coefficient * kbps * 1000 / rate + (s.Padding ? 1 : 0) : 0;
}

inline void Put_Header(Bytes& out, const Frame_Shape& s)
{
    out.push_back(0xFF);
    out.push_back(std::uint8_t(0xE0 | s.Version << 3 | s.Layer << 1 | 1));
    out.push_back(std::uint8_t(s.Bit_Rate_Index << 4 | s.Sampling_Index << 2 | (s.Padding ? 2 : 0)));
    out.push_back(std::uint8_t(s.Mode << 6));
}

// One frame; its body is `body` then `filler` bytes up to the frame's length. A header
// of free format (length 0) gets `free_length` bytes.
inline Bytes Frame(const Frame_Shape& s = {}, const Bytes& body = {}, std::uint8_t filler = 0x55,
                   std::uint32_t free_length = 417)
{
    Bytes out;
    Put_Header(out, s);
    out.insert(out.end(), body.begin(), body.end());
    std::uint32_t length = Frame_Length(s);
    if (!length)
        length = free_length;
    while (out.size() < length)
        out.push_back(filler);
    out.resize(length);
    return out;
}

inline Bytes Frames(std::size_t count, const Frame_Shape& s = {})
{
    Bytes out;
    for (std::size_t i = 0; i < count; ++i) {
        const Bytes f = Frame(s);
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

inline void Put_BE32(Bytes& out, std::uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}
inline void Put_Text(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

// The LAME extension after the Xing fields.
struct Lame_Spec {
    std::string Version = "LAME3.100"; // 9 bytes are written (cut or padded with spaces)
    std::uint8_t Revision_Method = 0x01;
    std::uint8_t Lowpass = 170;
    std::uint8_t Bit_Rate = 128;
    std::uint8_t Stereo_Mode = 3; // joint
};

inline Bytes Lame_Tag(const Lame_Spec& l)
{
    Bytes out;
    std::string version = l.Version;
    version.resize(9, ' ');
    Put_Text(out, version);
    out.push_back(l.Revision_Method);
    out.push_back(l.Lowpass);
    out.insert(out.end(), 8, 0); // peak, radio and audiophile gain
    out.push_back(0);            // flags and ATH type
    out.push_back(l.Bit_Rate);
    out.insert(out.end(), 3, 0); // encoder delays
    out.push_back(std::uint8_t(l.Stereo_Mode << 2));
    out.insert(out.end(), 11, 0); // gain, preset, length, CRCs
    return out;
}

struct Xing_Shape {
    bool Info = false;
    std::uint32_t Flags = 0x0F; // frames, bytes, table, quality
    std::uint32_t Frames = 100;
    std::uint32_t Bytes_Count = 0; // 0: none written as such
    std::uint32_t Quality = 57;
    bool Lame = true;
    Lame_Spec Lame_Fields;
};

// The side information (zeros) then the Xing or Info header of a frame.
inline Bytes Xing_Body(const Frame_Shape& s, const Xing_Shape& x)
{
    const std::size_t side = s.Version == 3 ? (s.Mode == 3 ? 17 : 32) : (s.Mode == 3 ? 9 : 17);
    Bytes out(side, 0);
    Put_Text(out, x.Info ? "Info" : "Xing");
    Put_BE32(out, x.Flags);
    if (x.Flags & 1)
        Put_BE32(out, x.Frames);
    if (x.Flags & 2)
        Put_BE32(out, x.Bytes_Count);
    if (x.Flags & 4)
        out.insert(out.end(), 100, 0);
    if (x.Flags & 8)
        Put_BE32(out, x.Quality);
    if (x.Lame) {
        const Bytes lame = Lame_Tag(x.Lame_Fields);
        out.insert(out.end(), lame.begin(), lame.end());
    }
    return out;
}

// A VBRI header frame: 32 zero bytes, "VBRI", version 1, then the fields and a table of
// `entries` entries of `entry_size` bytes.
inline Bytes Vbri_Body(std::uint32_t byte_count, std::uint32_t frames, std::uint16_t entries,
                       std::uint16_t entry_size)
{
    Bytes out(32, 0);
    Put_Text(out, "VBRI");
    out.push_back(0);
    out.push_back(1);                            // version
    out.insert(out.end(), {0, 0, 0, 50});        // delay, quality
    Put_BE32(out, byte_count);
    Put_BE32(out, frames);
    out.push_back(std::uint8_t(entries >> 8));
    out.push_back(std::uint8_t(entries));
    out.insert(out.end(), {0, 1});               // scale
    out.push_back(std::uint8_t(entry_size >> 8));
    out.push_back(std::uint8_t(entry_size));
    out.insert(out.end(), {0, 1});               // frames per entry
    out.insert(out.end(), std::size_t(entries) * entry_size, 0x11);
    return out;
}

} // namespace MpegaTest
