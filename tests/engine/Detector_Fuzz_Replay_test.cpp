// Replays the inputs kept from the detection fuzz target (tests/fixtures/engine/
// detector_fuzz: the seeds and the inputs the fuzzer found) under the same harness, so
// that what once crashed or hung stays fixed; the sanitizer build checks them for memory
// faults.
#include <gtest/gtest.h>

#include "framework/Feed_Helper.h"
#include "framework/Fuzz_Replay.h"
#include "fuzz/Detector_Fuzz_Input.h"

TEST(Detector_Fuzz, KeptInputsRunCleanly)
{
    QuorvintaTest::Global_Settings_Guard restore;
    EXPECT_GE(FuzzReplay::Replay_Kept("engine/detector_fuzz", Detector_Fuzz::Run), 20u);
}
