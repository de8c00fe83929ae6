// File_Lyrics3 and File_Lyrics3v2: both versions, with the tag's length given by the host.
#include <gtest/gtest.h>

#include "parsers/audio/Tag_Test_Cases.h"

using namespace TagTest;

// Tags are built in memory, run through the parser of their version, and the lines it reports are
// compared with the expected ones. Version 1 is also fed in small blocks and at a length below its
// minimum, while version 2 gets field sizes that are right, too large or not numeric.
TEST(File_Lyrics3, Version_1)
{
    const Bytes tag = Lyrics3v1("la la");
    // LYRICSBEGIN takes 11 bytes, the text 5 and LYRICSEND 9, so a tag without text would have 20.
    ASSERT_EQ(tag.size(), 25u);
    const Tag_Run run = Run_Tag(Tag_Kind::Lyrics3, tag);
    EXPECT_TRUE(run.Recognised);
    EXPECT_NE(run.Lines.find("Text 0: Codec = Lyrics3\n"), std::string::npos) << run.Lines;
    EXPECT_EQ(Written_Lines(run.Lines), "Text 0: Codec = Lyrics3\n");
    // These blocks are shorter than either marker, so both arrive in pieces.
    for (const std::size_t block : {1, 3, 7})
        EXPECT_EQ(Run_Tag(Tag_Kind::Lyrics3, tag, block).Lines, run.Lines) << block;
}

TEST(File_Lyrics3, Version_1_Below_20_Bytes_Is_Refused)
{
    const Bytes tag(19, 'L');
    const Tag_Run run = Run_Tag(Tag_Kind::Lyrics3, tag);
    EXPECT_FALSE(run.Recognised);
    EXPECT_EQ(run.Lines, "");
}

TEST(File_Lyrics3v2, Cases_Of_The_Fields)
{
    // A third member that is not empty is the size written for its field. 99999 leaves "cut"
    // ending with the tag, and abcde loses that field but not the ETT after it.
    const std::vector<Tag_Case> cases = {
        {"the fields",
         Lyrics3v2({{"IND", "110", ""}, {"EAL", "Album A", ""}, {"EAR", "Artist B", ""}, {"ETT", "Title C", ""},
                    {"INF", "Info", ""}, {"LYR", "[00:01]la", ""}, {"AUT", "who", ""}}),
         {"General 0: Album = Album A", "General 0: Performer = Artist B", "General 0: Title = Title C",
          "General 0: Comment = Info", "Text 0: Codec = Lyrics3v2"},
         {"110", "who"}},
        {"size past the tag", Lyrics3v2({{"EAL", "Album A", ""}, {"EAR", "cut", "99999"}}),
         {"General 0: Album = Album A", "General 0: Performer = cut"}, {}},
        {"size not digits", Lyrics3v2({{"EAR", "", "abcde"}, {"ETT", "t", ""}}), {"General 0: Title = t"},
         {"Performer"}},
    };
    for (const Tag_Case& c : cases)
        Check_Case(Tag_Kind::Lyrics3v2, c);
}

TEST(File_Lyrics3v2, The_Footer_Ends_The_Tag)
{
    // The parser must not wait for the rest of the 99999 bytes announced.
    const Tag_Run run = Run_Tag(Tag_Kind::Lyrics3v2, Lyrics3v2({{"EAR", "cut", "99999"}}));
    EXPECT_TRUE(run.Done_Before_Conclusion);
}
