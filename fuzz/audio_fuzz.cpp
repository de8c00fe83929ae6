// libFuzzer target of the audio parsers (DTS); the use of each input is described in
// Audio_Fuzz_Input.h, which the regression test replays too.
#include "fuzz/Audio_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Audio_Fuzz::Run(data, size);
}
