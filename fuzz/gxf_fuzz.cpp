// libFuzzer target of the GXF parser and its time-code and UMF parsers; the use of each
// input is described in Gxf_Fuzz_Input.h, which the regression test replays too.
#include "fuzz/Gxf_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Gxf_Fuzz::Run(data, size);
}
