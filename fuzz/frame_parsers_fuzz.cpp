// libFuzzer target of the frame parsers that containers feed one frame per block; the use
// of each input is described in Frame_Parsers_Fuzz_Input.h, which the regression test
// replays too.
#include "fuzz/Frame_Parsers_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Frame_Parsers_Fuzz::Run(data, size);
}
