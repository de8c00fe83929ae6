// libFuzzer target of the caption and subtitle files: SCC, EBU N19 and the text subtitle
// recogniser, each forced on the analysis engine; the roads are described in
// Text_Fuzz_Input.h, which the regression test replays too.
#include "fuzz/Text_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Text_Fuzz::Run_Files(data, size);
}
