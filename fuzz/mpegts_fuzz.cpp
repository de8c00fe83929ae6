// libFuzzer target of the transport-stream parser: arbitrary bytes through an analysis
// instance with the parser forced in one of its packet forms (Mpegts_Fuzz_Input.h).
#include "fuzz/Mpegts_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Mpegts_Fuzz::Run_Stream(data, size);
    return 0;
}
