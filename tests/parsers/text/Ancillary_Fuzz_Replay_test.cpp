// Replays the inputs kept from the ancillary data fuzz target (tests/fixtures/text/fuzz/
// ancillary-*: the seeds and the inputs the fuzzer found) under the same harness, so
// that what once crashed or hung stays fixed; the sanitizer build checks them for memory
// faults.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "framework/Feed_Helper.h"
#include "fuzz/Ancillary_Fuzz_Input.h"

TEST(Ancillary_Fuzz, KeptInputsRunCleanly)
{
    QuorvintaTest::Global_Settings_Guard restore;
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QUORVINTA_FIXTURES) + "/text/fuzz")) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name.rfind("ancillary-", 0) != 0)
            continue;
        SCOPED_TRACE(name);
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(Ancillary_Fuzz::Run(bytes.data(), bytes.size()), 0);
        ++count;
    }
    EXPECT_GE(count, 14u);
}
