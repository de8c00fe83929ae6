// Camera clip descriptions: a P2 card (CLIP/0001AB.XML with its VIDEO and AUDIO essences,
// also copied with every name in lower case) and an XDCAM clip (C0001M01.XML beside its
// essence), with the MXF files of tests/fixtures/mxf copied into the test's folder.
#include "parsers/disc/Lists_Test_Support.h"

#include "parsers/disc/File_P2_Clip.h"
#include "parsers/disc/File_Xdcam_Clip.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace ListsTest;

namespace {

const std::string Clips_Fixtures = std::string(QUORVINTA_FIXTURES) + "/disc/clips";

// A description with the clip content `content` (inside ClipContent) or none.
std::string P2_Xml(const std::string& content, bool with_clip_content = true)
{
    // Without clip content the text goes straight under P2Main, which lets a test leave out
    // ClipContent altogether.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<P2Main>" +
           (with_clip_content ? "<ClipContent>" + content + "</ClipContent>" : content) + "</P2Main>\n";
}

} // namespace

class Clips : public Lists {
protected:
    // The card: CLIP/<clip>.<ext>, VIDEO/<clip>.MXF (dv25-atom.mxf) and AUDIO/<clip>00.MXF
    // (pcm-atom.mxf), every name in lower case with `lower`.
    std::string Card(bool lower)
    {
        const auto name = [lower](std::string text) {
            if (lower)
                for (char& c : text)
                    c = char(std::tolower(static_cast<unsigned char>(c)));
            return text;
        };
        const std::string card = name("card/CONTENTS/");
        // Only the target names change case. The fixture is read under its own name and its text
        // is copied as it is.
        Copy_From(Clips_Fixtures + "/p2/0001AB.XML", card + name("CLIP/0001AB.XML"));
        Copy_From(Mxf_Fixtures + "/dv25-atom.mxf", card + name("VIDEO/0001AB.MXF"));
        Copy_From(Mxf_Fixtures + "/pcm-atom.mxf", card + name("AUDIO/0001AB00.MXF"));
        return card + name("CLIP/0001AB.XML");
    }
    // A description written at `relative`, its entries as a split feed gives them.
    std::string P2_Entries(const std::string& relative, const std::string& xml)
    {
        // The parent folders are made here, so a test can place the description at any depth. The
        // folder name matters to the parser, as P2EssenceNamesComeFromTheFileName shows.
        std::filesystem::create_directories(std::filesystem::path(Native(relative)).parent_path());
        Write_File(relative, xml);
        return Same_For_Every_Split<File_P2_Clip>(relative);
    }
};

