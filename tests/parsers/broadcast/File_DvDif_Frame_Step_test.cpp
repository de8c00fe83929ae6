// The DV parser's whole-frame step against its per-block way: on every DV fixture,
// every generated system, the damaged and mixed streams of the tests and the inputs
// kept from fuzzing, fed whole and in odd block sizes, with and without frame cutting,
// as a sub-parser and in next-packet mode, both ways give the same events, fields and
// parser state (fuzz/Dvdif_Both_Ways.h). And the read size the parser asks for once it
// reads the whole file.
#include "parsers/broadcast/Dv_Test_Support.h"

#include <filesystem>

#include "app/Dv_Damages.h"
#include "engine/Quorvinta_Internal.h"
#include "fuzz/Dvdif_Fuzz_Input.h"
#include "util/Temp_Folder.h"

using namespace DvTest;
namespace Ways = Dvdif_Both_Ways;

namespace {

struct Way {
    Ways::Settings Settings;
    std::size_t Block;
    bool Steps; // a regular stream of a few frames takes frame steps this way
};

// The ways every input is compared in.
std::vector<Way> Ways_To_Compare()
{
    const Ways::Settings cut;
    Ways::Settings describe;
    describe.Cut = false;
    Ways::Settings next_packet;
    next_packet.Next_Packet = true;
    Ways::Settings child_cut;
    child_cut.Child = true;
    Ways::Settings child_describe = describe;
    child_describe.Child = true;
    Ways::Settings child_timed = child_cut;
    child_timed.Container_Times = true;
    Ways::Settings flags_ignored;
    flags_ignored.Ignore_Flags = true;
    Ways::Settings jump;
    jump.Jump = true;
    Ways::Settings slow;
    slow.Parse_Speed = 0.5f;
    // Without frame cutting nothing waits for a whole frame: in small blocks every frame
    // is cut by the buffer and goes the per-block way.
    return {
        {cut, 0, true},
        {cut, 4097, true},
        {cut, 65537, true},
        {describe, 0, true},
        {describe, 997, false},
        {next_packet, 65537, true},
        {child_cut, 4097, true},
        {child_describe, 0, true},
        // Slices that come with times: the frame clock rolls at the element boundaries of
        // the per-block way.
        {child_timed, 65537, false},
        {flags_ignored, 0, true},
        {jump, 65537, true},
        {slow, 0, false},
    };
}

// Both ways on `input` in every way; with `regular`, each way that takes frame steps
// takes some. Returns the frame steps taken.
std::uint64_t Expect_Same_Both_Ways(const Bytes& input, bool regular)
{
    std::uint64_t total = 0;
    for (const Way& way : Ways_To_Compare()) {
        std::uint64_t steps = 0;
        EXPECT_EQ(Ways::Compare(input, way.Block, way.Settings, &steps), "");
        if (regular && way.Steps) {
            EXPECT_GT(steps, 0u) << Ways::Describe(way.Settings) << ", blocks of " << way.Block;
        }
        if (way.Settings.Parse_Speed < 1.0f) {
            EXPECT_EQ(steps, 0u) << "the parse ends once the streams are described";
        }
        total += steps;
    }
    return total;
}

Bytes Repeated(const Bytes& bytes, int times)
{
    Bytes out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

Bytes Joined_Streams(Bytes first, const Bytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Every header block with the transmitting flags `tf` (bit 0 TF1 audio, bit 1 TF2 VAUX,
// bit 2 TF3 subcode) set.
Bytes With_Transmitting_Flags(Bytes dv, unsigned tf)
{
    for (std::size_t i = 0; i + 80 <= dv.size(); i += 80)
        if ((dv[i] >> 5) == 0 && (dv[i] | dv[i + 1] | dv[i + 2]) != 0)
            for (unsigned flag = 0; flag < 3; ++flag)
                if (tf & (1u << flag))
                    dv[i + 5 + flag] |= 0x80;
    return dv;
}

std::uint64_t Steps_Taken(const Bytes& input, const Ways::Settings& settings, std::size_t block = 0,
                          bool frame_steps = true)
{
    std::uint64_t steps = 0;
    Ways::Run_One_Way(input, block, settings, frame_steps, &steps);
    return steps;
}

} // namespace

TEST(DvDif_Frame_Step, FixturesAndGeneratedSystems)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes pal = Generate({"--system", "pal", "--frames", "6"});
    struct Case {
        std::string Name;
        Bytes Input;
        bool Regular;
    } cases[] = {
        // The streams are described at the start of the third frame, once two whole
        // frames were seen: a fourth frame is the first that can be a step.
        {"pal_25m_3frames.dv", Read_Fixture("pal_25m_3frames.dv"), false},
        {"ntsc_25m_3frames.dv", Read_Fixture("ntsc_25m_3frames.dv"), false},
        {"pal_50m_2frames.dv", Read_Fixture("pal_50m_2frames.dv"), false},
        {"ntsc_50m_2frames.dv", Read_Fixture("ntsc_50m_2frames.dv"), false},
        {"pal_25m_3frames.dv 4 times", Repeated(Read_Fixture("pal_25m_3frames.dv"), 4), true},
        {"ntsc_25m_3frames.dv 4 times", Repeated(Read_Fixture("ntsc_25m_3frames.dv"), 4), true},
        {"pal_50m_2frames.dv 4 times", Repeated(Read_Fixture("pal_50m_2frames.dv"), 4), true},
        {"ntsc_50m_2frames.dv 4 times", Repeated(Read_Fixture("ntsc_50m_2frames.dv"), 4), true},
        {"625/50 25 Mbit/s", pal, true},
        {"525/60 25 Mbit/s, dated", Generate({"--system", "ntsc", "--frames", "6", "--apt", "1", "--rec-date",
                                              "2004-07-09", "--rec-time", "10:24:31", "--timecode", "01:02:03:04"}),
         true},
        {"625/50 50 Mbit/s, 16:9", Generate({"--system", "pal50", "--frames", "5", "--aspect", "16:9"}), true},
        {"525/60 50 Mbit/s", Generate({"--system", "ntsc50", "--frames", "5"}), true},
        {"four channels", Ways::Four_Channel_Frames(Generate({"--system", "pal50", "--frames", "10"}), 288000), true},
        // Captions: the streams are described after 20 frames.
        {"525/60 with captions", Generate({"--system", "ntsc", "--frames", "23", "--captions", "FAST STEP"}), true},
        // The caption decoders are made at the first caption pack, in a frame step.
        {"captions from frame 5 on", Joined_Streams(Generate({"--system", "pal", "--frames", "5"}),
                                                    Generate({"--system", "pal", "--frames", "10", "--captions", "LATE"})),
         true},
        {"TF1 (audio not transmitted)", With_Transmitting_Flags(pal, 1), true},
        {"TF2 (VAUX not transmitted)", With_Transmitting_Flags(pal, 2), true},
        {"TF3 (subcode not transmitted)", With_Transmitting_Flags(pal, 4), true},
        {"TF1 and TF2, read as clear", With_Transmitting_Flags(pal, 3), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Expect_Same_Both_Ways(c.Input, c.Regular);
    }
}

// Each system on its own, so that the four run side by side.
class DvDif_Frame_Step_Damaged : public ::testing::TestWithParam<std::size_t> {};

TEST_P(DvDif_Frame_Step_Damaged, DamagedAndMixedStreams)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const DvDamage::System s = DvDamage::Systems()[GetParam()];
    const Bytes base = Generate({"--system", s.Name, "--frames", "5"});
    std::uint64_t steps = 0;
    for (const DvDamage::Damage& damage : DvDamage::Damages()) {
        SCOPED_TRACE(std::string(s.Name) + ": " + damage.Name);
        steps += Expect_Same_Both_Ways(damage.Make(base, s), false);
    }
    EXPECT_GT(steps, 0u);
}

INSTANTIATE_TEST_SUITE_P(EverySystem, DvDif_Frame_Step_Damaged, ::testing::Range<std::size_t>(0, 4));

TEST(DvDif_Frame_Step, StreamsOfTheNextPacketTests)
{
    QuorvintaTest::Global_Settings_Guard restore;
    for (const Named_Input& input : Next_Packet_Inputs()) {
        SCOPED_TRACE(input.Name);
        Expect_Same_Both_Ways(Generate(input.Args), false);
    }
}

TEST(DvDif_Frame_Step, KeptFuzzInputs)
{
    QuorvintaTest::Global_Settings_Guard restore;
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QUORVINTA_FIXTURES) + "/dv/fuzz")) {
        if (!entry.is_regular_file())
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // As the comparison mode of the fuzz target reads it (its edits on a generated
        // stream), and its bytes as they stand.
        EXPECT_EQ(Dvdif_Fuzz::Compare_Both_Ways(bytes.data(), bytes.size()), "");
        const Bytes raw(bytes.begin() + std::min<std::size_t>(3, bytes.size()), bytes.end());
        Ways::Settings describe;
        describe.Cut = false;
        for (const Ways::Settings& settings : {Ways::Settings(), describe})
            for (std::size_t block : {std::size_t(0), std::size_t(7)})
                EXPECT_EQ(Ways::Compare(raw, block, settings), "");
        ++count;
    }
    EXPECT_GE(count, 10u);
}

