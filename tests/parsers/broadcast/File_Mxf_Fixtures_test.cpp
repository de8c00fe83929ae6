// The ffmpeg fixtures through File_Mxf (whole and in every split), through the analysis
// instance by extension and by trial, and through the report program: the General
// fields and the records the later parts of the parser stand on.
#include "parsers/broadcast/Mxf_Test_Support.h"

#include <algorithm>
#include <cstdio>
#include <sys/wait.h>

#include "engine/Quorvinta_Internal.h"
#include "util/Temp_Folder.h"

using namespace MxfTest;

namespace {

// Two tests walk this list and expect "Closed / Complete" of each name, so a fixture whose header
// is open or incomplete can't be added here. The stream and event tests name their own files.
const char* const Fixtures[] = {"dv25-pcm.mxf",   "dv25-atom.mxf", "pcm-atom.mxf",
                                "mpeg2-lgop.mxf", "d10-imx50.mxf", "dv25-dvaudio.mxf"};

// The arguments go to the shell as they are, so a caller must quote paths itself. Standard error
// is dropped, which leaves only the report to compare. If the pipe can't be opened the result is
// empty, and a check for a present line then fails.
std::string Tool_Output(const std::string& arguments)
{
    const std::string command = std::string(QUORVINTA_BINARY_DIR) + "/tools/quorvinta_info " + arguments + " 2>/dev/null";
    std::string output;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char chunk[4096];
        std::size_t got;
        // A read may return less than a full chunk, so only the bytes got are appended. A count of
        // 0, at the end or on an error, stops the loop.
        while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
            output.append(chunk, got);
        ::pclose(pipe);
    }
    return output;
}

bool Has_Line(const std::string& output, const std::string& line)
{
    // The newlines on both sides make this a whole-line match: "Audio 0: ID = 2" isn't found in
    // "Audio 0: ID = 2-0". The one put before the output lets its first line match too. A last
    // line without a newline doesn't match.
    return ("\n" + output).find("\n" + line + "\n") != std::string::npos;
}

// Tracks of different packages can share a TrackID. With with_number set, those whose TrackNumber
// is 0 are passed over, which leaves a track that names an essence element. The result is the
// first match in map order or null, and points into r, so r must outlive it.
const File_Mxf::Track* Track_With_Id(const Mxf_Records& r, std::uint32_t id, bool with_number)
{
    for (const auto& [uid, track] : r.Tracks)
        if (track.TrackID == id && (!with_number || track.TrackNumber != 0))
            return &track;
    return nullptr;
}

} // namespace

TEST(Mxf_Fixtures, EveryFixtureIsMxfClosedAndCompleteInEverySplit)
{
    QuorvintaTest::Global_Settings_Guard restore;
    for (const char* name : Fixtures) {
        SCOPED_TRACE(name);
        const Mxf_Run run = Run_Mxf(Read_Fixture(name));
        EXPECT_EQ(run.General("Format"), "MXF");
        EXPECT_EQ(run.General("Format_Settings"), "Closed / Complete");
        EXPECT_TRUE(run.Records.Header_End_Reached);
        EXPECT_TRUE(run.Records.Rip_Read);
        EXPECT_TRUE(run.Records.Partitions_To_Visit.empty()); // every listed partition was read on the way
    }
}

