// Replays the inputs kept from the channel-pair fuzz target
// (tests/fixtures/audio/channel-pair-fuzz: the seeds and the inputs the fuzzer found)
// under the same harness; the sanitizer build checks them for memory faults.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "framework/Feed_Helper.h"
#include "fuzz/Channel_Pair_Fuzz_Input.h"

TEST(Channel_Pair_Fuzz, KeptInputsRunCleanly)
{
    QuorvintaTest::Global_Settings_Guard restore;
    std::size_t count = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(QUORVINTA_FIXTURES) + "/audio/channel-pair-fuzz")) {
        if (!entry.is_regular_file())
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(Channel_Pair_Fuzz::Run(bytes.data(), bytes.size()), 0);
        ++count;
    }
    EXPECT_GE(count, 10u);
}