// The fuzz target's comparison streams are kept short: each must still take frames as one
// step (and agree) with the budget the comparison sets, in every way that takes steps.
TEST(DvDif_Frame_Step, TheFuzzComparisonStreamsTakeSteps)
{
    QuorvintaTest::Global_Settings_Guard restore;
    for (std::uint8_t choice = 0; choice < 8; ++choice) {
        SCOPED_TRACE("comparison stream " + std::to_string(choice));
        for (Way way : Ways_To_Compare()) {
            if (!way.Steps)
                continue;
            way.Settings.Frame_Budget = Dvdif_Fuzz::Comparison_Budget;
            std::uint64_t steps = 0;
            EXPECT_EQ(Ways::Compare(Dvdif_Fuzz::Comparison_Stream(choice), way.Block, way.Settings, &steps), "");
            EXPECT_GT(steps, 0u) << Ways::Describe(way.Settings) << ", blocks of " << way.Block;
        }
    }
}

TEST(DvDif_Frame_Step, OnlyRegularFramesWholeInTheBufferAreSteps)
{
    QuorvintaTest::Global_Settings_Guard restore;
    constexpr std::uint64_t F = 144000;
    const Bytes pal = Generate({"--system", "pal", "--frames", "6"});
    Bytes out_of_place = pal; // a block number changed in frame 4
    out_of_place[4 * F + 80 * 50 + 2] ^= 0x01;
    Bytes empty_block = pal; // a block of frame 4 emptied: skipped, yet not in its place
    std::fill(empty_block.begin() + std::ptrdiff_t(4 * F + 80 * 50), empty_block.begin() + std::ptrdiff_t(4 * F + 80 * 51),
              0);
    // The last sequence of frame 3 without its second subcode block: frame 4 then fails
    // the order check at its first subcode block, and its frame start is lost.
    const std::uint64_t missing = 3 * F + 11 * 12000 + 2 * 80;
    Bytes subcode_missing = pal;
    subcode_missing.erase(subcode_missing.begin() + std::ptrdiff_t(missing),
                          subcode_missing.begin() + std::ptrdiff_t(missing + 80));
    // The header of the last sequence of the last frame says 525/60 (DSF 0).
    Bytes late_dsf = pal;
    late_dsf[5 * F + 11 * 12000 + 3] &= 0x7F;
    const Ways::Settings cut;
    Ways::Settings describe;
    describe.Cut = false;
    struct Case {
        const char* Name;
        Bytes Input;
        Ways::Settings Settings;
        std::size_t Block;
        std::uint64_t Steps;
    } cases[] = {
        // Frames 0 and 1 describe the streams at the start of frame 2: frames 3 to 5.
        {"regular", pal, cut, 0, 3},
        {"regular, not cut", pal, describe, 0, 3},
        {"a block out of place", out_of_place, cut, 0, 2},
        {"an empty block", empty_block, cut, 0, 2},
        // Frame 4 is 7 bytes short: the next frame start lies inside its nominal length.
        {"a frame shortened off the block grid", Generate({"--system", "pal", "--frames", "6", "--shorten-frame", "4:7"}),
         cut, 0, 2},
        {"a subcode block missing before a frame", subcode_missing, cut, 0, 1},
        {"a later header block of another system", late_dsf, cut, 0, 3},
        {"the last frame cut short", Generate({"--system", "pal", "--frames", "6", "--truncate-last", "80"}), cut, 0, 2},
        // Blocks of three and a half frames: the first ends inside frame 3.
        {"cut by the buffer, not cut", pal, describe, 3 * F + F / 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Steps_Taken(c.Input, c.Settings, c.Block), c.Steps);
        EXPECT_EQ(Steps_Taken(c.Input, c.Settings, c.Block, false), 0u) << "the switch of the tests";
        EXPECT_EQ(Ways::Compare(c.Input, c.Block, c.Settings), "");
    }
}