TEST(Mxf_Fixtures, Dv25PcmRecords)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Mxf_Run run = Run_Mxf(Read_Fixture("dv25-pcm.mxf"));
    const Mxf_Records& r = run.Records;
    EXPECT_EQ(run.General("Encoded_Date"), "2020-01-02 03:04:05.000");

    // A failed ASSERT leaves the test, so the indexing below never goes past the end. The sizes
    // add up: a 512-byte pack, 5632 bytes of header metadata and 512 of index put the essence at
    // 6656.
    ASSERT_EQ(r.Partitions.size(), 2u);
    EXPECT_EQ(r.Partitions[0].Position, 0u);
    EXPECT_EQ(r.Partitions[0].Pack_Size, 512u); // the pack and its fill up to the primer
    EXPECT_EQ(r.Partitions[0].Header_Byte_Count, 5632u);
    EXPECT_EQ(r.Partitions[0].Index_Byte_Count, 512u);
    // Five edit units of 153088 bytes after 6656 end at 6656 + 765440 = 772096, where the footer
    // starts. The header's pointer, the position of the second partition and the recorded footer
    // must agree on it.
    EXPECT_EQ(r.Partitions[0].Footer_Position, 772096u);
    EXPECT_EQ(r.Partitions[1].Position, 772096u);
    EXPECT_EQ(r.Footer_Partition, 772096u);

    ASSERT_EQ(r.Index_Segments.size(), 1u);
    // 512 + 5632: the segment follows the header metadata directly.
    EXPECT_EQ(r.Index_Segments[0].Position, 6144u);
    EXPECT_EQ(r.Index_Segments[0].EditUnitByteCount, 153088u);
    EXPECT_EQ(r.Index_Segments[0].IndexEditRate, 25.0);
    // With a constant edit unit size, the place of unit n is n times 153088, so the segment needs
    // no entry per frame.
    EXPECT_TRUE(r.Index_Segments[0].Entries.empty());

    // Passing false also accepts a track whose TrackNumber is 0; only the presence of the three
    // IDs is checked here.
    for (std::uint32_t id : {1u, 2u, 3u})
        EXPECT_NE(Track_With_Id(r, id, false), nullptr) << "TrackID " << id;
    const File_Mxf::Track* video = Track_With_Id(r, 2, true);
    const File_Mxf::Track* audio = Track_With_Id(r, 3, true);
    ASSERT_NE(video, nullptr);
    ASSERT_NE(audio, nullptr);
    // The essence records are keyed by this same number: the delivery tests look up the DV essence
    // of this file at 0x18010100 and its PCM at 0x16010300.
    EXPECT_EQ(video->TrackNumber, 0x18010100u);
    EXPECT_EQ(audio->TrackNumber, 0x16010300u);
    EXPECT_EQ(video->EditRate, 25.0);

    // This delay is in seconds and the next one in milliseconds: 10 hours are 36000 s, or 36000000
    // ms.
    EXPECT_DOUBLE_EQ(r.Start_Delay, 36000.0); // 10:00:00:00 at 25 frames a second
    EXPECT_EQ(r.SDTI_Start_Ms, 36000000);     // the user stamps of the fixed-size packs: 10:00:00:00
    // The system metadata pack lies after its partition's body offset (0 here), so no
    // system item is measured: the index already counts the content packages whole
    // (153088 bytes = system item, DV, PCM and their fill).
    EXPECT_TRUE(r.No_System_Item);
    EXPECT_EQ(r.System_Item_Size, 0u);

    // The sets refer to each other by identifier. The test follows the preface to its content
    // storage and from there to the packages, and asserts that the storage exists before at(),
    // which throws on a missing key.
    ASSERT_EQ(r.Prefaces.size(), 1u);
    const File_Mxf::Preface& preface = r.Prefaces.begin()->second;
    EXPECT_EQ(preface.Identifications.size(), 1u);
    ASSERT_EQ(r.Content_Storages.count(preface.ContentStorage), 1u);
    EXPECT_EQ(r.Content_Storages.at(preface.ContentStorage).Packages.size(), 2u);
    ASSERT_EQ(r.Identifications.size(), 1u);
    EXPECT_EQ(r.Identifications.begin()->second.CompanyName.Encode_Utf8(), "FFmpeg");
    std::size_t source_packages = 0;
    // The flag adds 1 for a source package and 0 for another, so the checks below mean one source
    // package and one that isn't.
    for (const auto& [uid, package] : r.Packages)
        source_packages += package.IsSourcePackage;
    EXPECT_EQ(r.Packages.size(), 2u);
    EXPECT_EQ(source_packages, 1u);
}

