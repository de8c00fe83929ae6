// libFuzzer target of the subtitle stream parsers: DVB subtitles, Kate and CMML, fed
// length-prefixed payloads one per block as their containers feed them; the roads are
// described in Text_Fuzz_Input.h, which the regression test replays too.
#include "fuzz/Text_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Text_Fuzz::Run_Streams(data, size);
}
