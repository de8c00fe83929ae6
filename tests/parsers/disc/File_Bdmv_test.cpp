// Blu-ray structures on generated trees: the data files alone and in every block size,
// the clip information with and without its stream file, the BDMV folder, and what the
// parser may open.
#include "parsers/disc/Bdmv_Test_Support.h"
#include "parsers/disc/Decimal_Hex_Text.h"

using namespace BdmvTest;

namespace {

// The streams the clip information alone gives for disc1's clip.
void Expect_Clip_Information_Streams(const Fields& f)
{
    EXPECT_EQ(Get(f, "Video/count"), "1");
    EXPECT_EQ(Get(f, "Video/0/Format"), "AVC");
    EXPECT_EQ(Get(f, "Video/0/Width"), "720");
    EXPECT_EQ(Get(f, "Video/0/Height"), "576");
    EXPECT_EQ(Get(f, "Video/0/Interlacement"), "PPF");
    EXPECT_EQ(Get(f, "Video/0/Standard"), "PAL");
    EXPECT_EQ(Get(f, "Video/0/FrameRate"), "25.000");
    EXPECT_EQ(Get(f, "Video/0/DisplayAspectRatio"), "1.333");
    EXPECT_EQ(Get(f, "Audio/count"), "1");
    EXPECT_EQ(Get(f, "Audio/0/Format"), "AC-3");
    EXPECT_EQ(Get(f, "Audio/0/Channel(s)"), "2");
    EXPECT_EQ(Get(f, "Audio/0/SamplingRate"), "48000");
    EXPECT_EQ(Get(f, "Audio/0/Language"), "en");
    EXPECT_EQ(Get(f, "Text/0/Format"), "PGS");
    EXPECT_EQ(Get(f, "Text/0/Language"), "fr");
    EXPECT_EQ(Get(f, "Video/0/Source"), "(absent)");
}

} // namespace

TEST(Bdmv_Tables, DecimalHexText)
{
    EXPECT_EQ(Decimal_Hex_Text(4113), u"4113 (0x1011)");
    EXPECT_EQ(Decimal_Hex_Text(0), u"0 (0x0)");
    EXPECT_EQ(Decimal_Hex_Text(~std::uint64_t(0)), u"18446744073709551615 (0xFFFFFFFFFFFFFFFF)");
}

TEST_F(Bdmv, ClipInformationWithItsStreamFile)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const std::string bdmv = Disc(Disc1());
    const Fields f = Report(bdmv + "/CLIPINF/00000.clpi");
    EXPECT_EQ(Get(f, "General/0/Format"), "Blu-ray Clip info");
    EXPECT_EQ(Get(f, "Video/0/ID"), "4113");
    EXPECT_EQ(Get(f, "Video/0/ID/String"), "4113 (0x1011)");
    EXPECT_EQ(Get(f, "Video/0/Source"), "00000.m2ts");
    const int audio = Stream_With_Id(f, "Audio", "4352");
    ASSERT_GE(audio, 0);
    EXPECT_EQ(Get(f, "Audio/" + std::to_string(audio) + "/Language"), "en");
    EXPECT_EQ(Get(f, "Audio/" + std::to_string(audio) + "/Source"), "00000.m2ts");
    // The stream file has no PGS stream: the clip information makes it.
    EXPECT_EQ(Get(f, "Text/0/Format"), "PGS");
    EXPECT_EQ(Get(f, "Text/0/Language"), "fr");
    EXPECT_EQ(Get(f, "Text/0/ID"), "4608");
    EXPECT_EQ(Opened_Count("/BDMV/STREAM/00000.m2ts"), 1u);
}

TEST_F(Bdmv, ClipInformationAloneWhenTheOptionIsOff)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const std::string bdmv = Disc(Disc1());
    const Fields f = Report(bdmv + "/CLIPINF/00000.clpi", u"0");
    Expect_Clip_Information_Streams(f);
    EXPECT_TRUE(opened.empty());
}