TEST_F(Clips, P2CardDescribesTheClipWithItsEssences)
{
    // The lower-case card has card/contents/video/0001ab.mxf while the composed name is
    // VIDEO/0001ab.MXF. The formats below are found in both rounds, so the lookup must not depend
    // on case.
    for (const bool lower : {false, true}) {
        SCOPED_TRACE(lower ? "lower case" : "upper case");
        const std::string xml = Card(lower);
        const Fields f = Report(xml);
        EXPECT_EQ(Get(f, "General/0/Format"), "P2 Clip");
        EXPECT_EQ(Get(f, "General/0/UniqueID"), "060A2B340101010501010D4313000000C1A2B3C4D5E6F7080000000000000001");
        EXPECT_EQ(Get(f, "General/0/Duration"), "200");
        EXPECT_EQ(Get(f, "General/0/Recorded_Date"), "UTC 2020-01-02 03:04:05");
        EXPECT_EQ(Get(f, "General/0/Tagged_Date"), "2020-01-03 04:05:06+09:00");
        EXPECT_EQ(Get(f, "General/0/Duration_Start"), "UTC 2020-01-02 03:04:05");
        EXPECT_EQ(Get(f, "General/0/Recorded_Location"), "35.6895, 139.6917");
        EXPECT_EQ(Get(f, "General/0/Encoded_Application"), "ACME CAM-1");
        EXPECT_EQ(Get(f, "General/0/Title"), "Harbour at dawn");
        EXPECT_EQ(Get(f, "General/0/Scene Number"), "12");
        EXPECT_EQ(Get(f, "General/0/Take Number"), "3");
        EXPECT_EQ(Get(f, "General/0/Reporter"), "J. Doe");
        EXPECT_EQ(Get(f, "General/0/Purpose"), "Morning news");
        EXPECT_EQ(Get(f, "Video/0/Format"), "DV");
        EXPECT_EQ(Get(f, "Video/0/FrameRate"), "25.000");
        // The names as composed, the clip name as written.
        EXPECT_EQ(Get(f, "Video/0/Source"), lower ? "VIDEO/0001ab.MXF" : "VIDEO/0001AB.MXF");
        EXPECT_EQ(Get(f, "Audio/0/Format"), "PCM");
        EXPECT_EQ(Get(f, "Audio/0/Source"), lower ? "AUDIO/0001ab00.MXF" : "AUDIO/0001AB00.MXF");
        // Card copies an essence for the first audio track alone. The second is still reported,
        // with its composed name and marked as missing.
        EXPECT_EQ(Get(f, "Audio/1/Source_Info"), "Missing");
        EXPECT_EQ(Get(f, "Audio/1/Source"), lower ? "AUDIO/0001ab01.MXF" : "AUDIO/0001AB01.MXF");
        // One run for the video and one for the first audio; the missing essence starts none.
        EXPECT_EQ(Runs().size(), 2u);
        // The description by itself lists all three essences, the absent one too: whether a file
        // exists is not decided while the XML is read.
        const std::string entries = Same_For_Every_Split<File_P2_Clip>(xml);
        EXPECT_EQ(entries, lower ? "list digits=8 parser=0\n"
                                   "entry id=1 source=VIDEO/0001ab.MXF circular=0\n"
                                   "entry id=2 source=AUDIO/0001ab00.MXF circular=0\n"
                                   "entry id=3 source=AUDIO/0001ab01.MXF circular=0\n"
                                 : "list digits=8 parser=0\n"
                                   "entry id=1 source=VIDEO/0001AB.MXF circular=0\n"
                                   "entry id=2 source=AUDIO/0001AB00.MXF circular=0\n"
                                   "entry id=3 source=AUDIO/0001AB01.MXF circular=0\n");
    }
}

TEST(P2_Clip, FrameRatesAndDates)
{
    const struct {
        const char* Text;
        // An interlaced rate counts fields, so 59.94i gives 30000/1001 frames and 50i gives 25.
        // The text 23.976 becomes the exact 24000/1001, while 23.98 is kept as the number it says.
        double Rate;
    } rates[] = {{"59.94i", 30000.0 / 1001}, {"50i", 25}, {"25p", 25}, {"23.98p", 23.98}, {"23.976p", 24000.0 / 1001}};
    for (const auto& r : rates)
        EXPECT_DOUBLE_EQ(File_P2_Clip::Frame_Rate_Of(r.Text), r.Rate) << r.Text;
    // An offset of zero becomes the prefix "UTC", any other offset stays behind the time, and a
    // text too short to be a full date and time is returned unchanged.
    EXPECT_EQ(File_P2_Clip::Date_Text(u"2012-04-11T10:22:03+00:00"), u"UTC 2012-04-11 10:22:03");
    EXPECT_EQ(File_P2_Clip::Date_Text(u"2012-04-11T10:22:03+09:00"), u"2012-04-11 10:22:03+09:00");
    EXPECT_EQ(File_P2_Clip::Date_Text(u"2012"), u"2012");
}

