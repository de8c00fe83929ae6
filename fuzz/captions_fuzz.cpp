// libFuzzer target of the caption carriers and decoders; the use of each input is
// described in Captions_Fuzz_Input.h, which the regression test replays too.
#include "fuzz/Captions_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Captions_Fuzz::Run(data, size);
}