TEST(Mxf_Fixtures, Mpeg2LongGopEntryIndexAndPrimer)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Mxf_Run run = Run_Mxf(Read_Fixture("mpeg2-lgop.mxf"));
    const Mxf_Records& r = run.Records;
    // Unlike dv25-pcm.mxf, this file has a partition between header and footer, at 6144, and its
    // index comes after the essence.
    ASSERT_EQ(r.Partitions.size(), 3u);
    EXPECT_EQ(r.Partitions[1].Position, 6144u);
    EXPECT_EQ(r.Partitions[1].Pack_Size, 512u);
    ASSERT_EQ(r.Index_Segments.size(), 1u);
    const File_Mxf::Index_Segment& index = r.Index_Segments[0];
    EXPECT_EQ(index.Position, 119296u);
    // One entry for each of the 12 pictures, since their sizes vary and no constant unit size
    // could place them.
    EXPECT_EQ(index.IndexDuration, 12u);
    ASSERT_EQ(index.Entries.size(), 12u);
    // The first picture is decodable alone; the others carry 2 or 3 because they are predicted
    // from other pictures.
    EXPECT_EQ(index.Entries[0].Prediction_Flags, 0);
    EXPECT_EQ(index.Entries[0].StreamOffset, 0u);
    // Starts at 1 because each offset is compared with the one before. Offsets must rise strictly:
    // two equal ones would give a content package no bytes.
    for (std::size_t i = 1; i < 12; ++i) {
        EXPECT_TRUE(index.Entries[i].Prediction_Flags == 2 || index.Entries[i].Prediction_Flags == 3) << i;
        EXPECT_GT(index.Entries[i].StreamOffset, index.Entries[i - 1].StreamOffset) << i;
    }
    EXPECT_EQ(index.Entries[1].StreamOffset, 30720u);
    // Dynamic tags only, the MPEG-2 descriptor's among them.
    ASSERT_EQ(r.Primer.count(0x8007), 1u);
    // Dynamic tags are assigned by each file, so 0x8007 means this item only through this primer.
    // The two halves are the first and last eight bytes of the 16-byte label.
    EXPECT_EQ(r.Primer.at(0x8007), Unsigned128::From_Halves(0x060E2B3401010105ull, 0x04010602010A0000ull));
    for (const auto& [tag, label] : r.Primer)
        EXPECT_GE(tag, 0x8000) << tag;
    EXPECT_EQ(r.System_Item_Size, 0u); // as in dv25-pcm.mxf: StreamOffsets count the system items
}

TEST(Mxf_Fixtures, ClipWrappedValuesAreRecorded)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // End is the position just past the value. The DV clip is five frames of 144000 bytes, 5657 to
    // 725657; the PCM clip is five edit units of 3840 bytes, 5657 to 24857.
    struct Case {
        const char* Name;
        std::uint64_t Begin;
        std::uint64_t End;
    } cases[] = {
        // The clip's value starts after its 16-byte key and 9-byte length.
        {"dv25-atom.mxf", 5632 + 25, 5632 + 25 + 720000},
        {"pcm-atom.mxf", 5632 + 25, 5632 + 25 + 19200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Mxf_Records r = Run_Mxf(Read_Fixture(c.Name)).Records;
        EXPECT_EQ(r.Clip_Begin, c.Begin);
        EXPECT_EQ(r.Clip_End, c.End);
        EXPECT_EQ(r.Partial_End, 0u); // passed, and the piecewise state ended with it
        // The index of dv25-atom.mxf lies in the footer, so finding it also shows that reading
        // went on after the clip.
        ASSERT_EQ(r.Index_Segments.size(), 1u);
    }
}

// The analysis instance opens files by name, so the fixture's bytes are written to disk under
// names chosen by the test.
class Mxf_Engine : public Temp_Folder_Test {};

TEST_F(Mxf_Engine, ByExtensionAndByTrial)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes bytes = Read_Fixture("mpeg2-lgop.mxf");
    // The same bytes under two names: the second extension says nothing of MXF, so the format has
    // to be found from the content.
    for (const char* name : {"clip.mxf", "clip.bin"}) {
        SCOPED_TRACE(name);
        Write_File(name, std::string(bytes.begin(), bytes.end()));
        // A new instance for each name, so that the fields of the first run can't satisfy the
        // checks of the second.
        QuorvintaLib::Quorvinta_Internal instance;
        EXPECT_EQ(instance.Run_On_Name(Wide(name)), 1u);
        EXPECT_EQ(instance.Field_By_Name(QuorvintaLib::Stream_General, 0, u"Format").Encode_Utf8(), "MXF");
        EXPECT_EQ(instance.Field_By_Name(QuorvintaLib::Stream_General, 0, u"Format_Settings").Encode_Utf8(),
                  "Closed / Complete");
    }
    // A parser can also be asked for by its name, without a file.
    QuorvintaLib::Quorvinta_Internal instance;
    EXPECT_TRUE(instance.Make_Parser_Named(u"Mxf"));
}

