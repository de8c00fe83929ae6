// korrundane end to end on raw DV: real files from an independent encoder and
// generated ones with damaged, prefixed and mixed streams.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Run_Program.h"

namespace {

const std::string Program = QUORVINTA_BINARY_DIR "/app/korrundane";
const std::string Make_Dv = QUORVINTA_BINARY_DIR "/tools/make_dv";
const std::string Fixtures = QUORVINTA_FIXTURES "/dv/";
// Follows "Error: " and the name of Out in the message.
const std::string Out_Error_Tail = " cannot be open (do you have write rights? File must not exist)\n";

// Runs the generator and the tool as separate programs on files in a directory of its own for each
// test.
struct Dv_Fixture : ::testing::Test {
    std::string dir;
    void SetUp() override
    {
        char pattern[] = "/tmp/korrundane_dv_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        std::string command = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    // Writes a generated DV file and answers its path.
    std::string Generate(const std::string& name, const std::vector<std::string>& options)
    {
        std::vector<std::string> args = options;
        args.push_back(Path(name));
        Program_Result r = Run_Program(Make_Dv, args, dir);
        // A fatal assertion needs a function returning void, so this one only records the failure
        // and the test goes on.
        EXPECT_EQ(r.Exit_Code, 0) << r.Err;
        return Path(name);
    }
};

// Builds the expected standard output: one line for each position, as a percentage of the whole
// file. Positions are where pieces start, so the last line stays below 100% for whole frames:
// 576000 of 720000 gives 80.00%. The value passes through float before it is formatted.
std::string Progress_Lines(std::uint64_t file_size, const std::vector<std::uint64_t>& positions)
{
    std::string text;
    for (std::uint64_t p : positions) {
        char line[32];
        std::snprintf(line, sizeof line, "%.2f%%\n",
                      double(float(static_cast<long double>(p) / file_size * 100)));
        text += line;
    }
    return text;
}

// For example, (777, 144000, 3) gives 777, 144777 and 288777.
std::vector<std::uint64_t> Frame_Starts(std::uint64_t first, std::uint64_t frame_size, int count)
{
    std::vector<std::uint64_t> starts;
    for (int i = 0; i < count; ++i)
        starts.push_back(first + frame_size * i);
    return starts;
}

// An undamaged stream has to come out byte for byte, with one progress line per frame, whatever
// its frame size.
TEST_F(Dv_Fixture, EveryFrameOfEachSystemIsKept)
{
    struct Case {
        std::string Name;
        std::string In;
        std::uint64_t Frame_Size;
        int Frames;
    };
    std::vector<Case> cases = {
        {"ffmpeg 625/50 25 Mbit/s", Fixtures + "pal_25m_3frames.dv", 144000, 3},
        {"ffmpeg 525/60 25 Mbit/s", Fixtures + "ntsc_25m_3frames.dv", 120000, 3},
        {"ffmpeg 625/50 50 Mbit/s", Fixtures + "pal_50m_2frames.dv", 288000, 2},
        {"ffmpeg 525/60 50 Mbit/s", Fixtures + "ntsc_50m_2frames.dv", 240000, 2},
        {"generated pal", Generate("pal.dv", {"--system", "pal", "--frames", "5"}), 144000, 5},
        {"generated ntsc", Generate("ntsc.dv", {"--system", "ntsc", "--frames", "4"}), 120000, 4},
        {"generated pal50", Generate("pal50.dv", {"--system", "pal50", "--frames", "3"}), 288000, 3},
        {"generated ntsc50", Generate("ntsc50.dv", {"--system", "ntsc50", "--frames", "3"}), 240000, 3},
    };
    for (const Case& c : cases) {
        std::string out = Path("out.dv");
        // The tool refuses an Out that exists, and the cases share one name. On the first pass
        // there is nothing to remove and the result does not matter.
        unlink(out.c_str());
        Program_Result r = Run_Program(Program, {c.In, out}, dir);
        EXPECT_EQ(r.Exit_Code, 0) << c.Name << ": " << r.Out << r.Err;
        EXPECT_EQ(r.Err, "") << c.Name;
        std::uint64_t size = c.Frame_Size * c.Frames;
        EXPECT_EQ(r.Out, Progress_Lines(size, Frame_Starts(0, c.Frame_Size, c.Frames))) << c.Name;
        EXPECT_TRUE(Read_Whole_File(out) == Read_Whole_File(c.In)) << c.Name << ": Out differs from In";
    }
}

// The lines are spelled out here, so this test does not depend on the arithmetic in
// Progress_Lines.
TEST_F(Dv_Fixture, FiveFramesGiveTheirProgress)
{
    std::string in = Generate("five.dv", {"--system", "pal", "--frames", "5"});
    Program_Result r = Run_Program(Program, {in, Path("out.dv")}, dir);
    EXPECT_EQ(r.Exit_Code, 0);
    EXPECT_EQ(r.Out, "0.00%\n20.00%\n40.00%\n60.00%\n80.00%\n");
}

TEST_F(Dv_Fixture, DamagedAndMixedStreams)
{
    struct Case {
        std::string Name;
        std::vector<std::string> Options;
        // Byte ranges of In that Out must hold, back to back.
        std::vector<std::pair<std::uint64_t, std::uint64_t>> Kept;
        std::vector<std::uint64_t> Progress;
        // Bytes written into the generated stream at an offset.
        std::uint64_t Insert_At = 0;
        std::string Insert;
    };
    const std::uint64_t F = 144000;
    // Where the pieces of a stretch without a frame start begin: pieces one block shorter
    // than the frame before them, which the tool drops by their length.
    const auto pieces = [](std::uint64_t from, std::uint64_t length, std::uint64_t frame) {
        std::vector<std::uint64_t> starts;
        for (std::uint64_t at = from; at < from + length; at += frame - 80)
            starts.push_back(at);
        return starts;
    };
    const auto joined = [](std::initializer_list<std::vector<std::uint64_t>> parts) {
        std::vector<std::uint64_t> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const std::uint64_t stretch = 1100000;
    std::vector<Case> cases = {
        {"truncated last frame", {"--frames", "4", "--truncate-last", "1000"},
         {{0, 3 * F}}, Frame_Starts(0, F, 4), 0, ""},
        {"shortened middle frame", {"--frames", "5", "--shorten-frame", "2:5000"},
         {{0, 2 * F}, {3 * F - 5000, 5 * F - 5000}},
         {0, F, 2 * F, 3 * F - 5000, 4 * F - 5000}, 0, ""},
        {"garbage prefix", {"--frames", "3", "--garbage-prefix", "777"},
         {{777, 777 + 3 * F}}, Frame_Starts(777, F, 3), 0, ""},
        {"pal then ntsc", {"--frames", "3", "--append-system", "ntsc:2"},
         {{0, 3 * F}}, {0, F, 2 * F, 3 * F, 3 * F + 120000}, 0, ""},
        // More than the bytes a parser may hold without a frame start, then good frames.
        {"0xFF between frames", {"--frames", "6"},
         {{0, 3 * F}, {3 * F + stretch, 6 * F + stretch}},
         joined({Frame_Starts(0, F, 3), pieces(3 * F, stretch, F), Frame_Starts(3 * F + stretch, F, 3)}),
         3 * F, std::string(stretch, '\xFF')},
        // Less than a frame of 0xFF after a whole frame: the frame is kept, the filler
        // goes out as one piece, dropped by its length with its progress line.
        {"3000 bytes of 0xFF after frame 4", {"--frames", "10"},
         {{0, 5 * F}, {5 * F + 3000, 10 * F + 3000}},
         joined({Frame_Starts(0, F, 5), {5 * F}, Frame_Starts(5 * F + 3000, F, 5)}),
         5 * F, std::string(3000, '\xFF')},
        // Fewer zero bytes than a block between two frames are no empty block: the frame
        // after them is kept.
        {"46 zero bytes after frame 2", {"--frames", "5"},
         {{0, 2 * F}, {2 * F + 46, 5 * F + 46}},
         joined({Frame_Starts(0, F, 2), {2 * F}, Frame_Starts(2 * F + 46, F, 3)}),
         2 * F, std::string(46, '\0')},
        // A rest too short to hold a frame start is not glued onto the last frame.
        {"zero bytes after the last frame", {"--frames", "4"},
         {{0, 4 * F}}, Frame_Starts(0, F, 5), 4 * F, std::string(100, '\0')},
        {"last frame of 500 bytes", {"--frames", "4", "--truncate-last", "143500"},
         {{0, 3 * F}}, Frame_Starts(0, F, 4), 0, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::vector<std::string> options = {"--system", "pal"};
        options.insert(options.end(), c.Options.begin(), c.Options.end());
        std::string in = Generate("in" + std::to_string(n) + ".dv", options);
        std::string out = Path("out" + std::to_string(n++) + ".dv");
        std::string in_bytes = Read_Whole_File(in);
        if (!c.Insert.empty()) {
            in_bytes.insert(c.Insert_At, c.Insert);
            std::ofstream(in, std::ios::binary | std::ios::trunc) << in_bytes;
        }
        std::string expected;
        for (auto [from, to] : c.Kept)
            expected += in_bytes.substr(from, to - from);
        Program_Result r = Run_Program(Program, {in, out}, dir);
        EXPECT_EQ(r.Exit_Code, 0) << c.Name << ": " << r.Out << r.Err;
        EXPECT_EQ(r.Out, Progress_Lines(in_bytes.size(), c.Progress)) << c.Name;
        EXPECT_TRUE(Read_Whole_File(out) == expected) << c.Name << ": Out holds the wrong bytes";
    }
}

// Whatever already stands at the name of Out has to stop the tool: a file, a dangling link, a
// folder or a name with wildcard characters. A missing parent folder gives the same message.
TEST_F(Dv_Fixture, AnExistingOutIsLeftUntouched)
{
    std::string in = Generate("in.dv", {"--frames", "2"});
    std::ofstream(Path("existing.dv")) << "keep me";
    // Opening this link finds no file, yet the name itself is taken.
    ASSERT_EQ(symlink("nowhere/target.dv", Path("dangling.dv").c_str()), 0);
    ASSERT_EQ(mkdir(Path("folder.dv").c_str(), 0755), 0);
    // `*` and `?` are ordinary characters in a file name here, so the name has to be taken
    // literally and not as a pattern.
    std::ofstream(Path("star*?.dv")) << "keep me too";

    struct Case {
        std::string Out;
        std::string Message;
    } cases[] = {
        {Path("existing.dv"), "Error: " + Path("existing.dv") + Out_Error_Tail},
        {Path("dangling.dv"), "Error: " + Path("dangling.dv") + Out_Error_Tail},
        {Path("folder.dv"), "Error: " + Path("folder.dv") + Out_Error_Tail},
        {Path("star*?.dv"), "Error: " + Path("star*?.dv") + Out_Error_Tail},
        {Path("missing/out.dv"), "Error: " + Path("missing/out.dv") + Out_Error_Tail},
    };
    for (const Case& c : cases) {
        Program_Result r = Run_Program(Program, {in, c.Out}, dir);
        EXPECT_EQ(r.Exit_Code, 1) << c.Out;
        // The message is expected on standard output, unlike the write error in the next test,
        // which goes to Err.
        EXPECT_EQ(r.Out, c.Message);
    }
    EXPECT_EQ(Read_Whole_File(Path("existing.dv")), "keep me");
    EXPECT_EQ(Read_Whole_File(Path("star*?.dv")), "keep me too");
    // readlink adds no terminating zero; the zeroed array and the byte held back from the size
    // provide it for the comparison.
    char target[64] = {};
    EXPECT_GT(readlink(Path("dangling.dv").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "nowhere/target.dv");
    struct stat s;
    EXPECT_NE(stat(Path("nowhere/target.dv").c_str(), &s), 0) << "the link's target must not be created";
}


// Fills a file system that is too small for Out. 300k is 307200 bytes, enough for two frames of
// 144000 but not for the 576000 of all four, so a write fails after Out was created.
TEST_F(Dv_Fixture, AFrameThatCannotBeWrittenIsAnError)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system for the test needs root";
    std::string mount_point = Path("small");
    ASSERT_EQ(mkdir(mount_point.c_str(), 0755), 0);
    if (mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=300k") != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    // In is generated outside the small mount, so it takes none of the space meant for Out.
    std::string in = Generate("in.dv", {"--frames", "4"});
    std::string out = mount_point + "/out.dv";
    Program_Result r = Run_Program(Program, {in, out}, dir);
    EXPECT_EQ(r.Exit_Code, 1);
    EXPECT_EQ(r.Err, "Error: " + out + " cannot be written\n");
    // The failed Out stays on disk and may hold some of the frames.
    EXPECT_LT(Read_Whole_File(out).size(), 4u * 144000);
    // The directory cannot be removed while something is mounted in it, so this has to run before
    // TearDown. The checks after the mount are non-fatal, so a failed one still lets the test get
    // here.
    umount(mount_point.c_str());
}

} // namespace
