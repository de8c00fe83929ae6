// libFuzzer target of the Matroska parser (the element tree, tracks and codec setup,
// blocks and lacing, the fill); the roads are described in Container_Fuzz_Input.h,
// which the regression test replays too.
#include "fuzz/Container_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Container_Fuzz::Run_Mk(data, size);
}
