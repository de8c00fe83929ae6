// libFuzzer target of the small audio file parsers (AMR, AU, the tracker modules,
// TwinVQ) and of the disc LPCM reader; the use of each input is described in
// Audio_Files_Fuzz_Input.h, which the regression test replays too.
#include "fuzz/Audio_Files_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Audio_Files_Fuzz::Run(data, size);
}
