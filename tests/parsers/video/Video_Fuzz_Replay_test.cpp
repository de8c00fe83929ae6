// Replays the inputs kept from the video fuzz targets (tests/fixtures/video/fuzz for the
// AVC target, tests/fixtures/video/mpeg4v_fuzz for the MPEG-4 Visual one,
// tests/fixtures/video/vc1_h263_fuzz for the VC-1 and H.263 one,
// tests/fixtures/video/frame_parsers_fuzz for the frame parsers one: the seeds and
// the inputs the fuzzer found) under the same harness, so that what once crashed or hung
// stays fixed; the sanitizer build checks them for memory faults.
#include <gtest/gtest.h>

#include <memory>

#include "engine/Parser_Registry.h"
#include "framework/Feed_Helper.h"
#include "framework/Fuzz_Replay.h"
#include "fuzz/Frame_Parsers_Fuzz_Input.h"
#include "fuzz/Mpeg4v_Fuzz_Input.h"
#include "fuzz/Vc1_H263_Fuzz_Input.h"
#include "fuzz/Video_Fuzz_Input.h"

namespace {

// Every file of the folder through `run`; the number of files.
std::size_t Replay(const std::string& folder, FuzzReplay::Entry run)
{
    QuorvintaTest::Global_Settings_Guard restore;
    return FuzzReplay::Replay_Kept("video/" + folder, run);
}

} // namespace

TEST(Video_Fuzz, KeptInputsRunCleanly)
{
    EXPECT_GE(Replay("fuzz", Video_Fuzz::Run), 8u);
}

// The instance road forces the parser by its creation name: one that names no parser
// would run format detection over every parser instead of the parser under test.
TEST(Video_Fuzz, ForcedNamesMakeTheirParsers)
{
    Video_Fuzz::Target target;
    const std::unique_ptr<QuorvintaLib::File__Analyze> avc(QuorvintaLib::Parser_Registry::Make_Named(target.Name()));
    EXPECT_NE(dynamic_cast<QuorvintaLib::File_Avc*>(avc.get()), nullptr);
    target.Mpegv = true;
    const std::unique_ptr<QuorvintaLib::File__Analyze> mpegv(QuorvintaLib::Parser_Registry::Make_Named(target.Name()));
    EXPECT_NE(dynamic_cast<QuorvintaLib::File_Mpegv*>(mpegv.get()), nullptr);
}

TEST(Video_Fuzz, KeptMpeg4vInputsRunCleanly)
{
    EXPECT_GE(Replay("mpeg4v_fuzz", Mpeg4v_Fuzz::Run), 8u);
}

TEST(Video_Fuzz, KeptVc1AndH263InputsRunCleanly)
{
    EXPECT_GE(Replay("vc1_h263_fuzz", Vc1_H263_Fuzz::Run), 36u);
}

TEST(Video_Fuzz, KeptFrameParserInputsRunCleanly)
{
    EXPECT_GE(Replay("frame_parsers_fuzz", Frame_Parsers_Fuzz::Run), 5u);
}
