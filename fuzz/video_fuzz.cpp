// libFuzzer target of the video parsers; the use of each input is described in
// Video_Fuzz_Input.h, which the regression test replays too.
#include "fuzz/Video_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Video_Fuzz::Run(data, size);
}