TEST_F(Clips, P2DurationFromTheEditUnit)
{
    const struct {
        const char* Unit;
        // Duration counts edit units: 300 * 1001 / 30000 s = 10010 ms, and 300 / 25 s = 12000 ms.
        // A unit without a slash, with a zero on either side or with a letter in it gives no
        // duration at all, so nothing is divided by zero.
        const char* Duration;
    } cases[] = {{"1001/30000", "10010"}, {"1/25", "12000"}, {"1001", "(absent)"}, {"0/25", "(absent)"},
                 {"1/0", "(absent)"}, {"a/25", "(absent)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Unit);
        Write_File("d.xml", P2_Xml(std::string("<Duration>300</Duration><EditUnit>") + c.Unit + "</EditUnit>"));
        EXPECT_EQ(Get(Report("d.xml"), "General/0/Duration"), c.Duration);
    }
}

TEST_F(Clips, P2EssenceNamesComeFromTheFileName)
{
    // Eleven tracks, to get past the last single digit.
    std::string eleven;
    for (int i = 0; i < 11; ++i)
        eleven += "<Audio/>";
    std::string expected = "list digits=8 parser=0\n";
    // Track numbers start at 0 and have at least two digits, while entry ids start at 1: the
    // eleventh track is AUDIO/0001AB10.MXF with id 11.
    for (int i = 0; i < 11; ++i)
        expected += "entry id=" + std::to_string(i + 1) + " source=AUDIO/0001AB" + (i < 10 ? "0" : "") +
                    std::to_string(i) + ".MXF circular=0\n";
    EXPECT_EQ(P2_Entries("c/CLIP/0001AB.XML", P2_Xml("<EssenceList>" + eleven + "</EssenceList>")), expected);

    // Outside a CLIP folder, or a clip name of another length: no entry.
    const std::string one_video = P2_Xml("<EssenceList><Video><FrameRate>25p</FrameRate></Video><Audio/></EssenceList>");
    // The folder has to be named CLIP exactly, apart from its case, and the clip name has to be
    // six characters long; 001AB has five. The list is still made, but stays empty.
    EXPECT_EQ(P2_Entries("c/CLIPS/0001AB.XML", one_video), "list digits=8 parser=0\n");
    EXPECT_EQ(P2_Entries("c/CLIP/001AB.XML", one_video), "list digits=8 parser=0\n");
    // A folder named in lower case is accepted, yet VIDEO and AUDIO are composed in upper case all
    // the same.
    EXPECT_EQ(P2_Entries("c/clip/0001AB.XML", one_video), "list digits=8 parser=0\n"
                                                          "entry id=1 source=VIDEO/0001AB.MXF circular=0\n"
                                                          "entry id=2 source=AUDIO/0001AB00.MXF circular=0\n");
    // No ClipContent: a described, empty clip.
    Write_File("e.xml", P2_Xml("<Other/>", false));
    const Fields empty = Report("e.xml");
    EXPECT_EQ(Get(empty, "General/0/Format"), "P2 Clip");
    EXPECT_EQ(Get(empty, "Video/count"), "0");
    // No P2Main: refused, no stream left.
    const std::string refused = "<?xml version=\"1.0\"?>\n<P2Mainx><ClipContent/></P2Mainx>\n";
    const QuorvintaTest::Feed_Result result = QuorvintaTest::Feed_In_Blocks(
        [] { return std::unique_ptr<File__Analyze>(new File_P2_Clip); },
        std::vector<std::uint8_t>(refused.begin(), refused.end()), 0, nullptr, Entries_Of);
    EXPECT_EQ(result.Streams, "no list\n");
    // Only this bit is checked: a refused document must not count as recognised.
    EXPECT_EQ(result.Status & Status_Recognised, 0u);
}

TEST_F(Clips, P2EssenceThatIsAFifoOrLeadsOutIsMissing)
{
    // A good MXF file placed outside the card. If the link were followed, the video would get a
    // format, so "Missing" comes from where the link leads and not from the content.
    Copy_From(Mxf_Fixtures + "/dv25-atom.mxf", "outside.mxf");
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "link");
        std::filesystem::remove_all(Native("card"));
        const std::string xml = Card(false);
        // Both mkfifo and symlink fail when the name exists, so the essence copied by Card has to
        // go first.
        std::filesystem::remove(Native("card/CONTENTS/VIDEO/0001AB.MXF"));
        if (fifo)
            ASSERT_EQ(::mkfifo(Native("card/CONTENTS/VIDEO/0001AB.MXF").c_str(), 0600), 0);
        else
            ASSERT_EQ(::symlink(Native("outside.mxf").c_str(), Native("card/CONTENTS/VIDEO/0001AB.MXF").c_str()), 0);
        const Fields f = Report(xml);
        EXPECT_EQ(Get(f, "Video/0/Source_Info"), "Missing");
        EXPECT_EQ(Get(f, "Video/0/Format"), "(absent)");
        // The audio beside it is still read, so one unusable essence does not stop the others.
        EXPECT_EQ(Runs(), std::vector<std::string>{"card/CONTENTS/AUDIO/0001AB00.MXF"});
        // The entry is still listed, since the description names the essence whatever kind of file
        // stands there.
        EXPECT_NE(Same_For_Every_Split<File_P2_Clip>(xml).find("entry id=1 source=VIDEO/0001AB.MXF circular=0\n"),
                  std::string::npos);
    }
}

