// Replays every input kept in a fixture folder through a fuzz target's entry point; the
// sanitizer build checks them for memory faults. Returns how many were replayed.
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

namespace FuzzReplay {

using Entry = std::function<int(const std::uint8_t* data, std::size_t size)>;

inline std::size_t Replay_Kept(const std::string& folder, const Entry& run)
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

} // namespace FuzzReplay
