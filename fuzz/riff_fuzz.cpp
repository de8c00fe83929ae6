// libFuzzer target of the RIFF parser (WAVE, RF64, Wave64, AIFF, AIFC and the chunk
// walk); the roads are described in Riff_Fuzz_Input.h, which the regression test
// replays too.
#include "fuzz/Riff_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Riff_Fuzz::Run(data, size);
}
