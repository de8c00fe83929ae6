// How finely the targets of the audio and container parsers split an input, shared by
// the targets and the tests that replay their inputs.
#pragma once

#include <algorithm>
#include <cstddef>

namespace Fuzz_Pace {

// At most this many blocks per input. Every block is a pass of the parser over what it
// holds, and a header or an element that waits is read again from its start at each
// one: 1-byte blocks over a 4 KiB input cost five times the parse itself. Small inputs
// still go byte by byte, and larger ones are still cut at every kind of place.
constexpr std::size_t Max_Blocks = 64;

// The block size to feed `size` bytes in, for a wanted `step` (0: the whole input at
// once): `step`, or the odd size that cuts the input into at most Max_Blocks blocks.
inline std::size_t Step(std::size_t step, std::size_t size)
{
    if (step == 0 || size <= step * Max_Blocks)
        return step;
    return std::max(step, (size / Max_Blocks) | 1);
}

} // namespace Fuzz_Pace
