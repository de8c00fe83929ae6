// libFuzzer target of the MPEG-4 parser; the use of each input is described in
// Mpeg4_Fuzz_Input.h, which the regression test replays too.
#include "fuzz/Mpeg4_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Mpeg4_Fuzz::Run(data, size);
}
