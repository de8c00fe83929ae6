// libFuzzer target of the MXF parser; the use of each input is described in
// Mxf_Fuzz_Input.h, which the regression test replays too.
#include "fuzz/Mxf_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Mxf_Fuzz::Run(data, size);
}
