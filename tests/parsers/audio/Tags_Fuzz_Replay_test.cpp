// Replays the inputs kept from the tag fuzz target (tests/fixtures/audio/tags_fuzz: the
// seeds and the inputs the fuzzer found) under the same harness; the sanitizer build
// checks them for memory faults.
#include <gtest/gtest.h>

#include "framework/Feed_Helper.h"
#include "fuzz/Tags_Fuzz_Input.h"
#include "framework/Fuzz_Replay.h"

TEST(Tags_Fuzz, KeptInputsRunCleanly)
{
    QuorvintaTest::Global_Settings_Guard restore;
    EXPECT_GE(FuzzReplay::Replay_Kept("audio/tags_fuzz", Tags_Fuzz::Run), 10u);
}
