// One table over every container that delivers frames: each seek kind (a time, a frame,
// a percent, a byte, the start), before any pull and after five, and past the end. A
// landing must be the sync frame at or before the target, stamped as the run without a
// seek stamps it, followed by that run's frames of every stream to the end; a refusal
// must leave the delivery exactly as the run without a seek.
//
// The landings are worked out from the run without a seek (its positions, show times and
// sync marks), which is first checked against the packet list ffprobe gives for the file
// (tests/fixtures/seek/*.packets.csv): as many frames of the main stream, the same
// frames marked as key frames.
#include "Seek_Test_Support.h"

#include "parsers/broadcast/Dv_Test_Support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using namespace Seek_Test;

const Row Rows[] = {
    // name, file, policy, refusal, past the end, percent span, pending, lead, tail, units, ordinals
    {"mp4_plain", "mp4_plain.mp4", Policy::Seeks, "", "Invalid value", 0, 0, false, 1},
    {"mp4_fast", "mp4_fast.mp4", Policy::Seeks, "", "Invalid value", 0, 0, false, 1},
    {"mp4_frag", "mp4_frag.mp4", Policy::Seeks, "", "Invalid value", 0, 0, false, 1},
    {"mov", "mov.mov", Policy::Seeks, "", "Invalid value", 0, 0, false, 1},
    {"mxf_mpeg2", "mxf_mpeg2.mxf", Policy::Seeks, "", "Invalid value", 0, 0, false},
    {"mxf_dv", "mxf_dv.mxf", Policy::Seeks, "", "Invalid value", 0, 0, false},
    {"gxf", "gxf.gxf", Policy::Seeks, "", "Invalid value", 0, 0, false},
    {"lxf", nullptr, Policy::Seeks, "", "Invalid value", 0, 0, false},
    {"ts", "ts.ts", Policy::Seeks, "", "", 0, 0, false},
    // AC-3 beside the video: its frames are numbered on after the seek as without it
    {"ts_ac3", "ts_ac3.ts", Policy::Seeks, "", "", 0, 0, false},
    // MPEG-2 video: every I picture is a landing, not only the first
    {"ts_mpeg2", "ts_mpeg2.ts", Policy::Seeks, "", "", 0, 0, false},
    // no video, so no random-access point in the index the seek measures: refused, as
    // an index given as IBI would serve (never a parse problem), but for the start
    {"ts_aac", "ts_aac.ts", Policy::Start_Only, "Feature not supported / IBI file not provided",
     "Feature not supported / IBI file not provided", 0, 0, false, 0, 0, true, false},
    {"ps", "ps.mpg", Policy::Seeks, "", "Invalid value", 0, 0, false},
    // DVD-style, AC-3 in private stream 1: its frames, which straddle packets, are
    // numbered on after the seek as without it
    {"ps_ac3", "ps_ac3.vob", Policy::Seeks, "", "Invalid value", 0, 0, false},
    {"raw_dv", nullptr, Policy::Seeks, "", "Invalid value", 0, 0, false},
    {"avi", "avi.avi", Policy::Refuses, "Feature not supported", "Feature not supported", 0, 0, false},
    {"mkv", "mkv.mkv", Policy::Start_Only, "Feature not supported / IBI file not provided",
     "Feature not supported / IBI file not provided", 0, 0, false, 0, 0, true, false},
    {"flv", "flv.flv", Policy::Start_Only, "Feature not supported / IBI file not provided",
     "Feature not supported / IBI file not provided", 0, 0, false, 1, 1},
    {"wav", "wav.wav", Policy::Seeks, "", "Invalid value", 78, 78 + 576000, false, 0, 0, false},
    {"mp3", "mp3.mp3", Policy::Start_Only, "Feature not supported / IBI file not provided",
     "Feature not supported / IBI file not provided", 0, 0, false, 1},
    {"aac", "aac.aac", Policy::Start_Only, "Feature not supported / IBI file not provided",
     "Feature not supported / IBI file not provided", 0, 0, false},
    {"ac3", "ac3.ac3", Policy::Start_Only, "Feature not supported", "Feature not supported", 0, 0, false},
};

std::string Fixture_Path(const Row& row)
{
    return std::string(QUORVINTA_FIXTURES) + "/seek/" + row.File;
}

// The files no fixture holds: a raw DV stream of 75 PAL frames from the DV generator and
// the LXF fixture of 100 frames in GOPs of 12.
std::string Generated_Path(const Row& row)
{
    if (std::string(row.Name) == "lxf")
        return std::string(QUORVINTA_FIXTURES) + "/lxf/gop-v1.lxf";
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/seek_table_raw_" + std::to_string(::getpid()) + ".dv";
    if (!std::filesystem::exists(path)) {
        const DvTest::Bytes dv = DvTest::Generate({"--system", "pal", "--frames", "75"});
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(dv.data()), std::streamsize(dv.size()));
    }
    return path;
}

struct Target {
    std::string Label;
    std::u16string Seek;
    int Pulls;
    // the landing, as an index into the main stream's frames of the run without a seek;
    // -1 where the answer must be a refusal
    std::ptrdiff_t Landing;
    std::string Answer;
};

