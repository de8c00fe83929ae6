// File sequences: numbered names continued on disk, and the input they form.
#include <gtest/gtest.h>

#include <unistd.h>

#include "Table_Parser.h"
#include "framework/File__Analyze_Sequences.h"
#include "util/Temp_Folder.h"

namespace QuorvintaTest {
namespace {

// Writes numbered files into a temporary folder and checks which of them are gathered into one
// sequence from the first name. Make_Files creates the files, and Collect runs the name search
// alone, starting from a list that holds just the first name. Other tests call
// Detect_File_Sequence on a parser, which also updates sizes, the end of the outermost element and
// the General fields.
class File_Sequences : public Temp_Folder_Test {
protected:
    // Files prefix + number (width digits) + suffix for first..last, of growing sizes.
    void Make_Files(const std::string& prefix, int first, int last, int width, const std::string& suffix)
    {
        // File n holds n bytes, so a wrong or misplaced file shows up in the sizes as well as in
        // the names.
        for (int n = first; n <= last; ++n) {
            // Room for the widest number used here, 25 digits, and its terminating zero.
            char number[32];
            std::snprintf(number, sizeof number, "%0*d", width, n);
            Write_File(prefix + number + suffix, std::string(std::size_t(n), 'x'));
        }
    }
    OrnLib::TextList Collect(const std::string& first, bool referenced = false)
    {
        OrnLib::TextList names;
        names.push_back(Wide(first));
        Collect_Numbered_Names(names, referenced);
        return names;
    }
};

TEST_F(File_Sequences, Thirty_Numbered_Files_Form_A_Sequence)
{
    Make_Files("shot", 1, 30, 4, ".dpx");
    Table_Parser parser;
    parser.Add(Stream_Video, {});
    parser.Settings.File_Names.push_back(Wide("shot0001.dpx"));
    // The size of the first file alone, shot0001 with one byte; detection has to raise it to the
    // sum of the whole sequence.
    parser.Input_Size = 1;
    Detect_File_Sequence(parser);

    ASSERT_EQ(parser.Settings.File_Names.size(), 30u);
    EXPECT_EQ(parser.Settings.File_Names[29], Wide("shot0030.dpx"));
    ASSERT_EQ(parser.Settings.File_Sizes.size(), 30u);
    EXPECT_EQ(parser.Settings.File_Sizes[9], 10u);
    EXPECT_EQ(parser.Settings.Total_Size, 465u); // 1 + 2 + ... + 30
    EXPECT_EQ(parser.Input_Size, 465u);
    EXPECT_EQ(parser.Element_Stack[0].End, 465u);
    EXPECT_EQ(parser.Get(Stream_General, 0, "FileSize"), "465");

    // One frame per file when the parser keeps no frame number.
    parser.Settle_Streams_Global();
    EXPECT_EQ(parser.Get(Stream_Video, 0, "FrameCount"), "30");
}

TEST_F(File_Sequences, Ten_Files_Are_No_Sequence_Unless_Referenced)
{
    Make_Files("shot", 1, 10, 4, ".dpx");
    Table_Parser parser;
    parser.Settings.File_Names.push_back(Wide("shot0001.dpx"));
    parser.Input_Size = 1;
    Detect_File_Sequence(parser);
    // Ten files leave the parser as it was: one name, the size of one file and no FileSize.
    EXPECT_EQ(parser.Settings.File_Names.size(), 1u);
    EXPECT_EQ(parser.Input_Size, 1u);
    EXPECT_EQ(parser.Get(Stream_General, 0, "FileSize"), "");

    EXPECT_EQ(Collect("shot0001.dpx", true).size(), 10u);
}

TEST_F(File_Sequences, Numbering_Rules)
{
    Make_Files("img", 9, 10, 1, ".png");      // img9, img10: 10 is wider
    Make_Files("frame_", 99, 100, 4, ".exr"); // frame_0099, frame_0100: same width
    Make_Files("take", 1, 2, 1, "_final.png");
    Make_Files("", 1, 3, 4, ".jpg");          // only digits: empty prefix
    Make_Files("gap", 1, 2, 4, "");
    Make_Files("gap", 4, 4, 4, "");           // gap0003 missing
    Make_Files("long", 1, 2, 25, ".raw");      // wider than any 64-bit number

    struct Case {
        const char* First;
        std::size_t Count;
    };
    // The counts include the first name itself. For take1 the text _final stands between number
    // and extension, so take2 is not found; gap0001 stops at gap0002 because the next number is
    // absent, although gap0004 exists.
    const Case cases[] = {
        {"img9.png", 1},
        {"frame_0099.exr", 2},
        {"take1_final.png", 1},
        {"0001.jpg", 3},
        {"gap0001", 2},
        {"long0000000000000000000000001.raw", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Collect(c.First, true).size(), c.Count) << c.First;

    // A name without folder looks in the current folder.
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir(root.c_str()), 0);
    OrnLib::TextList names;
    names.push_back(u"0001.jpg");
    Collect_Numbered_Names(names, true);
    // The current folder belongs to the whole process, so it is restored before the next ASSERT,
    // which would leave the test early and keep later tests in the temporary folder.
    EXPECT_EQ(::chdir(previous), 0);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[2], u"0003.jpg");
}

} // namespace
} // namespace QuorvintaTest
