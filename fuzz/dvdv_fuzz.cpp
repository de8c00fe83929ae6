// libFuzzer target of the DVD-Video information-file parser; the use of each input is
// described in Dvdv_Fuzz_Input.h, which the regression test replays too.
#include "fuzz/Dvdv_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Dvdv_Fuzz::Run(data, size);
}
