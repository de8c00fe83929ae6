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

TEST(DvDif_Frames, FrameStartInsideABlockBeforeTheFirstCut)
{
    // The first frame is not cut (FSP clear in its header block) and is shortened by a few
    // bytes: the next frame starts inside its last block, which is in its place. That
    // frame is cut where it starts, as the ones after it.
    Demux_Settings demux;
    Bytes bytes = Generate({"--system", "pal", "--frames", "3", "--shorten-frame", "0:7"});
    bytes[1] &= 0xFB;
    Expect_Frames(Run_Every_Split(bytes, Demux_Settings::Setup), Back_To_Back(143993, {144000, 144000}));
}

TEST(DvDif_Frames, NoEventsWithoutDemux)
{
    const Dv_Result r = Run_Every_Split(Generate({"--frames", "3"}), Demux_Settings::Setup);
    EXPECT_TRUE(r.Frames.empty());
}

TEST(DvDif_Frames, PullModeGivesTheSameFrames)
{
    // With "file_nextpacket" the parse pauses right after the recognition and after each
    // frame, and the caller comes back. Regression: an input end met during a pause, and
    // a whole input held through a pause (more than the 1 MiB held for an element), had
    // the streams described from the part parsed so far: a 625/50 stream came out as
    // NTSC, without audio and with a wrong bit rate. The 525/60 stream checked here before
    // happens to look like that, and pulled runs were only compared with one another, so
    // each pulled run is now compared with the same run without pauses.
    Demux_Settings demux;
    for (const Named_Input& input : Next_Packet_Inputs()) {
        const Bytes bytes = Generate(input.Args);
        for (const bool size_known : {true, false})
            for (const std::size_t block : Next_Packet_Block_Sizes(bytes.size())) {
                const auto normal = QuorvintaTest::Feed_In_Blocks(Dv_Factory(), bytes, block, Demux_Settings::Setup,
                                                                  Named_Fields, size_known);
                for (const bool refeedable : {false, true}) {
                    SCOPED_TRACE(std::string(input.Name) + ", blocks of " + std::to_string(block)
                                 + (size_known ? ", size known" : ", size unknown")
                                 + (refeedable ? ", blocks given again" : ", blocks copied"));
                    const auto pulled = QuorvintaTest::Feed_In_Blocks(Dv_Factory(), bytes, block,
                                                                      Next_Packet_Setup(refeedable), Named_Fields,
                                                                      size_known);
                    EXPECT_EQ(QuorvintaTest::First_Difference(normal.Text(), pulled.Text()), "");
                }
            }
    }

    // Every split of the usual list, a shortened frame among the frames.
    const Bytes bytes = Generate({"--system", "ntsc50", "--frames", "3", "--shorten-frame", "1:7"});
    const Dv_Result pulled = Run_Every_Split(bytes, Next_Packet_Setup(false));
    Expect_Frames(pulled, Back_To_Back(0, {240000, 239993, 240000}));
    EXPECT_EQ(pulled.Field("General/0/OverallBitRate"), "57542458");
}

namespace {

// One delivered event: a frame (marks 1) or a piece of the bytes that follow a frame cut
// at its nominal length (marks 0).
struct Expected_Piece {
    std::uint64_t Length;
    bool Frame;
};

// The events follow one another from `start` to the end of the input, each holding the
// input's own bytes: every byte from the first frame start is delivered once, in order.
void Expect_Delivered(const Dv_Result& r, const Bytes& input, std::uint64_t start,
                      const std::vector<Expected_Piece>& expected)
{
    ASSERT_EQ(r.Frames.size(), expected.size());
    std::uint64_t position = start;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("event " + std::to_string(i));
        EXPECT_EQ(r.Frames[i].Position, position);
        EXPECT_EQ(r.Frames[i].Length, expected[i].Length);
        EXPECT_EQ(r.Frames[i].Marks, expected[i].Frame ? 1u : 0u);
        EXPECT_EQ(r.Frames[i].Data_Hash, Data_Hash(input, position, expected[i].Length));
        position += expected[i].Length;
    }
    EXPECT_EQ(position, input.size());
}

std::vector<Expected_Piece> Frames_Of(std::size_t count, std::uint64_t length)
{
    return std::vector<Expected_Piece>(count, {length, true});
}

// What follows a frame of `frame_bytes` cut at its nominal length, up to the next frame
// start `rest` bytes later: pieces one block shorter than that frame, never a frame's
// length, so that a receiver that keeps frames by their length drops them.
std::vector<Expected_Piece> Pieces_Of(std::uint64_t rest, std::uint64_t frame_bytes)
{
    std::vector<Expected_Piece> pieces;
    for (; rest > frame_bytes - 80; rest -= frame_bytes - 80)
        pieces.push_back({frame_bytes - 80, false});
    if (rest)
        pieces.push_back({rest, false});
    return pieces;
}

