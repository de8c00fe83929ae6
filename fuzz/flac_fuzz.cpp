// libFuzzer target of the FLAC parser through the analysis instance; the use of each
// input is described in Flac_Fuzz_Input.h, which the regression test replays too.
#include "fuzz/Flac_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Flac_Fuzz::Run(data, size);
}
