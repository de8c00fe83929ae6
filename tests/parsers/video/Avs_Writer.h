// Writes AVS video elementary streams (GB/T 20090.2) for the AVS tests and the fuzz
// seeds: sequence headers, the sequence display, copyright and camera parameters
// extensions, user data, I and P/B picture headers with their optional fields, slices
// and the sequence end. No AVS encoder is packaged; the pictures carry filler data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace AvsTest {

using Bytes = std::vector<std::uint8_t>;

// Bits are packed from the top of each byte down. Count is the number of bits written, not bytes,
// and its remainder modulo 8 is the position in the last byte of Out.
class Bits {
public:
    // Writes the low `count` bits of value, highest first, and drops the bits above them; count
    // may be at most 32, the width of value. Put(5, 3) on an empty writer leaves the byte 0xA0.
    void Put(std::uint32_t value, unsigned count)
    {
        for (unsigned i = count; i > 0; --i) {
            // A byte is opened as zero when its first bit arrives, so only the 1 bits have to be
            // set afterwards.
            if (Count % 8 == 0)
                Out.push_back(0);
            if ((value >> (i - 1)) & 1)
                Out.back() |= std::uint8_t(0x80 >> (Count % 8));
            ++Count;
        }
    }
    // Writes value + 1 in binary behind as many zeros as it has bits after its leading 1. For 3
    // that is 4, binary 100, so the code is 00100.
    void Ue(std::uint32_t value) // unsigned Exp-Golomb
    {
        const std::uint64_t v = std::uint64_t(value) + 1;
        unsigned bits = 0;
        while ((v >> bits) > 1)
            ++bits;
        Put(0, bits);
        Put(std::uint32_t(v), bits + 1);
    }
    // Maps signed values to unsigned codes, positive ones to odd numbers and the others to even
    // ones: 3 becomes 5, -2 becomes 4, 0 stays 0.
    void Se(std::int32_t value) { Ue(value > 0 ? std::uint32_t(2 * value - 1) : std::uint32_t(-2 * value)); }
    // Byte boundary, then the stuffing byte 0x80 unless `stuffing` is given.
    Bytes Finish(std::int32_t stuffing = 0x80)
    {
        // The unused bits of the last byte are already 0, so only Count has to move. The stuffing
        // byte added next is not counted.
        Count = (Count + 7) / 8 * 8;
        if (stuffing >= 0)
            Out.push_back(std::uint8_t(stuffing));
        return Out;
    }
    Bytes Out;
    std::uint64_t Count = 0;
};

