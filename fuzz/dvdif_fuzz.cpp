// libFuzzer target of the DV parser and the CEA-608 decoder; the use of each input is
// described in Dvdif_Fuzz_Input.h, which the regression test replays too.
#include "fuzz/Dvdif_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Dvdif_Fuzz::Run(data, size);
}
