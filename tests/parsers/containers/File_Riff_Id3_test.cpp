// The ID3 chunks of WAVE: the chunk's tag is read by the ID3v2 parser and its General
// fields merged (the host completes "Track" as "Title"); a chunk longer than its tag
// gives nothing of what follows the tag.
#include "parsers/containers/Riff_Test_Support.h"

#include "parsers/audio/Tag_Writer.h"

TEST(File_Riff_Id3, Id3_Chunk_Tag_Is_Merged)
{
    TagTest::Bytes tag = TagTest::Build(TagTest::Tag{3, {TagTest::Text("TIT2", "wave title"), TagTest::Text("TPE1", "P")}});
    // What the chunk holds after its tag is no frame of it.
    TagTest::Append(tag, TagTest::Frame_Bytes(3, TagTest::Text("TALB", "after")));
    const RiffTest::Wave_Format pcm;
    for (const char* id : {"id3 ", "ID3 "}) {
        const std::string described = RiffTest::Describe(RiffTest::Wave(
            RiffTest::Concat({RiffTest::Fmt(pcm), RiffTest::Data(RiffTest::Samples(400)), RiffTest::Chunk(id, tag)})));
        EXPECT_TRUE(RiffTest::Has(described, "General 0: Title = wave title")) << described;
        EXPECT_TRUE(RiffTest::Has(described, "General 0: Performer = P")) << described;
        EXPECT_EQ(described.find("after"), std::string::npos) << described;
    }
}