std::vector<Expected_Piece> Joined(std::initializer_list<std::vector<Expected_Piece>> parts)
{
    std::vector<Expected_Piece> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Inserted(Bytes bytes, std::uint64_t at, const Bytes& extra)
{
    bytes.insert(bytes.begin() + std::ptrdiff_t(at), extra.begin(), extra.end());
    return bytes;
}

Bytes Noise(std::size_t length)
{
    Bytes bytes(length);
    std::uint32_t state = 12345;
    for (auto& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = std::uint8_t(state >> 16);
    }
    return bytes;
}

} // namespace

TEST(DvDif_Frames, AFrameIsCutAtItsNominalLengthWhenNoFrameStartFollows)
{
    // Regression: the cutter waited for the next frame start without limit, so that
    // after more than 1 MiB without one the parse ended and every later frame was lost;
    // and a tail too short to hold a frame start was glued onto the last frame. Also:
    // zero bytes off the block grid between frames were passed as empty blocks across
    // the next frame start, and every later frame was lost.
    Demux_Settings demux;
    const std::uint64_t F = 144000;
    const Bytes pal3 = Generate({"--system", "pal", "--frames", "3"});
    const Bytes pal6 = Generate({"--system", "pal", "--frames", "6"});
    const Bytes pal4 = Generate({"--system", "pal", "--frames", "4"});
    const Bytes pal50 = Generate({"--system", "pal50", "--frames", "3"});
    Bytes lost_header = pal4; // frame 2 without its first eight blocks
    for (std::uint64_t i = 2 * F; i < 2 * F + 640; ++i)
        lost_header[i] ^= 0x5A;
    struct Case {
        const char* Name;
        Bytes Input;
        std::vector<Expected_Piece> Events;
        std::vector<std::size_t> Sizes; // block sizes besides the whole input; empty: all
    } cases[] = {
        {"1100000 bytes of 0xFF between frames", Inserted(pal6, 3 * F, Bytes(1100000, 0xFF)),
         Joined({Frames_Of(3, F), Pieces_Of(1100000, F), Frames_Of(3, F)}), {7, 4097, 65537}},
        {"noise between frames", Inserted(pal6, 3 * F, Noise(400000)),
         Joined({Frames_Of(3, F), Pieces_Of(400000, F), Frames_Of(3, F)}), {7, 1000, 65537}},
        {"noise between 50 Mbit/s frames", Inserted(pal50, 288000, Noise(300000)),
         Joined({Frames_Of(1, 288000), Pieces_Of(300000, 288000), Frames_Of(2, 288000)}), {13, 4097}},
        {"a frame without its frame start", lost_header,
         Joined({Frames_Of(2, F), Pieces_Of(F, F), Frames_Of(1, F)}), {}},
        {"92 zero bytes between frames", Inserted(pal3, F, Bytes(92, 0)),
         Joined({Frames_Of(1, F), Pieces_Of(92, F), Frames_Of(2, F)}), {}},
        {"100 zero bytes after the last frame", Inserted(pal4, 4 * F, Bytes(100, 0)),
         Joined({Frames_Of(4, F), Pieces_Of(100, F)}), {}},
        {"50 zero bytes after the last frame", Inserted(pal4, 4 * F, Bytes(50, 0)),
         Joined({Frames_Of(4, F), Pieces_Of(50, F)}), {}},
        {"700 bytes of noise after the last frame", Inserted(pal3, 3 * F, Noise(700)),
         Joined({Frames_Of(3, F), Pieces_Of(700, F)}), {}},
        {"a last frame of 500 bytes", Generate({"--system", "pal", "--frames", "4", "--truncate-last", "143500"}),
         Joined({Frames_Of(3, F), Pieces_Of(500, F)}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Expect_Delivered(Run_Every_Split(c.Input, Demux_Settings::Setup, Named_Fields, c.Sizes), c.Input, 0, c.Events);
        // A pause after each event, also when the cutter delivers from its search for
        // sync; the whole input too, which is held through the pauses.
        for (const std::size_t block : {std::size_t(0), std::size_t(4097)}) {
            SCOPED_TRACE("next-packet mode, blocks of " + std::to_string(block));
            const auto normal =
                QuorvintaTest::Feed_In_Blocks(Dv_Factory(), c.Input, block, Demux_Settings::Setup, Named_Fields);
            const auto pulled =
                QuorvintaTest::Feed_In_Blocks(Dv_Factory(), c.Input, block, Next_Packet_Setup(false), Named_Fields);
            EXPECT_EQ(QuorvintaTest::First_Difference(normal.Text(), pulled.Text()), "");
            Expect_Delivered(Parse_Result(pulled), c.Input, 0, c.Events);
        }
    }
}

TEST(DvDif_Frames, HoldsAboutTwoFramesWhileNoFrameStartComes)
{
    // The bytes held while the cutter looks for the next frame start stay below twice
    // the frame and the look-ahead of its last candidate, and the parse reaches the end
    // of the input.
    Demux_Settings demux;
    const Bytes input =
        Inserted(Generate({"--system", "pal50", "--frames", "4"}), 2 * 288000, Bytes(3000000, 0xFF));
    QuorvintaLib::Options_PerFile config;
    Demux_Settings::Setup(config);
    QuorvintaTest::Ensure_Global_Defaults();
    File_DvDif parser;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    parser.Feed_Start(input.size());
    const std::size_t block = 50000;
    std::uint64_t most_held = 0;
    std::size_t position = 0;
    for (; position + block < input.size() && !parser.Is_Done(); position += block) {
        parser.Feed_Bytes(input.data() + position, block);
        most_held = std::max(most_held, parser.Held_Count);
    }
    EXPECT_FALSE(parser.Is_Done()) << "the parse ended at " << position << " of " << input.size();
    EXPECT_LE(most_held, 2 * 288000u + 640);
    parser.Feed_Bytes(input.data() + position, input.size() - position);
    parser.Feed_End();
    EXPECT_EQ(parser.Bytes_Parsed, input.size());
}

TEST(DvDif_Frames, AFrameChangedByDamageIsNeverCutToTheNominalLength)
{
    // Regression: a frame that grew by damage was cut at its nominal length whenever no
    // frame start lay inside that length, so that its event had the length of a frame
    // and held the wrong bytes. A frame ends at its nominal length only when every block
    // over it is in place (or the next frame start comes right there); any other runs to
    // the next frame start within twice its nominal length, or beyond that ends at its
    // first block out of place.
    Demux_Settings demux;
    const std::uint64_t F = 144000;
    const std::uint64_t N = 120000;
    const Bytes pal5 = Generate({"--system", "pal", "--frames", "5"});
    const Bytes ntsc4 = Generate({"--system", "ntsc", "--frames", "4"});
    const Bytes pal50 = Generate({"--system", "pal50", "--frames", "3"});
    const Bytes pal3 = Generate({"--system", "pal", "--frames", "3"});
    Bytes block_twice = pal5; // block 100 of frame 3 written twice
    block_twice.insert(block_twice.begin() + std::ptrdiff_t(3 * F + 8000), pal5.begin() + std::ptrdiff_t(3 * F + 8000),
                       pal5.begin() + std::ptrdiff_t(3 * F + 8080));
    Bytes lost_start = pal5; // frame 2 one byte short and without its frame start
    lost_start.erase(lost_start.begin() + std::ptrdiff_t(3 * F - 1));
    for (std::uint64_t i = 2 * F; i < 2 * F + 640; ++i)
        lost_start[i] ^= 0x5A;
    Bytes header_over_video = Inserted(pal3, 3 * F, Bytes(100, 0)); // in the last frame
    std::copy(pal3.begin() + std::ptrdiff_t(2 * F), pal3.begin() + std::ptrdiff_t(2 * F + 80),
              header_over_video.begin() + std::ptrdiff_t(2 * F + 5680));
    struct Case {
        const char* Name;
        Bytes Input;
        std::vector<Expected_Piece> Events;
    } cases[] = {
        {"1000 bytes inserted in a frame", Inserted(pal5, 2 * F + 50000, Bytes(1000, 0xE0)),
         Joined({Frames_Of(2, F), Frames_Of(1, F + 1000), Frames_Of(2, F)})},
        {"a block written twice", block_twice, Joined({Frames_Of(3, F), Frames_Of(1, F + 80), Frames_Of(1, F)})},
        {"1000 bytes inserted in a 50 Mbit/s frame", Inserted(pal50, 288000 + 200000, Bytes(1000, 0xE0)),
         Joined({Frames_Of(1, 288000), Frames_Of(1, 289000), Frames_Of(1, 288000)})},
        // The next frame start lies one byte short of twice the length: the frame before,
        // all in place, ends at its nominal length, and the frame that lost its start
        // goes out in pieces.
        {"a frame start lost one byte short of twice the length", lost_start,
         Joined({Frames_Of(2, F), Pieces_Of(F - 1, F), Frames_Of(2, F)})},
        // More than a frame inserted: no frame start within twice the length, and the
        // frame ends at the first block that is not in place.
        {"144000 bytes inserted in a 525/60 frame", Inserted(ntsc4, N + 50000, Bytes(144000, 0xE0)),
         Joined({Frames_Of(1, N), Frames_Of(1, 50000), Pieces_Of(N - 50000 + 144000, N), Frames_Of(2, N)})},
        {"zero bytes inserted in the last frame before a tail", Inserted(Inserted(pal3, 3 * F, Bytes(100, 0)),
                                                                          2 * F + 4000, Bytes(400, 0)),
         Joined({Frames_Of(2, F), Frames_Of(1, 4000), Pieces_Of(F - 4000 + 400 + 100, F)})},
        {"a header block over a video block of the last frame before a tail", header_over_video,
         Joined({Frames_Of(2, F), Frames_Of(1, 5680), Pieces_Of(F - 5680 + 100, F)})},
        // Off the block grid: the block the inserted bytes begin inside is still in place.
        {"1000 bytes inserted in the last frame", Inserted(pal3, 2 * F + 7000, Bytes(1000, 0xE0)),
         Joined({Frames_Of(2, F), Frames_Of(1, 7040), Pieces_Of(F - 7040 + 1000, F)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Expect_Delivered(Run_Every_Split(c.Input, Demux_Settings::Setup, Named_Fields, {7, 4097, 65537}), c.Input, 0,
                         c.Events);
    }
}
