// libFuzzer target of the section parser and the descriptor loops: payloads of one PID,
// each from a section start, over a fresh stream state (Mpegts_Fuzz_Input.h).
#include "fuzz/Mpegts_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Mpegts_Fuzz::Run_Sections(data, size);
    return 0;
}
