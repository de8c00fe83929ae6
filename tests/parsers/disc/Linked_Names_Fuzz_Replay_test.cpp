// Replays the inputs kept for the fuzz target of the name resolution
// (tests/fixtures/disc/linked_fuzz: the seeds and what the fuzzer found) under the same
// harness and its checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/Linked_Names_Fuzz_Input.h"

TEST(Linked_Names_Fuzz, KeptInputsKeepTheRules)
{
    std::size_t count = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(QUORVINTA_FIXTURES) + "/disc/linked_fuzz")) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(Linked_Names_Fuzz::Run(bytes.data(), bytes.size()), "") << entry.path().filename().string();
        ++count;
    }
    EXPECT_GE(count, 10u);
}