TEST(Mxf_Fixtures, ReportProgramShowsTheGeneralFields)
{
    for (const char* name : Fixtures) {
        SCOPED_TRACE(name);
        const std::string output = Tool_Output("--stable '" + std::string(QUORVINTA_FIXTURES) + "/mxf/" + name + "'");
        EXPECT_TRUE(Has_Line(output, "General 0: Format = MXF")) << output;
        EXPECT_TRUE(Has_Line(output, "General 0: Format_Settings = Closed / Complete")) << output;
        // The conversion to std::string makes this compare text; two char pointers would be
        // compared as addresses.
        if (std::string(name) == "dv25-pcm.mxf") {
            EXPECT_TRUE(Has_Line(output, "General 0: Encoded_Date = 2020-01-02 03:04:05.000")) << output;
        }
    }
}

TEST(Mxf_Fixtures, ReportProgramShowsTheStreams)
{
    // Lines must all appear and Absent must not, which catches a stream reported twice or one made
    // up from the DV audio. Some values follow from others: 48000 samples x 2 channels x 16 bits
    // give the bit rate 1536000, one channel gives 768000, and five frames of 40 ms give the
    // duration 200.
    struct Case {
        const char* Name;
        std::vector<std::string> Lines;
        std::vector<std::string> Absent;
    } cases[] = {
        {"dv25-pcm.mxf",
         {"General 0: Format_Profile = OP-1a", "General 0: Encoded_Application = FFmpeg OP1a Muxer 59.27.100.0.0",
          "General 0: Encoded_Library/Name = FFmpeg OP1a Muxer", "General 0: Encoded_Library/Version = 59.27.100.0.0",
          "General 0: Format_Commercial = MXF DV", "General 0: Format_Commercial_IfAny = DV", "Video 0: ID = 2",
          "Video 0: Format = DV", "Video 0: Width = 720", "Video 0: Height = 576", "Video 0: FrameRate = 25.000",
          "Video 0: Duration = 200", "Video 0: DisplayAspectRatio = 1.333", "Video 0: BitDepth = 8",
          "Video 0: Delay = 36000000", "Video 0: Delay_Source = Container", "Audio 0: ID = 3",
          "Audio 0: SamplingRate = 48000", "Audio 0: Channel(s) = 2", "Audio 0: BitDepth = 16",
          "Audio 0: BitRate = 1536000", "Audio 0: Duration = 200", "Audio 0: Delay = 36000000",
          "Audio 0: Format_Settings_Endianness = Little"},
         {"Audio 1: ID = 3"}},
        {"dv25-atom.mxf",
         {"General 0: Format_Profile = OP-Atom", "Video 0: ID = 2", "Video 0: Format = DV", "Video 0: Duration = 200",
          "Video 0: StreamSize = 720000"},
         {"Audio 0: ID = 2-0"}},
        {"pcm-atom.mxf",
         {"Audio 0: Format = PCM", "Audio 0: SamplingRate = 48000", "Audio 0: Channel(s) = 1", "Audio 0: BitDepth = 16",
          "Audio 0: BitRate = 768000", "Audio 0: Duration = 200"},
         {}},
        {"mpeg2-lgop.mxf",
         {"Video 0: ID = 2", "Video 0: Format = MPEG Video", "Video 0: Format_Profile = Main@Main",
          "Video 0: BitRate = 8000000", "Video 0: Width = 720", "Video 0: Height = 576",
          "Video 0: DisplayAspectRatio = 1.250", "Video 0: ScanType = Progressive", "Audio 0: ID = 3",
          "Audio 0: Channel(s) = 1"},
         {}},
        {"d10-imx50.mxf",
         {"Video 0: Width = 720", "Video 0: Height = 576", "Video 0: Height_Original = 608", "Video 0: Height_Offset = 32",
          "Audio 0: Channel(s) = 4"},
         {}},
        // DV whose frames carry their own audio, in a file without a sound track.
        {"dv25-dvaudio.mxf",
         {"Video 0: ID = 2", "Video 0: Format = DV", "General 0: Format_Commercial = MXF DV", "Audio 0: ID = 2-0",
          "Audio 0: MuxingMode = DV", "Audio 0: StreamSize_Encoded = 0", "Audio 0: Duration = 200",
          "Audio 0: Channel(s) = 2"},
         {"Audio 1: ID = 2-1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string output = Tool_Output("--stable '" + std::string(QUORVINTA_FIXTURES) + "/mxf/" + c.Name + "'");
        for (const std::string& line : c.Lines)
            EXPECT_TRUE(Has_Line(output, line)) << line;
        // Empty output would pass this loop, but each case also has lines that must be present, so
        // a program that fails to run is still noticed.
        for (const std::string& line : c.Absent)
            EXPECT_FALSE(Has_Line(output, line)) << line;
    }
}

TEST(Mxf_Fixtures, ReportProgramListsTheDeliveredFrames)
{
    // The expected lines are filled in below by index, so the order of these four cases must stay
    // in step with the loop.
    struct Case {
        const char* Name;
        const char* Options;
        std::vector<std::string> Lines;
    } cases[] = {
        {"dv25-pcm.mxf", "", {}},
        {"dv25-pcm.mxf", "--File_Demux_Unpacketize=1", {}},
        {"dv25-atom.mxf", "--File_Demux_Unpacketize=1", {}},
        {"pcm-atom.mxf", "--File_Demux_Unpacketize=1", {}},
    };
    for (int n = 0; n < 5; ++n) {
        for (int pcm = 0; pcm < 2; ++pcm) {
            // The distance between the first two DV frames, 153088 bytes, is the edit unit size of
            // the index.
            const std::uint64_t unit = 160276 - 7188;
            // PCM starts 144384 bytes after the DV frame of its unit. For n = 1 the positions are
            // 160276 and 304660.
            const std::uint64_t position = (pcm ? 151572 : 7188) + n * unit;
            const std::string line = "Event 0x0AAF0003: Position = " + std::to_string(position) +
                                     ", Length = " + (pcm ? "7680" : "144000");
            cases[0].Lines.push_back(line);
            // Unpacketized, the AES3 parser delivers the PCM: the element it held before
            // it knew it for PCM leaves with the second, each as its own frame at its own
            // position.
            if (!pcm)
                cases[1].Lines.push_back(line);
            else if (n == 1)
                for (const std::uint64_t at : {position - unit, position})
                    cases[1].Lines.push_back("Event 0xA5AF0003: Position = " + std::to_string(at) + ", Length = 7680");
            else if (n > 1)
                cases[1].Lines.push_back("Event 0xA5AF0003: Position = " + std::to_string(position) + ", Length = 7680");
        }
        // Outside the inner loop, since a clip holds one essence: one line per frame, the last DV
        // one at 5657 + 4 x 144000 = 581657.
        cases[2].Lines.push_back("Event 0x0AAF0003: Position = " + std::to_string(5657 + n * 144000) + ", Length = 144000");
        // Each edit unit of the mono track once, the first held one too.
        cases[3].Lines.push_back("Event 0x0AAF0003: Position = " + std::to_string(5657 + n * 3840) + ", Length = 3840");
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " " + c.Options);
        // Parse speed 1 is needed for all five frames: below it the parser may leave the body for
        // the footer once its essence parsers have seen enough.
        const std::string output = Tool_Output(std::string("--events --Demux=container --ParseSpeed=1 ") + c.Options + " '" +
                                               QUORVINTA_FIXTURES + "/mxf/" + c.Name + "'");
        std::vector<std::string> events;
        std::size_t at = 0;
        while ((at = output.find("Event ", at)) != std::string::npos) {
            // On a last line without a newline, end is npos: substr takes the rest, and the next
            // search finds nothing and ends the loop.
            const std::size_t end = output.find('\n', at);
            events.push_back(output.substr(at, end - at));
            at = end;
        }
        // The whole list is compared, so a missing, extra or reordered event fails, which a search
        // for single lines wouldn't show.
        EXPECT_EQ(events, c.Lines);
    }
}