// The body is copied as it is, so the caller keeps the pattern 00 00 01 out of it.
inline Bytes Element(std::uint8_t code, const Bytes& body)
{
    Bytes out = {0x00, 0x00, 0x01, code};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Values are cut to their field widths in Sequence_Header, not checked: Width and Height keep 14
// bits, Chroma_Format 2.
struct Sequence {
    std::uint8_t Profile = 0x20;
    std::uint8_t Level = 0x42;
    bool Progressive_Sequence = false;
    std::uint16_t Width = 720;
    std::uint16_t Height = 576;
    std::uint8_t Chroma_Format = 1;
    std::uint8_t Aspect_Ratio = 3;
    std::uint8_t Frame_Rate_Code = 3;
    std::uint32_t Bit_Rate = 25000; // upper and lower together
    bool Low_Delay = false;
    std::int32_t Stuffing = 0x80; // -1: none
};

inline Bytes Sequence_Header(const Sequence& s)
{
    Bits b;
    b.Put(s.Profile, 8);
    b.Put(s.Level, 8);
    b.Put(s.Progressive_Sequence, 1);
    b.Put(s.Width, 14);
    b.Put(s.Height, 14);
    b.Put(s.Chroma_Format, 2);
    b.Put(1, 3); // sample_precision
    b.Put(s.Aspect_Ratio, 4);
    b.Put(s.Frame_Rate_Code, 4);
    // The rate is split into its low 18 bits and the next 12 with a marker bit between them. 25000
    // is below 2^18, so the default leaves the upper part 0.
    b.Put(s.Bit_Rate & 0x3FFFF, 18);
    b.Put(1, 1);
    b.Put(s.Bit_Rate >> 18, 12);
    b.Put(s.Low_Delay, 1);
    b.Put(1, 1);
    b.Put(1000, 18); // bbv_buffer_size
    // These three bits complete 112 bits, 14 whole bytes, so Finish pads nothing and Stuffing
    // alone decides whether a 15th body byte follows.
    b.Put(0, 3);
    return Element(0xB0, b.Finish(s.Stuffing));
}

inline Bytes Sequence_Display_Extension(std::uint8_t video_format, std::uint16_t display_width,
                                        std::uint16_t display_height, bool colour_description = true)
{
    Bits b;
    b.Put(2, 4);
    b.Put(video_format, 3);
    b.Put(0, 1);
    b.Put(colour_description, 1);
    if (colour_description)
        b.Put(0x010101, 24);
    b.Put(display_width, 14);
    b.Put(1, 1);
    b.Put(display_height, 14);
    b.Put(0, 2);
    return Element(0xB5, b.Finish());
}

inline Bytes Copyright_Extension()
{
    Bits b;
    b.Put(4, 4);
    b.Put(1, 1);
    b.Put(7, 8);
    b.Put(1, 1);
    b.Put(0, 7);
    b.Put(1, 1);
    b.Put(12345, 20);
    b.Put(1, 1);
    b.Put(23456, 22);
    b.Put(1, 1);
    b.Put(34567, 22);
    return Element(0xB5, b.Finish());
}

inline Bytes Camera_Parameters_Extension()
{
    Bits b;
    b.Put(11, 4);
    b.Put(0, 1);
    b.Put(5, 7);
    static const unsigned sizes[16] = {22, 22, 22, 22, 16, 16, 16, 16, 16, 16, 22, 22, 22, 22, 22, 22};
    // Each value follows a marker bit of 1, which breaks up the zeros of the small numbers so that
    // they cannot form a start code.
    for (unsigned size : sizes) {
        b.Put(1, 1);
        b.Put(3, size);
    }
    b.Put(1, 1);
    b.Put(0, 32);
    return Element(0xB5, b.Finish());
}

inline Bytes User_Data(const std::string& text)
{
    return Element(0xB2, Bytes(text.begin(), text.end()));
}

struct Picture {
    bool Intra = true;
    std::uint8_t Coding_Type = 1; // P/B pictures: 1 P, 2 B
    bool Time_Code = false;
    bool Low_Delay = false;
    bool Progressive_Frame = true;
    bool Picture_Structure = true;
    bool Top_Field_First = true;
    bool Loop_Filter_Parameters = false;
    std::size_t Data_Size = 16; // filler picture data
};

inline Bytes Picture_Header(const Picture& p)
{
    Bits b;
    b.Put(0xFFFF, 16);
    if (p.Intra) {
        b.Put(p.Time_Code, 1);
        if (p.Time_Code)
            b.Put(0x123456, 24);
    } else {
        b.Put(p.Coding_Type, 2);
    }
    b.Put(3, 8); // picture_distance
    // In AVS this field's presence follows low_delay of the sequence header. The flag here is
    // separate from Sequence::Low_Delay, so a caller sets both alike.
    if (p.Low_Delay)
        b.Ue(2);
    b.Put(p.Progressive_Frame, 1);
    if (!p.Progressive_Frame) {
        b.Put(p.Picture_Structure, 1);
        if (!p.Intra && p.Picture_Structure)
            b.Put(0, 1);
    }
    b.Put(p.Top_Field_First, 1);
    b.Put(0, 1);
    b.Put(1, 1);
    b.Put(30, 6);
    if (p.Intra) {
        if (!p.Progressive_Frame && !p.Picture_Structure)
            b.Put(0, 1);
    } else if (!(p.Coding_Type == 2 && p.Picture_Structure)) {
        b.Put(1, 1);
    }
    b.Put(0, 4);
    if (!p.Intra)
        b.Put(0, 1);
    b.Put(0, 1); // loop filter enabled
    b.Put(p.Loop_Filter_Parameters, 1);
    if (p.Loop_Filter_Parameters) {
        b.Se(-2);
        b.Se(3);
    }
    Bytes body = b.Finish();
    // Picture data: no byte pattern that could be taken for a start code.
    for (std::size_t i = 0; i < p.Data_Size; ++i)
        body.push_back(std::uint8_t(0x80 | (i & 0x7F)));
    return Element(p.Intra ? 0xB3 : 0xB6, body);
}

inline Bytes Slice(std::uint8_t code = 0x00, std::size_t size = 24)
{
    // The bytes run from 0x81 to 0xFE and repeat after 126, so no zero byte occurs that could
    // begin a start code.
    Bytes body(size);
    for (std::size_t i = 0; i < size; ++i)
        body[i] = std::uint8_t(0x81 + (i % 0x7E));
    return Element(code, body);
}

inline Bytes Sequence_End() { return Element(0xB1, {}); }

inline void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// A sequence header, then `pictures` I pictures each with one slice.
inline Bytes Stream(const Sequence& s, std::size_t pictures, const Picture& p = {})
{
    // The same `p` is written for each picture, and no sequence end is added; a caller that wants
    // one appends Sequence_End().
    Bytes out = Sequence_Header(s);
    for (std::size_t i = 0; i < pictures; ++i) {
        Append(out, Picture_Header(p));
        Append(out, Slice());
    }
    return out;
}

} // namespace AvsTest
