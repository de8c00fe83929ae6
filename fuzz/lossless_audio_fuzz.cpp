// libFuzzer target of the lossless and Musepack audio file parsers (ALS, Monkey's Audio,
// LA, Musepack SV7 and SV8, RK Audio, TAK, True Audio, WavPack); the use of each input is
// described in Lossless_Audio_Fuzz_Input.h, which the regression test replays too.
#include "fuzz/Lossless_Audio_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Lossless_Audio_Fuzz::Run(data, size);
}
