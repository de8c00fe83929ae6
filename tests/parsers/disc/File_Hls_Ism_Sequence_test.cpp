// HLS playlists, Smooth Streaming manifests and image sequences in numbered folders on
// the committed fixtures; refusals and hostile names of every list parser.
#include "parsers/disc/Lists_Test_Support.h"

#include "parsers/disc/File_Dcp.h"
#include "parsers/disc/File_Dxw.h"
#include "parsers/disc/File_Hls.h"
#include "parsers/disc/File_Ism.h"
#include "parsers/disc/File_SequenceInfo.h"

#include <fstream>
#include <iterator>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ListsTest;

namespace {

std::uint64_t Size_Of(const std::string& path) { return std::filesystem::file_size(path); }

} // namespace

TEST_F(Lists, HlsMediaPlaylistIsOneEntryOfItsSegments)
{
    Copy_Fixture("hls", "hls");
    const Fields f = Report("hls/p.m3u8");
    EXPECT_EQ(Get(f, "General/0/Format"), "HLS");
    // A run is one opening, with its file names joined by commas: both segments are read together
    // as one stream of data.
    EXPECT_EQ(Runs(), std::vector<std::string>{"hls/p0.ts,hls/p1.ts"});
    const std::uint64_t list = Size_Of(Native("hls/p.m3u8"));
    // FileSize adds the segments to the playlist, while StreamSize below is the playlist's own
    // bytes.
    EXPECT_EQ(Get(f, "General/0/FileSize"),
              std::to_string(list + Size_Of(Native("hls/p0.ts")) + Size_Of(Native("hls/p1.ts"))));
    EXPECT_EQ(Get(f, "General/0/StreamSize"), std::to_string(list));
    EXPECT_EQ(Get(f, "Video/0/Format"), "AVC");
    EXPECT_EQ(Get(f, "Audio/0/Format"), "AAC");

    // The parser id 96 is 0x60, the level of a media playlist. The entry shows p0.ts alone, since
    // source is the first of its files.
    EXPECT_EQ(Same_For_Every_Split<File_Hls>("hls/p.m3u8"), "list digits=0 parser=96\n"
                                                             "entry id=1 source=p0.ts circular=0\n");
}

