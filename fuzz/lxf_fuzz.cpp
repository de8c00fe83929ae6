// libFuzzer target of the LXF parser; the use of each input is described in
// Lxf_Fuzz_Input.h, which the regression test replays too.
#include "fuzz/Lxf_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Lxf_Fuzz::Run(data, size);
}
