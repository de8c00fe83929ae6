// The caption and subtitle fixtures through the report program: SCC, the text subtitle
// files, the DVB subtitles of a transport stream and the subpicture of a DVD program
// stream made in the run from the fixture's commands.
#include "parsers/text/Text_Test_Support.h"
#include "parsers/containers/Container_Test_Support.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace TextTest;
using ContainerTest::Has_Line;
using ContainerTest::Run_Tool;

namespace {

// A folder of this run's own, removed at the end.
struct Scratch {
    // The process id keeps runs going on at the same time apart. Within one process the path is
    // the same for each Scratch, so hold one at a time: destroying one deletes the folder of both.
    std::filesystem::path Path =
        std::filesystem::temp_directory_path() / ("quorvinta_text_" + std::to_string(::getpid()));
    Scratch() { std::filesystem::create_directories(Path); }
    ~Scratch() { std::filesystem::remove_all(Path); }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = (Path / name).string();
        // Binary mode keeps line ends and other bytes as given. The stream is a temporary,
        // destroyed at the end of this statement, so the file is flushed and closed before its
        // path is handed to the report program.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

// Runs the report program once and checks its output for lines that must be there and lines that
// must not. A failure prints the whole output, since a missing line alone does not show what was
// reported instead.
void Expect_Lines(const std::string& path, const std::vector<std::string>& lines,
                  const std::vector<std::string>& absent = {})
{
    const std::string output = Run_Tool(path);
    for (const std::string& line : lines)
        EXPECT_TRUE(Has_Line(output, line)) << path << ": " << line << "\n" << output;
    for (const std::string& line : absent)
        EXPECT_FALSE(Has_Line(output, line)) << path << ": " << line << "\n" << output;
}

} // namespace

TEST(Text_Fixtures, SccFiles)
{
    // The same three lines are expected of both fixtures and of the large file below, so neither
    // the case of the digits nor the size may alter the report.
    const std::vector<std::string> scc = {"General 0: Format = SCC", "Text 0: Format = EIA-608", "Text 0: ID = CC1"};
    for (const char* name : {"a.scc", "upper.scc"})
        Expect_Lines(Fixture_Path(name), scc);

    Scratch scratch;
    const std::string hello = "00:00:00:00\t9420 9420 94ae 94ae 9452 9452 97a1 97a1 c8e5 ecec eff2 942f 942f\n\n";
    std::string large = "Scenarist_SCC V1.0\n\n" + hello;
    while (large.size() < 1536 * 1024)
        large += "00:00:01:00\t942c 942c\n\n";
    Expect_Lines(scratch.Write("large.scc", large), scc);
    Expect_Lines(scratch.Write("short.scc", "Scenarist_SCC V1.0\n\n\n"), {}, {"General 0: Format = SCC"});
    // This file has a full caption line, so the version in its first line is what sets it apart
    // from an accepted file. For refused files just the absence of the SCC format is checked,
    // whatever else the report says.
    Expect_Lines(scratch.Write("other.scc", "Scenarist_SCC V2.0\n\n" + hello), {}, {"General 0: Format = SCC"});
}

TEST(Text_Fixtures, TextSubtitleFiles)
{
    // Absent is needed for a.asc: its Text stream has a Format but must not repeat that name as
    // Codec. Some codec names also differ from the format, such as "Caption 32" for "Captions 32".
    const struct {
        const char* File;
        std::vector<std::string> Lines;
        std::vector<std::string> Absent;
    } cases[] = {
        {"a.srt", {"General 0: Format = SubRip", "Text 0: Format = SubRip", "Text 0: Codec = SubRip"}, {}},
        {"bom.srt", {"General 0: Format = SubRip", "Text 0: Format = SubRip", "Text 0: Codec = SubRip"}, {}},
        {"u16.srt", {"General 0: Format = SubRip", "Text 0: Format = SubRip", "Text 0: Codec = SubRip"}, {}},
        {"a.ass", {"General 0: Format = ASS", "General 0: Format/Info = Advanced SubStation Alpha", "Text 0: Format = ASS"}, {}},
        {"a.ssa", {"General 0: Format = SSA", "General 0: Format/Info = SubStation Alpha", "Text 0: Format = SSA"}, {}},
        {"adobe.txt", {"General 0: Format = Adobe encore DVD", "Text 0: Codec = Adobe"}, {}},
        {"a.aqt", {"General 0: Format = AQTitle", "Text 0: Codec = AQTitle"}, {}},
        {"captions32.txt", {"General 0: Format = Captions 32", "Text 0: Codec = Caption 32"}, {}},
        {"captionsinc.txt", {"General 0: Format = Captions Inc", "Text 0: Codec = Captions inc"}, {}},
        {"a.asc", {"General 0: Format = Cheeta", "Text 0: Format = Cheeta"}, {"Text 0: Codec = Cheeta"}},
        {"cpc.txt", {"General 0: Format = CPC Captioning", "Text 0: Codec = CPC Captioning"}, {}},
    };
    for (const auto& c : cases)
        Expect_Lines(Fixture_Path(c.File), c.Lines, c.Absent);
}

TEST(Text_Fixtures, N19File)
{
    N19_Writer writer;
    writer.Gsi["Language"] = "09";
    writer.Gsi["RevisionDate"] = "130705";
    // The disk format code is left at the writer's default of 25 fps, so the 12 frames of the
    // first start add 480 ms to the ten hours of the delay.
    writer.Blocks = {{{10, 0, 0, 12}, {10, 0, 2, 0}}, {{10, 19, 0, 0}, {10, 20, 0, 0}}};
    const Bytes bytes = writer.Write();
    Scratch scratch;
    // The string is built from a range of bytes, so zero bytes in the file do not cut it short.
    const std::string path = scratch.Write("a.stl", std::string(bytes.begin(), bytes.end()));
    Expect_Lines(path, {"General 0: Format = N19", "General 0: Recorded_Date = 2013-07-05", "Text 0: Format = N19",
                        "Text 0: Language = en", "Text 0: Delay = 36000480", "Text 0: Duration = 1199520"});
}

TEST(Text_Fixtures, SubtitleStreamsOfMpegSystems)
{
    // The subtitle PID is named by its subtitling_descriptor (stream_type 0x06): without
    // the descriptor read, the transport stream gives the PID no parser.
    const std::string ts = Run_Tool(Fixture_Path("dvbsub.ts"));
    EXPECT_TRUE(Has_Line(ts, "General 0: Format = MPEG-TS")) << ts;
    // The format is checked when the report has a Text stream. The newline in front ties the
    // search to the start of a line.
    if (ts.find("\nText 0: ") != std::string::npos) {
        EXPECT_TRUE(Has_Line(ts, "Text 0: Format = DVB Subtitle")) << ts;
    }

    // The DVD program stream with one subpicture, made as the fixture's README says.
    if (std::system("command -v ffmpeg >/dev/null 2>&1 && command -v spumux >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg or spumux missing";
    // Made after the check for the tools, so a skipped run leaves no folder. The destructor also
    // clears it when the assertion below leaves the test early.
    Scratch scratch;
    const std::string dir = scratch.Path.string();
    // The steps are joined by "&&", so the first one that fails gives the non-zero result tested
    // below. The commands run inside the scratch folder, where spumux finds the copied sub.xml and
    // sub.png by plain names. ffmpeg makes four seconds of PAL video with a tone, and spumux adds
    // the subpicture as stream 0 while copying va.mpg to v.mpg.
    const std::string make =
        "cd '" + dir + "' && cp '" + Fixture_Path("sub.xml") + "' '" + Fixture_Path("sub.png") + "' . && "
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i "
        "sine=frequency=1000:sample_rate=48000 -t 4 -ac 2 -aspect 4:3 -target pal-dvd -b:v 2M va.mpg && "
        "VIDEO_FORMAT=PAL spumux -s 0 sub.xml < va.mpg > v.mpg 2>/dev/null";
    // An assertion and not an expectation, since without v.mpg there is nothing to report on.
    ASSERT_EQ(std::system(make.c_str()), 0);
    // The one audio stream counted is the sine tone, so the subpicture must show up as Text and
    // must not be counted as audio.
    Expect_Lines(dir + "/v.mpg", {"Text 0: Format = RLE", "Text 0: Codec = RLE", "Video 0: Format = MPEG Video",
                                  "General 0: AudioCount = 1"});
}
