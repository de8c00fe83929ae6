// Frame delivery of raw DV, with the settings of the command-line tool's second run:
// one payload event per frame, at the frame's position, with the frame's bytes.
#include "parsers/broadcast/Dv_Test_Support.h"

using namespace DvTest;

namespace {

struct Expected_Frame {
    std::uint64_t Position;
    std::uint64_t Length;
};

void Expect_Frames(const Dv_Result& r, const std::vector<Expected_Frame>& expected)
{
    ASSERT_EQ(r.Frames.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(r.Frames[i].Word, 0x00AF0003u);
        EXPECT_EQ(r.Frames[i].Position, expected[i].Position);
        EXPECT_EQ(r.Frames[i].Length, expected[i].Length);
    }
}

std::vector<Expected_Frame> Back_To_Back(std::uint64_t start, const std::vector<std::uint64_t>& lengths)
{
    std::vector<Expected_Frame> frames;
    for (std::uint64_t length : lengths) {
        frames.push_back({start, length});
        start += length;
    }
    return frames;
}

} // namespace

TEST(DvDif_Frames, OneEventPerFrameOfEverySystem)
{
    Demux_Settings demux;
    struct Case {
        const char* File;
        std::uint64_t Frame_Bytes;
        std::size_t Frames;
    } cases[] = {
        {"pal_25m_3frames.dv", 144000, 3},
        {"ntsc_25m_3frames.dv", 120000, 3},
        {"pal_50m_2frames.dv", 288000, 2},
        {"ntsc_50m_2frames.dv", 240000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        const Dv_Result r = Run_Every_Split(Read_Fixture(c.File), Demux_Settings::Setup);
        Expect_Frames(r, Back_To_Back(0, std::vector<std::uint64_t>(c.Frames, c.Frame_Bytes)));
        // The description is complete at parse speed 1 as well.
        EXPECT_EQ(r.Field("General/0/OverallBitRate"),
                  std::to_string(c.Frame_Bytes == 144000   ? 28800000
                                 : c.Frame_Bytes == 120000 ? 28771229
                                 : c.Frame_Bytes == 288000 ? 57600000
                                                           : 57542458));
    }
}

TEST(DvDif_Frames, FrameClockOfTheEvents)
{
    Demux_Settings demux;
    const Dv_Result r = Run_Every_Split(Generate({"--system", "pal", "--frames", "4"}), Demux_Settings::Setup);
    ASSERT_EQ(r.Frames.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r.Frames[i].Ordinal, i);
        char show[32];
        std::snprintf(show, sizeof show, "%llX", static_cast<unsigned long long>(i * 40000000));
        EXPECT_EQ(r.Frames[i].Show, show);
    }
}

TEST(DvDif_Frames, DamagedAndMixedStreams)
{
    Demux_Settings demux;
    struct Case {
        std::vector<std::string> Args;
        std::uint64_t Start;
        std::vector<std::uint64_t> Lengths;
    } cases[] = {
        // The last frame ends with the file.
        {{"--system", "pal", "--frames", "3", "--truncate-last", "1000"}, 0, {144000, 144000, 143000}},
        // A frame shortened by a whole block.
        {{"--system", "pal", "--frames", "4", "--shorten-frame", "1:80"}, 0, {144000, 143920, 144000, 144000}},
        // A frame shortened by a few bytes: its last block runs into the next frame, which
        // must still be found where it starts.
        {{"--system", "pal", "--frames", "4", "--shorten-frame", "2:7"}, 0, {144000, 144000, 143993, 144000}},
        {{"--system", "pal50", "--frames", "3", "--shorten-frame", "0:33"}, 0, {287967, 288000, 288000}},
        {{"--system", "ntsc", "--frames", "3", "--shorten-frame", "0:60000"}, 0, {60000, 120000, 120000}},
        // Bytes before the first frame are skipped.
        {{"--system", "pal", "--frames", "2", "--garbage-prefix", "100"}, 100, {144000, 144000}},
        // 625/50 then 525/60, and 25 then 50 Mbit/s.
        {{"--system", "pal", "--frames", "2", "--append-system", "ntsc:2"}, 0, {144000, 144000, 120000, 120000}},
        {{"--system", "ntsc", "--frames", "1", "--append-system", "pal50:2"}, 0, {120000, 288000, 288000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Args));
        Expect_Frames(Run_Every_Split(Generate(c.Args), Demux_Settings::Setup), Back_To_Back(c.Start, c.Lengths));
    }
}

TEST(DvDif_Frames, NextFrameStartFoundAtEveryOffsetOfTheSearchStride)
{
    // The search for the next frame start sorts out many offsets at once: a start at any
    // place among them, or among the last offsets of a buffer that fit no whole stride,
    // is found where it is.
    Demux_Settings demux;
    for (const std::uint64_t shortened : {1, 2, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 65, 79}) {
        SCOPED_TRACE(shortened);
        const Bytes stream = Generate({"--system", "ntsc", "--frames", "3", "--shorten-frame",
                                       "0:" + std::to_string(shortened)});
        Expect_Frames(Run_Every_Split(stream, Demux_Settings::Setup), Back_To_Back(0, {120000 - shortened, 120000, 120000}));
    }
}

TEST(DvDif_Frames, SmallStreamByteByByte)
{
    // 1-byte blocks on a stream that is small enough: one frame and a short rest.
    Demux_Settings demux;
    const Dv_Result r =
        Run_Every_Split(Generate({"--system", "ntsc", "--frames", "2", "--truncate-last", "70000"}), Demux_Settings::Setup);
    Expect_Frames(r, Back_To_Back(0, {120000, 50000}));
}

TEST(DvDif_Frames, NotCutWithoutAChannel0FrameStart)
{
    // Header blocks with FSP clear (ID1 bit 2): synchronised on, described, never cut.
    Demux_Settings demux;
    Bytes bytes = Generate({"--system", "pal", "--frames", "2"});
    for (std::size_t i = 0; i + 80 <= bytes.size(); i += 80)
        if ((bytes[i] >> 5) == 0)
            bytes[i + 1] &= 0xFB;
    const Dv_Result r = Run_Every_Split(bytes, Demux_Settings::Setup);
    EXPECT_TRUE(r.Frames.empty());
    EXPECT_EQ(r.Field("General/0/Format"), "DV");
}

TEST(DvDif_Frames, NoEventsWithoutDemux)
{
    const Dv_Result r = Run_Every_Split(Generate({"--frames", "3"}), Demux_Settings::Setup);
    EXPECT_TRUE(r.Frames.empty());
}

TEST(DvDif_Frames, PullModeGivesTheSameFrames)
{
    // With "file_nextpacket" the parse pauses after each frame and the caller comes back;
    // the blocks around the pause are checked once.
    Demux_Settings demux;
    const auto pull = [](QuorvintaLib::Options_PerFile& config) {
        Demux_Settings::Setup(config);
        config.Write_NextPacket(true);
    };
    const Bytes bytes = Generate({"--system", "ntsc50", "--frames", "3", "--shorten-frame", "1:7"});
    const Dv_Result pulled = Run_Every_Split(bytes, pull);
    Expect_Frames(pulled, Back_To_Back(0, {240000, 239993, 240000}));
    EXPECT_EQ(pulled.Field("General/0/OverallBitRate"), "57542458");
}
