// libFuzzer target of the VC-1 and H.263 parsers; the use of each input is described in
// Vc1_H263_Fuzz_Input.h, which the regression test replays too.
#include "fuzz/Vc1_H263_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Vc1_H263_Fuzz::Run(data, size);
}
