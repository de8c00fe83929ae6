// libFuzzer target of the transport-stream outputs: a request for a memory area of the
// harness with the selection items of the input's first line, then the rest of the
// input as a transport stream (Mpegts_Fuzz_Input.h). A byte written outside the area
// stops the run.
#include "fuzz/Mpegts_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!Mpegts_Fuzz::Run_Output(data, size))
        __builtin_trap();
    return 0;
}
