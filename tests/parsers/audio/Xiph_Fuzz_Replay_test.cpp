// Replays the inputs kept from the FLAC and codec header fuzz targets
// (tests/fixtures/audio/flac_fuzz and xiph_packets_fuzz: the seeds and the inputs the
// fuzzers found) under the same harness; the sanitizer build checks them for memory
// faults.
#include <gtest/gtest.h>

#include "framework/Feed_Helper.h"
#include "framework/Fuzz_Replay.h"
#include "fuzz/Flac_Fuzz_Input.h"
#include "fuzz/Xiph_Packets_Fuzz_Input.h"

TEST(Xiph_Fuzz, KeptInputsRunCleanly)
{
    QuorvintaTest::Global_Settings_Guard restore;
    EXPECT_GE(FuzzReplay::Replay_Kept("audio/flac_fuzz", Flac_Fuzz::Run), 4u);
    EXPECT_GE(FuzzReplay::Replay_Kept("audio/xiph_packets_fuzz", Xiph_Packets_Fuzz::Run), 6u);
}
