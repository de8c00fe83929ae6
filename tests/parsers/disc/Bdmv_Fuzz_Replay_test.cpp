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

TEST(Bdmv_Fuzz, EveryInputMeetsTheGeneratedDisc)
{
    // An input's bytes replace one file of the disc for its run alone: a later input (a
    // playlist whose clips' information an earlier one overwrote) meets the disc as made.
    const std::string bdmv = Bdmv_Fuzz::Disc_Root() + "/BDMV";
    const auto bytes_of = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    for (std::uint8_t choice = 0; choice < 6; ++choice) {
        const std::string file = bdmv + Bdmv_Fuzz::Targets[choice];
        const std::string made = bytes_of(file);
        ASSERT_FALSE(made.empty()) << file;
        const std::uint8_t garbage[] = {choice, 'n', 'o', 't', ' ', 'a', ' ', 'f', 'i', 'l', 'e'};
        EXPECT_EQ(Bdmv_Fuzz::Run(garbage, sizeof garbage), "") << file;
        EXPECT_EQ(bytes_of(file), made) << file;
    }
}
