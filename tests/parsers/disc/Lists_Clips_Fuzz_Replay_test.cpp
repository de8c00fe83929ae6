// Replays the inputs kept for the fuzz targets of the list parsers and of the camera clip
// descriptions (tests/fixtures/disc/lists/fuzz and disc/clips/fuzz: the seeds and what
// the fuzzers found) under the same harnesses and their check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/Clips_Fuzz_Input.h"
#include "fuzz/Lists_Fuzz_Input.h"

namespace {

// Every kept input of `folder` run by `run`: nothing broke the rule. The number replayed.
std::size_t Replay(const std::string& folder, std::string (*run)(const std::uint8_t*, std::size_t))
{
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QUORVINTA_FIXTURES) + "/" + folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(run(bytes.data(), bytes.size()), "") << entry.path().filename().string();
        ++count;
    }
    return count;
}

} // namespace

TEST(Lists_Fuzz, KeptInputsOpenOnlyRegularFilesOfTheFolder)
{
    EXPECT_GE(Replay("disc/lists/fuzz", &Lists_Fuzz::Run), 7u);
}

TEST(Clips_Fuzz, KeptInputsOpenOnlyRegularFilesOfTheCardOrClipFolder)
{
    EXPECT_GE(Replay("disc/clips/fuzz", &Clips_Fuzz::Run), 3u);
}
