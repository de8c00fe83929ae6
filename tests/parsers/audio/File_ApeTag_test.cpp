// File_ApeTag: versions 1000 and 2000, with and without header, the key table, the split
// rule and values that are not UTF-8.
#include <gtest/gtest.h>

#include "parsers/audio/Tag_Test_Cases.h"

using namespace TagTest;

namespace {

Ape_Item Bytes_Item(std::string key, Bytes value)
{
    Ape_Item item{std::move(key), std::move(value)};
    return item;
}

} // namespace

TEST(File_ApeTag, Cases_Of_The_Items)
{
    const std::vector<Tag_Case> cases = {
        {"version 2000 with header", Build_Ape({Item("Artist", "A"), Item("Track", "3/12"), Item("Disk", "2")}),
         {"General 0: Performer = A", "General 0: Track/Position = 3", "General 0: Track/Position_Total = 12",
          "General 0: Part/Position = 2", "Audio 0: StreamKind = Audio"},
         {"Part/Position_Total"}},
        {"unlisted key", Build_Ape({Item("MyKey", "v")}), {"General 0: MYKEY = v"}, {}},
        {"version 1000 without header", Build_Ape({Item("Title", "t1"), Item("Year", "1990")}, 1000, false),
         {"General 0: Title = t1", "General 0: Recorded_Date = 1990"}, {}},
        {"version 2000 without header", Build_Ape({Item("Album", "al")}, 2000, false), {"General 0: Album = al"}, {}},
        {"value not UTF-8", Build_Ape({Bytes_Item("Title", {'a', 0xC3, 0x28}), Item("Genre", "g")}),
         {"General 0: Genre = g"}, {"Title"}},
        {"replay gain", Build_Ape({Item("REPLAYGAIN_TRACK_GAIN", "-3.1 dB"), Item("replaygain_album_gain", "-4 dB")}),
         {"Audio 0: ReplayGain_Gain = -3.10", "General 0: REPLAYGAIN_ALBUM_GAIN = -4 dB"}, {}},
        {"audio keys", Build_Ape({Item("MP3GAIN_UNDO", "+001,+001,N")}), {"Audio 0: MP3Gain, Undo = +001,+001,N"}, {}},
    };
    for (const Tag_Case& c : cases)
        Check_Case(Tag_Kind::ApeTag, c);
}

TEST(File_ApeTag, Cut_Tag_Keeps_The_Items_Read)
{
    // An item is read once 32 bytes are in the buffer (so that a footer would show).
    Bytes tag = Build_Ape({Item("Title", std::string(30, 't')), Item("Artist", "a")});
    tag.resize(tag.size() - 40); // the footer and part of the last item
    const Tag_Run run = Run_Tag(Tag_Kind::ApeTag, tag);
    EXPECT_NE(run.Lines.find("General 0: Title = " + std::string(30, 't') + "\n"), std::string::npos) << run.Lines;
    EXPECT_FALSE(run.Done_Before_Conclusion);
}
