// libFuzzer target of the RealMedia parser and its codec-private modes; the roads are
// described in Container_Fuzz_Input.h, which the regression test replays too.
#include "fuzz/Container_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Container_Fuzz::Run_Rm(data, size);
}
