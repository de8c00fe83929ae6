// libFuzzer target of the channel grouping of mono track pairs; the use of each input is
// described in Channel_Pair_Fuzz_Input.h, which the regression test replays too.
#include "fuzz/Channel_Pair_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Channel_Pair_Fuzz::Run(data, size);
}