TEST_F(Bdmv, CodingAttributes)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* Name;
        std::uint8_t Coding_Type, Aspect;
        bool Stream_File;
        const char* Video_Count;
        const char* Ratio;
    } cases[] = {
        {"16:9", 0x1B, 3, false, "1", "1.778"},
        // No ratio of its own: the one the picture size gives.
        {"no ratio", 0x1B, 1, false, "1", "1.250"},
        // An interactive stream makes no stream of its own; on a PID the stream file
        // described, that stream (with its own values) gets the clip information's id.
        {"interactive alone", 0x91, 2, false, "0", "(absent)"},
        {"interactive on the stream file's video", 0x91, 2, true, "1", "1.250"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        BdmvGen::Tree tree = Disc1();
        BdmvGen::Stream video = Video_1011();
        video.Coding_Type = c.Coding_Type;
        video.Aspect_Ratio = c.Aspect;
        tree.Clips[0].Streams = {video};
        if (!c.Stream_File)
            tree.Stream_File.clear();
        const Fields f = Report(Disc(tree, "disc" + std::to_string(n++)) + "/CLIPINF/00000.clpi");
        EXPECT_EQ(Get(f, "Video/count"), c.Video_Count);
        EXPECT_EQ(Get(f, "Video/0/DisplayAspectRatio"), c.Ratio);
        if (c.Stream_File) {
            EXPECT_EQ(Get(f, "Video/0/ID"), "4113");
            EXPECT_EQ(Get(f, "Video/0/ID/String"), "4113 (0x1011)");
        }
    }
}

TEST_F(Bdmv, DataFilesOfTheTree)
{
    QuorvintaTest::Global_Settings_Guard restore;
    BdmvGen::Tree tree = Disc1();
    tree.Disc_Index.Idex = true;
    BdmvGen::Index_Object bdj;
    bdj.Type = 2;
    tree.Disc_Index.Titles.push_back(bdj);
    const std::string bdmv = Disc(tree);
    EXPECT_EQ(Get(Report(bdmv + "/index.bdmv"), "General/0/Format"), "Blu-ray Index");
    EXPECT_EQ(Get(Report(bdmv + "/MovieObject.bdmv"), "General/0/Format"), "Blu-ray Movie object");
    EXPECT_EQ(Get(Report(bdmv + "/PLAYLIST/00000.mpls"), "General/0/Format"), "Blu-ray Playlist");

    // A version 0300 index: named, no block read. Seven bytes: recognised, not named.
    tree.Disc_Index.Version = "0300";
    const BdmvGen::Bytes v3 = BdmvGen::Index_File(tree.Disc_Index);
    const BdmvGen::Bytes short_file(v3.begin(), v3.begin() + 7);
    const auto make = [] { return std::unique_ptr<File__Analyze>(std::make_unique<File_Bdmv>()); };
    const QuorvintaTest::Feed_Result three = QuorvintaTest::Expect_Same_For_Every_Split(make, v3);
    EXPECT_NE(three.Streams.find("Blu-ray Index"), std::string::npos) << three.Streams;
    const QuorvintaTest::Feed_Result seven = QuorvintaTest::Expect_Same_For_Every_Split(make, short_file);
    EXPECT_EQ(seven.Status & 1u, 1u);
    EXPECT_EQ(seven.Streams.find("Blu-ray"), std::string::npos) << seven.Streams;
    EXPECT_EQ(Get(VideoTest::Report(Write_File("v3.bdmv", std::string(v3.begin(), v3.end())).Encode_Utf8()),
                  "General/0/Format"),
              "Blu-ray Index");

    // Every data file of the tree, in every block size.
    for (const BdmvGen::Bytes& file :
         {BdmvGen::Index_File(Disc1().Disc_Index), BdmvGen::Movie_Object_File(2),
          BdmvGen::Playlist_File(Disc1().Playlists[0]), BdmvGen::Clip_File(Disc1().Clips[0])})
        QuorvintaTest::Expect_Same_For_Every_Split(make, file);
}

