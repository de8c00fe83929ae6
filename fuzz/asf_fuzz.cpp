// libFuzzer target of the ASF parser; the use of each input is described in
// Asf_Fuzz_Input.h, which the regression test replays too.
#include "fuzz/Asf_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Asf_Fuzz::Run(data, size);
}
