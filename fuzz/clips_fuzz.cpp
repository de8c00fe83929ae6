// libFuzzer target of the camera clip descriptions (P2 and XDCAM); the use of each input
// is described in Clips_Fuzz_Input.h, which the regression test replays too.
#include "fuzz/Clips_Fuzz_Input.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string broken = Clips_Fuzz::Run(data, size);
    if (!broken.empty()) {
        std::fprintf(stderr, "%s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
