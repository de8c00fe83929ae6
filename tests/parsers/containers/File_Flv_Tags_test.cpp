// FLV: the file header, the tag layer and its time stamps, the walk back from the end and
// its fallbacks, the video and audio codec tables with their picture-size readers, and
// the RealMedia payload.
#include "parsers/containers/Flv_Test_Support.h"
#include "parsers/containers/Rm_Chunk_Writer.h"

using namespace FlvTest;
using QuorvintaTest::Global_Settings_Guard;

namespace {

// A Sorenson Spark key frame of 320x240 and an MP3 frame: each settles its kind at once.
Tag Sorenson(std::uint32_t time, std::uint8_t size_code = 5) { return Tag{9, time, Video_Data(2, H263_Picture(size_code)), {}}; }
Tag Mp3(std::uint32_t time) { return Tag{8, time, Audio_Data(2), {}}; }

QuorvintaTest::Feed_Result Run_Whole_And_Split(const Bytes& file)
{
    return QuorvintaTest::Expect_Same_For_Every_Split(Make_Flv, file, nullptr, Probe());
}

// A file of `total` bytes: metadata with a frame rate, a video and an audio tag at 0 (so
// both kinds are settled at once), video tags of filler every 40 ms, then `last`.
Bytes Settled_File(std::size_t total, const std::vector<Tag>& last, std::optional<std::uint32_t> final_size = std::nullopt,
                   std::size_t filler_size = 60000)
{
    std::vector<Tag> tags = {Script_Tag(Ecma_Array({{"framerate", Number(25)}})), Sorenson(0), Mp3(0)};
    auto size_of = [](const std::vector<Tag>& list) {
        std::size_t size = 0;
        for (const Tag& tag : list)
            size += 15 + tag.Data.size();
        return size;
    };
    const std::size_t fixed = 9 + size_of(tags) + size_of(last) + 4;
    std::size_t fill = total > fixed ? total - fixed : 0;
    EXPECT_TRUE(fill == 0 || fill >= 32) << fill;
    for (std::uint32_t time = 40; fill > 0; time += 40) {
        std::size_t chunk = std::min<std::size_t>(fill, filler_size);
        if (fill - chunk > 0 && fill - chunk < 16)
            chunk -= 16;
        Tag filler = Sorenson(time);
        filler.Data.resize(chunk - 15, 0);
        tags.push_back(filler);
        fill -= chunk;
    }
    tags.insert(tags.end(), last.begin(), last.end());
    return File(tags, Header(), final_size);
}

std::uint64_t Element_Start_Of_Last_Tag(const Bytes& file)
{
    const std::size_t n = file.size();
    const std::uint32_t previous = std::uint32_t(file[n - 4]) << 24 | file[n - 3] << 16 | file[n - 2] << 8 | file[n - 1];
    return n - previous - 8;
}

} // namespace

// ---- File header -----------------------------------------------------------------------------

