// The command line of korrundane: arguments, messages, their streams and exit codes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/Run_Program.h"

namespace {

// The macro has to expand to a string literal, since it is joined to the next one at compile time.
const std::string Program = QUORVINTA_BINARY_DIR "/app/korrundane";

const std::string Banner = "Quorvinta_FrameList 0.1.0\n";
const std::string Usage = "Usage: korrundane In Out\n"
                          "-h, --Help                   : This help message\n"
                          "-v, --Version                : Version\n";

// The directory holds text.txt alone, so missing.dv and out.dv do not exist when a test starts.
struct Cli_Fixture : ::testing::Test {
    std::string dir;
    void SetUp() override
    {
        char pattern[] = "/tmp/korrundane_cli_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        std::ofstream(dir + "/text.txt") << "This is not a media file at all.\n";
    }
    void TearDown() override
    {
        std::string command = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    bool Exists(const std::string& name)
    {
        // lstat does not follow links, so even a dangling link counts as existing.
        struct stat s;
        return lstat((dir + "/" + name).c_str(), &s) == 0;
    }
};

struct Cli_Case {
    const char* Name;
    std::vector<std::string> Args;
    int Exit_Code;
    std::string Out;
    std::string Err;
};

// The cases fix which rule wins: help over version, either of them over two file names, but too
// many names over help. An empty or invalid UTF-8 argument takes no place, so three arguments can
// still be just In and Out. An In that cannot be opened is reported on Err, one that is not DV on
// Out.
TEST_F(Cli_Fixture, ArgumentsAndMessages)
{
    const Cli_Case cases[] = {
        {"no arguments", {}, 1, Banner + Usage, ""},
        {"-v", {"-v"}, 0, Banner, ""},
        {"--VERSION", {"--VERSION"}, 0, Banner, ""},
        {"-h", {"-h"}, 0, Banner + Usage, ""},
        {"-H", {"-H"}, 0, Banner + Usage, ""},
        {"--Help", {"--Help"}, 0, Banner + Usage, ""},
        {"-v -h", {"-v", "-h"}, 0, Banner + Usage, ""},
        {"one name", {"text.txt"}, 1, Banner + Usage, ""},
        {"two names then -v", {"text.txt", "out.dv", "-v"}, 0, Banner, ""},
        {"three names then -h", {"a", "b", "c", "-h"}, 1, "Error: too many file names\n", ""},
        {"empty first argument", {"", "missing.dv", "out.dv"}, 1, "",
         "Error: missing.dv can not be open\n"},
        {"invalid UTF-8 counts as not given", {"\xFF\xFE", "missing.dv", "out.dv"}, 1, "",
         "Error: missing.dv can not be open\n"},
        {"missing In", {"missing.dv", "out.dv"}, 1, "", "Error: missing.dv can not be open\n"},
        {"non-DV In", {"text.txt", "out.dv"}, 1, "Error: text.txt is not a DV file\n", ""},
    };
    for (const Cli_Case& c : cases) {
        // The table's relative names refer to files in `dir`, and the messages repeat them as
        // given.
        Program_Result r = Run_Program(Program, c.Args, dir);
        EXPECT_EQ(r.Exit_Code, c.Exit_Code) << c.Name;
        EXPECT_EQ(r.Out, c.Out) << c.Name;
        EXPECT_EQ(r.Err, c.Err) << c.Name;
        // The cases share one directory, so an Out left by one would also fail the cases after it.
        EXPECT_FALSE(Exists("out.dv")) << c.Name << ": Out must not be created";
    }
}

} // namespace
