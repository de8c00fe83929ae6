// File_Id3: ID3v1, ID3v1.1 and the "TAG+" extension, from the tag writer.
#include <gtest/gtest.h>

#include "parsers/audio/Tag_Test_Cases.h"

using namespace TagTest;

namespace {

// The spaces after the title are deliberate: the expected Track is "Song" without them. The other
// builders start from this tag and change only what their case needs.
Id3v1 Song()
{
    Id3v1 tag;
    tag.Title = "Song      ";
    tag.Artist = "Band";
    tag.Year = "1999";
    tag.Comment = "Nice";
    tag.Track = 7;
    tag.Genre = 17;
    return tag;
}

Id3v1 With(Id3v1 tag, std::uint8_t genre)
{
    tag.Genre = genre;
    return tag;
}

Id3v1 Full_Comment()
{
    Id3v1 tag = Song();
    // The comment fills all 30 bytes of its field. ID3v1.1 keeps the track number in the last of
    // them behind a zero byte, so a full comment leaves no room for a track.
    tag.Track = 0;
    tag.Comment = "abcdefghijklmnopqrstuvwxyz0123";
    return tag;
}

Id3v1 Extended()
{
    Id3v1 tag = Song();
    // The title is exactly 30 characters, so "tail" from the extension must follow without a gap.
    tag.Title = "abcdefghijklmnopqrstuvwxyz012x";
    tag.Artist = "Band ";
    tag.Extended = true;
    tag.Title_More = "tail";
    tag.Genre_Text = "Sludge  ";
    return tag;
}

} // namespace

TEST(File_Id3, Cases_Of_The_Blocks)
{
    const std::vector<Tag_Case> cases = {
        {"ID3v1.1", Build(Song()),
         {"General 0: Track = Song", "General 0: Performer = Band", "General 0: Recorded_Date = 1999",
          "General 0: Comment = Nice", "General 0: Track/Position = 7", "General 0: Genre = 17"},
         {"Album"}},
        {"genre 0", Build(With(Song(), 0)), {"General 0: Track = Song"}, {"Genre"}},
        {"genre 255", Build(With(Song(), 255)), {"General 0: Track = Song"}, {"Genre"}},
        {"comment of 30 bytes", Build(Full_Comment()), {"General 0: Comment = abcdefghijklmnopqrstuvwxyz0123"},
         {"Track/Position"}},
        {"TAG+", Build(Extended()),
         {"General 0: Track = abcdefghijklmnopqrstuvwxyz012xtail", "General 0: Performer = Band",
          "General 0: Genre = Sludge / 17"},
         {}},
    };
    // Genres 0 and 255 both expect no Genre line, while 17 is written as a number.
    for (const Tag_Case& c : cases)
        Check_Case(Tag_Kind::Id3, c);
}

TEST(File_Id3, Short_Block_Writes_Nothing)
{
    Bytes tag = Build(Song());
    // The first 100 bytes still hold the marker, title, artist and year in full, so a parser that
    // wrote fields before checking for 128 bytes would fail here.
    tag.resize(100);
    const Tag_Run run = Run_Tag(Tag_Kind::Id3, tag);
    EXPECT_FALSE(run.Recognised);
    EXPECT_EQ(run.Lines, "");
}
