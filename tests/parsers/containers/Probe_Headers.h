// Headers of the small containers for the tests: DPG (the fixed header before an audio
// and a video block), SKM (the signature and 15-byte element headers), FLIC (FLI and
// FLC, 128 bytes) and IVF (32 bytes and more).
#pragma once

#include <cstdint>

#include "parsers/containers/Riff_Chunk_Writer.h"

namespace ProbeTest {

using RiffTest::Bytes;
using RiffTest::Le;

// A DPG file: the 36-byte header, the audio block, `gap` zero bytes, the video block.
inline Bytes Dpg(std::uint32_t frames, std::uint32_t rate_value, std::uint32_t sampling_rate, const Bytes& audio,
                 const Bytes& video, std::size_t gap = 0)
{
    constexpr std::uint64_t header = 36;
    Bytes out;
    RiffTest::Text(out, "DPG0");
    for (std::uint64_t v : {std::uint64_t(frames), std::uint64_t(rate_value), std::uint64_t(sampling_rate),
                            std::uint64_t(0), header, std::uint64_t(audio.size()), header + audio.size() + gap,
                            std::uint64_t(video.size())})
        Le(out, v, 4);
    RiffTest::Append(out, audio);
    RiffTest::Append(out, RiffTest::Zeros(gap));
    RiffTest::Append(out, video);
    return out;
}

// One SKM element: a start-code prefix and a byte, the code, the body size (24-bit
// big-endian), seven bytes, the body.
inline Bytes Skm_Element(std::uint8_t code, const Bytes& body)
{
    Bytes out = {0x00, 0x00, 0x01, 0xB6, code};
    RiffTest::Be(out, body.size(), 3);
    RiffTest::Append(out, RiffTest::Zeros(7));
    RiffTest::Append(out, body);
    return out;
}

inline Bytes Skm(const Bytes& elements)
{
    Bytes out;
    RiffTest::Text(out, "DMSKM");
    RiffTest::Append(out, elements);
    return out;
}

struct Flic_Fields {
    std::uint16_t Magic = 0xAF11;
    std::uint16_t Frames = 100;
    std::uint16_t Width = 320;
    std::uint16_t Height = 200;
    std::uint16_t Depth = 8;
    std::uint32_t Speed = 5;
    std::uint16_t Aspect_X = 0;
    std::uint16_t Aspect_Y = 0;
};

// The 128-byte FLIC header (FLC: aspect at 38 and 40).
inline Bytes Flic(const Flic_Fields& f)
{
    Bytes out;
    Le(out, 128, 4);
    for (std::uint16_t v : {f.Magic, f.Frames, f.Width, f.Height, f.Depth, std::uint16_t(0)})
        Le(out, v, 2);
    Le(out, f.Speed, 4);
    out.resize(38, 0);
    Le(out, f.Aspect_X, 2);
    Le(out, f.Aspect_Y, 2);
    out.resize(128, 0);
    return out;
}

// An IVF header: "DKIF", version, header size, codec, size, rate, scale, frame count,
// then header size - 32 more bytes.
inline Bytes Ivf(std::uint16_t version, std::uint16_t header_size, const char* codec, std::uint32_t rate,
                 std::uint32_t scale, std::uint32_t frames)
{
    Bytes out;
    RiffTest::Text(out, "DKIF");
    Le(out, version, 2);
    Le(out, header_size, 2);
    RiffTest::Text(out, codec);
    Le(out, 320, 2);
    Le(out, 240, 2);
    for (std::uint32_t v : {rate, scale, frames, 0u})
        Le(out, v, 4);
    if (header_size > 32)
        out.resize(header_size, 0);
    return out;
}

} // namespace ProbeTest
