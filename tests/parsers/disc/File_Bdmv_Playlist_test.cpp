// Blu-ray playlists on generated trees: the title's duration, the streams of the stream
// tables with their clips joined in, the second view of a sub-path, the chapters, the
// disc's choice of its movie, and the clip names that must open nothing.
#include "parsers/disc/Bdmv_Test_Support.h"

using namespace BdmvTest;

namespace {

BdmvGen::Stream Audio_Entry(std::uint16_t pid, std::uint8_t coding_type = 0x81, const char* language = "eng")
{
    BdmvGen::Stream s;
    s.Pid = pid;
    s.Coding_Type = coding_type;
    s.Presentation = 3;
    s.Sampling = 1;
    s.Language = language;
    return s;
}

BdmvGen::Play_Item Item(const std::string& clip, std::uint32_t in_s, std::uint32_t out_s,
                        std::vector<BdmvGen::Stream> streams)
{
    return BdmvGen::Play_Item{clip, in_s * 45000, out_s * 45000, std::move(streams)};
}

// A clip without a stream file: its streams come from its clip information.
BdmvGen::Clip Clip_Alone(const std::string& name, std::uint16_t video_pid)
{
    BdmvGen::Clip clip;
    clip.Name = name;
    BdmvGen::Stream video = Video_1011();
    video.Pid = video_pid;
    clip.Streams = {video};
    return clip;
}

// The playlist alone, in every block size (no clip information is looked for without
// a file name).
QuorvintaTest::Feed_Result Parse_Alone(const BdmvGen::Playlist& playlist)
{
    const auto make = [] { return std::unique_ptr<File__Analyze>(std::make_unique<File_Bdmv>()); };
    return QuorvintaTest::Expect_Same_For_Every_Split(make, BdmvGen::Playlist_File(playlist));
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

TEST_F(Bdmv, PlaylistOfDisc1)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const std::string bdmv = Disc(Disc1());
    for (const char16_t* option : {u"1", u"0"}) {
        SCOPED_TRACE(std::string(option == std::u16string(u"1") ? "option on" : "option off"));
        const Fields f = Report(bdmv + "/PLAYLIST/00000.mpls", option);
        EXPECT_EQ(Get(f, "General/0/Format"), "Blu-ray Playlist");
        EXPECT_EQ(Get(f, "General/0/Duration"), "2000");
        EXPECT_EQ(Get(f, "Video/0/Format"), "AVC");
        EXPECT_EQ(Get(f, "Video/0/Width"), "720");
        EXPECT_EQ(Get(f, "Video/0/Height"), "576");
        EXPECT_EQ(Get(f, "Video/0/FrameRate"), "25.000");
        EXPECT_EQ(Get(f, "Video/0/ID"), "4113");
        EXPECT_EQ(Get(f, "Video/0/ID/String"), "4113 (0x1011)");
        EXPECT_EQ(Get(f, "Video/0/Duration"), "2000");
        EXPECT_EQ(Get(f, "Audio/0/Format"), "AC-3");
        EXPECT_EQ(Get(f, "Audio/0/Channel(s)"), "2");
        EXPECT_EQ(Get(f, "Audio/0/SamplingRate"), "48000");
        EXPECT_EQ(Get(f, "Audio/0/Language"), "en");
        EXPECT_EQ(Get(f, "Text/0/Format"), "PGS");
        EXPECT_EQ(Get(f, "Text/0/Language"), "fr");
        if (*option == u'1') {
            EXPECT_EQ(Get(f, "Video/0/Source"), "00000.m2ts");
            EXPECT_EQ(Opened_Count("/BDMV/CLIPINF/00000.clpi"), 1u);
        } else {
            EXPECT_EQ(Get(f, "Audio/0/ID"), "4352");
            EXPECT_EQ(Get(f, "Video/0/Source"), "(absent)");
            EXPECT_TRUE(opened.empty());
        }
    }
    // The chapters: the entry marks at 10 s and 11 s, timed from the first.
    Quorvinta_Internal instance;
    instance.Run_On_Name(OrnLib::WideText::Text_Of_Utf8(bdmv + "/PLAYLIST/00000.mpls"));
    // The chapters stream comes after the Menu streams the clip's stream file gave.
    ASSERT_GE(instance.Tally(Stream_Menu), 1u);
    const std::uint32_t menu = instance.Tally(Stream_Menu) - 1;
    const std::uint32_t begin = instance.Field_By_Name(Stream_Menu, menu, u"Chapters_Pos_Begin").Parse_U32();
    const std::uint32_t end = instance.Field_By_Name(Stream_Menu, menu, u"Chapters_Pos_End").Parse_U32();
    ASSERT_EQ(end, begin + 2);
    EXPECT_EQ(instance.Field_By_Index(Stream_Menu, menu, begin, 0), u"00:00:00.000");
    EXPECT_EQ(instance.Field_By_Index(Stream_Menu, menu, begin, 1), u"Chapter 1");
    EXPECT_EQ(instance.Field_By_Index(Stream_Menu, menu, begin + 1, 0), u"00:00:01.000");
    EXPECT_EQ(instance.Field_By_Index(Stream_Menu, menu, begin + 1, 1), u"Chapter 2");
}

TEST_F(Bdmv, DiscChoosesItsLongestPlaylist)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // disc3: 00000.mpls plays 2 s; 00001.mpls and 00002.mpls 60 s each, three PlayItems
    // of one video and two audio entries.
    BdmvGen::Tree tree = Disc1();
    tree.Clips.push_back(Clip_Alone("00001", 0x1012));
    const std::vector<BdmvGen::Stream> entries{Video_1011(), Audio_Entry(0x1100), Audio_Entry(0x1101, 0x81, "fra")};
    BdmvGen::Playlist first;
    first.Name = "00001";
    first.Items = {Item("00000", 0, 20, entries), Item("00001", 0, 20, entries), Item("00000", 20, 40, entries)};
    BdmvGen::Playlist second = first;
    second.Name = "00002";
    second.Items = {Item("00001", 0, 20, entries), Item("00000", 0, 20, entries), Item("00001", 20, 40, entries)};
    tree.Playlists.push_back(first);
    tree.Playlists.push_back(second);
    const Fields f = Report(Disc(tree, "disc3"));
    EXPECT_EQ(Get(f, "General/0/Format"), "Blu-ray movie");
    EXPECT_EQ(Get(f, "General/0/Duration"), "60000");
    EXPECT_EQ(Get(f, "General/0/FileSize"), "(absent)");
    // 00001.mpls: its first clip is 00000, whose stream file gives the video its source.
    EXPECT_EQ(Get(f, "Video/count"), "3");
    EXPECT_EQ(Get(f, "Video/0/Source"), "00000.m2ts");
    EXPECT_EQ(Get(f, "Audio/count"), "6");
    EXPECT_EQ(Opened_Count("/PLAYLIST/00001.mpls"), 2u);
    EXPECT_EQ(Opened_Count("/PLAYLIST/00002.mpls"), 1u);
}

