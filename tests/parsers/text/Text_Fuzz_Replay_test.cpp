// Replays the inputs kept from the caption and subtitle fuzz targets (tests/fixtures/
// text/fuzz: files_* for text_files_fuzz, streams_* for subtitle_streams_fuzz; seeds
// and the inputs the fuzzers found) under the same harness; the sanitizer build checks
// them for memory faults.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "framework/Feed_Helper.h"
#include "fuzz/Text_Fuzz_Input.h"

TEST(Text_Fuzz, KeptInputsRunCleanly)
{
    QuorvintaTest::Global_Settings_Guard restore;
    std::size_t files = 0, streams = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QUORVINTA_FIXTURES) + "/text/fuzz")) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (name.rfind("files_", 0) == 0) {
            EXPECT_EQ(Text_Fuzz::Run_Files(bytes.data(), bytes.size()), 0);
            ++files;
        } else if (name.rfind("streams_", 0) == 0) {
            EXPECT_EQ(Text_Fuzz::Run_Streams(bytes.data(), bytes.size()), 0);
            ++streams;
        }
    }
    EXPECT_GE(files, 37u);
    EXPECT_GE(streams, 10u);
}
