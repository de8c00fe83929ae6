// libFuzzer target of the MPEG audio parser and the tags before and behind its audio; the
// use of each input is described in Mpega_Fuzz_Input.h, which the regression test
// replays too.
#include "fuzz/Mpega_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Mpega_Fuzz::Run(data, size);
}
