// Replays the inputs kept from the MPEG audio fuzz target (tests/fixtures/audio/mpega_fuzz:
// seeds and inputs the fuzzer found) under the same harness.
#include <gtest/gtest.h>

#include "framework/Feed_Helper.h"
#include "fuzz/Mpega_Fuzz_Input.h"
#include "framework/Fuzz_Replay.h"

TEST(Mpega_Fuzz, KeptInputsRunCleanly)
{
    QuorvintaTest::Global_Settings_Guard restore;
    EXPECT_GE(FuzzReplay::Replay_Kept("audio/mpega_fuzz", Mpega_Fuzz::Run), 8u);
}
