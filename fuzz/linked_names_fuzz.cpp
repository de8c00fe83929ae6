// libFuzzer target of the resolution of the names a list or container references
// (fuzz/Linked_Names_Fuzz_Input.h): every name admitted must be a regular file under the
// list's folder, and no URL may come through unless allowed.
//   fuzz/linked_names_fuzz tests/fixtures/disc/linked_fuzz
#include <cstdio>
#include <cstdlib>

#include "fuzz/Linked_Names_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string broken = Linked_Names_Fuzz::Run(data, size);
    if (!broken.empty()) {
        std::fprintf(stderr, "resolution broke its rules: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