TEST(DvDif_Frame_Step, ReadsOfSeveralFramesEndWhereTheParseWaits)
{
    // Once the whole file is parsed, the parser asks for reads of two frames that end
    // where it waits: past the next frame's eight start blocks with frame cutting (the
    // cutter needs them), at a frame boundary without. It then holds those 640 bytes, or
    // nothing, between reads. Before, and at parse speeds below 1, the reader keeps its
    // first block size: the first analysis reads no more than its first frames.
    QuorvintaTest::Global_Settings_Guard restore;
    constexpr std::uint64_t F = 144000;
    const Bytes pal = Generate({"--system", "pal", "--frames", "12"});
    for (const bool cut : {true, false}) {
        for (const float speed : {1.0f, 0.5f}) {
            SCOPED_TRACE(std::string(cut ? "cut" : "not cut") + (speed < 1 ? ", parse speed 0.5" : ""));
            QuorvintaLib::Global_Options().Write_ParseSpeed(speed);
            QuorvintaLib::Global_Options().Write_Demux(cut ? 2 : 0);
            QuorvintaLib::Options_PerFile config;
            config.Write_Demux_Unpacketize(cut);
            std::uint32_t hint = 65536;
            EXPECT_EQ(config.Apply_Option(u"File_Buffer_Size_Hint_Pointer",
                                          OrnLib::WideText::Text_Of_U64(reinterpret_cast<std::uintptr_t>(&hint))),
                      u"");
            File_DvDif parser;
            parser.Attach_Stream_Tables(nullptr, &config, nullptr);
            parser.Feed_Start(pal.size());
            std::vector<std::pair<std::uint64_t, std::uint64_t>> reads; // end, bytes held after
            for (std::uint64_t position = 0; position < pal.size() && !parser.Is_Done();) {
                const std::uint64_t length = std::min<std::uint64_t>(hint, pal.size() - position);
                parser.Feed_Bytes(pal.data() + position, std::size_t(length));
                position += length;
                reads.emplace_back(position, parser.Held_Count);
            }
            parser.Feed_End();
            if (speed < 1) {
                EXPECT_EQ(hint, 65536u);
                EXPECT_LE(reads.size(), 8u) << "three frames and their search";
                continue;
            }
            const std::uint64_t beyond = cut ? 640 : 0;
            std::size_t two_frame_reads = 0;
            for (std::size_t i = 1; i < reads.size(); ++i) {
                if (reads[i].first == pal.size() || reads[i].first - reads[i - 1].first != 2 * F)
                    continue;
                ++two_frame_reads;
                EXPECT_EQ(reads[i].first % F, beyond) << "read " << i;
                EXPECT_EQ(reads[i].second, beyond) << "read " << i;
            }
            EXPECT_GE(two_frame_reads, 3u);
        }
    }
}

