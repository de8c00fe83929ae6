// libFuzzer target of the ancillary data, CDP and AFD parsers; the use of each input is
// described in Ancillary_Fuzz_Input.h, which the regression test replays too.
#include "fuzz/Ancillary_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Ancillary_Fuzz::Run(data, size);
}
