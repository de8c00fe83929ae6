// The streams of the referenced files merged into the owner's: the reserved streams,
// the places of further streams, codec identifiers, ids under the entry's id, and the
// Menu streams of several programs.
#include "parsers/disc/Linked_Files_Test_Support.h"

#include "parsers/broadcast/Dv_Test_Support.h"

namespace Linked_Test {
namespace {

class Linked_Merge : public Linked_Files_Test {
protected:
    // A described file: "Kind Field=value;..." lines.
    void Describe(const std::string& name, const std::string& lines) { Write_File(name, "QDSC\n" + lines); }
    std::unique_ptr<Quorvinta_Internal> List(const std::string& lines,
                                             const std::vector<std::pair<std::string, std::string>>& options = {})
    {
        Write_File("list.qlst", "QLST\n" + lines);
        return Analyse("list.qlst", options);
    }
};

TEST_F(Linked_Merge, DvFillsTheReservedVideoStream)
{
    const DvTest::Bytes dv = DvTest::Generate({"--frames", "3"});
    Write_File("clip.dv", std::string(dv.begin(), dv.end()));
    for (const char* keep : {"1", "0"}) {
        Write_File("list.qlst", "QLST\nclip.dv\tkind=Video\tlang=fr\trate=24\n");
        Quorvinta_Internal instance;
        instance.Apply_Option(u"File_KeepInfo", W(keep));
        ASSERT_EQ(instance.Run_On_Name(Wide("list.qlst")), 1u);
        ASSERT_EQ(instance.Tally(Stream_Video), 1u) << keep;
        EXPECT_EQ(Field(instance, Stream_General, 0, u"Format"), "QList");
        EXPECT_EQ(Field(instance, Stream_Video, 0, u"Format"), "DV");
        EXPECT_EQ(Field(instance, Stream_Video, 0, u"Width"), "720");
        EXPECT_EQ(Field(instance, Stream_Video, 0, u"Source"), "clip.dv");
        EXPECT_EQ(Field(instance, Stream_Video, 0, u"Source_Info"), "");
        // The entry's frame rate wins; the file's own goes beside it.
        EXPECT_EQ(Field(instance, Stream_Video, 0, u"FrameRate"), "24.000");
        EXPECT_EQ(Field(instance, Stream_Video, 0, u"Language"), "fr");
        // The same format as the file: nothing says what carries it.
        EXPECT_EQ(Field(instance, Stream_Video, 0, u"MuxingMode"), "");
        ASSERT_GE(instance.Tally(Stream_Audio), 1u);
        EXPECT_EQ(Field(instance, Stream_Audio, 0, u"Format"), "PCM");
        EXPECT_EQ(Field(instance, Stream_Audio, 0, u"MuxingMode"), "DV");
        EXPECT_EQ(Field(instance, Stream_Audio, 0, u"Source"), "clip.dv");
        EXPECT_EQ(Field(instance, Stream_Audio, 0, u"Language"), "fr");
    }
}

TEST_F(Linked_Merge, IdsAreTheEntryIdAndTheNestedOnes)
{
    Describe("two.qdsc", "Video Format=AVC;ID=1\nAudio Format=AAC;ID=2\n");
    Describe("one.qdsc", "Video Format=AVC;ID=481\n");
    struct Case {
        const char* Entry;
        const char* Only_Root;
        const char* Video_Id;
        const char* Audio_Id;
    };
    const Case cases[] = {
        {"two.qdsc\tid=3", "0", "3-1", "3-2"},
        // Two streams count as several programs: the ids go under the entry's all the same.
        {"two.qdsc\tid=3", "1", "3-1", "3-2"},
        {"one.qdsc\tid=3", "0", "3-481", ""},
        {"one.qdsc", "0", "481", ""},
        // One program, ids of the root only: what the nested analysis reports stays.
        {"one.qdsc\tid=3", "1", "481", ""},
    };
    for (const Case& c : cases) {
        auto instance = List(std::string(c.Entry) + "\n", {{"File_ID_OnlyRoot", c.Only_Root}});
        EXPECT_EQ(Field(*instance, Stream_Video, 0, u"ID"), c.Video_Id) << c.Entry << " " << c.Only_Root;
        EXPECT_EQ(Field(*instance, Stream_Audio, 0, u"ID"), c.Audio_Id) << c.Entry << " " << c.Only_Root;
        // A single entry makes no Menu stream.
        EXPECT_EQ(instance->Tally(Stream_Menu), 0u);
    }
}

TEST_F(Linked_Merge, ReservedStreamAndCodecIdTellWhatCarriesThem)
{
    Describe("video.qdsc", "General Format=Wrapper\nVideo Format=AVC;CodecID=B\n");
    Describe("same.qdsc", "Video Format=AVC;CodecID=A\n");
    struct Case {
        const char* Entry;
        StreamCategory Kind;
        const char* Codec_Id;
        const char* Muxing_Mode;
    };
    const Case cases[] = {
        // No Audio stream in the file: the reserved Audio stream says what the file is.
        {"video.qdsc\tkind=Audio\tpos=0", Stream_Audio, "", "Wrapper"},
        {"video.qdsc\tkind=Audio\tpos=0\tmux=Earlier", Stream_Audio, "", "Wrapper / Earlier"},
        // The owner's identifier, then the file's.
        {"video.qdsc\tkind=Video\tpos=0\tcodec=A", Stream_Video, "A / B", "Wrapper"},
        {"same.qdsc\tkind=Video\tpos=0\tcodec=A", Stream_Video, "A", "QDesc"},
    };
    for (const Case& c : cases) {
        auto instance = List(std::string("#streams=Video:1\n#streams=Audio:1\n") + c.Entry + "\n");
        EXPECT_EQ(Field(*instance, c.Kind, 0, u"CodecID"), c.Codec_Id) << c.Entry;
        EXPECT_EQ(Field(*instance, c.Kind, 0, u"MuxingMode"), c.Muxing_Mode) << c.Entry;
    }
}

TEST_F(Linked_Merge, FurtherStreamsFollowTheirEntryBeforeLargerIds)
{
    Describe("first.qdsc", "Video Format=First_A\nVideo Format=First_B\n");
    Describe("second.qdsc", "Video Format=Second\n");
    auto instance = List("second.qdsc\tkind=Video\tid=2\nfirst.qdsc\tkind=Video\tid=1\n", {{"File_KeepInfo", "0"}});
    ASSERT_EQ(instance->Tally(Stream_Video), 3u);
    EXPECT_EQ(Field(*instance, Stream_Video, 0, u"Format"), "First_A");
    EXPECT_EQ(Field(*instance, Stream_Video, 1, u"Format"), "First_B");
    EXPECT_EQ(Field(*instance, Stream_Video, 2, u"Format"), "Second");
    EXPECT_EQ(Field(*instance, Stream_Video, 1, u"Source"), "first.qdsc");
    EXPECT_EQ(Field(*instance, Stream_Video, 2, u"Source"), "second.qdsc");
}

TEST_F(Linked_Merge, SeveralProgramsGetAMenuPerEntry)
{
    Describe("p1.qdsc", "Video Format=AVC;ID=1\nAudio Format=AAC;ID=2\n");
    Describe("p2.qdsc", "Video Format=AVC;ID=1\nAudio Format=AAC;ID=2\n");
    auto instance = List("p1.qdsc\np2.qdsc\n");
    ASSERT_EQ(instance->Tally(Stream_Menu), 2u);
    EXPECT_EQ(Field(*instance, Stream_Menu, 0, u"ID"), "1");
    EXPECT_EQ(Field(*instance, Stream_Menu, 0, u"List"), "1-1 / 1-2");
    EXPECT_EQ(Field(*instance, Stream_Menu, 1, u"ID"), "2");
    EXPECT_EQ(Field(*instance, Stream_Menu, 1, u"List"), "2-1 / 2-2");
    EXPECT_EQ(Field(*instance, Stream_Video, 1, u"ID"), "2-1");
    EXPECT_EQ(Field(*instance, Stream_Video, 1, u"MenuID"), "2");
    EXPECT_EQ(Field(*instance, Stream_Audio, 0, u"MenuID"), "1");

    // A file with programs of its own keeps its Menu streams, under the entry's id.
    Describe("programs.qdsc", "Video Format=MPEG Video;ID=481;MenuID=10\nAudio Format=AC-3;ID=482;MenuID=10\n"
                              "Menu ID=10;List=481 / 482\n");
    instance = List("programs.qdsc\tid=7\n");
    ASSERT_EQ(instance->Tally(Stream_Menu), 1u);
    EXPECT_EQ(Field(*instance, Stream_Menu, 0, u"List"), "7-481 / 7-482");
    EXPECT_EQ(Field(*instance, Stream_Video, 0, u"ID"), "7-481");
    EXPECT_EQ(Field(*instance, Stream_Video, 0, u"MenuID"), "7-10");
    EXPECT_EQ(Field(*instance, Stream_Menu, 0, u"ID"), "7-10");

    // DV with its audio is one program.
    const DvTest::Bytes dv = DvTest::Generate({"--frames", "2"});
    Write_File("a.dv", std::string(dv.begin(), dv.end()));
    Write_File("b.dv", std::string(dv.begin(), dv.end()));
    instance = List("a.dv\nb.dv\n");
    EXPECT_EQ(instance->Tally(Stream_Menu), 0u);
}

} // namespace
} // namespace Linked_Test
