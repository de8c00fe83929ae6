// libFuzzer target of the MPEG-4 Visual parser; the use of each input is described in
// Mpeg4v_Fuzz_Input.h, which the regression test replays too.
#include "fuzz/Mpeg4v_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Mpeg4v_Fuzz::Run(data, size);
}
