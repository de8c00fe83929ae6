// libFuzzer target of the DV parser and the CEA-608 decoder; the use of each input is
// described in Dvdif_Fuzz_Input.h, which the regression test replays too.
#include "fuzz/Dvdif_Fuzz_Input.h"

// libFuzzer's flags of the parser targets (Fuzz_Support.h) unless the command line sets them.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Fuzz_Support::Default_Flags(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Dvdif_Fuzz::Run(data, size);
}