TEST(File_Flv_Header, FlagsVersionsAndDataOffsets)
{
    const Mpega_Stand_In stand_in;
    const std::vector<Tag> both = {Sorenson(0), Mp3(0)};
    struct Case {
        const char* Name;
        Bytes File;
        bool Recognised;
        std::vector<std::string> Lines;
        std::vector<std::string> Absent;
    } cases[] = {
        {"flags 0: video and audio", File(both, Header(0)), true,
         {"General 0: VideoCount = 1", "General 0: AudioCount = 1", "video: tags 1 first 0 last 0 steps 0 sum 0"}, {}},
        {"audio only", File({Mp3(0), Mp3(26)}, Header(4)), true,
         {"General 0: AudioCount = 1", "wanted 0 0 complete 1 walking 0 oversized 0 metadata duration 0"},
         {"General 0: VideoCount = 1"}},
        {"video only", File({Sorenson(0)}, Header(1)), true, {"General 0: VideoCount = 1", "Video 0: Width = 320"},
         {"General 0: AudioCount = 1"}},
        // Recognised, then ended at once with the streams of the header: no tag is read.
        {"version 2", File(both, Header(5, 2)), true,
         {"General 0: Format = Flash Video", "General 0: VideoCount = 1", "General 0: AudioCount = 1",
          "video: tags 0 first none last none steps 0 sum 0"}, {}},
        {"data offset 20: 11 bytes skipped", File(both, Header(5, 1, 20)), true, {"Video 0: Width = 320", "Audio 0: Channel(s) = 2"}, {}},
        {"version 0", File(both, Header(5, 0)), false, {}, {}},
        {"data offset 8", File(both, Header(5, 1, 8)), false, {}, {}},
        {"signature", [&] { Bytes file = File(both); file[2] = 'W'; return file; }(), false, {}, {}},
        {"shorter than the header", Bytes{'F', 'L', 'V', 1, 5}, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto run = Run_Whole_And_Split(c.File);
        EXPECT_EQ((run.Status & QuorvintaLib::Status_Recognised) != 0, c.Recognised);
        EXPECT_TRUE(run.Status & QuorvintaLib::Status_Done);
        const std::string described = Probed(run);
        for (const std::string& line : c.Lines)
            EXPECT_NE(described.find(line), std::string::npos) << line << "\n" << described;
        for (const std::string& line : c.Absent)
            EXPECT_FALSE(Has_Line(described, line)) << line << "\n" << described;
        if (!c.Recognised) {
            EXPECT_TRUE(Lines_With(described, "General 0:").empty()) << described;
        }
    }
}

// ---- Tag layer and time stamps -------------------------------------------------------------

TEST(File_Flv_Tags, TimeStampsOfTheTagHeaders)
{
    struct Case {
        const char* Name;
        std::vector<Tag> Tags;
        std::string Record;
    } cases[] = {
        // The AAC sequence header has no time of its own; the first raw frame sets it.
        {"AAC sequence header", {{8, 0, Aac_Data(0), {}}, {8, 57, Aac_Data(1), {}}, {8, 80, Aac_Data(1), {}}},
         "audio: tags 3 first 57 last 80 steps 1 sum 23"},
        {"decreasing", {Sorenson(100), Sorenson(80), Sorenson(60)}, "video: tags 3 first 100 last 60 steps 0 sum 0\n"},
        {"back and on", {Sorenson(0), Sorenson(40), Sorenson(20), Sorenson(60)}, "video: tags 4 first 0 last 60 steps 2 sum 80\n"},
        {"extended time stamp", {Sorenson(0x01000010), Sorenson(0x01000038)},
         "video: tags 2 first 16777232 last 16777272 steps 1 sum 40\n"},
        // Script tags carry no time stamp of a stream.
        {"script tag", {Sorenson(0), Script_Tag(String("x"), 900), Sorenson(40)}, "video: tags 2 first 0 last 40 steps 1 sum 40\n"},
        // An empty tag is only counted, with its time stamp.
        {"empty tags", {{9, 0, {}, {}}, {8, 10, {}, {}}}, "audio: tags 1 first 10 last 10 steps 0 sum 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string described = Run_Flv(File(c.Tags, Header(5)));
        EXPECT_NE(described.find(c.Record), std::string::npos) << c.Record << "\n" << described;
    }
    const std::string empty = Run_Flv(File({{9, 0, {}, {}}, {8, 10, {}, {}}}, Header(5)));
    EXPECT_TRUE(Lines_With(empty, "Video 0: Format").empty()) << empty;
    EXPECT_TRUE(Lines_With(empty, "Audio 0: Format").empty()) << empty;
}

TEST(File_Flv_Tags, AFileOf128KiBIsReadToItsEnd)
{
    const Mpega_Stand_In stand_in;
    const std::vector<Tag> last = {Sorenson(5000), Mp3(5010)};
    const Bytes small = Settled_File(0x20000, last);
    ASSERT_EQ(small.size(), 0x20000u);
    QuorvintaTest::Read_Log reads;
    const auto run = QuorvintaTest::Feed_In_Blocks(Make_Flv, small, 4096, nullptr, Probe(), true, false, &reads);
    EXPECT_TRUE(reads.Jumps.empty());
    EXPECT_EQ(reads.Bytes_Read, small.size());
    EXPECT_NE(Probed(run).find(" last 5000 "), std::string::npos) << Probed(run);
    EXPECT_EQ(Run_Flv(small), Probed(run));

    // A little more, and the end is read from the end.
    const Bytes large = Settled_File(0x20000 + 0x1000, last);
    QuorvintaTest::Read_Log back;
    const auto walked = QuorvintaTest::Feed_In_Blocks(Make_Flv, large, 4096, nullptr, Probe(), true, false, &back);
    ASSERT_FALSE(back.Jumps.empty());
    EXPECT_EQ(back.Jumps[0], large.size() - 4);
    EXPECT_EQ(Run_Flv(large), Probed(walked));
}

// ---- Walk back -------------------------------------------------------------------------------

TEST(File_Flv_Walk_Back, TheFirstTagOfAKindMetFromTheEndGivesItsLastTime)
{
    const Mpega_Stand_In stand_in;
    // From the end: audio 5036 sets the last audio time, audio 5010 does not change it but
    // gives the audio interval the first tags did not, video 5000 gives the last video
    // time, video 4960 its interval, and the walk back ends.
    const Bytes file = Settled_File(300000, {Sorenson(4960), Sorenson(5000), Mp3(5010), Mp3(5036)});
    QuorvintaTest::Read_Log reads;
    const auto run = QuorvintaTest::Feed_In_Blocks(Make_Flv, file, 4096, nullptr, Probe(), true, false, &reads);
    const std::string described = Probed(run);
    EXPECT_NE(described.find("video: tags 3 first 0 last 5000 steps 1 sum 40"), std::string::npos) << described;
    EXPECT_NE(described.find("audio: tags 3 first 0 last 5036 steps 1 sum 26"), std::string::npos) << described;
    Expect_Lines(described, {"Video 0: Duration = 5040", "Audio 0: Duration = 5062"});
    ASSERT_EQ(reads.Jumps.size(), 5u);
    EXPECT_EQ(reads.Jumps[0], file.size() - 4);
    EXPECT_EQ(reads.Jumps[1], Element_Start_Of_Last_Tag(file));
    EXPECT_EQ(Run_Flv(file), described);
}

TEST(File_Flv_Walk_Back, UnusablePreviousTagSizesFallBackToReadingTheLast64KiB)
{
    const Mpega_Stand_In stand_in;
    const std::size_t MiB = 0x100000;
    struct Case {
        const char* Name;
        Bytes File;
        std::size_t Jumps; // before the one to 64 KiB before the end
    } cases[] = {
        {"final size larger than the file", Settled_File(MiB, {Sorenson(9000), Mp3(9010)}, 0xFFFFFFFF), 1},
        // The last tag's element would start 4 bytes before the file start.
        {"final size of file size - 4", Settled_File(MiB, {Sorenson(9000), Mp3(9010)}, MiB - 4), 1},
        // The last tag is read; the size before it reaches past the file start.
        {"size before the last tag larger than its start", Settled_File(MiB, {Sorenson(9000), Tag{8, 9010, Audio_Data(2), 0xFFFFFF}}), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QuorvintaTest::Read_Log reads;
        const auto run = QuorvintaTest::Feed_In_Blocks(Make_Flv, c.File, 4096, nullptr, Probe(), true, false, &reads);
        const std::string described = Probed(run);
        ASSERT_EQ(reads.Jumps.size(), c.Jumps + 1);
        EXPECT_EQ(reads.Jumps[0], c.File.size() - 4);
        EXPECT_EQ(reads.Jumps.back(), c.File.size() - 0x10000);
        // Read forward from there to the end, synchronised on two chained tags.
        EXPECT_NE(described.find(" last 9000 "), std::string::npos) << described;
        EXPECT_NE(described.find(" last 9010 "), std::string::npos) << described;
        EXPECT_NE(described.find("walking 0"), std::string::npos) << described;
        EXPECT_EQ(Run_Flv(c.File), described);
    }
}

TEST(File_Flv_Walk_Back, ARealMediaTagLeavesTheWalkBackOnce)
{
    const Mpega_Stand_In stand_in;
    // The last tag is a type-250 tag larger than 64 KiB whose PreviousTagSize cannot be
    // followed: the walk back is left for reading forward from 64 KiB before the tag, more
    // than 128 KiB before the end, and is not started again from there (the tags there
    // follow each other closely, so that reading forward starts that far from the end).
    Tag real{250, 4000, Bytes(70000, 0x2E), 0xFFFFFF};
    const Bytes file = Settled_File(400000, {real}, std::nullopt, 1000);
    QuorvintaTest::Read_Log reads;
    const auto run = QuorvintaTest::Feed_In_Blocks(Make_Flv, file, 4096, nullptr, Probe(), true, false, &reads);
    ASSERT_EQ(reads.Jumps.size(), 3u);
    EXPECT_EQ(reads.Jumps[0], file.size() - 4);
    EXPECT_EQ(reads.Jumps[1], Element_Start_Of_Last_Tag(file));
    EXPECT_EQ(reads.Jumps[2], file.size() - (15 + 70000 + 0x10000));
    EXPECT_TRUE(run.Status & QuorvintaLib::Status_Done);
    EXPECT_NE(Probed(run).find("walking 0"), std::string::npos) << Probed(run);
    EXPECT_EQ(Run_Flv(file), Probed(run));
}

// ---- RealMedia payload -------------------------------------------------------------------------

TEST(File_Flv_Tags, ARealMediaPayloadGoesToGeneral)
{
    using namespace RmTest;
    const Bytes real = FlvTest::Cat({Rmf(), Prop(64000, 5000), Cont("T", "A", "C", "K"), Data()});
    const std::string described = Run_Flv(File({Tag{250, 0, real, {}}, Sorenson(0)}, Header(1)));
    Expect_Lines(described, {"General 0: Title = T", "General 0: Performer = A", "General 0: Copyright = C",
                             "General 0: Comment = K", "Video 0: Format = Sorenson Spark"});
}

// ---- Video codecs --------------------------------------------------------------------------

TEST(File_Flv_Video, CodecTableAndPictureSizes)
{
    struct Case {
        const char* Name;
        std::vector<Bytes> Data; // video tags, 40 ms apart
        std::vector<std::string> Lines;
        std::vector<std::string> Absent;
        bool Still_Wanted;
    } cases[] = {
        {"Sorenson size 0: 8-bit size", {Video_Data(2, H263_Picture(0, 200, 100))},
         {"Video 0: Format = Sorenson Spark", "Video 0: Codec = Sorenson H263", "Video 0: CodecID = 2",
          "Video 0: BitDepth = 8", "Video 0: Width = 200", "Video 0: Height = 100"},
         {},
         false},
        {"Sorenson size 1: 16-bit size", {Video_Data(2, H263_Picture(1, 1000, 600, 1, 2))},
         {"Video 0: Width = 1000", "Video 0: Height = 600"},
         {},
         false},
        {"Sorenson size 2", {Video_Data(2, H263_Picture(2))}, {"Video 0: Width = 352", "Video 0: Height = 288"}, {}, false},
        {"Sorenson size 3", {Video_Data(2, H263_Picture(3))}, {"Video 0: Width = 176", "Video 0: Height = 144"}, {}, false},
        {"Sorenson size 4", {Video_Data(2, H263_Picture(4))}, {"Video 0: Width = 128", "Video 0: Height = 96"}, {}, false},
        {"Sorenson size 5", {Video_Data(2, H263_Picture(5))}, {"Video 0: Width = 320", "Video 0: Height = 240"}, {}, false},
        {"Sorenson size 6", {Video_Data(2, H263_Picture(6))}, {"Video 0: Width = 160", "Video 0: Height = 120"}, {}, false},
        {"Sorenson size 7", {Video_Data(2, H263_Picture(7))}, {"Video 0: Width = 0", "Video 0: Height = 0"}, {}, false},
        // A picture header of version 2 is not read: video stays wanted.
        {"Sorenson version 2", {Video_Data(2, H263_Picture(5, 0, 0, 2))}, {"Video 0: Format = Sorenson Spark"},
         {"Video 0: Width = 320"},
         true},
        {"Screen video", {Video_Data(3, Screen_Picture(1, 640, 480))},
         {"Video 0: Format = Screen video", "Video 0: Codec = Screen video", "Video 0: CodecID = 3",
          "Video 0: Width = 640", "Video 0: Height = 480"},
         {},
         false},
        {"Screen video 2", {Video_Data(6, Screen_Picture(2, 1024, 768))},
         {"Video 0: Format = Screen video 2", "Video 0: CodecID = 6", "Video 0: Width = 1024", "Video 0: Height = 768"},
         {},
         false},
        {"VP6 key frame", {Video_Data(4, Vp6_Picture(true, 0, 8, 15, 20))},
         {"Video 0: Format = VP6", "Video 0: Codec = On2 VP6", "Video 0: CodecID = 4", "Video 0: Width = 320",
          "Video 0: Height = 232"},
         {"Video 0: Format_Profile = Alpha channel"},
         false},
        {"VP6 with alpha", {Video_Data(5, Vp6_Picture(true, 4, 0, 15, 20, true, true))},
         {"Video 0: Format = VP6", "Video 0: Format_Profile = Alpha channel", "Video 0: Codec = On2 VP6 with alpha channel",
          "Video 0: Width = 316", "Video 0: Height = 240"},
         {},
         false},
        // An inter frame first writes no size; video stays wanted until a key frame.
        {"VP6 inter frame first", {Video_Data(4, Vp6_Picture(false, 0, 0, 0, 0, false, true), 2)},
         {"Video 0: Format = VP6"},
         {"Video 0: Width = 0"},
         true},
        {"VP6 inter frame, then a key frame",
         {Video_Data(4, Vp6_Picture(false, 0, 0, 0, 0), 2), Video_Data(4, Vp6_Picture(true, 0, 0, 9, 11))},
         {"Video 0: Width = 176", "Video 0: Height = 144"},
         {},
         false},
        {"AVC configuration record", {Video_Data(7, Avc_Packet(0))},
         {"Video 0: Format = AVC", "Video 0: Codec = AVC", "Video 0: CodecID = 7"},
         {},
         true},
        // NAL units before any configuration record: no parser, video analysis stops.
        {"AVC packet type 1 first", {Video_Data(7, Avc_Packet(1)), Video_Data(7, Avc_Packet(0))}, {"Video 0: CodecID = 7"}, {}, false},
        {"AVC end of sequence", {Video_Data(7, Avc_Packet(2))}, {"Video 0: CodecID = 7"}, {}, false},
        // Ids 0 and 1 have no text: "CodecID" and "BitDepth" only, written once.
        {"codec id 0", {Video_Data(0, {1, 2}), Video_Data(0, {1, 2})}, {"Video 0: CodecID = 0", "Video 0: BitDepth = 8"},
         {"Video 0: Format = "},
         false},
        {"codec id 1", {Video_Data(1, {1, 2})}, {"Video 0: CodecID = 1"}, {"Video 0: Format = "}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<Tag> tags;
        for (std::size_t i = 0; i < c.Data.size(); ++i)
            tags.push_back(Tag{9, std::uint32_t(40 * i), c.Data[i], {}});
        const std::string described = Run_Flv(File(tags, Header(1)));
        Expect_Lines(described, c.Lines);
        for (const std::string& line : c.Absent)
            EXPECT_TRUE(Lines_With(described, line).empty()) << line << "\n" << described;
        EXPECT_NE(described.find(std::string("wanted ") + (c.Still_Wanted ? "1" : "0") + " 0 "), std::string::npos)
            << described;
    }
    // Ids 8 to 15 make the stream and write nothing in it.
    for (std::uint8_t codec = 8; codec < 16; ++codec) {
        SCOPED_TRACE(int(codec));
        const std::string described = Run_Flv(File({Tag{9, 0, Video_Data(codec, {1, 2}), {}}}, Header(1)));
        EXPECT_TRUE(Has_Line(described, "General 0: VideoCount = 1")) << described;
        EXPECT_TRUE(Lines_With(described, "Video 0: CodecID").empty()) << described;
        EXPECT_NE(described.find("wanted 0 0 "), std::string::npos) << described;
    }
}

TEST(File_Flv_Video, TheFormatComesFromTheFirstTag)
{
    // At parse speed 1 every tag is read: the VP6 tag after a Sorenson one changes no
    // format field, but its reader still runs.
    Global_Settings_Guard guard;
    guard.With_Parse_Speed(1.0f);
    const std::string described = Run_Flv(File({Sorenson(0), Tag{9, 40, Video_Data(4, Vp6_Picture(true, 0, 0, 9, 11)), {}}}, Header(1)));
    Expect_Lines(described, {"Video 0: Format = Sorenson Spark", "Video 0: CodecID = 2", "Video 0: Width = 176",
                             "Video 0: Height = 144"});
}

TEST(File_Flv_Video, AvcTagsGoToTheirParserUntilItDescribesTheStream)
{
    std::vector<Tag> tags = {{9, 0, Video_Data(7, Avc_Packet(0, {1, 2, 3})), {}}};
    for (std::uint32_t i = 1; i <= 3; ++i)
        tags.push_back({9, 40 * i, Video_Data(7, Avc_Packet(1, Bytes(i, 7))), {}});
    {
        // A parser that describes nothing yet is fed every tag.
        Recording_Makers makers(false);
        std::string seen;
        const auto run = Record_For_Every_Split(File(tags, Header(1)), seen);
        EXPECT_EQ(seen, "avc made\navc fed 3\navc fed 1\navc fed 2\navc fed 3\n");
        EXPECT_NE(Probed(run).find("wanted 1 0 "), std::string::npos) << Probed(run);
    }
    {
        // Once it has its stream, the next NAL units are its last.
        Recording_Makers makers(true);
        std::string seen;
        Record_For_Every_Split(File(tags, Header(1)), seen);
        EXPECT_EQ(seen, "avc made\navc fed 3\navc fed 1\n");
    }
}

// ---- Audio codecs ----------------------------------------------------------------------------

TEST(File_Flv_Audio, CodecTable)
{
    struct Case {
        const char* Name;
        Bytes Data;
        std::vector<std::string> Lines;
        std::vector<std::string> Absent;
    } cases[] = {
        // Nellymoser 8 kHz mono: one channel whatever the type bit, no rate.
        {"format 5", Audio_Data(5, 3, 1, 1),
         {"Audio 0: Format = Nellymoser", "Audio 0: Codec = Nellymoser 8kHz mono", "Audio 0: CodecID = 5",
          "Audio 0: Channel(s) = 1", "Audio 0: BitDepth = 16"},
         {"Audio 0: SamplingRate"}},
        {"format 1", Audio_Data(1, 2, 1, 0),
         {"Audio 0: Format = ADPCM", "Audio 0: Codec = ADPCM", "Audio 0: CodecID = 1", "Audio 0: SamplingRate = 22050",
          "Audio 0: Channel(s) = 1", "Audio 0: BitDepth = 16", "Audio 0: Format_Settings = ShockWave",
          "Audio 0: Format_Settings_Firm = ShockWave", "Audio 0: Codec_Settings = SWF", "Audio 0: Codec_Settings_Firm = SWF"},
         {}},
        {"format 0", Audio_Data(0, 0, 0, 0),
         {"Audio 0: Format = PCM", "Audio 0: Codec = Uncompressed", "Audio 0: SamplingRate = 5500", "Audio 0: BitDepth = 8",
          "Audio 0: Channel(s) = 1"},
         {}},
        {"format 7", Audio_Data(7, 1), {"Audio 0: Format = ADPCM", "Audio 0: Format_Profile = A-law", "Audio 0: SamplingRate = 11025"}, {}},
        {"format 8", Audio_Data(8), {"Audio 0: Format = ADPCM", "Audio 0: Format_Profile = U-law"}, {}},
        {"format 11", Audio_Data(11, 0, 1, 0), {"Audio 0: Format = Speex", "Audio 0: Codec = Speex", "Audio 0: CodecID = 11"}, {}},
        {"format 2", Audio_Data(2),
         {"Audio 0: Format = MPEG Audio", "Audio 0: Format_Profile = Layer 3", "Audio 0: Codec = MPEG-1 Audio Layer 3",
          "Audio 0: CodecID/Hint = MP3", "Audio 0: Channel(s) = 2", "Audio 0: SamplingRate = 44100"},
         {"Audio 0: BitDepth"}},
        {"format 14", Audio_Data(14), {"Audio 0: Codec = MPEG Audio Layer 3", "Audio 0: CodecID = 14"}, {"Audio 0: BitDepth"}},
        // Formats without text: the numbers only.
        {"format 9", Audio_Data(9), {"Audio 0: CodecID = 9", "Audio 0: Channel(s) = 2"}, {"Audio 0: Format = "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Two tags: with the format written once, the second changes nothing.
        const std::string described = Run_Flv(File({{8, 0, c.Data, {}}, {8, 23, c.Data, {}}}, Header(4)));
        Expect_Lines(described, c.Lines);
        for (const std::string& line : c.Absent)
            EXPECT_TRUE(Lines_With(described, line).empty()) << line << "\n" << described;
    }
}

TEST(File_Flv_Audio, SubParsersAndWhenTheyAreLeft)
{
    struct Case {
        const char* Name;
        std::vector<Bytes> Data;
        bool Describe;
        std::string Seen;
        bool Still_Wanted;
    } cases[] = {
        {"MP3 parser with its stream", {Audio_Data(2), Audio_Data(2)}, true, "mpega made\nmpega fed 4 sync\n", false},
        {"MP3 parser without", {Audio_Data(2), Audio_Data(2)}, false, "mpega made\nmpega fed 4 sync\nmpega fed 4 sync\n", true},
        {"AAC configuration, then a raw frame", {Aac_Data(0), Aac_Data(1, {9, 9, 9}), Aac_Data(1)}, false,
         "aac made\naac fed 2 sync\naac fed 3 sync\n", false},
        // A raw frame before any configuration: no parser, nothing fed.
        {"AAC raw frame first", {Aac_Data(1), Aac_Data(0)}, false, "", false},
        {"AAC packet type 2", {Aac_Data(2)}, false, "", false},
        // Other formats have no parser.
        {"PCM", {Audio_Data(3)}, false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Recording_Makers makers(c.Describe);
        std::vector<Tag> tags;
        for (std::size_t i = 0; i < c.Data.size(); ++i)
            tags.push_back(Tag{8, std::uint32_t(23 * i), c.Data[i], {}});
        std::string seen;
        const auto run = Record_For_Every_Split(File(tags, Header(4)), seen);
        EXPECT_EQ(seen, c.Seen);
        EXPECT_NE(Probed(run).find(std::string("wanted 0 ") + (c.Still_Wanted ? "1" : "0") + " "), std::string::npos)
            << Probed(run);
    }
}
