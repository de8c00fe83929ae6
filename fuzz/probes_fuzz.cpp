// libFuzzer target of the small containers: CD-XA (with its nested analysis), SWF (plain
// and compressed), SKM, DPG, IVF, NUT and FLIC, each forced on the analysis engine; the
// roads are described in Probes_Fuzz_Input.h, which the regression test replays too.
#include "fuzz/Probes_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Probes_Fuzz::Run(data, size);
}
