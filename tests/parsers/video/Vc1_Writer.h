// Writes VC-1 elements (SMPTE 421M) for the tests, since no VC-1 encoder is at hand:
// advanced-profile sequence headers with every field the parser reads, entry points,
// frame heads padded to a chosen size, and the 4-byte simple/main-profile header of
// Annex J (STRUCT_C).
#pragma once

#include <cstdint>
#include <vector>

#include "tests/parsers/video/Nal_Writer.h"

namespace Vc1Test {

using NalTest::Bit_Writer;
using NalTest::Bytes;

inline void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

struct Leaky_Bucket {
    std::uint16_t Rate = 0x1000;
    std::uint16_t Buffer = 0x00FF;
};

struct Sequence_Header {
    std::uint8_t Profile = 3;
    std::uint8_t Level = 3;
    std::uint8_t Colordiff_Format = 1;
    std::uint16_t Max_Coded_Width = 959;  // 1920
    std::uint16_t Max_Coded_Height = 539; // 1080
    bool Pulldown = false;
    bool Interlace = false;
    bool Tfcntrflag = false;
    bool Psf = false;
    bool Display_Ext = true;
    bool Aspect_Ratio_Flag = true;
    std::uint8_t Aspect_Ratio = 1;
    std::uint8_t Aspect_Horiz_Size = 0, Aspect_Vert_Size = 0; // aspect_ratio 15
    bool Framerate_Flag = true;
    bool Framerateind = false;
    std::uint16_t Framerateexp = 0;
    std::uint8_t Frameratenr = 2; // 25000
    std::uint8_t Frameratedr = 1; // / 1000
    bool Color_Format_Flag = true;
    bool Hrd_Param_Flag = true;
    std::uint8_t Buffer_Size_Exponent = 3;
    std::vector<Leaky_Bucket> Buckets = {{}, {0x2000, 0x01FF}};
    bool Trailing_Bit = true; // the 1 bit the header ends with
};

inline Bytes Start_Code(std::uint8_t code) { return {0, 0, 1, code}; }

inline Bytes Sequence_Header_Element(const Sequence_Header& s)
{
    Bit_Writer w;
    w.Bits(s.Profile, 2);
    if (s.Profile < 2) {
        w.Bits(0, 29);
    } else {
        w.Bits(s.Level, 3).Bits(s.Colordiff_Format, 2).Bits(0, 3 + 5 + 1);
        w.Bits(s.Max_Coded_Width, 12).Bits(s.Max_Coded_Height, 12);
        w.Bit(s.Pulldown).Bit(s.Interlace).Bit(s.Tfcntrflag).Bit(false).Bit(true).Bit(s.Psf);
        w.Bit(s.Display_Ext);
        if (s.Display_Ext) {
            w.Bits(2 * s.Max_Coded_Width + 1, 14).Bits(2 * s.Max_Coded_Height + 1, 14);
            w.Bit(s.Aspect_Ratio_Flag);
            if (s.Aspect_Ratio_Flag) {
                w.Bits(s.Aspect_Ratio, 4);
                if (s.Aspect_Ratio == 15)
                    w.Bits(s.Aspect_Horiz_Size, 8).Bits(s.Aspect_Vert_Size, 8);
            }
            w.Bit(s.Framerate_Flag);
            if (s.Framerate_Flag) {
                w.Bit(s.Framerateind);
                if (s.Framerateind)
                    w.Bits(s.Framerateexp, 16);
                else
                    w.Bits(s.Frameratenr, 8).Bits(s.Frameratedr, 4);
            }
            w.Bit(s.Color_Format_Flag);
            if (s.Color_Format_Flag)
                w.Bits(1, 8).Bits(1, 8).Bits(1, 8);
        }
        w.Bit(s.Hrd_Param_Flag);
        if (s.Hrd_Param_Flag) {
            w.Bits(s.Buckets.size(), 5).Bits(4, 4).Bits(s.Buffer_Size_Exponent, 4);
            for (const Leaky_Bucket& b : s.Buckets)
                w.Bits(b.Rate, 16).Bits(b.Buffer, 16);
        }
    }
    w.Bit(s.Trailing_Bit);
    Bytes out = Start_Code(0x0F);
    Append(out, w.Take());
    return out;
}

// The 4-byte header ASF stores for simple (profile 0) and main (4) profile; its last
// bit, RES_RTM_FLAG, is 1.
inline Bytes Struct_C(std::uint8_t profile_4bits)
{
    Bit_Writer w;
    w.Bits(profile_4bits, 4).Bits(0x0A5A3A, 27).Bit(true);
    return w.Take();
}

inline Bytes Entry_Point(const Sequence_Header& s)
{
    Bit_Writer w;
    w.Bits(0x20, 6).Bit(false).Bits(0, 6); // closed_entry, extended_mv 0
    if (s.Hrd_Param_Flag)
        for (std::size_t i = 0; i < s.Buckets.size(); ++i)
            w.Bits(0x80, 8);
    w.Bit(false).Bit(false).Bit(false); // coded_size_flag, range_mapy_flag, range_mapuv_flag
    w.Bit(true);
    Bytes out = Start_Code(0x0E);
    Append(out, w.Take());
    return out;
}

// Picture types as the frame header codes them.
enum class Ptype { P, B, I, BI, Skipped };

struct Frame {
    Ptype Type = Ptype::I;
    std::uint8_t Coding_Mode = 0; // 0 progressive, 1 frame-interlaced, 2 field-interlaced
    std::uint8_t Fptype = 0;      // field-interlaced frames
    bool Tff = true, Rff = false;
    std::size_t Size = 20;        // element bytes, start code included
};

// A frame head for the sequence header `s`, padded with non-zero bytes to its size.
inline Bytes Frame_Element(const Sequence_Header& s, const Frame& f)
{
    Bit_Writer w;
    if (s.Interlace) {
        if (f.Coding_Mode == 0)
            w.Bit(false);
        else
            w.Bit(true).Bit(f.Coding_Mode == 2);
    }
    if (f.Coding_Mode == 2) {
        w.Bits(f.Fptype, 3);
    } else {
        static const unsigned Codes[5][2] = {{0, 1}, {2, 2}, {6, 3}, {14, 4}, {15, 4}};
        w.Bits(Codes[int(f.Type)][0], Codes[int(f.Type)][1]);
    }
    if (s.Tfcntrflag && f.Type != Ptype::Skipped)
        w.Bits(0x5A, 8);
    if (s.Pulldown) {
        if (s.Interlace && !s.Psf)
            w.Bit(f.Tff).Bit(f.Rff);
        else
            w.Bits(1, 2);
    }
    w.Bit(true);
    Bytes out = Start_Code(0x0D);
    Append(out, w.Take());
    while (out.size() < f.Size)
        out.push_back(0xA5);
    return out;
}

// A sequence header, an entry point and the frames.
inline Bytes Stream(const Sequence_Header& s, const std::vector<Frame>& frames)
{
    Bytes out = Sequence_Header_Element(s);
    Append(out, Entry_Point(s));
    for (const Frame& f : frames)
        Append(out, Frame_Element(s, f));
    return out;
}

// `count` frames: an I frame, then P frames, each of `size` bytes.
inline std::vector<Frame> Ip_Frames(std::size_t count, std::size_t size = 20)
{
    std::vector<Frame> frames(count);
    for (std::size_t i = 0; i < count; ++i) {
        frames[i].Type = i == 0 ? Ptype::I : Ptype::P;
        frames[i].Size = size;
    }
    return frames;
}

} // namespace Vc1Test