TEST_F(Clips, XdcamClipWithItsMxfEssence)
{
    Copy_From(Clips_Fixtures + "/xdcam/C0001M01.XML", "clip/C0001M01.XML");
    // The essence has the name of the description without its M01 ending: C0001M01.XML goes with
    // C0001.MXF.
    Copy_From(Mxf_Fixtures + "/dv25-pcm.mxf", "clip/C0001.MXF");
    const Fields f = Report("clip/C0001M01.XML");
    EXPECT_EQ(Get(f, "General/0/Format"), "XDCAM Clip");
    EXPECT_EQ(Get(f, "Video/0/Format"), "DV");
    // The landed MXF parser gives the frame-wrapped AES audio no Format yet.
    EXPECT_EQ(Get(f, "Audio/count"), "1");
    // Here the source is the full native path, unlike the P2 clip, which reports the name relative
    // to the card.
    EXPECT_EQ(Get(f, "Video/0/Source"), Native("clip/C0001.MXF"));
    EXPECT_EQ(Get(f, "General/0/Tagged_Date"), "2020-01-03T04:05:06+09:00");
    // The essence gives no recording date here: the description's stays.
    EXPECT_EQ(Get(f, "General/0/Recorded_Date"), "2020-01-02T03:04:05+00:00");
    // The description states 5 frames, at 25 a second: 5 * 40 ms = 200 ms.
    EXPECT_EQ(Get(f, "General/0/Duration"), "200");
    EXPECT_EQ(Get(f, "General/0/Format_Commercial_IfAny"), "DV");
    // Composed of the clip's own format and the commercial name taken from the essence, which
    // stays by itself in Format_Commercial_IfAny.
    EXPECT_EQ(Get(f, "General/0/Format_Commercial"), "XDCAM Clip DV");
    EXPECT_EQ(Get(f, "General/0/Encoded_Application"), "ACME CAM-1");
    // The size covers the description and its essence together. Without an essence it is that of
    // the XML alone, as the next test checks.
    EXPECT_EQ(Get(f, "General/0/FileSize"), std::to_string(std::filesystem::file_size(Native("clip/C0001M01.XML")) +
                                                           std::filesystem::file_size(Native("clip/C0001.MXF"))));
    EXPECT_EQ(Runs(), std::vector<std::string>{"clip/C0001.MXF"});
    const std::string whole = Same_For_Every_Split<File_Xdcam_Clip>("clip/C0001M01.XML");
    EXPECT_NE(whole.find("Format_Commercial = XDCAM Clip DV\n"), std::string::npos) << whole;

    // An essence named "XDCAM ..." by the MXF parser loses that word once.
    Copy_From(Clips_Fixtures + "/xdcam/C0001M01.XML", "clip/C0002M01.XML");
    Copy_From(Mxf_Fixtures + "/xdcam35.mxf", "clip/C0002.MXF");
    const Fields hd = Report("clip/C0002M01.XML");
    EXPECT_EQ(Get(hd, "General/0/Format_Commercial_IfAny"), "XDCAM HD 35");
    // Simply joining the two would give "XDCAM Clip XDCAM HD 35".
    EXPECT_EQ(Get(hd, "General/0/Format_Commercial"), "XDCAM Clip HD 35");
    EXPECT_EQ(Get(hd, "Video/0/Format"), "MPEG Video");
}

