// libFuzzer target of the AC-3, E-AC-3 and TrueHD parser; the use of each input is
// described in Ac3_Fuzz_Input.h, which the regression test replays too.
#include "fuzz/Ac3_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Ac3_Fuzz::Run(data, size);
}
