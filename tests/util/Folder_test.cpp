/*
 * Runs Folder against real files in a temporary folder made afresh for each test. Expected results
 * are written as short relative names, which Expect turns into full paths under root before the
 * lists are compared. The comparison is by position, so these cases fix the order of a listing as
 * well as its content.
 */
#include "util/Folder.h"

#include "Temp_Folder.h"

#include <unistd.h>

using OrnLib::Folder;
using OrnLib::WideText;

namespace {

class FolderTest : public Temp_Folder_Test {
protected:
    // Keeps the order given, so callers must list the names in the order the listing returns them.
    std::vector<WideText> Expect(std::initializer_list<const char*> relatives) const
    {
        std::vector<WideText> out;
        for (const char* r : relatives)
            out.push_back(Wide(r));
        return out;
    }
};

} // namespace

TEST_F(FolderTest, IsFolder)
{
    Make_Folder("sub");
    Write_File("file", "");
    ASSERT_EQ(::symlink(Native("sub").c_str(), Native("link").c_str()), 0);
    EXPECT_TRUE(Folder::Is_Folder(Wide("sub")));
    EXPECT_TRUE(Folder::Is_Folder(Wide("link")));
    EXPECT_FALSE(Folder::Is_Folder(Wide("file")));
    EXPECT_FALSE(Folder::Is_Folder(Wide("missing")));
    EXPECT_FALSE(Folder::Is_Folder(WideText()));
}

TEST_F(FolderTest, ListingOptions)
{
    Write_File("x.mp4", "");
    Write_File(".cfg", "");
    Make_Folder("sub");
    Write_File("sub/y.mp4", "");
    Write_File("sub/.z", "");
    // Wide("") is root with a final slash, and the slash is not doubled in the results.
    EXPECT_EQ(Folder::List_Files(Wide(""), 0), Expect({"x.mp4"}));
    // The folder part comes back as it was written: "." is kept and gives "./x.mp4".
    EXPECT_EQ(Folder::List_Files(Wide("."), 0), Expect({"./x.mp4"}));
    EXPECT_EQ(Folder::List_Files(Wide(""), Folder::List_Hidden), Expect({".cfg", "x.mp4"}));
    EXPECT_EQ(Folder::List_Files(Wide(""), Folder::List_Recursive), Expect({"sub/y.mp4", "x.mp4"}));
    // The order is that of the whole names: "." sorts before "s", and "s" before "x", so files
    // from sub stand between the two at the top.
    EXPECT_EQ(Folder::List_Files(Wide(""), Folder::List_Recursive | Folder::List_Hidden),
              Expect({".cfg", "sub/.z", "sub/y.mp4", "x.mp4"}));
    EXPECT_EQ(Folder::List_Files(Wide("sub"), 0), Expect({"sub/y.mp4"}));
}

TEST_F(FolderTest, Patterns)
{
    Write_File("a.mpls", "");
    Write_File("b.mpls", "");
    Write_File("c.m2ts", "");
    Write_File("[1].mpls", "");
    Make_Folder("d.mpls");
    Write_File("d.mpls/inner", "");
    // "[" sorts before the small letters. The folder d.mpls matches the pattern too but is left
    // out.
    EXPECT_EQ(Folder::List_Files(Wide("*.mpls"), 0), Expect({"[1].mpls", "a.mpls", "b.mpls"}));
    EXPECT_EQ(Folder::List_Files(Wide("?.m2ts"), 0), Expect({"c.m2ts"}));
    // A matching folder is not listed; its content is with recursion.
    EXPECT_EQ(Folder::List_Files(Wide("d*"), Folder::List_Recursive), Expect({"d.mpls/inner"}));
    // "[" is a plain character, not a set.
    EXPECT_EQ(Folder::List_Files(Wide("[1]*"), 0), Expect({"[1].mpls"}));
    // Read as a set, "[1]*" would look for names starting with "1". No name here does, which this
    // line confirms.
    EXPECT_TRUE(Folder::List_Files(Wide("1*"), 0).empty());
    // An exact name lists that file.
    EXPECT_EQ(Folder::List_Files(Wide("c.m2ts"), 0), Expect({"c.m2ts"}));
    EXPECT_TRUE(Folder::List_Files(Wide("*.none"), 0).empty());
    EXPECT_TRUE(Folder::List_Files(Wide("missing/*"), 0).empty());
}

TEST_F(FolderTest, SymbolicLinkLoopEndsTheListing)
{
    // sub/up points back at the top: following it would never end.
    Make_Folder("sub");
    Write_File("sub/y", "");
    Write_File("x", "");
    ASSERT_EQ(::symlink(root.c_str(), Native("sub/up").c_str()), 0);
    ASSERT_EQ(::symlink(Native("x").c_str(), Native("sub/to_x").c_str()), 0);
    ASSERT_EQ(::symlink(Native("sub/self").c_str(), Native("sub/self").c_str()), 0);
    // The link up leads to a folder and is neither entered nor listed. The link to_x appears under
    // its own name, and self, which resolves to nothing, is still listed as an entry.
    EXPECT_EQ(Folder::List_Files(Wide(""), Folder::List_Recursive),
              Expect({"sub/self", "sub/to_x", "sub/y", "x"}));
}

TEST_F(FolderTest, RelativeNamesAndUtf8)
{
    Make_Folder("rel");
    Write_File("rel/caf\xC3\xA9.dv", "");
    Write_File("rel/bad\xFF.dv", ""); // no text names it: left out
    char* previous = ::getcwd(nullptr, 0);
    // The current folder belongs to the whole process, so both listings are taken first and
    // compared after it is restored.
    ASSERT_EQ(::chdir(Native("rel").c_str()), 0);
    std::vector<WideText> found = Folder::List_Files(u"*.dv", 0);
    std::vector<WideText> relative = Folder::List_Files(u"./*.dv", 0);
    ASSERT_EQ(::chdir(previous), 0);
    std::free(previous);
    // A pattern without a folder gives absolute names.
    EXPECT_EQ(found, Expect({"rel/caf\xC3\xA9.dv"}));
    // With "./" in the pattern the names stay relative.
    EXPECT_EQ(relative, std::vector<WideText>{u"./caf\u00E9.dv"});
}
