// libFuzzer target of the JPEG and PNG parsers; the use of each input is described in
// Jpeg_Png_Fuzz_Input.h, which the regression test replays too.
#include "fuzz/Jpeg_Png_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Jpeg_Png_Fuzz::Run(data, size);
}
