// Replays the inputs kept from the FLAC and codec header fuzz targets
// (tests/fixtures/audio/flac_fuzz and xiph_packets_fuzz: the seeds and the inputs the
// fuzzers found) under the same harness; the sanitizer build checks them for memory
// faults.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "framework/Feed_Helper.h"
#include "fuzz/Flac_Fuzz_Input.h"
#include "fuzz/Xiph_Packets_Fuzz_Input.h"

namespace {

std::size_t Replay(const std::string& folder, const std::function<int(const std::uint8_t*, std::size_t)>& run)
{
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QUORVINTA_FIXTURES) + "/audio/" + folder)) {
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

} // namespace

TEST(Xiph_Fuzz, KeptInputsRunCleanly)
{
    QuorvintaTest::Global_Settings_Guard restore;
    EXPECT_GE(Replay("flac_fuzz", Flac_Fuzz::Run), 4u);
    EXPECT_GE(Replay("xiph_packets_fuzz", Xiph_Packets_Fuzz::Run), 6u);
}