TEST_F(Bdmv, PlaylistStreamTables)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Three PlayItems of one video and two audio entries, the clip of the first played
    // again by the third; no file name, so no clip information.
    const std::vector<BdmvGen::Stream> entries{Video_1011(), Audio_Entry(0x1100), Audio_Entry(0x1101)};
    BdmvGen::Playlist three;
    three.Items = {Item("00000", 0, 2, entries), Item("00001", 0, 3, entries), Item("00000", 5, 9, entries)};
    const std::string streams = Parse_Alone(three).Streams;
    EXPECT_TRUE(Has(streams, "Duration = 9000")) << streams;
    for (const char* duration : {"2000", "3000", "4000"})
        EXPECT_TRUE(Has(streams, std::string("Duration = ") + duration));

    // No PlayItem; PlayItems that end before they start: no Duration at all.
    BdmvGen::Playlist empty;
    EXPECT_FALSE(Has(Parse_Alone(empty).Streams, "Duration"));
    BdmvGen::Playlist backwards;
    backwards.Items = {Item("00000", 5, 5, {Video_1011()}), Item("00000", 9, 2, {Video_1011()})};
    const std::string none = Parse_Alone(backwards).Streams;
    EXPECT_FALSE(Has(none, "Duration")) << none;
    EXPECT_TRUE(Has(none, "AVC"));

    // PID 0, video format 0, the DTS profiles.
    BdmvGen::Stream no_pid = Video_1011();
    no_pid.Pid = 0;
    no_pid.Video_Format = 0;
    BdmvGen::Playlist odd;
    odd.Items = {Item("00000", 0, 1, {no_pid, Audio_Entry(0x1100, 0x86), Audio_Entry(0x1101, 0xA2)})};
    const std::string attributes = Parse_Alone(odd).Streams;
    EXPECT_FALSE(Has(attributes, "Width")) << attributes;
    EXPECT_FALSE(Has(attributes, "4113"));
    EXPECT_TRUE(Has(attributes, "Format_Profile = MA"));
    EXPECT_TRUE(Has(attributes, "Format_Profile = HD"));
}

