// Tags built to break a reader: sizes that claim more than the tag holds, runs of
// unsynchronisation pairs, APE items without an end. Each parse stays inside the tag
// and writes nothing it did not read.
#include <gtest/gtest.h>

#include "parsers/audio/Tag_Test_Cases.h"

using namespace TagTest;

namespace {

// A tag of 100 bytes after its header (before unsynchronisation) whose first frame
// claims 0x7FFFFFFF bytes. Version 3 unsynchronises the whole tag, its frame headers
// included; version 4 the frame alone.
Bytes Huge_Frame(std::uint8_t version, bool unsynchronised)
{
    Frame f = Text("TIT2", "huge");
    f.Size_Override = 0x7FFFFFFF;
    f.Unsynchronise = unsynchronised && version == 4;
    Tag tag{version, {f}};
    tag.Unsynchronise = unsynchronised && version == 3;
    tag.Padding = 100 - Frame_Bytes(version, f).size();
    tag.Size_Override = 100;
    return Build(tag);
}

} // namespace

TEST(Tag_Hostile, Extended_Header_Longer_Than_The_Tag)
{
    for (const std::uint8_t version : {3, 4}) {
        Tag tag{version, {Text("TIT2", "never")}};
        tag.Extended = true;
        tag.Extended_Size_Override = 0x7F7F7F7F;
        Bytes bytes = Build(tag);
        // What the host feeds after the tag must not be taken for frames either.
        Append(bytes, Frame_Bytes(version, Text("TPE1", "after")));
        const Tag_Run run = Run_Tag(Tag_Kind::Id3v2, bytes);
        EXPECT_TRUE(run.Done_Before_Conclusion) << int(version);
        EXPECT_EQ(Written_Lines(run.Lines), "") << int(version);
    }
}

TEST(Tag_Hostile, Frame_Declaring_More_Than_The_Tag)
{
    for (const auto& [version, unsynchronised] : {std::pair{3, false}, {4, false}, {3, true}, {4, true}}) {
        SCOPED_TRACE(std::to_string(version) + (unsynchronised ? " unsynchronised" : ""));
        Bytes bytes = Huge_Frame(std::uint8_t(version), unsynchronised);
        const bool header_kept = !(unsynchronised && version == 3);
        Append(bytes, Frame_Bytes(std::uint8_t(version), Text("TPE1", "after")));
        for (const std::size_t block : {0, 1, 7}) {
            const Tag_Run run = Run_Tag(Tag_Kind::Id3v2, bytes, block);
            EXPECT_TRUE(run.Done_Before_Conclusion) << block;
            EXPECT_EQ(run.Lines.find("after"), std::string::npos) << run.Lines;
            // The frame is cut at the tag's end: its text runs into the padding. (The
            // unsynchronised version 3 header has a zero after each FF of its size, which
            // then reads as flags that mark the frame compressed: it is passed over.)
            if (header_kept) {
                EXPECT_NE(run.Lines.find("General 0: Track = huge\n"), std::string::npos) << run.Lines;
            }
        }
    }
}

TEST(Tag_Hostile, Frame_Of_Unsynchronisation_Pairs)
{
    Frame f{"TIT2", {Latin1}};
    f.Body.insert(f.Body.end(), 4000, 0xFF);
    Tag tag{3, {f}};
    tag.Unsynchronise = true; // every FF is followed by a 00 when stored
    const Bytes bytes = Build(tag);
    const Tag_Run run = Run_Tag(Tag_Kind::Id3v2, bytes);
    EXPECT_TRUE(run.Done_Before_Conclusion);
    EXPECT_EQ(Run_Tag(Tag_Kind::Id3v2, bytes, 7).Lines, run.Lines);
}

TEST(Tag_Hostile, Ape_Item_Of_Value_Size_All_Ones)
{
    Ape_Item huge = Item("Title", "t");
    huge.Size_Override = 0xFFFFFFFF;
    const Tag_Run run = Run_Tag(Tag_Kind::ApeTag, Build_Ape({Item("Album", "al"), huge}));
    EXPECT_NE(run.Lines.find("General 0: Album = al\n"), std::string::npos) << run.Lines;
    EXPECT_EQ(run.Lines.find("Title"), std::string::npos) << run.Lines;
}

TEST(Tag_Hostile, Ape_Key_Without_Its_Zero)
{
    Ape_Item open = Item("Titlexxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "");
    open.Key_Terminated = false;
    Bytes bytes = Build_Ape({open}, 1000, false);
    bytes.resize(bytes.size() - 32); // no footer: nothing ends the key
    const Tag_Run run = Run_Tag(Tag_Kind::ApeTag, bytes, 3);
    EXPECT_EQ(Written_Lines(run.Lines), "");
}

TEST(Tag_Hostile, Lyrics3v2_Size_Digits)
{
    for (const char* digits : {"99999", "abcde"}) {
        const Bytes bytes = Lyrics3v2({{"EAL", "al", digits}, {"INF", "i", ""}});
        const Tag_Run run = Run_Tag(Tag_Kind::Lyrics3v2, bytes, 1);
        EXPECT_TRUE(run.Done_Before_Conclusion) << digits;
        EXPECT_EQ(run.Lines.find("Performer"), std::string::npos) << run.Lines;
    }
}
