// libFuzzer target of format detection: the uses of each input are described in
// Detector_Fuzz_Input.h, which the regression test replays too.
#include "fuzz/Detector_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Detector_Fuzz::Run(data, size);
}
