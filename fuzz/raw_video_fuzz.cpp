// libFuzzer target of the AVS video, Dirac, VC-3 and YUV4MPEG2 parsers; the use of each
// input is described in Raw_Video_Fuzz_Input.h, which the regression test replays too.
#include "fuzz/Raw_Video_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Raw_Video_Fuzz::Run(data, size);
}
