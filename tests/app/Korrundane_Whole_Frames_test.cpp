// korrundane end to end on damaged streams of each DV system: Out holds exactly the
// whole frames of In of the nominal size, back to back, in the order of In (the whole
// frames found from the bytes alone by tools/dv_whole_frames.h).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/Dv_Damages.h"
#include "app/Run_Program.h"
#include "tools/dv_whole_frames.h"
#include "tools/make_dv_lib.h"

namespace {

// Damages a five-frame stream of each DV system in each listed way, runs the program on the result
// and compares its output file with the whole frames computed separately from the same input
// bytes. The fixture gives the test a fresh temporary directory, which holds both streams and the
// captured program output, and removes it afterwards.
const std::string Program = QUORVINTA_BINARY_DIR "/app/korrundane";

using namespace DvDamage;

struct Whole_Frames_Fixture : ::testing::Test {
    std::string dir;
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the pattern must be a writable array, and
        // dir is taken from it only after the call succeeded.
        char pattern[] = "/tmp/korrundane_whole_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        std::string command = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
};

} // namespace

TEST_F(Whole_Frames_Fixture, OutHoldsExactlyTheWholeFramesOfIn)
{
    int n = 0;
    for (const System& s : Systems()) {
        const Bytes base = Generate({"--system", s.Name, "--frames", "5"});
        for (const Damage& damage : Damages()) {
            SCOPED_TRACE(std::string(s.Name) + ": " + damage.Name);
            const Bytes in = damage.Make(base, s);
            const std::vector<DvWhole::Frame> whole = DvWhole::Whole_Frames(in);
            std::size_t nominal = 0;
            // The comparison adds 1 or 0, so whole frames of another length are found but not
            // counted. The count is then held against the damage's own figure, which checks the
            // test input before the program is judged.
            for (const DvWhole::Frame& frame : whole)
                nominal += frame.Length == s.Frame;
            EXPECT_EQ(nominal, damage.Whole);

            const std::string in_name = dir + "/in" + std::to_string(n) + ".dv";
            // Only the second name advances n, so both files of a case share a number: in0.dv with
            // out0.dv, then in1.dv with out1.dv.
            const std::string out_name = dir + "/out" + std::to_string(n++) + ".dv";
            // The temporary stream is destroyed at the end of this statement, which flushes and
            // closes the file before the program opens it.
            std::ofstream(in_name, std::ios::binary).write(reinterpret_cast<const char*>(in.data()),
                                                           std::streamsize(in.size()));
            const Program_Result r = Run_Program(Program, {in_name, out_name}, dir);
            EXPECT_EQ(r.Exit_Code, 0) << r.Out << r.Err;
            const std::string out = Read_Whole_File(out_name);
            const Bytes kept = DvWhole::Kept_Frames(in, s.Frame);
            EXPECT_EQ(out.size(), kept.size());
            EXPECT_TRUE(out == std::string(kept.begin(), kept.end())) << "Out is not the whole frames of In";
            unlink(in_name.c_str());
            unlink(out_name.c_str());
        }
    }
}
