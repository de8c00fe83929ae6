// Replays the inputs kept from the RIFF fuzz target (tests/fixtures/containers/fuzz,
// riff_*: the seeds and the inputs the fuzzer found) under the same harness; the
// sanitizer build checks them for memory faults.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "framework/Feed_Helper.h"
#include "fuzz/Riff_Fuzz_Input.h"

TEST(Riff_Fuzz, KeptInputsRunCleanly)
{
    QuorvintaTest::Global_Settings_Guard restore;
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QUORVINTA_FIXTURES) + "/containers/fuzz")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("riff_", 0) != 0)
            continue;
        SCOPED_TRACE(name);
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(Riff_Fuzz::Run(bytes.data(), bytes.size()), 0);
        ++count;
    }
    EXPECT_GE(count, 30u);
}

TEST(Riff_Fuzz, TheGoodAviFilesOfTheDamagingRoadsAreDescribed)
{
    // The roads damage these files: undamaged, each must be read as it was meant.
    QuorvintaTest::Global_Settings_Guard restore;
    const auto described = [](const std::vector<std::uint8_t>& input) {
        return QuorvintaTest::Feed_In_Blocks([] { return std::make_unique<QuorvintaLib::File_Riff>(); }, input, 0)
            .Streams;
    };
    const std::string avi = described(Riff_Fuzz::Good_Avi());
    for (const char* line : {"  Format = AVI\n", "  Format = MPEG-4 Visual\n", "  Format = PCM\n",
                             "  Interleaved = Yes\n", "  Encoded_Library = abc\n", "  MD5 = "})
        EXPECT_NE(avi.find(line), std::string::npos) << line << avi;
    const std::string opendml = described(Riff_Fuzz::Good_Opendml());
    for (const char* line : {"  Format_Profile = OpenDML\n", "  StreamSize = 200\n", "  Duration = 160\n"})
        EXPECT_NE(opendml.find(line), std::string::npos) << line << opendml;
}
