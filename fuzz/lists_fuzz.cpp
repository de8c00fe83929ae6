// libFuzzer target of the list parsers (asset maps, DXW indexes, HLS playlists,
// manifests); the use of each input is described in Lists_Fuzz_Input.h, which the
// regression test replays too.
#include "fuzz/Lists_Fuzz_Input.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string broken = Lists_Fuzz::Run(data, size);
    if (!broken.empty()) {
        std::fprintf(stderr, "%s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
