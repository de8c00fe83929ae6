// Replays the inputs kept for the fuzz target of the Blu-ray structures
// (tests/fixtures/disc/bdmv_fuzz: the seeds and what the fuzzer found) under the same
// harness and its check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/Bdmv_Fuzz_Input.h"

TEST(Bdmv_Fuzz, KeptInputsOpenOnlyRegularFilesOfTheDisc)
{
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QUORVINTA_FIXTURES) + "/disc/bdmv_fuzz")) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(Bdmv_Fuzz::Run(bytes.data(), bytes.size()), "") << entry.path().filename().string();
        ++count;
    }
    EXPECT_GE(count, 6u);
}
