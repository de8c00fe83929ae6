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
#include <sstream>

namespace {

using namespace Seek_Test;

enum class Policy {
    Seeks,      // every kind of seek
    Refuses,    // none: every seek answers `Refusal` and changes nothing
    Start_Only, // only a seek to the start; any other answers `Refusal`
};

struct Row {
    const char* Name;
    const char* File;       // under tests/fixtures/seek; null: generated
    Policy Kind = Policy::Seeks;
    const char* Refusal = "";
    const char* Past_End = "Invalid value"; // the answer to a frame or time past the end; "": lands on the last sync frame
    std::uint64_t Percent_Begin = 0;        // the span a percent is taken of; 0 and 0: the whole file
    std::uint64_t Percent_End = 0;
    bool Pending = false; // known not to follow the rule yet: run only with SEEK_TABLE_ALL=1
    // Frames of the main stream before and after its media frames that ffprobe does not
    // list (a codec configuration record, an end of sequence), and whether the main
    // stream's frames are ffprobe's packets one for one (PCM comes in the container's
    // own units).
    int Lead = 0;
    int Tail = 0;
    bool Probe_Units = true;
    bool Ordinals = true; // the container numbers its frames
};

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
    {"ps", "ps.mpg", Policy::Seeks, "", "Invalid value", 0, 0, false},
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

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.Name;
}

// One packet of ffprobe's list: stream, presentation time, size, position, key flag.
struct Probe_Packet {
    int Stream = 0;
    bool Key = false;
};

std::vector<Probe_Packet> Probe_Packets(const std::string& csv)
{
    std::vector<Probe_Packet> packets;
    std::ifstream in(csv);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::stringstream cut(line);
        for (std::string cell; std::getline(cut, cell, ',');)
            cells.push_back(cell);
        if (cells.size() < 8 || cells[0] != "packet")
            continue;
        packets.push_back({std::atoi(cells[1].c_str()), cells[7].find('K') != std::string::npos});
    }
    return packets;
}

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

// The sync marks of a stream: its own, or every frame where it marks none (audio).
bool Is_Sync(const std::vector<Frame>& frames, std::size_t i)
{
    for (const Frame& f : frames)
        if (f.Sync())
            return frames[i].Sync();
    return true;
}

// The presentation time, or the decode time where a container gives only that.
std::uint64_t Time_Of(const Frame& f)
{
    return f.Show != None ? f.Show : f.Decode;
}

