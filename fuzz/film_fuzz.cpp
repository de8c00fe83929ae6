// libFuzzer target of the TIFF, DPX and OpenEXR parsers; the use of each input is
// described in Film_Fuzz_Input.h, which the regression test replays too.
#include "fuzz/Film_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Film_Fuzz::Run(data, size);
}
