// Replays the inputs kept from the Ogg, RealMedia and Matroska fuzz targets (tests/fixtures/
// containers/fuzz: the seeds and inputs the fuzzers found) under the same harness; the
// sanitizer build checks them for memory faults.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "framework/Feed_Helper.h"
#include "fuzz/Container_Fuzz_Input.h"

TEST(Container_Fuzz, KeptInputsRunCleanly)
{
    QuorvintaTest::Global_Settings_Guard restore;
    std::size_t ogg = 0;
    std::size_t rm = 0;
    std::size_t mk = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QUORVINTA_FIXTURES) + "/containers/fuzz")) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (name.rfind("ogg_", 0) == 0) {
            EXPECT_EQ(Container_Fuzz::Run_Ogg(bytes.data(), bytes.size()), 0);
            ++ogg;
        } else if (name.rfind("rm_", 0) == 0) {
            EXPECT_EQ(Container_Fuzz::Run_Rm(bytes.data(), bytes.size()), 0);
            ++rm;
        } else if (name.rfind("mk_", 0) == 0) {
            EXPECT_EQ(Container_Fuzz::Run_Mk(bytes.data(), bytes.size()), 0);
            ++mk;
        }
    }
    EXPECT_GE(ogg, 10u);
    EXPECT_GE(rm, 6u);
    EXPECT_GE(mk, 13u);
}