// Fragmented MP4 segments: the initialization section that #EXT-X-MAP names is read
// first, once, with them.
TEST_F(Lists, HlsFragmentedSegmentsFollowTheirMap)
{
    Copy_Fixture("hls_fmp4", "fm");
    const Fields f = Report("fm/fm.m3u8");
    EXPECT_EQ(Get(f, "General/0/Format"), "HLS");
    EXPECT_EQ(Runs(), std::vector<std::string>{"fm/init.mp4,fm/seg0.m4s,fm/seg1.m4s"});
    EXPECT_EQ(Get(f, "Video/0/Format"), "AVC");
    EXPECT_EQ(Get(f, "Video/0/Duration"), "2000");
    EXPECT_EQ(Get(f, "Audio/0/Format"), "AAC");
    // The initialization section stands before the segments in the entry, so it is also the source
    // that is shown.
    EXPECT_EQ(Same_For_Every_Split<File_Hls>("fm/fm.m3u8"), "list digits=0 parser=96\n"
                                                            "entry id=1 source=init.mp4 circular=0\n");
    // The same map again adds nothing.
    std::string text;
    {
        std::ifstream in(Native("fm/fm.m3u8"));
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Searching from the end finds the line of the last segment, and the repeated map goes
    // directly before it. If it counted again, init.mp4 would appear a second time between
    // seg0.m4s and seg1.m4s.
    const std::size_t last = text.rfind("seg1.m4s");
    // An insertion at npos would throw, so the test stops here if the fixture no longer names this
    // segment.
    ASSERT_NE(last, std::string::npos);
    text.insert(last, "#EXT-X-MAP:URI=\"init.mp4\"\n");
    Write_File("fm/again.m3u8", text);
    Report("fm/again.m3u8");
    EXPECT_EQ(Runs(), std::vector<std::string>{"fm/init.mp4,fm/seg0.m4s,fm/seg1.m4s"});
}

TEST_F(Lists, HlsMasterPlaylistHasOneEntryPerVariant)
{
    Copy_Fixture("hls", "hls");
    const Fields f = Report("hls/master.m3u8");
    EXPECT_EQ(Get(f, "General/0/Format"), "HLS");
    EXPECT_EQ(Get(f, "Video/0/Format"), "AVC");
    EXPECT_EQ(Get(f, "Audio/0/Format"), "AAC");
    // Each variant brings its own video stream, so two entries give two.
    EXPECT_EQ(Get(f, "Video/count"), "2");

    // Ids 1 and 2, the level's parser id 0x61 once a variant was met.
    EXPECT_EQ(Same_For_Every_Split<File_Hls>("hls/master.m3u8"), "list digits=8 parser=97\n"
                                                                  "entry id=1 source=v0.m3u8 circular=0\n"
                                                                  "entry id=2 source=v1.m3u8 circular=0\n");
}

TEST_F(Lists, HlsLinesThatLeadAwayOpenNothing)
{
    // A listening socket that must see no connection.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The kernel completes connections to a listening socket without accept, so an attempt would
    // stay queued and be seen by the poll at the end.
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    // The port was left 0 for the system to choose a free one; this call reads back the port that
    // the URL needs.
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x.ts";

    std::filesystem::create_directories(Native("a/b"));
    // A real segment at the place that ../../x.ts leads to from a/b. The line must be refused for
    // where it points, not because nothing is there.
    Copy_From(Lists_Fixtures + "/hls/p0.ts", "x.ts");
    // A FIFO under an ordinary segment name: opening it for reading would block until a writer
    // came, so a parser that tried would hang the test.
    ASSERT_EQ(::mkfifo(Native("a/b/seg.ts").c_str(), 0600), 0);
    for (const std::string& line : {std::string("/etc/passwd"), std::string("../../x.ts"), std::string("seg.ts"), url}) {
        SCOPED_TRACE(line);
        Write_File("a/b/l.m3u8", "#EXTM3U\n#EXTINF:1,\n" + line + "\n");
        const Fields f = Report("a/b/l.m3u8");
        EXPECT_EQ(Get(f, "General/0/Format"), "HLS");
        EXPECT_EQ(Get(f, "Video/count"), "0");
        EXPECT_TRUE(Runs().empty());
        // The line is still kept as the source of an entry, exactly as written, and is not marked
        // circular; it is just not opened.
        EXPECT_EQ(Same_For_Every_Split<File_Hls>("a/b/l.m3u8"),
                  "list digits=0 parser=96\nentry id=1 source=" + line + " circular=0\n");
        // Checked again because the playlist has been parsed several more times since the first
        // check.
        EXPECT_TRUE(Runs().empty());
    }
    // A timeout of 0 makes poll return at once, and the result 0 means that no connection is
    // waiting.
    pollfd waiting{listener, POLLIN, 0};
    EXPECT_EQ(::poll(&waiting, 1, 0), 0) << "a connection reached the listening socket";
    ::close(listener);
}

TEST_F(Lists, HlsPlaylistsLeadingBackAreCircular)
{
    Write_File("self.m3u8", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nself.m3u8\n");
    Report("self.m3u8");
    EXPECT_TRUE(Runs().empty());
    // The entry is kept with circular=1, so the loop stays visible in the list although nothing
    // was opened.
    EXPECT_EQ(Same_For_Every_Split<File_Hls>("self.m3u8"), "list digits=8 parser=97\n"
                                                            "entry id=1 source=self.m3u8 circular=1\n");

    // a names b, b names a: b is analysed, and its entry for a is circular, not opened.
    Write_File("a.m3u8", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nb.m3u8\n");
    Write_File("b.m3u8", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\na.m3u8\n");
    Report("a.m3u8");
    // One run only: b.m3u8 is opened from a, and the way back to a is recognised from the lists
    // already open above it.
    EXPECT_EQ(Runs(), std::vector<std::string>{"b.m3u8"});
    // Seen from a, the entry for b is not circular, since b is not among the lists that led here.
    EXPECT_EQ(Same_For_Every_Split<File_Hls>("a.m3u8"), "list digits=8 parser=97\n"
                                                         "entry id=1 source=b.m3u8 circular=0\n");
}

TEST_F(Lists, HlsSegmentWithACommaIsOneName)
{
    Copy_From(Lists_Fixtures + "/hls/p0.ts", "a,b.ts");
    // With CRLF line ends the carriage return must not become part of the name, or the segment
    // would not be found.
    Write_File("c.m3u8", "#EXTM3U\r\n#EXTINF:1,\r\na,b.ts\r\n");
    const Fields f = Report("c.m3u8");
    EXPECT_EQ(Get(f, "Video/0/Format"), "AVC");
    // The quotes keep the comma in the name apart from the commas that join several files in a
    // run.
    EXPECT_EQ(Runs(), std::vector<std::string>{"\"a,b.ts\""});
    EXPECT_EQ(Same_For_Every_Split<File_Hls>("c.m3u8"), "list digits=0 parser=96\n"
                                                         "entry id=1 source=a,b.ts circular=0\n");
    // A quote is text: a line beginning with one does not swallow the lines after it.
    Write_File("q.m3u8", "#EXTM3U\n\"q.ts\nb.ts\n");
    // If the quote opened a quoted text, the source would run on into the line of b.ts.
    EXPECT_EQ(Same_For_Every_Split<File_Hls>("q.m3u8"), "list digits=0 parser=96\n"
                                                         "entry id=1 source=\"q.ts circular=0\n");
}

TEST_F(Lists, IsmManifest)
{
    Copy_Fixture("ism", "ism");
    const Fields f = Report("ism/a.ism");
    EXPECT_EQ(Get(f, "General/0/Format"), "ISM");
    // The repeated audio is dropped; the video's id is its trackID.
    EXPECT_EQ(Get(f, "Video/count"), "1");
    // The source is kept as the manifest writes it, relative to the manifest's folder.
    EXPECT_EQ(Get(f, "Video/0/Source"), "v.ismv");
    EXPECT_EQ(Get(f, "Video/0/Format"), "AVC");
    EXPECT_EQ(Get(f, "Video/0/Width"), "160");
    EXPECT_EQ(Get(f, "Audio/0/Format"), "AAC");

    // Ordered by kind when opened: the video first.
    EXPECT_EQ(Same_For_Every_Split<File_Ism>("ism/a.ism"), "list digits=8 parser=98\n"
                                                            "entry id=2 source=v.ismv circular=0\n"
                                                            "entry id=1 source=a.isma circular=0\n");
}

TEST_F(Lists, IsmSourceOfAnotherSchemeOpensNothing)
{
    Write_File("m.ism", "<?xml version=\"1.0\"?>\n<smil><body><switch><video src=\"file:///etc/passwd\"/>"
                        "</switch></body></smil>\n");
    const Fields f = Report("m.ism");
    // The stream is still described from the manifest and its source marked as missing, even where
    // the named file exists on the system.
    EXPECT_EQ(Get(f, "Video/0/Source_Info"), "Missing");
    EXPECT_TRUE(Runs().empty());
    // The manifest gives this video no trackID, so the entry has no id.
    EXPECT_EQ(Same_For_Every_Split<File_Ism>("m.ism"),
              "list digits=8 parser=98\nentry id=none source=file:///etc/passwd circular=0\n");
    EXPECT_TRUE(Runs().empty());
}

TEST_F(Lists, ImageSequenceInNumberedFolders)
{
    // A folder name holding pattern characters is matched as it is written.
    for (const std::string take : {"take1", "ta[ke]1"}) {
        SCOPED_TRACE(take);
        Copy_Fixture("take1/take1_0000/take1_0000.dpx", "s/" + take + "/" + take + "_0000/" + take + "_0000.dpx");
        Copy_Fixture("take1/take1_0000/take1_0001.dpx", "s/" + take + "/" + take + "_0000/" + take + "_0001.dpx");
        Copy_Fixture("take1/take1_0000/take1_0002.dpx", "s/" + take + "/" + take + "_0000/" + take + "_0002.dpx");
        Copy_Fixture("take1/take1_0001/take1_0000.dpx", "s/" + take + "/" + take + "_0001/" + take + "_0000.dpx");
        Copy_Fixture("take1/take1_0001/take1_0001.dpx", "s/" + take + "/" + take + "_0001/" + take + "_0001.dpx");
        Copy_Fixture("take1/take1_0001/take1_0002.dpx", "s/" + take + "/" + take + "_0001/" + take + "_0002.dpx");
        Copy_Fixture("take1/take1.xml", "s/" + take + "/" + take + ".xml");
        const std::string xml = "s/" + take + "/" + take + ".xml";
        const Fields f = Report(xml);
        EXPECT_EQ(Get(f, "General/0/Format"), "SequenceInfo");
        EXPECT_EQ(Get(f, "Video/count"), "1");
        EXPECT_EQ(Get(f, "Video/0/Format"), "DPX");
        // Two folders of three images each are counted as one stream of 6 frames.
        EXPECT_EQ(Get(f, "Video/0/FrameCount"), "6");
        EXPECT_EQ(Get(f, "Video/0/Width"), "64");
        EXPECT_EQ(Get(f, "Video/0/Height"), "48");
        const std::string folder = "s/" + take + "/" + take;
        // The expected run goes folder by folder and, within each folder, image by image, because
        // the frames must follow in that order.
        std::string names;
        for (const char* n : {"_0000/", "_0001/"})
            for (const char* m : {"_0000.dpx", "_0001.dpx", "_0002.dpx"})
                names += (names.empty() ? "" : ",") + folder + n + take + m;
        EXPECT_EQ(Runs(), std::vector<std::string>{names});
        // The source is relative to the folder of the XML file and names the first image alone.
        EXPECT_EQ(Same_For_Every_Split<File_SequenceInfo>(xml),
                  "list digits=0 parser=0\nentry id=none source=" + take + "_0000/" + take + "_0000.dpx circular=0\n");
    }
}

TEST_F(Lists, ImageSequenceProbeFailsOnTwoFirstImages)
{
    Copy_Fixture("take1", "take1");
    // take1_0000 holds a second first image: that folder is passed over.
    Copy_Fixture("take1/take1_0000/take1_0000.dpx", "take1/take1_0000/take1_0000.tif");
    const Fields f = Report("take1/take1.xml");
    // Only the three images of take1_0001 remain, and the source below now begins there.
    EXPECT_EQ(Get(f, "Video/0/FrameCount"), "3");
    EXPECT_EQ(Same_For_Every_Split<File_SequenceInfo>("take1/take1.xml"),
              "list digits=0 parser=0\nentry id=none source=take1_0001/take1_0000.dpx circular=0\n");

    // No numbered folder: an empty list, the General stream still described.
    std::filesystem::remove_all(Native("take1/take1_0000"));
    std::filesystem::remove_all(Native("take1/take1_0001"));
    const Fields empty = Report("take1/take1.xml");
    EXPECT_EQ(Get(empty, "General/0/Format"), "SequenceInfo");
    EXPECT_EQ(Get(empty, "Video/count"), "0");
    // The list exists but has no entry, unlike a refused file, for which the probe answers "no
    // list".
    EXPECT_EQ(Same_For_Every_Split<File_SequenceInfo>("take1/take1.xml"), "list digits=0 parser=0\n");
}

TEST_F(Lists, RefusedListsLeaveNoStream)
{
    const std::string declaration = "<?xml version=\"1.0\"?>\n";
    // Each input breaks one condition and is otherwise plausible. The texts without a declaration
    // or without SEQUENCEINFO are padded with spaces so that they are not refused for being short,
    // and the large one exceeds 1 MiB because the tags come on top of 0x100000 spaces.
    const struct {
        const char* What;
        // A factory and not a parser, so that each feed starts with a new one.
        QuorvintaTest::Parser_Factory Make;
        std::string Bytes;
    } cases[] = {
        {"XML of 31 bytes", [] { return std::unique_ptr<File__Analyze>(new File_Dcp); },
         declaration + std::string(31 - declaration.size(), ' ')},
        {"XML over 1 MiB", [] { return std::unique_ptr<File__Analyze>(new File_Dcp); },
         declaration + "<AssetMap>" + std::string(0x100000, ' ') + "</AssetMap>"},
        {"no declaration", [] { return std::unique_ptr<File__Analyze>(new File_Ism); },
         "<smil><body></body></smil>                                     "},
        {"DXW of another namespace", [] { return std::unique_ptr<File__Analyze>(new File_Dxw); },
         declaration + "<indexFile xmlns=\"urn:digimetrics-xml-wrapper2\"><clip file=\"a\"/></indexFile>"},
        {"HLS of 9 bytes", [] { return std::unique_ptr<File__Analyze>(new File_Hls); }, "#EXTM3U\na"},
        {"HLS first line with a space", [] { return std::unique_ptr<File__Analyze>(new File_Hls); },
         "#EXTM3U \n#EXTINF:1,\na.ts\n"},
        {"HLS without line break", [] { return std::unique_ptr<File__Analyze>(new File_Hls); },
         "#EXTM3U #EXTINF:1, a.ts"},
        {"no SEQUENCEINFO", [] { return std::unique_ptr<File__Analyze>(new File_SequenceInfo); },
         declaration + "<SEQUENCE_INFO/>                       "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // The bytes go directly to the parser under test, so no other parser can recognise them in
        // its place.
        const QuorvintaTest::Feed_Result result = QuorvintaTest::Feed_In_Blocks(
            c.Make, std::vector<std::uint8_t>(c.Bytes.begin(), c.Bytes.end()), 0, nullptr, Entries_Of);
        // The text is the probe's answer, and equality also proves that no stream line stands
        // beside it.
        EXPECT_EQ(result.Streams, "no list\n");
        // A refused input must leave the recognised bit unset as well, since an empty list of
        // streams alone would not show the refusal.
        EXPECT_EQ(result.Status & Status_Recognised, 0u);
    }
}
