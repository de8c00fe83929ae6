// Files of the lossless and Musepack formats that no packaged tool writes: ALS, Monkey's
// Audio (both header layouts), LA, RK Audio, True Audio, Musepack SV7 and SV8, TAK. Each
// is a header and a little filler standing for the audio.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/parsers/audio/Tag_Writer.h"

namespace LosslessTest {

using TagTest::Append;
using TagTest::Bytes;
using TagTest::Put_BE;
using TagTest::Put_LE;

inline Bytes Filler(std::size_t size)
{
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i)
        out[i] = std::uint8_t(i * 37 + 11);
    return out;
}

inline Bytes With(Bytes head, const Bytes& tail)
{
    Append(head, tail);
    return head;
}

// An ID3v1 tag whose title is `title`.
inline Bytes Id3v1(const std::string& title)
{
    TagTest::Id3v1 tag;
    tag.Title = title;
    return TagTest::Build(tag);
}

// An ID3v2.3 tag with one TIT2 frame.
inline Bytes Id3v2(const std::string& title)
{
    TagTest::Tag tag;
    tag.Version = 3;
    tag.Frames.push_back(TagTest::Text("TIT2", title));
    return TagTest::Build(tag);
}

struct Als_Header {
    std::uint32_t Rate = 44100, Samples = 44100;
    std::uint16_t Channels_Minus_1 = 0;
    std::uint8_t Resolution = 1; // bytes per sample - 1
};
inline Bytes Als(const Als_Header& h)
{
    Bytes out;
    Append(out, std::string_view("ALS\0", 4));
    Put_BE(out, h.Rate, 4);
    Put_BE(out, h.Samples, 4);
    Put_BE(out, h.Channels_Minus_1, 2);
    out.push_back(std::uint8_t(h.Resolution << 2));
    Append(out, Bytes(17, 0)); // frame length, random access, flags
    return out;
}

struct Ape_Header {
    std::uint16_t Version = 3990, Level = 2000, Flags = 0;
    std::uint32_t Blocks_Per_Frame = 73728, Final_Blocks = 1000, Total_Frames = 2;
    std::uint16_t Bits = 16, Channels = 2;
    std::uint32_t Rate = 44100;
    std::uint32_t Seek_Entries = 0; // old layout
};
// The descriptor layout (versions from 3980), or the older one with its WAVE header.
inline Bytes Ape(const Ape_Header& h)
{
    Bytes out;
    Append(out, "MAC ");
    Put_LE(out, h.Version, 2);
    if (h.Version >= 3980) {
        Put_LE(out, 0, 2);
        for (int i = 0; i < 7; ++i)
            Put_LE(out, 52 + i, 4);
        Append(out, Bytes(16, 0xA5)); // MD5
        Put_LE(out, h.Level, 2);
        Put_LE(out, h.Flags, 2);
        Put_LE(out, h.Blocks_Per_Frame, 4);
        Put_LE(out, h.Final_Blocks, 4);
        Put_LE(out, h.Total_Frames, 4);
        Put_LE(out, h.Bits, 2);
        Put_LE(out, h.Channels, 2);
        Put_LE(out, h.Rate, 4);
        return out;
    }
    Put_LE(out, h.Level, 2);
    Put_LE(out, h.Flags, 2);
    Put_LE(out, h.Channels, 2);
    Put_LE(out, h.Rate, 4);
    Put_LE(out, 44, 4); // WAVE header size
    Put_LE(out, 0, 4);  // WAVE trailer size
    Put_LE(out, h.Total_Frames, 4);
    Put_LE(out, h.Final_Blocks, 4);
    Put_LE(out, 0, 4); // peak level
    Put_LE(out, h.Seek_Entries, 4);
    if (!(h.Flags & 0x20)) {
        Append(out, "RIFF");
        Append(out, Bytes(40, 0x11));
    }
    for (std::uint32_t i = 0; i < h.Seek_Entries && i < 1024; ++i)
        Put_LE(out, 1000 + i, 4);
    return out;
}

struct La_Header {
    char Major = '0', Minor = '4';
    std::uint16_t Channels = 2, Bits = 16;
    std::uint32_t Rate = 44100, Samples = 88200; // of all channels
};
inline Bytes La(const La_Header& h)
{
    Bytes out;
    Append(out, "LA");
    out.push_back(std::uint8_t(h.Major));
    out.push_back(std::uint8_t(h.Minor));
    Append(out, Bytes(22, 0));
    Put_LE(out, h.Channels, 2);
    Put_LE(out, h.Rate, 4);
    Append(out, Bytes(6, 0));
    Put_LE(out, h.Bits, 2);
    Put_LE(out, h.Samples, 4);
    Append(out, Bytes(5, 0));
    return out;
}

struct Rkau_Header {
    char Version = '7';
    std::uint32_t Source_Size = 176400, Rate = 44100;
    std::uint8_t Channels = 2, Bits = 16, Quality = 0;
};
inline Bytes Rkau(const Rkau_Header& h)
{
    Bytes out;
    Append(out, "RKA");
    out.push_back(std::uint8_t(h.Version));
    Put_LE(out, h.Source_Size, 4);
    Put_LE(out, h.Rate, 4);
    out.push_back(h.Channels);
    out.push_back(h.Bits);
    out.push_back(h.Quality);
    out.push_back(0);
    return out;
}

struct Tta_Header {
    std::uint16_t Channels = 2, Bits = 16;
    std::uint32_t Rate = 44100, Samples = 44100;
};
inline Bytes Tta(const Tta_Header& h)
{
    Bytes out;
    Append(out, "TTA1");
    Put_LE(out, 1, 2);
    Put_LE(out, h.Channels, 2);
    Put_LE(out, h.Bits, 2);
    Put_LE(out, h.Rate, 4);
    Put_LE(out, h.Samples, 4);
    Put_LE(out, 0x12345678, 4);
    return out;
}

