// libFuzzer target of the tag parsers (ID3v2, ID3v1, APE, Lyrics3 of both versions); the
// use of each input is described in Tags_Fuzz_Input.h, which the regression test replays
// too.
#include "fuzz/Tags_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Tags_Fuzz::Run(data, size);
}
