// Replays the inputs kept from the transport-stream fuzz targets (tests/fixtures/
// mpeg_systems/fuzz: the seeds and the inputs the fuzzers found) under the same
// harness, so that what once crashed or hung stays fixed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "framework/Feed_Helper.h"
#include "fuzz/Mpegts_Fuzz_Input.h"

namespace {

std::size_t Replay(const std::string& folder, void (*run)(const std::uint8_t*, std::size_t))
{
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QUORVINTA_FIXTURES) + "/mpeg_systems/fuzz/" + folder)) {
        if (!entry.is_regular_file())
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        run(bytes.data(), bytes.size());
        ++count;
    }
    return count;
}

} // namespace

TEST(MpegTs_Fuzz, KeptInputsRunCleanly)
{
    QuorvintaTest::Global_Settings_Guard restore;
    EXPECT_GE(Replay("stream", &Mpegts_Fuzz::Run_Stream), 8u);
    EXPECT_GE(Replay("section", &Mpegts_Fuzz::Run_Sections), 5u);
    EXPECT_GE(Replay("si", &Mpegts_Fuzz::Run_Single_Section), 19u);
    EXPECT_GE(Replay("output", [](const std::uint8_t* data, std::size_t size) {
                  EXPECT_TRUE(Mpegts_Fuzz::Run_Output(data, size)) << "written outside the area";
              }),
              5u);
}