TEST_F(Bdmv, BlockAddressTable)
{
    QuorvintaTest::Global_Settings_Guard restore;
    BdmvGen::Clip clip = Disc1().Clips[0];
    const BdmvGen::Bytes file = BdmvGen::Clip_File(clip);
    const auto slot = [](const BdmvGen::Bytes& b, int k) {
        const std::size_t at = 8 + 4 * std::size_t(k - 1);
        return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
    };
    const auto streams = [](const BdmvGen::Bytes& bytes) {
        const auto make = [] {
            auto parser = std::make_unique<File_Bdmv>();
            return std::unique_ptr<File__Analyze>(std::move(parser));
        };
        return QuorvintaTest::Expect_Same_For_Every_Split(make, bytes).Streams;
    };
    // The ProgramInfo's offset also in the CPI slot, the later one: read as CPI, so no
    // stream. In the slot before ProgramInfo's (SequenceInfo): read as ProgramInfo.
    BdmvGen::Bytes as_cpi = file;
    BdmvGen::Set32(as_cpi, 8 + 4 * 2, slot(file, 2));
    EXPECT_EQ(streams(as_cpi).find("AVC"), std::string::npos);
    BdmvGen::Bytes as_program = file;
    BdmvGen::Set32(as_program, 8, slot(file, 2));
    EXPECT_NE(streams(as_program).find("AVC"), std::string::npos);
    // An offset and a block length past the end: the rest is passed over.
    BdmvGen::Bytes past = file;
    BdmvGen::Set32(past, 8, std::uint32_t(file.size() + 100));
    BdmvGen::Set32(past, slot(file, 2), 0x7FFFFFFF);
    const std::string rest = streams(past);
    EXPECT_NE(rest.find("Blu-ray Clip info"), std::string::npos);
    EXPECT_EQ(rest.find("AVC"), std::string::npos);
}

TEST_F(Bdmv, FolderOfADisc)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const std::string bdmv = Disc(Disc1());
    const Fields f = Report(bdmv);
    EXPECT_EQ(Get(f, "General/0/Format"), "Blu-ray movie");
    EXPECT_EQ(Get(f, "General/0/Format_Profile"), "BD+ / BD-Java");
    EXPECT_EQ(Get(f, "General/0/CompleteName"), Native("disc1"));
    EXPECT_EQ(Get(f, "General/0/FolderName"), root);
    EXPECT_EQ(Get(f, "General/0/FileName"), "disc1");
    // The disc is its longest playlist: measured alone, then read with its clip.
    EXPECT_EQ(Get(f, "General/0/Duration"), "2000");
    EXPECT_EQ(Get(f, "Video/0/Format"), "AVC");
    EXPECT_EQ(Get(f, "Video/0/ID"), "4113");
    EXPECT_EQ(Get(f, "General/0/FileSize"), "(absent)");
    ASSERT_EQ(opened.size(), 4u);
    EXPECT_EQ(Opened_Count("/BDMV/PLAYLIST/00000.mpls"), 2u);
    EXPECT_EQ(Opened_Count("/BDMV/CLIPINF/00000.clpi"), 1u);
    EXPECT_EQ(Opened_Count("/BDMV/STREAM/00000.m2ts"), 1u);
}

TEST_F(Bdmv, JavaObjectsNeedAFile)
{
    QuorvintaTest::Global_Settings_Guard restore;
    BdmvGen::Tree tree = Disc1();
    tree.Bdjo = false;
    tree.Bdsvm = false;
    const std::string hidden = Disc(tree, "hidden");
    std::filesystem::create_directories(hidden + "/BDJO");
    std::ofstream(hidden + "/BDJO/.x") << "x";
    EXPECT_EQ(Get(Report(hidden), "General/0/Format_Profile"), "(absent)");
    // A link to its own folder is not followed: the search ends.
    const std::string looped = Disc(tree, "looped");
    std::filesystem::create_directories(looped + "/BDJO");
    ASSERT_EQ(::symlink((looped + "/BDJO").c_str(), (looped + "/BDJO/self").c_str()), 0);
    EXPECT_EQ(Get(Report(looped), "General/0/Format_Profile"), "(absent)");
    // A file in a sub-folder counts.
    std::filesystem::create_directories(looped + "/BDJO/deep/er");
    std::ofstream(looped + "/BDJO/deep/er/00001.bdjo") << "x";
    EXPECT_EQ(Get(Report(looped), "General/0/Format_Profile"), "BD-Java");
}

