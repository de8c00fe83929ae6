// The command-line program that parser tests run on fixtures: it prints the fields of
// what it analysed, one "Kind N: Name = Value" line each.
#include "Engine_Test_Support.h"

#include <cstdio>
#include <sys/wait.h>

namespace Engine_Test {
namespace {

struct Tool_Run {
    int Exit_Code = -1;
    std::string Output;
};

Tool_Run Run_Tool(const std::string& arguments)
{
    Tool_Run run;
    const std::string command = std::string(QUORVINTA_BINARY_DIR) + "/tools/quorvinta_info " + arguments + " 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        run.Output.append(chunk, got);
    int status = ::pclose(pipe);
    run.Exit_Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

bool Has_Line(const std::string& output, const std::string& line)
{
    return ("\n" + output).find("\n" + line + "\n") != std::string::npos;
}

class Quorvinta_Info_Tool_Test : public Folder_Test {};

TEST_F(Quorvinta_Info_Tool_Test, PrintsTheFieldsOfAnEmptyAndOfANonMediaFile)
{
    Write_File("empty.bin", "");
    Write_File("note.txt", "Nothing but a line of text.\n");

    Tool_Run empty = Run_Tool("'" + Native("empty.bin") + "'");
    EXPECT_EQ(empty.Exit_Code, 0);
    EXPECT_TRUE(Has_Line(empty.Output, "General 0: FileSize = 0")) << empty.Output;
    EXPECT_TRUE(Has_Line(empty.Output, "General 0: CompleteName = " + Native("empty.bin"))) << empty.Output;

    Tool_Run note = Run_Tool("--stable '" + Native("note.txt") + "'");
    EXPECT_EQ(note.Exit_Code, 0);
    EXPECT_TRUE(Has_Line(note.Output, "General 0: FileSize = 28")) << note.Output;
    EXPECT_TRUE(Has_Line(note.Output, "General 0: FileExtension = txt")) << note.Output;
    EXPECT_EQ(note.Output.find("CompleteName"), std::string::npos) << note.Output;
    EXPECT_EQ(note.Output.find("Video "), std::string::npos) << note.Output;
}

TEST_F(Quorvinta_Info_Tool_Test, OptionsAndErrors)
{
    Write_File("bz.bin", "BZh91AY&SY" + std::string(30, 'z'));
    Tool_Run run = Run_Tool("--events --ParseSpeed=0.5 '" + Native("bz.bin") + "'");
    EXPECT_EQ(run.Exit_Code, 0);
    EXPECT_TRUE(Has_Line(run.Output, "General 0: Format = BZip2")) << run.Output;

    EXPECT_EQ(Run_Tool("'" + Native("absent.bin") + "'").Exit_Code, 1);
    EXPECT_EQ(Run_Tool("").Exit_Code, 2);
    EXPECT_EQ(Run_Tool("--no-such-switch x").Exit_Code, 2);
}

} // namespace
} // namespace Engine_Test