std::size_t Last_Sync_At_Or_Before(const std::vector<Frame>& frames, std::size_t i)
{
    while (i > 0 && !Is_Sync(frames, i))
        --i;
    return i;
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
// when empty). `sweep` takes, in place of the table's targets, times, frames, percents
// and bytes at 10, 50 and 90 % of the file.
void Check_Seeks(const Row& row, const std::string& path, const std::string& probe_csv, bool sweep)
{
    const std::uint64_t size = std::filesystem::file_size(path);

    Seek_Run plain = Seek_And_Pull(path, nullptr);
    // A container delivers its first frame while it is opened (recognition alone does not
    // end its first pull): that frame is the run's too.
    plain.After.insert(plain.After.begin(), plain.Before.begin(), plain.Before.end());
    ASSERT_FALSE(plain.After.empty());
    const std::vector<std::string> streams = Streams_Of(plain.After);
    std::string summary;
    for (const std::string& stream : streams) {
        const std::vector<Frame> frames = Of_Stream(plain.After, stream);
        summary += " [" + stream + ": " + std::to_string(frames.size()) + " frames, first pos "
                   + std::to_string(frames[0].Position) + "]";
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
        if (Of_Stream(plain.After, stream).size() == probe.size() + std::size_t(row.Lead + row.Tail)) {
            main_stream = stream;
            break;
        }
    if (sweep) {
        // The stream with the most frames of those as many as ffprobe's first, give or
        // take its records; without ffprobe's list, the first.
        std::size_t best = ~std::size_t(0);
        for (const std::string& stream : streams) {
            const std::size_t count = Of_Stream(plain.After, stream).size();
            const std::size_t off = count > probe.size() ? count - probe.size() : probe.size() - count;
            if (!probe.empty() && off < best) {
                best = off;
                main_stream = stream;
            }
        }
    }
    const std::vector<Frame> whole = Of_Stream(plain.After, main_stream);
    // A swept file whose main stream is ffprobe's packets one for one has no records
    // around them (an audio-only file of a format whose video has them).
    const bool bare = sweep && !probe.empty() && whole.size() == probe.size();
    const int lead = bare ? 0 : row.Lead;
    const int tail = bare ? 0 : row.Tail;
    ASSERT_GT(whole.size(), std::size_t(lead + tail));
    std::vector<Frame> main(whole.begin() + lead, whole.end() - tail);
    // What is not a media frame: the main stream's records, and the frames of the
    // other streams without times (their configuration records). A seek may send them
    // again.
    std::vector<Frame> records(whole.begin(), whole.begin() + lead);
    records.insert(records.end(), whole.end() - tail, whole.end());
    for (const Frame& f : plain.After)
        if (f.Stream != main_stream && f.Decode == None && f.Ordinal == None)
            records.push_back(f);
    auto media = [&](std::vector<Frame> frames) {
        std::erase_if(frames, [&](const Frame& f) { return std::find(records.begin(), records.end(), f) != records.end(); });
        return frames;
    };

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

    auto by_time = [&](std::uint64_t ns) -> std::ptrdiff_t {
        std::ptrdiff_t found = -1;
        for (std::size_t i = 0; i < main.size(); ++i)
            if (Is_Sync(main, i) && Time_Of(main[i]) <= ns)
                found = std::ptrdiff_t(i);
        return found < 0 ? 0 : found;
    };
    auto by_byte = [&](std::uint64_t byte) -> std::ptrdiff_t {
        std::size_t holder = 0;
        for (std::size_t i = 0; i < main.size(); ++i)
            if (main[i].Position <= byte)
                holder = i;
        return std::ptrdiff_t(Last_Sync_At_Or_Before(main, holder));
    };
    std::uint64_t begin = row.Percent_End ? row.Percent_Begin : 0;
    std::uint64_t end = row.Percent_End ? row.Percent_End : size;
    if (sweep && row.Percent_End) {
        // A format whose percent is of its payload: this file's, from its first frame to
        // the end of its last.
        begin = main.front().Position;
        end = main.back().Position + main.back().Length;
    }
    const std::ptrdiff_t last_sync = std::ptrdiff_t(Last_Sync_At_Or_Before(main, main.size() - 1));
    const std::ptrdiff_t past_end = std::string(row.Past_End).empty() ? last_sync : -1;

    std::vector<Target> targets;
    if (sweep) {
        for (std::uint64_t percent : {10, 50, 90}) {
            const std::string p = std::to_string(percent);
            const std::uint64_t ns = Time_Of(main.back()) / 100 * percent;
            char time[32];
            std::snprintf(time, sizeof time, "%02llu:%02llu:%02llu.%03llu", (unsigned long long)(ns / 3600000000000ull),
                          (unsigned long long)(ns / 60000000000ull % 60), (unsigned long long)(ns / 1000000000ull % 60),
                          (unsigned long long)(ns / 1000000ull % 1000));
            const std::string frame = "Frame=" + std::to_string(main.size() * percent / 100);
            const std::string byte = std::to_string(size * percent / 100);
            const std::string cent = p + "%";
            targets.push_back({time, std::u16string(time, time + std::strlen(time)), 0, by_time(ns / 1000000 * 1000000), ""});
            targets.push_back({frame, std::u16string(frame.begin(), frame.end()), 0,
                               std::ptrdiff_t(Last_Sync_At_Or_Before(main, main.size() * percent / 100)), ""});
            targets.push_back({byte, std::u16string(byte.begin(), byte.end()), 0, by_byte(size * percent / 100), ""});
            targets.push_back({cent, std::u16string(cent.begin(), cent.end()), 0,
                               by_byte(begin + (end - begin) / 100 * percent), ""});
        }
    }
    for (int pulls : {0, 5}) {
        if (sweep)
            break;
        targets.push_back({"1 s", u"00:00:01.000", pulls, by_time(1000000000), ""});
        targets.push_back({"Frame=30", u"Frame=30", pulls, std::ptrdiff_t(Last_Sync_At_Or_Before(main, 30)), ""});
        targets.push_back({"50%", u"50%", pulls, by_byte(begin + (end - begin) / 2), ""});
        const std::string half = std::to_string(size / 2);
        targets.push_back({"size/2", std::u16string(half.begin(), half.end()), pulls, by_byte(size / 2), ""});
        targets.push_back({"0", u"0", pulls, 0, ""});
    }
    // Past the end, before any pull too: a container that has not read its tables yet
    // must answer as it does once it has.
    for (int pulls : {0, 5}) {
        if (sweep)
            break;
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
        if (t.Landing < 0) {
            std::vector<Frame> all = run.Before;
            all.insert(all.end(), run.After.begin(), run.After.end());
            EXPECT_EQ(all.size(), plain.After.size());
            EXPECT_TRUE(all == plain.After) << "a refused seek changed the delivery";
            for (std::size_t i = 0; i < std::min(all.size(), plain.After.size()); ++i)
                if (!(all[i] == plain.After[i])) {
                    ADD_FAILURE() << "frame " << i << ": " << all[i] << ", expected " << plain.After[i];
                    break;
                }
            continue;
        }
        const Frame& expected = main[std::size_t(t.Landing)];
        const std::vector<Frame> landed = media(Of_Stream(run.After, main_stream));
        ASSERT_FALSE(landed.empty()) << "nothing delivered after the seek; expected " << expected;
        EXPECT_EQ(landed[0], expected) << "landed on frame " << landed[0].Ordinal << ", expected frame " << t.Landing;
        // Every stream goes on as the run without a seek, to its end, from at or before
        // the landing's position.
        for (const std::string& stream : streams) {
            const std::vector<Frame> all = media(Of_Stream(plain.After, stream));
            const std::vector<Frame> got = media(Of_Stream(run.After, stream));
            std::size_t from_landing = all.size();
            for (std::size_t i = 0; i < all.size() && from_landing == all.size(); ++i)
                if (all[i].Position >= expected.Position)
                    from_landing = i;
            if (from_landing == all.size())
                continue;
            ASSERT_FALSE(got.empty()) << "stream " << stream << " stopped";
            ASSERT_LE(got.size(), all.size()) << "stream " << stream;
            const std::size_t start = all.size() - got.size();
            EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin() + std::ptrdiff_t(start)))
                << "stream " << stream << " is not the run without a seek from its frame " << start << ": first "
                << got[0] << ", expected " << all[start];
            EXPECT_LE(start, from_landing) << "stream " << stream << " starts after the landing";
        }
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
    Check_Seeks(row, path, row.File ? path + ".packets.csv" : "", false);
}

INSTANTIATE_TEST_SUITE_P(Formats, Seek_Table, ::testing::ValuesIn(Rows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.Name); });

} // namespace

