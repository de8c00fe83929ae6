// libFuzzer target of the picture, archive and executable parsers; the use of each input
// is described in Image_Archive_Fuzz_Input.h, which the regression test replays too.
#include "fuzz/Image_Archive_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Image_Archive_Fuzz::Run(data, size);
}
