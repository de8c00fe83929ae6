// SWF movies for the tests: tags (short and long record headers), the movie header (frame
// size in twips, rate bytes, frame count) with its file length, and the compressed form
// ("CWS": everything after the 8-byte header compressed with zlib's compress).
#pragma once

#include <cstdint>
#include <vector>

#include <zlib.h>

#include "parsers/containers/Riff_Chunk_Writer.h"

namespace SwfTest {

using RiffTest::Bytes;

// A tag: code and length in 16 bits, a 32-bit length after 0x3F when the body is long
// (or `long_form` asks for it).
inline Bytes Tag(std::uint16_t code, const Bytes& body, bool long_form = false)
{
    Bytes out;
    if (body.size() < 0x3F && !long_form) {
        RiffTest::Le(out, std::uint32_t(code) << 6 | std::uint32_t(body.size()), 2);
    } else {
        RiffTest::Le(out, std::uint32_t(code) << 6 | 0x3F, 2);
        RiffTest::Le(out, body.size(), 4);
    }
    RiffTest::Append(out, body);
    return out;
}

inline Bytes Sound_Head(std::uint16_t code, std::uint8_t flags, std::uint16_t samples)
{
    Bytes body = {0x0F, flags};
    RiffTest::Le(body, samples, 2);
    if ((flags >> 4) == 2)
        RiffTest::Le(body, 0, 2); // latency
    return Tag(code, body);
}

inline Bytes Define_Sound(std::uint16_t id, std::uint8_t flags)
{
    Bytes body;
    RiffTest::Le(body, id, 2);
    body.push_back(flags);
    RiffTest::Le(body, 1000, 4);
    RiffTest::Append(body, RiffTest::Zeros(10));
    return Tag(14, body);
}

inline Bytes Define_Video_Stream(std::uint16_t id, std::uint16_t frames, std::uint16_t width, std::uint16_t height,
                                 std::uint8_t codec)
{
    Bytes body;
    for (std::uint16_t v : {id, frames, width, height})
        RiffTest::Le(body, v, 2);
    body.push_back(0);
    body.push_back(codec);
    return Tag(60, body);
}

// A plain movie: the frame size 0..width by 0..height twips, the two rate bytes, the
// frame count, then the tags and an End tag.
inline Bytes Movie(std::uint8_t version, std::uint32_t width, std::uint32_t height, std::uint8_t rate_fraction,
                   std::uint8_t rate, std::uint16_t frames, const Bytes& tags)
{
    // The rectangle: 5 bits of size, then four 16-bit numbers, most significant bit first.
    std::vector<bool> bits;
    const auto put = [&](std::uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i)
            bits.push_back((v >> i) & 1);
    };
    put(16, 5);
    for (std::uint32_t v : {0u, width, 0u, height})
        put(v, 16);
    Bytes body;
    for (std::size_t i = 0; i < bits.size(); i += 8) {
        std::uint8_t b = 0;
        for (std::size_t j = 0; j < 8; ++j)
            b = std::uint8_t(b << 1 | (i + j < bits.size() && bits[i + j]));
        body.push_back(b);
    }
    body.push_back(rate_fraction);
    body.push_back(rate);
    RiffTest::Le(body, frames, 2);
    RiffTest::Append(body, tags);
    RiffTest::Append(body, Tag(0, {}));
    Bytes out;
    RiffTest::Text(out, "FWS");
    out.push_back(version);
    RiffTest::Le(out, body.size() + 8, 4);
    RiffTest::Append(out, body);
    return out;
}

// `movie` compressed: "CWS", its version and file length (or `length`), then bytes 8 on
// through zlib's compress.
inline Bytes Compressed(const Bytes& movie, std::int64_t length = -1)
{
    uLongf size = compressBound(uLong(movie.size() - 8));
    Bytes packed(size);
    compress(packed.data(), &size, movie.data() + 8, uLong(movie.size() - 8));
    packed.resize(size);
    Bytes out = {'C', 'W', 'S', movie[3]};
    RiffTest::Le(out, length < 0 ? movie.size() : std::uint64_t(length), 4);
    RiffTest::Append(out, packed);
    return out;
}

} // namespace SwfTest