// Every target of `row`'s file at `path`, with ffprobe's packets in `probe_csv` (none
// when empty).
void Check_Seeks(const Row& row, const std::string& path, const std::string& probe_csv)
{
    const std::uint64_t size = std::filesystem::file_size(path);

    const std::vector<Frame> frames = Plain_Frames(path);
    ASSERT_FALSE(frames.empty());
    const std::vector<std::string> streams = Streams_Of(frames);
    std::string summary;
    for (const std::string& stream : streams) {
        const std::vector<Frame> of_stream = Of_Stream(frames, stream);
        summary += " [" + stream + ": " + std::to_string(of_stream.size()) + " frames, first pos "
                   + std::to_string(of_stream[0].Position) + "]";
    }
    SCOPED_TRACE("streams without a seek:" + summary);
    // The main stream is ffprobe's first (video where there is video): ours with as
    // many frames, else our first.
    std::vector<Probe_Packet> probe;
    if (!probe_csv.empty())
        for (const Probe_Packet& p : Probe_Packets(probe_csv))
            if (p.Stream == 0)
                probe.push_back(p);
    std::string main_stream = streams[0];
    for (const std::string& stream : streams)
        if (Of_Stream(frames, stream).size() == probe.size() + std::size_t(row.Lead + row.Tail)) {
            main_stream = stream;
            break;
        }
    ASSERT_GT(Of_Stream(frames, main_stream).size(), std::size_t(row.Lead + row.Tail));
    const Plain_Run plain = Split_Plain(frames, main_stream, row.Lead, row.Tail);
    const std::vector<Frame>& main = plain.Main;

    // The run without a seek against ffprobe's packets of that stream.
    if (!probe_csv.empty() && row.Probe_Units) {
        ASSERT_EQ(main.size(), probe.size()) << "frames of the main stream";
        bool marked = false;
        for (const Frame& f : main)
            marked = marked || f.Sync();
        for (std::size_t i = 0; marked && i < main.size(); ++i)
            EXPECT_EQ(main[i].Sync(), probe[i].Key) << "key mark of frame " << i;
    }
    for (const Frame& f : main) {
        EXPECT_NE(f.Decode, None) << "a frame without times: " << f;
        if (row.Ordinals) {
            EXPECT_NE(f.Ordinal, None) << "a frame without ordinal: " << f;
        }
        if (f.Decode == None || (row.Ordinals && f.Ordinal == None))
            break;
    }

    const std::uint64_t begin = row.Percent_End ? row.Percent_Begin : 0;
    const std::uint64_t end = row.Percent_End ? row.Percent_End : size;
    const std::ptrdiff_t last_sync = std::ptrdiff_t(Last_Sync_At_Or_Before(main, main.size() - 1));
    const std::ptrdiff_t past_end = std::string(row.Past_End).empty() ? last_sync : -1;

    std::vector<Target> targets;
    for (int pulls : {0, 5}) {
        targets.push_back({"1 s", u"00:00:01.000", pulls, std::ptrdiff_t(plain.By_Time(1000000000)), ""});
        targets.push_back({"Frame=30", u"Frame=30", pulls, std::ptrdiff_t(plain.By_Frame(30)), ""});
        targets.push_back({"50%", u"50%", pulls, std::ptrdiff_t(plain.By_Byte(begin + (end - begin) / 2)), ""});
        const std::string half = std::to_string(size / 2);
        targets.push_back({"size/2", std::u16string(half.begin(), half.end()), pulls, std::ptrdiff_t(plain.By_Byte(size / 2)), ""});
        targets.push_back({"0", u"0", pulls, 0, ""});
    }
    // Past the end, before any pull too: a container that has not read its tables yet
    // must answer as it does once it has.
    for (int pulls : {0, 5}) {
        targets.push_back({"Frame=100000", u"Frame=100000", pulls, past_end, row.Past_End});
        targets.push_back({"10 min", u"00:10:00.000", pulls, past_end, row.Past_End});
    }
    for (Target& t : targets) {
        if (row.Kind == Policy::Refuses || (row.Kind == Policy::Start_Only && t.Label != "0")) {
            t.Landing = -1;
            t.Answer = row.Refusal;
        }
    }

    for (const Target& t : targets) {
        SCOPED_TRACE(t.Label + " after " + std::to_string(t.Pulls) + " pulls");
        const Seek_Run run = Seek_And_Pull(path, reinterpret_cast<const char16_t*>(t.Seek.c_str()), t.Pulls);
        EXPECT_EQ(run.Answer, t.Answer);
        if (t.Landing < 0)
            EXPECT_EQ(Refusal_Fault(plain, run), "");
        else
            EXPECT_EQ(Landing_Fault(plain, run, std::size_t(t.Landing)), "");
    }
}

class Seek_Table : public ::testing::TestWithParam<Row> {};

TEST_P(Seek_Table, LandsOnTheSyncFrameAtOrBeforeOrRefuses)
{
    const Row& row = GetParam();
    if (row.Pending && !std::getenv("SEEK_TABLE_ALL"))
        GTEST_SKIP() << "pending";
    const std::string path = row.File ? Fixture_Path(row) : Generated_Path(row);
    struct Remove_Generated {
        std::string Path;
        ~Remove_Generated()
        {
            if (Path.rfind(QUORVINTA_FIXTURES, 0) != 0) {
                std::error_code ignored;
                std::filesystem::remove(Path, ignored);
            }
        }
    } remove_generated{path};
    Check_Seeks(row, path, row.File ? path + ".packets.csv" : "");
}

INSTANTIATE_TEST_SUITE_P(Formats, Seek_Table, ::testing::ValuesIn(Rows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.Name); });

} // namespace

std::span<const Seek_Test::Row> Seek_Test::Seek_Table_Rows()
{
    return Rows;
}