class DvDif_Frame_Step_Engine : public Temp_Folder_Test {};

TEST_F(DvDif_Frame_Step_Engine, TheToolsSecondAnalysisGivesTheSameBothWays)
{
    // Through the local-file reader, which reads what the parser asks for.
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes bytes = Generate({"--system", "pal", "--frames", "9", "--timecode", "10:00:00:00", "--truncate-last",
                                  "1000"});
    Write_File("input.dv", std::string(bytes.begin(), bytes.end()));
    std::string texts[2];
    for (const bool steps : {false, true}) {
        File_DvDif::Use_Frame_Steps(steps);
        QuorvintaLib::Quorvinta_Internal instance;
        QuorvintaTest::Event_Log log;
        QuorvintaTest::Register_Log(instance.Config, log);
        EXPECT_EQ(instance.Apply_Option(u"ParseSpeed", u"1.0"), u"");
        EXPECT_EQ(instance.Apply_Option(u"File_Demux_Unpacketize", u"1"), u"");
        EXPECT_EQ(instance.Apply_Option(u"Demux", u"container"), u"");
        EXPECT_EQ(instance.Run_On_Name(Wide("input.dv")), 1u);
        texts[steps] = log.Text() + instance.Field_By_Name(QuorvintaLib::Stream_General, 0, u"Inform").Encode_Utf8();
        EXPECT_EQ(Parse_Result(QuorvintaTest::Feed_Result{"", log.Text()}).Frames.size(), 9u);
    }
    File_DvDif::Use_Frame_Steps(true);
    EXPECT_EQ(QuorvintaTest::First_Difference(texts[0], texts[1]), "");
}