TEST_F(Bdmv, Chapters)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* Name;
        std::vector<BdmvGen::Mark> Marks;
        std::vector<std::string> Chapters; // "time=names"
    } cases[] = {
        // A first mark of type 2 sets the base; an entry mark of PlayItem 1 is no chapter.
        {"link point first", {{2, 0, 90000}, {1, 0, 135000}, {1, 1, 180000}}, {"00:00:01.000=Chapter 1"}},
        {"same time", {{1, 0, 45000}, {1, 0, 45000}}, {"00:00:00.000=Chapter 1 / Chapter 2"}},
        {"before the base", {{1, 0, 90000}, {1, 0, 45000}, {1, 0, 135000}},
         {"00:00:00.000=Chapter 1", "00:00:01.000=Chapter 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        BdmvGen::Playlist playlist;
        playlist.Items = {Item("00000", 0, 4, {Video_1011()})};
        playlist.Marks = c.Marks;
        const std::string path = Native(std::string(c.Name) + ".mpls");
        const BdmvGen::Bytes bytes = BdmvGen::Playlist_File(playlist);
        Parse_Alone(playlist);
        ASSERT_TRUE(BdmvGen::Write_File(path, bytes));
        Quorvinta_Internal instance;
        instance.Run_On_Name(OrnLib::WideText::Text_Of_Utf8(path));
        const std::uint32_t begin = instance.Field_By_Name(Stream_Menu, 0, u"Chapters_Pos_Begin").Parse_U32();
        const std::uint32_t end = instance.Field_By_Name(Stream_Menu, 0, u"Chapters_Pos_End").Parse_U32();
        std::vector<std::string> chapters;
        for (std::uint32_t i = begin; i < end; ++i)
            chapters.push_back(instance.Field_By_Index(Stream_Menu, 0, i, 0).Encode_Utf8() + "="
                               + instance.Field_By_Index(Stream_Menu, 0, i, 1).Encode_Utf8());
        EXPECT_EQ(chapters, c.Chapters);
    }
}

TEST_F(Bdmv, SecondViewJoinsItsVideoStream)
{
    QuorvintaTest::Global_Settings_Guard restore;
    BdmvGen::Tree tree = Disc1();
    tree.Clips.push_back(Clip_Alone("00002", 0x1012));
    BdmvGen::Playlist& playlist = tree.Playlists[0];
    playlist.Sub_Paths = {BdmvGen::Sub_Path{8, {BdmvGen::Sub_Play_Item{"00002", 0, 90000}}}};
    const Fields f = Report(Disc(tree) + "/PLAYLIST/00000.mpls");
    EXPECT_EQ(Get(f, "Video/count"), "1");
    EXPECT_EQ(Get(f, "Video/0/ID"), "4114 / 4113");
    EXPECT_EQ(Get(f, "Video/0/ID/String"), "4114 (0x1012) / 4113 (0x1011)");
    EXPECT_EQ(Get(f, "Video/0/Source"), "00002.m2ts / 00000.m2ts");
    const std::string own_rate = Get(f, "Video/0/BitRate");
    EXPECT_NE(own_rate.find(" / "), std::string::npos) << own_rate;

    // The same in the SubPath extension (8-bit counts); a second view of index 1, which
    // has no Video stream, writes nothing anywhere.
    BdmvGen::Tree extended = Disc1();
    extended.Clips.push_back(Clip_Alone("00002", 0x1012));
    extended.Playlists[0].Extension_Sub_Paths = {
        BdmvGen::Sub_Path{8, {BdmvGen::Sub_Play_Item{"00002", 0, 90000}, BdmvGen::Sub_Play_Item{"00002", 0, 90000}}}};
    const Fields g = Report(Disc(extended, "extended") + "/PLAYLIST/00000.mpls");
    EXPECT_EQ(Get(g, "Video/0/ID"), "4114 / 4113");
    EXPECT_EQ(Get(g, "Video/count"), "1");
    for (const auto& [key, value] : g)
        if (key.rfind("Video/", 0) != 0) {
            EXPECT_EQ(value.find("4114"), std::string::npos) << key;
        }
}

TEST_F(Bdmv, PlaylistClipNamesOpenNothingOutsideTheDisc)
{
    QuorvintaTest::Global_Settings_Guard restore;
    for (const char* clip : {"../..", "/etc/", "0000a"}) {
        SCOPED_TRACE(clip);
        BdmvGen::Tree tree = Disc1();
        tree.Playlists[0].Items[0].Clip = clip;
        const Fields f = Report(Disc(tree, "names") + "/PLAYLIST/00000.mpls");
        EXPECT_EQ(Get(f, "Video/0/Format"), "AVC"); // the stream table's
        EXPECT_TRUE(opened.empty());
    }
    // A playlist outside a PLAYLIST folder; a clip information that is a FIFO.
    const std::string bdmv = Disc(Disc1());
    std::filesystem::copy_file(bdmv + "/PLAYLIST/00000.mpls", bdmv + "/00000.mpls");
    EXPECT_EQ(Get(Report(bdmv + "/00000.mpls"), "Video/0/ID"), "4113");
    EXPECT_TRUE(opened.empty());
    std::filesystem::remove(bdmv + "/CLIPINF/00000.clpi");
    ASSERT_EQ(::mkfifo((bdmv + "/CLIPINF/00000.clpi").c_str(), 0600), 0);
    EXPECT_EQ(Get(Report(bdmv + "/PLAYLIST/00000.mpls"), "Video/0/ID"), "4113");
    EXPECT_TRUE(opened.empty());
}

TEST_F(Bdmv, StreamTableLongerThanItsBlock)
{
    QuorvintaTest::Global_Settings_Guard restore;
    BdmvGen::Playlist playlist;
    playlist.Items = {Item("00000", 0, 2, {Video_1011()})};
    BdmvGen::Bytes bytes = BdmvGen::Playlist_File(playlist);
    // The STN length: after the block's header (4 + 6), the PlayItem's length and its
    // 32 fixed bytes.
    const std::uint32_t playlist_block = std::uint32_t(bytes[8]) << 24 | std::uint32_t(bytes[9]) << 16
                                         | std::uint32_t(bytes[10]) << 8 | bytes[11];
    const std::size_t stn = playlist_block + 4 + 6 + 2 + 32;
    bytes[stn] = 0xFF;
    bytes[stn + 1] = 0xFF;
    const auto make = [] { return std::unique_ptr<File__Analyze>(std::make_unique<File_Bdmv>()); };
    const std::string streams = QuorvintaTest::Expect_Same_For_Every_Split(make, bytes).Streams;
    EXPECT_TRUE(Has(streams, "Blu-ray Playlist"));
    EXPECT_FALSE(Has(streams, "AVC")) << streams;
}
