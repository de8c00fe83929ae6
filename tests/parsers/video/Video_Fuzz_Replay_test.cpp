// Replays the inputs kept from the video fuzz targets (tests/fixtures/video/fuzz for the
// AVC target, tests/fixtures/video/mpeg4v_fuzz for the MPEG-4 Visual one,
// tests/fixtures/video/vc1_h263_fuzz for the VC-1 and H.263 one: the seeds and
// the inputs the fuzzer found) under the same harness, so that what once crashed or hung
// stays fixed; the sanitizer build checks them for memory faults.
#include <gtest/gtest.h>

#include "framework/Feed_Helper.h"
#include "framework/Fuzz_Replay.h"
#include "fuzz/Mpeg4v_Fuzz_Input.h"
#include "fuzz/Vc1_H263_Fuzz_Input.h"
#include "fuzz/Video_Fuzz_Input.h"

namespace {

// Every file of the folder through `run`; the number of files.
std::size_t Replay(const std::string& folder, int (*run)(const std::uint8_t*, std::size_t))
{
    QuorvintaTest::Global_Settings_Guard restore;
    return QuorvintaTest::Replay_Fuzz_Inputs("video/" + folder, run);
}

} // namespace

TEST(Video_Fuzz, KeptInputsRunCleanly)
{
    EXPECT_GE(Replay("fuzz", Video_Fuzz::Run), 8u);
}

TEST(Video_Fuzz, KeptMpeg4vInputsRunCleanly)
{
    EXPECT_GE(Replay("mpeg4v_fuzz", Mpeg4v_Fuzz::Run), 8u);
}

TEST(Video_Fuzz, KeptVc1AndH263InputsRunCleanly)
{
    EXPECT_GE(Replay("vc1_h263_fuzz", Vc1_H263_Fuzz::Run), 36u);
}
