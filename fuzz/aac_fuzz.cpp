// libFuzzer target of the AAC parser; the use of each input is described in
// Aac_Fuzz_Input.h, which the regression test replays too.
#include "fuzz/Aac_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Aac_Fuzz::Run(data, size);
}
