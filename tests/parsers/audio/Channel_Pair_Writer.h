// Streams of a channel pair for the tests and the fuzz target: the frames of an AC-3
// stream for the burst writer, and the two channels of an interleaved stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "tests/parsers/audio/Aes3_Writer.h"

namespace PairTest {

using Bytes = std::vector<std::uint8_t>;

// SMPTE 337M bursts (data type 1) of the AC-3 frames of `ac3`, each `frame` bytes, one
// burst per 1536 samples of two channels, in a word form.
inline Bytes Ac3_Bursts(const Bytes& ac3, std::size_t frame, const Aes3Test::Word_Form& form)
{
    std::vector<Bytes> frames;
    for (std::size_t at = 0; frame != 0 && at + frame <= ac3.size(); at += frame)
        frames.emplace_back(ac3.begin() + std::ptrdiff_t(at), ac3.begin() + std::ptrdiff_t(at + frame));
    return Aes3Test::Burst_Stream(frames, 1, form, 1536 * 2);
}

// The two channels of an interleaved stream of `sample` bytes per channel sample.
inline std::pair<Bytes, Bytes> Split_Channels(const Bytes& interleaved, std::size_t sample)
{
    std::pair<Bytes, Bytes> out;
    for (std::size_t at = 0; sample != 0 && at + 2 * sample <= interleaved.size(); at += 2 * sample) {
        out.first.insert(out.first.end(), interleaved.begin() + std::ptrdiff_t(at),
                         interleaved.begin() + std::ptrdiff_t(at + sample));
        out.second.insert(out.second.end(), interleaved.begin() + std::ptrdiff_t(at + sample),
                          interleaved.begin() + std::ptrdiff_t(at + 2 * sample));
    }
    return out;
}

} // namespace PairTest
