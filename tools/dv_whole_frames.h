// The whole frames of a raw DV stream, found from the bytes alone, for tests of what a
// frame extractor keeps: written apart from the parser, from the DIF structure of
// IEC 61834-2 and SMPTE 314M, so that a fault of the parser's cutter shows.
//
// A frame start is a DIF sequence 0 of channel 0 whose first eight blocks carry the IDs
// of a sequence start. Its nominal length is one channel (10 or 12 DIF sequences by the
// header's DSF bit) and one more for each DIF sequence 0 of another channel where the
// one before ends, up to four. A frame is whole when the next frame start, or the end
// of the stream, comes exactly its nominal length after it; or when no other frame start
// lies within that length and every DIF block over it carries the IDs its place in the
// frame gives it, whatever follows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tools/make_dv_lib.h"

namespace DvWhole {

// The fuzz targets check what they deliver against these functions: their compares and
// branches are left out of the fuzzer's coverage hooks, which they would only mislead (a
// new branch of the check is no new behaviour of the parser) and which cost more than
// the parse checked, a hook at every byte of the search.
#if defined(__clang__)
#define DV_WHOLE_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define DV_WHOLE_NO_COVERAGE
#endif

struct Frame {
    std::uint64_t Position;
    std::uint64_t Length;
    bool operator==(const Frame&) const = default;
};

// Section type and block number of block `index` (0 to 149) of a DIF sequence: header,
// subcode 0-1, VAUX 0-2, then nine groups of an audio block and fifteen video blocks.
DV_WHOLE_NO_COVERAGE inline void Sequence_Place(std::size_t index, std::uint8_t& section, std::uint8_t& number)
{
    if (index < 6) {
        static constexpr std::uint8_t sections[6] = {0, 1, 1, 2, 2, 2};
        static constexpr std::uint8_t numbers[6] = {0, 0, 1, 0, 1, 2};
        section = sections[index];
        number = numbers[index];
        return;
    }
    const std::size_t group = (index - 6) / 16;
    const std::size_t place = (index - 6) % 16;
    section = place == 0 ? 3 : 4;
    number = std::uint8_t(place == 0 ? group : group * 15 + place - 1);
}

// The IDs of the block at `b` are those of block `index` of a frame with `sequences`
// DIF sequences a channel; `id1_mask` chooses the bits of ID byte 1 compared.
DV_WHOLE_NO_COVERAGE inline bool Block_Is(const std::uint8_t* b, std::uint64_t index, std::uint64_t sequences,
                                          std::uint8_t id1_mask)
{
    const std::uint64_t sequence = index / DvGen::Sequence_Blocks;
    const std::uint64_t channel = sequence / sequences;
    std::uint8_t section = 0;
    std::uint8_t number = 0;
    Sequence_Place(std::size_t(index % DvGen::Sequence_Blocks), section, number);
    const std::uint8_t id1 =
        std::uint8_t((sequence % sequences) << 4 | (channel % 2) << 3 | (channel < 2 ? 0x04 : 0));
    return (b[0] >> 5) == section && (b[1] & id1_mask) == (id1 & id1_mask) && b[2] == number;
}

// Sequence start of a channel at `at`: `channel_0` asks for channel 0 (FSC 0, FSP 1).
DV_WHOLE_NO_COVERAGE inline bool Sequence_Start_At(const std::vector<std::uint8_t>& in, std::uint64_t at,
                                                   bool channel_0)
{
    if (at > in.size() || in.size() - at < 8 * DvGen::Block_Size)
        return false;
    const std::uint8_t* p = in.data() + at;
    if ((p[0] >> 5) != 0 || (p[1] & 0xF0) != 0 || p[2] != 0 || ((p[1] & 0x0C) == 0x04) != channel_0)
        return false;
    for (std::uint64_t i = 1; i < 8; ++i)
        if (!Block_Is(p + i * DvGen::Block_Size, i, 1, 0xF0))
            return false;
    return true;
}

DV_WHOLE_NO_COVERAGE inline std::uint64_t Nominal_Length(const std::vector<std::uint8_t>& in, std::uint64_t at)
{
    const std::uint64_t channel = (in[at + 3] & 0x80) ? 144000 : 120000;
    std::uint64_t length = channel;
    while (length < 4 * channel && Sequence_Start_At(in, at + length, false))
        length += channel;
    return length;
}

DV_WHOLE_NO_COVERAGE inline bool Blocks_In_Place(const std::vector<std::uint8_t>& in, std::uint64_t at,
                                                 std::uint64_t length)
{
    const std::uint64_t sequences = (in[at + 3] & 0x80) ? 12 : 10;
    for (std::uint64_t i = 0; i * DvGen::Block_Size < length; ++i)
        if (!Block_Is(in.data() + at + i * DvGen::Block_Size, i, sequences, 0xFC))
            return false;
    return true;
}

// Every whole frame of `in`, in order.
DV_WHOLE_NO_COVERAGE inline std::vector<Frame> Whole_Frames(const std::vector<std::uint8_t>& in)
{
    std::vector<std::uint64_t> starts;
    // A start's sixth block is the third VAUX block, with block number 2: the starts are
    // tested at every byte 2 found there (with memchr: a byte loop under AddressSanitizer
    // cost more than the parse it checks, and so did a search of the zero block number
    // of the first block, as video blocks can be full of zero bytes).
    const std::uint8_t* const bytes = in.data();
    const std::uint64_t start_bytes = 8 * DvGen::Block_Size;
    const std::uint64_t number_at = 5 * DvGen::Block_Size + 2;
    for (std::uint64_t at = 0; at + start_bytes <= in.size(); ++at) {
        const void* const two = std::memchr(bytes + at + number_at, 2, std::size_t(in.size() - start_bytes - at + 1));
        if (!two)
            break;
        at = std::uint64_t(static_cast<const std::uint8_t*>(two) - bytes) - number_at;
        if (bytes[at + 2] == 0 && (bytes[at + 1] & 0xF0) == 0 && (bytes[at] & 0xE0) == 0
            && Sequence_Start_At(in, at, true))
            starts.push_back(std::uint64_t{at});
    }
    std::vector<Frame> frames;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::uint64_t at = starts[i];
        const std::uint64_t length = Nominal_Length(in, at);
        const std::uint64_t next = i + 1 < starts.size() ? starts[i + 1] - at : ~std::uint64_t(0);
        const bool whole = next == length || (next == ~std::uint64_t(0) && in.size() - at == length)
                           || (next > length && in.size() - at >= length && Blocks_In_Place(in, at, length));
        if (whole)
            frames.push_back({at, length});
    }
    return frames;
}

// What a frame extractor that keeps the frames of `frame_size` bytes must write: those
// whole frames, back to back, in the order of `in`.
DV_WHOLE_NO_COVERAGE inline std::vector<std::uint8_t> Kept_Frames(const std::vector<std::uint8_t>& in,
                                                                   std::uint64_t frame_size)
{
    // Sized first, then copied with memcpy: AddressSanitizer's move of a range insert is
    // a byte loop.
    const std::vector<Frame> frames = Whole_Frames(in);
    std::size_t size = 0;
    for (const Frame& frame : frames)
        if (frame.Length == frame_size)
            size += std::size_t(frame.Length);
    std::vector<std::uint8_t> out(size);
    std::size_t at = 0;
    for (const Frame& frame : frames)
        if (frame.Length == frame_size) {
            std::memcpy(out.data() + at, in.data() + frame.Position, std::size_t(frame.Length));
            at += std::size_t(frame.Length);
        }
    return out;
}

} // namespace DvWhole
