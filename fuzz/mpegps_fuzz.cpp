// libFuzzer target of the program-stream parser: the uses of each input are described in
// Mpegps_Fuzz_Input.h, which the regression test replays too.
#include "fuzz/Mpegps_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Mpegps_Fuzz::Run(data, size);
}
