// libFuzzer target of the AES3 parser in burst, MXF element and SMPTE 302M modes; the
// use of each input is described in Aes3_Fuzz_Input.h, which the regression test replays.
#include "fuzz/Aes3_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Aes3_Fuzz::Run(data, size);
}
