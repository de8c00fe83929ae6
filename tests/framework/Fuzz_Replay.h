// Replays the inputs a fuzz target kept (a fixtures folder of seeds and found inputs)
// through the target's own harness, so that what once crashed or hung stays fixed.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace QuorvintaTest {

// Every file of `folder` (below the fixtures) through `run`; the number of files.
inline std::size_t Replay_Fuzz_Inputs(const std::string& folder,
                                      const std::function<int(const std::uint8_t*, std::size_t)>& run)
{
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QUORVINTA_FIXTURES) + "/" + folder)) {
        if (!entry.is_regular_file())
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(run(bytes.data(), bytes.size()), 0);
        ++count;
    }
    return count;
}

} // namespace QuorvintaTest