TEST_F(Bdmv, NamesThatAreNotTheFolderOfADisc)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const std::string bdmv = Disc(Disc1());
    std::filesystem::create_directories(bdmv + "/x/BDMV");
    std::filesystem::create_directories(Native("lower/bdmv"));
    for (const std::string& name : {bdmv + "/x/BDMV", Native("lower/bdmv"), bdmv + "/"}) {
        SCOPED_TRACE(name);
        auto parser = std::make_unique<File_Bdmv>();
        parser->File_Name = OrnLib::WideText::Text_Of_Utf8(name);
        parser->Feed_Start(0);
        parser->Feed_Bytes(nullptr, 0);
        parser->Feed_End();
        EXPECT_FALSE(parser->Is_Recognised());
    }
}

TEST_F(Bdmv, OpensOnlyRegularFilesOfTheDisc)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Clip information outside a CLIPINF folder, or not named by a clip number: no
    // stream file is looked for, the streams come from the clip information.
    const std::string bdmv = Disc(Disc1());
    std::filesystem::copy_file(bdmv + "/CLIPINF/00000.clpi", bdmv + "/00000.clpi");
    std::filesystem::copy_file(bdmv + "/CLIPINF/00000.clpi", bdmv + "/CLIPINF/0000a.clpi");
    for (const std::string& name : {bdmv + "/00000.clpi", bdmv + "/CLIPINF/0000a.clpi"}) {
        SCOPED_TRACE(name);
        Expect_Clip_Information_Streams(Report(name));
        EXPECT_TRUE(opened.empty());
    }

    // The stream file as a FIFO, a folder, a link leading out of the disc.
    BdmvGen::Tree tree = Disc1();
    tree.Stream_File.clear();
    std::ofstream(Native("outside.m2ts")) << std::ifstream(Small_M2ts, std::ios::binary).rdbuf();
    const std::string fifo = Disc(tree, "fifo"), folder = Disc(tree, "folder"), link = Disc(tree, "link");
    ASSERT_EQ(::mkfifo((fifo + "/STREAM/00000.m2ts").c_str(), 0600), 0);
    std::filesystem::create_directories(folder + "/STREAM/00000.m2ts");
    ASSERT_EQ(::symlink(Native("outside.m2ts").c_str(), (link + "/STREAM/00000.m2ts").c_str()), 0);
    for (const std::string& disc : {fifo, folder, link}) {
        SCOPED_TRACE(disc);
        Expect_Clip_Information_Streams(Report(disc + "/CLIPINF/00000.clpi"));
        EXPECT_TRUE(opened.empty());
    }

    // A FIFO among the playlists is passed over by the folder analysis.
    ASSERT_EQ(::mkfifo((fifo + "/PLAYLIST/00001.mpls").c_str(), 0600), 0);
    const Fields f = Report(fifo);
    EXPECT_EQ(Get(f, "General/0/Format"), "Blu-ray movie");
    EXPECT_EQ(opened.size(), 3u); // the playlist twice and its clip information
    EXPECT_EQ(Opened_Count("/PLAYLIST/00000.mpls"), 2u);
    EXPECT_EQ(Opened_Count("/STREAM/00000.m2ts"), 0u);
}

TEST_F(Bdmv, ExtensionProgramInfoReadsTheStreamFileOnce)
{
    QuorvintaTest::Global_Settings_Guard restore;
    BdmvGen::Tree tree = Disc1();
    tree.Clips[0].Extension_ProgramInfo = true;
    const Fields f = Report(Disc(tree) + "/CLIPINF/00000.clpi");
    EXPECT_EQ(Opened_Count("/STREAM/00000.m2ts"), 1u);
    EXPECT_EQ(Get(f, "Video/0/Source"), "00000.m2ts");
    EXPECT_EQ(Get(f, "Video/0/ID"), "4113");
    EXPECT_EQ(Get(f, "Text/count"), "1");
}
