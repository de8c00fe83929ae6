// libFuzzer target of the FLV parser; the use of each input is described in
// Flv_Fuzz_Input.h, which the regression test replays too.
#include "fuzz/Flv_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Flv_Fuzz::Run(data, size);
}
