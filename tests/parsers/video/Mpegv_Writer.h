// Writes MPEG-1/2 video start-code elements (ISO/IEC 11172-2, 13818-2) for the tests that
// no fixture reaches: sequence header and extensions, group of pictures, picture header,
// picture coding extension and slices whose body is filler, each from a record of
// fields with plain defaults, and small whole streams made of them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "parsers/video/Nal_Writer.h"

namespace MpegvTest {

using NalTest::Bit_Writer;
using NalTest::Bytes;

inline Bytes Start_Code(std::uint8_t code) { return {0, 0, 1, code}; }

inline Bytes Element(std::uint8_t code, const Bytes& body)
{
    Bytes out = Start_Code(code);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        Append(out, part);
    return out;
}

struct Sequence {
    std::uint16_t Width = 352;
    std::uint16_t Height = 288;
    std::uint8_t Aspect = 3;     // 16:9
    std::uint8_t Rate_Code = 3;  // 25
    std::uint32_t Bit_Rate = 0x3FFFF;
    std::uint16_t Vbv_Size = 17;
    bool Intra_Matrix = false;
    bool Non_Intra_Matrix = false;
};

inline Bytes Sequence_Header(const Sequence& s = {})
{
    Bit_Writer w;
    w.Bits(s.Width, 12).Bits(s.Height, 12).Bits(s.Aspect, 4).Bits(s.Rate_Code, 4).Bits(s.Bit_Rate, 18).Bit(true);
    w.Bits(s.Vbv_Size, 10).Bit(false).Bit(s.Intra_Matrix);
    for (unsigned i = 0; s.Intra_Matrix && i < 64; ++i)
        w.Bits(8 + i, 8);
    w.Bit(s.Non_Intra_Matrix);
    for (unsigned i = 0; s.Non_Intra_Matrix && i < 64; ++i)
        w.Bits(16 + i, 8);
    return Element(0xB3, w.Take());
}

struct Extension {
    std::uint8_t Profile_And_Level = 0x48; // Main@Main
    bool Progressive = false;
    std::uint8_t Chroma = 1;
    std::uint16_t Bit_Rate_Extension = 0;
    std::uint8_t Vbv_Extension = 0;
    std::uint8_t Rate_N = 0, Rate_D = 0;
};

inline Bytes Sequence_Extension(const Extension& e = {})
{
    Bit_Writer w;
    w.Bits(1, 4).Bits(e.Profile_And_Level, 8).Bit(e.Progressive).Bits(e.Chroma, 2).Bits(0, 2).Bits(0, 2);
    w.Bits(e.Bit_Rate_Extension, 12).Bit(true).Bits(e.Vbv_Extension, 8).Bit(false).Bits(e.Rate_N, 2).Bits(e.Rate_D, 5);
    return Element(0xB5, w.Take());
}

inline Bytes Display_Extension(std::uint8_t video_format, int primaries, int transfer, int matrix,
                               std::uint16_t display_width, std::uint16_t display_height)
{
    Bit_Writer w;
    w.Bits(2, 4).Bits(video_format, 3).Bit(primaries >= 0);
    if (primaries >= 0)
        w.Bits(primaries, 8).Bits(transfer, 8).Bits(matrix, 8);
    w.Bits(display_width, 14).Bit(true).Bits(display_height, 14);
    return Element(0xB5, w.Take());
}

struct Time_Code {
    unsigned Hours = 0, Minutes = 0, Seconds = 0, Pictures = 0;
    bool Drop = false, Closed = true, Broken = false;
};

inline Bytes Group(const Time_Code& t = {})
{
    Bit_Writer w;
    w.Bit(t.Drop).Bits(t.Hours, 5).Bits(t.Minutes, 6).Bit(true).Bits(t.Seconds, 6).Bits(t.Pictures, 6);
    w.Bit(t.Closed).Bit(t.Broken).Bits(0, 5);
    return Element(0xB8, w.Take());
}

inline Bytes Picture(std::uint16_t temporal_reference, std::uint8_t type, std::uint16_t vbv_delay = 0xFFFF)
{
    Bit_Writer w;
    w.Bits(temporal_reference, 10).Bits(type, 3).Bits(vbv_delay, 16);
    if (type == 2 || type == 3)
        w.Bit(false).Bits(7, 3);
    if (type == 3)
        w.Bit(false).Bits(7, 3);
    w.Bit(false); // extra_bit_picture
    return Element(0x00, w.Take());
}

struct Coding {
    std::uint8_t Structure = 3;
    bool Top_Field_First = true;
    bool Repeat_First_Field = false;
    bool Progressive_Frame = false;
    std::uint8_t Intra_Dc_Precision = 0;
};

inline Bytes Picture_Coding_Extension(const Coding& c = {})
{
    Bit_Writer w;
    w.Bits(8, 4).Bits(0x1, 4).Bits(0x1, 4).Bits(0x1, 4).Bits(0x1, 4);
    w.Bits(c.Intra_Dc_Precision, 2).Bits(c.Structure, 2).Bit(c.Top_Field_First).Bit(false).Bit(false).Bit(false);
    w.Bit(false).Bit(false).Bit(c.Repeat_First_Field).Bit(true).Bit(c.Progressive_Frame).Bit(false);
    return Element(0xB5, w.Take());
}

// A slice whose body is filler: the parser passes it over unless it walks macroblocks.
inline Bytes Slice(std::uint8_t code = 1) { return Element(code, {0x12, 0x34, 0x56, 0x78}); }

// One picture: its header, a picture coding extension (MPEG-2) and two slices.
inline Bytes Picture_With_Slices(std::uint16_t temporal_reference, std::uint8_t type, const Coding* coding,
                                 std::uint16_t vbv_delay = 0xFFFF)
{
    Bytes out = Picture(temporal_reference, type, vbv_delay);
    if (coding)
        Append(out, Picture_Coding_Extension(*coding));
    Append(out, Slice(1));
    Append(out, Slice(2));
    return out;
}

// An MPEG-2 stream: a sequence header with its extension and one group of pictures of the
// listed (temporal_reference, type) pictures.
struct Picture_Entry {
    std::uint16_t Temporal_Reference;
    std::uint8_t Type;
};

inline Bytes Mpeg2_Stream(const std::vector<Picture_Entry>& pictures, const Time_Code& time_code = {},
                          const Sequence& sequence = {}, const Extension& extension = {}, const Coding& coding = {})
{
    Bytes out = Concat({Sequence_Header(sequence), Sequence_Extension(extension), Group(time_code)});
    for (const Picture_Entry& p : pictures)
        Append(out, Picture_With_Slices(p.Temporal_Reference, p.Type, &coding));
    return out;
}

// One I frame of 720 x 576 MPEG-2 with its sequence header, at the frame rate of
// frame_rate_code (3: 25 frames a second, 0: none), with or without a group of pictures
// header (time code 00:00:00:00): the form a container's whole-frame packet of MPEG
// video takes.
inline Bytes Mpeg2_Intra_Frame(std::uint8_t rate_code = 3, bool time_code = true)
{
    Sequence sequence;
    sequence.Width = 720;
    sequence.Height = 576;
    sequence.Rate_Code = rate_code;
    const Coding coding;
    Bytes out = Concat({Sequence_Header(sequence), Sequence_Extension()});
    if (time_code)
        Append(out, Group());
    Append(out, Picture_With_Slices(0, 1, &coding));
    return out;
}

inline Bytes Sequence_End() { return Start_Code(0xB7); }

} // namespace MpegvTest