struct Mpc_Header {
    std::uint32_t Frames = 100;
    std::uint8_t Profile = 10, Rate_Index = 0, Encoder = 116;
};
inline Bytes Mpc(const Mpc_Header& h)
{
    Bytes out;
    Append(out, "MP+");
    out.push_back(0x17);
    Put_LE(out, h.Frames, 4);
    Put_LE(out, 0, 2);
    out.push_back(std::uint8_t(h.Profile << 4 | (h.Rate_Index & 3)));
    out.push_back(0x5F);
    Append(out, Bytes(12, 0));
    out.push_back(h.Encoder);
    return out;
}

// A 7-bit variable-length number, most significant group first.
inline Bytes Var(std::uint64_t value)
{
    Bytes groups;
    do {
        groups.insert(groups.begin(), std::uint8_t(value & 0x7F));
        value >>= 7;
    } while (value);
    for (std::size_t i = 0; i + 1 < groups.size(); ++i)
        groups[i] |= 0x80;
    return groups;
}

// An SV8 packet: key, size of the whole packet, payload.
inline Bytes Sv8_Packet(const char key[3], const Bytes& payload)
{
    std::uint64_t size = 2 + 1 + payload.size();
    while (2 + Var(size).size() + payload.size() != size)
        size = 2 + Var(size).size() + payload.size();
    Bytes out{std::uint8_t(key[0]), std::uint8_t(key[1])};
    Append(out, Var(size));
    Append(out, payload);
    return out;
}
inline Bytes Sv8_Stream_Header(std::uint64_t samples, std::uint8_t rate_index)
{
    Bytes payload{1, 2, 3, 4, 8};
    Append(payload, Var(samples));
    Append(payload, Var(0));
    payload.push_back(std::uint8_t(rate_index << 5 | 0x1F));
    payload.push_back(0x1F);
    return Sv8_Packet("SH", payload);
}

// TAK: a metadata object, the stream information and the encoder information.
inline Bytes Tak_Object(std::uint8_t type, const Bytes& payload)
{
    Bytes out{type};
    Put_LE(out, payload.size(), 3);
    Append(out, payload);
    return out;
}
struct Tak_Info {
    std::uint8_t A = 0;
    std::uint32_t P = 44100; // sample count / 4
    std::uint32_t R = (44100 - 6000) * 16;
    bool Stereo = true;
    std::uint8_t D = 1;
};
inline Bytes Tak_Stream_Info(const Tak_Info& i)
{
    Bytes payload{0, std::uint8_t(i.A << 6)};
    Put_LE(payload, i.P, 4);
    Put_LE(payload, i.R, 3);
    payload.push_back(std::uint8_t((i.Stereo ? 0x08 : 0) | (i.D & 3) << 1));
    Append(payload, Bytes(3, 0));
    return Tak_Object(1, payload);
}
inline Bytes Tak_Encoder(std::uint8_t v0, std::uint8_t v1, std::uint8_t v2, std::uint8_t preset)
{
    return Tak_Object(4, {v0, v1, v2, preset});
}
inline Bytes Tak(const std::vector<Bytes>& objects)
{
    Bytes out;
    Append(out, "tBaK");
    for (const Bytes& object : objects)
        Append(out, object);
    Append(out, Tak_Object(0, {}));
    return out;
}

// WavPack: a metadata sub-block (id, payload; the size and pad byte follow its length).
inline Bytes Wvpk_Sub_Block(std::uint8_t id, const Bytes& payload)
{
    const bool odd = payload.size() % 2 != 0;
    const std::size_t words = (payload.size() + 1) / 2;
    Bytes out{std::uint8_t(id | (odd ? 0x40 : 0) | (words > 255 ? 0x80 : 0))};
    Put_LE(out, words, words > 255 ? 3 : 1);
    Append(out, payload);
    if (odd)
        out.push_back(0);
    return out;
}
struct Wvpk_Block {
    std::uint16_t Version = 0x0410;
    std::uint32_t Total = 88200, Index = 0, Samples = 44100;
    std::uint32_t Flags = 1 | 9u << 23 | 3u << 11; // 16 bits, stereo, 44100 Hz, initial and final
    std::vector<Bytes> Sub_Blocks;
};
inline Bytes Wvpk(const Wvpk_Block& b)
{
    Bytes body;
    Put_LE(body, b.Version, 2);
    body.push_back(0);
    body.push_back(0);
    Put_LE(body, b.Total, 4);
    Put_LE(body, b.Index, 4);
    Put_LE(body, b.Samples, 4);
    Put_LE(body, b.Flags, 4);
    Put_LE(body, 0xCAFEF00D, 4);
    for (const Bytes& sub : b.Sub_Blocks)
        Append(body, sub);
    Bytes out;
    Append(out, "wvpk");
    Put_LE(out, body.size(), 4);
    Append(out, body);
    return out;
}
// Blocks of `samples` each from index 0, `count` of them, with the sub-blocks in the first.
inline Bytes Wvpk_Stream(Wvpk_Block first, std::uint32_t count)
{
    Bytes out;
    const std::uint32_t samples = first.Samples;
    for (std::uint32_t i = 0; i < count; ++i) {
        Wvpk_Block b = first;
        b.Index = i * samples;
        if (i > 0)
            b.Sub_Blocks = {Wvpk_Sub_Block(10, Filler(40))};
        Append(out, Wvpk(b));
    }
    return out;
}

} // namespace LosslessTest