TEST_F(Clips, XdcamDescriptionAloneOrBesideAnotherEssence)
{
    const std::string xml = Read_All(Clips_Fixtures + "/xdcam/C0001M01.XML");
    // No essence is in the folder yet, so everything reported comes from the XML.
    Write_File("C0001M01.XML", xml);
    Fields f = Report("C0001M01.XML");
    EXPECT_EQ(Get(f, "General/0/Format"), "XDCAM Clip");
    EXPECT_EQ(Get(f, "General/0/Recorded_Date"), "2020-01-02T03:04:05+00:00");
    EXPECT_EQ(Get(f, "General/0/Tagged_Date"), "2020-01-03T04:05:06+09:00");
    EXPECT_EQ(Get(f, "General/0/Duration"), "200");
    EXPECT_EQ(Get(f, "General/0/FileSize"), std::to_string(xml.size()));
    EXPECT_TRUE(Runs().empty());
    EXPECT_NE(Same_For_Every_Split<File_Xdcam_Clip>("C0001M01.XML"), "");

    // Beside C0001.mp4 only, whatever the case of its extension, the essence is that file.
    Copy_From(Clips_Fixtures + "/xdcam/C0001.mp4", "C0001.mp4");
    // The same description is reported again now that the essence exists. No MXF file stands
    // beside it, so the MP4 file is taken.
    f = Report("C0001M01.XML");
    EXPECT_EQ(Get(f, "Video/0/Format"), "AVC");
    EXPECT_EQ(Runs(), std::vector<std::string>{"C0001.mp4"});

    // A description named in lower case looks for no essence.
    Write_File("c0001m01.xml", xml);
    Report("c0001m01.xml");
    // C0001.mp4 is still in the folder, so the empty list is due to the description's name. It
    // also shows that Runs covers the latest Report and not the one before.
    EXPECT_TRUE(Runs().empty());

    // 1500 frames at 25; a Device with one attribute gives that one alone.
    std::string longer = xml;
    // The count 21 is the length of the replaced element, and 18 below that of the attribute with
    // its leading space. If the fixture no longer held these texts, find would give npos and
    // replace would throw.
    longer.replace(longer.find("<Duration value=\"5\"/>"), 21, "<Duration value=\"1500\"/>");
    longer.replace(longer.find(" modelName=\"CAM-1\""), 18, "");
    // A new name that has no essence beside it, so the duration of 1500 * 40 ms = 60000 ms can
    // come from the description alone.
    Write_File("D0001M01.XML", longer);
    f = Report("D0001M01.XML");
    EXPECT_EQ(Get(f, "General/0/Duration"), "60000");
    // No space is left behind where the model name would follow.
    EXPECT_EQ(Get(f, "General/0/Encoded_Application"), "ACME");
}

TEST_F(Clips, XdcamEssenceThatIsNoRegularFileOfTheFolderIsNotOpened)
{
    Copy_From(Mxf_Fixtures + "/dv25-pcm.mxf", "outside.mxf");
    const std::string xml = Read_All(Clips_Fixtures + "/xdcam/C0001M01.XML");
    // Each Make receives the native path of x/C0001.MXF and puts something there that must not be
    // read as an essence. The folder case cuts the four characters of ".MXF" and makes x/C0001
    // instead.
    const struct {
        const char* What;
        std::function<void(const std::string&)> Make;
    } cases[] = {
        {"a folder named C0001", [](const std::string& essence) { std::filesystem::create_directories(essence.substr(0, essence.size() - 4)); }},
        {"a FIFO", [](const std::string& essence) { ASSERT_EQ(::mkfifo(essence.c_str(), 0600), 0); }},
        {"a link leading out", [this](const std::string& essence) {
             ASSERT_EQ(::symlink(Native("outside.mxf").c_str(), essence.c_str()), 0);
         }},
        {"a link to the description itself", [](const std::string& essence) {
             // A relative link is resolved from the folder it stands in, so this one points at the
             // description in x. Following it would make the clip its own essence.
             ASSERT_EQ(::symlink("C0001M01.XML", essence.c_str()), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Every case starts from an empty folder, or the leftover of the case before would make
        // mkfifo or symlink fail.
        std::filesystem::remove_all(Native("x"));
        std::filesystem::create_directories(Native("x"));
        Write_File("x/C0001M01.XML", xml);
        c.Make(Native("x/C0001.MXF"));
        const Fields f = Report("x/C0001M01.XML");
        EXPECT_EQ(Get(f, "General/0/Format"), "XDCAM Clip");
        EXPECT_EQ(Get(f, "Video/count"), "0");
        // Not merely without a video stream: no parser may have been started on the file, which
        // for the FIFO could wait without end.
        EXPECT_TRUE(Runs().empty());
        EXPECT_EQ(Same_For_Every_Split<File_Xdcam_Clip>("x/C0001M01.XML").find("stream 1/"), std::string::npos);
    }
}
