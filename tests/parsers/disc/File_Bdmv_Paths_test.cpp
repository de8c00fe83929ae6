// Blu-ray structures named in every spelling a user types: a playlist or a clip
// information file from its own folder or from the BDMV folder, the BDMV folder with
// the separator that shell completion adds, "." in it, "BDMV" in the disc's folder;
// and the streams an Ultra HD disc lists.
#include "parsers/disc/Bdmv_Test_Support.h"

#include <cstdlib>

using namespace BdmvTest;

namespace {

// The process works in `folder` for the length of a scope.
class Working_Folder {
public:
    explicit Working_Folder(const std::string& folder)
    {
        char* current = ::getcwd(nullptr, 0);
        Previous = current ? current : "";
        std::free(current);
        EXPECT_EQ(::chdir(folder.c_str()), 0) << folder;
    }
    ~Working_Folder() { EXPECT_EQ(::chdir(Previous.c_str()), 0) << Previous; }
    Working_Folder(const Working_Folder&) = delete;
    Working_Folder& operator=(const Working_Folder&) = delete;

private:
    std::string Previous;
};

// The fields that name the input as it was typed are left out of the comparisons.
Fields Without_Names(Fields fields)
{
    for (const char* name : {"General/0/CompleteName", "General/0/FolderName"})
        fields.erase(name);
    return fields;
}

std::string Difference(const Fields& expected, const Fields& actual)
{
    for (const auto& [key, value] : expected) {
        const auto found = actual.find(key);
        if (found == actual.end())
            return key + " missing (" + value + ")";
        if (found->second != value)
            return key + " = " + found->second + ", expected " + value;
    }
    for (const auto& [key, value] : actual)
        if (!expected.count(key))
            return key + " extra (" + value + ")";
    return "";
}

TEST_F(Bdmv, StructureFilesInEverySpelling)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const std::string bdmv = Disc(Disc1());
    struct Case {
        const char* Folder; // relative to the BDMV folder
        const char* Name;
        const char* Absolute; // relative to the BDMV folder
    };
    const Case cases[] = {
        {"", "PLAYLIST/00000.mpls", "PLAYLIST/00000.mpls"},
        {"PLAYLIST", "00000.mpls", "PLAYLIST/00000.mpls"},
        {"PLAYLIST", "./../PLAYLIST/00000.mpls", "PLAYLIST/00000.mpls"},
        {"", "CLIPINF/00000.clpi", "CLIPINF/00000.clpi"},
        {"CLIPINF", "00000.clpi", "CLIPINF/00000.clpi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Folder) + " " + c.Name);
        const Fields absolute = Without_Names(Report(bdmv + "/" + c.Absolute));
        ASSERT_NE(Get(absolute, "Video/0/Source"), "(absent)");
        Working_Folder in(bdmv + "/" + c.Folder);
        const Fields typed = Report(c.Name);
        EXPECT_EQ(Get(typed, "General/0/CompleteName"), c.Name);
        EXPECT_EQ(Difference(absolute, Without_Names(typed)), "");
    }
}

TEST_F(Bdmv, FolderInEverySpelling)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const std::string bdmv = Disc(Disc1());
    const Fields plain = Report(bdmv);
    ASSERT_EQ(Get(plain, "General/0/Format"), "Blu-ray movie");
    struct Case {
        std::string Folder;
        std::string Name;
    };
    const Case cases[] = {
        {root, bdmv + "/"},
        {root, "disc1/BDMV//"},
        {bdmv, "."},
        {bdmv + "/PLAYLIST", ".."},
        {root + "/disc1", "BDMV"},
        {root + "/disc1", "BDMV/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Folder + " " + c.Name);
        Working_Folder in(c.Folder);
        const Fields typed = Report(c.Name);
        EXPECT_EQ(Difference(Without_Names(plain), Without_Names(typed)), "");
        // A name without a folder of its own is described by its absolute form.
        if (c.Name.find('/') == std::string::npos) {
            EXPECT_EQ(Get(typed, "General/0/CompleteName"), Native("disc1"));
        }
    }
}

// The bytes after a video entry's attributes are no language (on Ultra HD discs they
// are its dynamic range and colour space codes).
TEST_F(Bdmv, VideoEntriesHaveNoLanguage)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Fields f = Report(Disc(Disc1()) + "/PLAYLIST/00000.mpls", u"0");
    EXPECT_EQ(Get(f, "Video/0/Format"), "AVC");
    EXPECT_EQ(Get(f, "Video/0/Language"), "(absent)");
    EXPECT_EQ(Get(f, "Audio/0/Language"), "en");
}

TEST_F(Bdmv, UltraHdVideo)
{
    QuorvintaTest::Global_Settings_Guard restore;
    std::string root_name, error;
    std::optional<BdmvGen::Tree> tree = BdmvGen::Parse_Command_Line(
        {"uhd", "--stream", "0x1011:video:0x24:8:1:3", "--stream", "0x1100:audio:0x81:3:1:eng", "--seconds", "3"},
        root_name, error);
    ASSERT_TRUE(tree) << error;
    const Fields f = Report(Disc(*tree, "uhd"));
    EXPECT_EQ(Get(f, "Video/0/Format"), "HEVC");
    EXPECT_EQ(Get(f, "Video/0/Width"), "3840");
    EXPECT_EQ(Get(f, "Video/0/Height"), "2160");
    EXPECT_EQ(Get(f, "Video/0/Interlacement"), "PPF");
    EXPECT_EQ(Get(f, "Video/0/FrameRate"), "23.976");
    EXPECT_EQ(Get(f, "Video/0/ID"), "4113");
    EXPECT_EQ(Get(f, "Video/0/Standard"), "(absent)");
}

} // namespace