namespace {

// The same rule over every file of the folder SEEK_SWEEP_DIR (skipped without it), each
// with its ffprobe packet list beside it as FILE.packets.csv, as the table's row of the
// same extension seeks (.mp4 seeks, .avi refuses, ...).
TEST(Seek_Sweep, EveryFileOfTheFolder)
{
    const char* folder = std::getenv("SEEK_SWEEP_DIR");
    if (!folder)
        GTEST_SKIP() << "SEEK_SWEEP_DIR not set";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string path = entry.path().string();
        const std::string extension = entry.path().extension().string();
        if (extension == ".csv")
            continue;
        const Row* like = nullptr;
        for (const Row& row : Rows) {
            // The raw DV row is generated: its files are named .dv.
            const std::string row_extension = row.File ? std::filesystem::path(row.File).extension().string()
                                              : std::string(row.Name) == "raw_dv" ? ".dv" : "";
            if (!row_extension.empty() && row_extension == extension && !like)
                like = &row;
        }
        if (!like) {
            ADD_FAILURE() << "no row seeks like " << path;
            continue;
        }
        Row row = *like;
        row.Probe_Units = false;
        SCOPED_TRACE(path);
        Check_Seeks(row, path, std::filesystem::exists(path + ".packets.csv") ? path + ".packets.csv" : "", true);
    }
}

} // namespace
