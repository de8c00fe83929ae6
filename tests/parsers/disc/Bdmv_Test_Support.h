// What the Blu-ray tests share: the trees of the generator (tools/make_bdmv_lib.h) in a
// temporary folder, and the analysis of a name by the engine with every nested
// analysis logged.
#pragma once

#include "engine/Engine_Test_Support.h"
#include "framework/Feed_Helper.h"
#include "fuzz/Nested_Open_Log.h"
#include "parsers/disc/File_Bdmv.h"
#include "parsers/video/Video_Fixture_Report.h"
#include "tools/make_bdmv_lib.h"

#include <sys/stat.h>
#include <unistd.h>

namespace BdmvTest {

using namespace QuorvintaLib;

using Fields = std::map<std::string, std::string>;

inline const std::string Small_M2ts = std::string(QUORVINTA_FIXTURES) + "/disc/small.m2ts";

inline BdmvGen::Stream Video_1011()
{
    BdmvGen::Stream s;
    s.Pid = 0x1011;
    s.Coding_Type = 0x1B;
    s.Video_Format = 7;
    s.Frame_Rate = 3;
    s.Aspect_Ratio = 2;
    return s;
}

// "disc1": clip 00000 with small.m2ts, one playlist, a BDSVM and a BDJO folder.
inline BdmvGen::Tree Disc1()
{
    std::string root, error;
    std::optional<BdmvGen::Tree> tree = BdmvGen::Parse_Command_Line(
        {"disc1", "--stream-file", Small_M2ts, "--stream", "0x1011:video:0x1B:7:3:2", "--stream",
         "0x1100:audio:0x81:3:1:eng", "--stream", "0x1200:text:0x90:fra", "--bdsvm", "--bdjo"},
        root, error);
    EXPECT_TRUE(tree) << error;
    return tree.value_or(BdmvGen::Tree{});
}

inline std::string Get(const Fields& f, const std::string& key)
{
    const auto found = f.find(key);
    return found == f.end() ? "(absent)" : found->second;
}

// The position of the stream of `kind` whose ID is `id`; -1 when none.
inline int Stream_With_Id(const Fields& f, const std::string& kind, const std::string& id)
{
    for (int s = 0; s < std::stoi(Get(f, kind + "/count")); ++s)
        if (Get(f, kind + "/" + std::to_string(s) + "/ID") == id)
            return s;
    return -1;
}

class Bdmv : public Engine_Test::Folder_Test {
protected:
    // The report of an analysis of `path`, every nested analysis logged in `opened`. A
    // FIFO opened by mistake would block the run: the test runner's own time limit then
    // fails it, so no timing of ours is involved.
    Fields Report(const std::string& path, const char16_t* parse_targeted = nullptr)
    {
        Nested_Open_Log::Scope log;
        Quorvinta_Internal instance;
        if (parse_targeted)
            instance.Apply_Option(u"File_Bdmv_ParseTargetedFile", parse_targeted);
        instance.Run_On_Name(OrnLib::WideText::Text_Of_Utf8(path));
        opened = log.Names();
        return VideoTest::Fields_Of(instance);
    }

    std::string Disc(const BdmvGen::Tree& tree, const std::string& name = "disc1")
    {
        EXPECT_TRUE(BdmvGen::Write_Tree(Native(name), tree));
        return Native(name + "/BDMV");
    }

    std::size_t Opened_Count(const std::string& tail) const
    {
        std::size_t n = 0;
        for (const std::string& name : opened)
            n += name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
        return n;
    }

    std::vector<std::string> opened;
};

} // namespace BdmvTest
