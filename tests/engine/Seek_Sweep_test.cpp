// A sweep of seeks over media files kept outside the repository: the files listed, one
// path a line, in the file SEEK_SWEEP_FILES names, and every file of the folder
// SEEK_SWEEP_DIR (skipped without either). Each file FILE may have ffprobe's packet and
// stream list beside it as FILE.packets.csv
//   ffprobe -v error -show_entries packet=stream_index,pts_time,dts_time,duration_time,size,pos,flags:stream=index,codec_type -of csv FILE
// which picks the main stream (video, else the first audio). Each file is seeked as the
// seek table's row of the same extension says it seeks (.mp4 seeks, .avi refuses, ...);
// a file of no row is judged by the answer it gets.
//
// The seeks: percents, times, frames and bytes at 10, 50 and 90 % of the file, and the
// start, each before any pull and after five. A landing must be a sync frame of the
// main stream at or before the target, the last one at or before it, followed by the
// run without a seek from there on in every stream; a refusal must leave the delivery
// as the run without a seek. One failure line per faulty seek, one summary line per file.
#include "Seek_Test_Support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace Seek_Test;

std::vector<std::string> Sweep_Files()
{
    std::vector<std::string> files;
    if (const char* list = std::getenv("SEEK_SWEEP_FILES")) {
        std::ifstream in(list);
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '#')
                files.push_back(line);
    }
    if (const char* folder = std::getenv("SEEK_SWEEP_DIR")) {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().extension() != ".csv")
                found.push_back(entry.path().string());
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

// The seek table's row for files of `path`'s extension; null for none.
const Row* Row_Like(const std::string& path)
{
    const std::string extension = std::filesystem::path(path).extension().string();
    for (const Row& row : Seek_Table_Rows()) {
        // The raw DV row is generated: its files are named .dv.
        const std::string row_extension = row.File ? std::filesystem::path(row.File).extension().string()
                                          : std::string(row.Name) == "raw_dv" ? ".dv" : "";
        if (!row_extension.empty() && row_extension == extension)
            return &row;
    }
    return nullptr;
}

// ffprobe's main stream in `csv`: its first video stream, else its first audio stream,
// else stream 0; and that stream's packets.
struct Probe_Main {
    int Index = 0;
    std::vector<Probe_Packet> Packets;
    std::size_t Streams = 0; // that have packets
};

Probe_Main Probe_Main_Of(const std::string& csv)
{
    Probe_Main main;
    int audio = -1;
    int video = -1;
    for (const auto& cells : Csv_Lines(csv))
        if (cells.size() >= 3 && cells[0] == "stream") {
            const int index = std::atoi(cells[1].c_str());
            if (cells[2] == "video" && video < 0)
                video = index;
            if (cells[2] == "audio" && audio < 0)
                audio = index;
        }
    main.Index = video >= 0 ? video : audio >= 0 ? audio : 0;
    std::vector<int> streams;
    for (const Probe_Packet& p : Probe_Packets(csv)) {
        if (p.Stream == main.Index)
            main.Packets.push_back(p);
        if (std::find(streams.begin(), streams.end(), p.Stream) == streams.end())
            streams.push_back(p.Stream);
    }
    main.Streams = streams.size();
    return main;
}

std::string Time_Text(std::uint64_t ns)
{
    char time[32];
    std::snprintf(time, sizeof time, "%02llu:%02llu:%02llu.%03llu", (unsigned long long)(ns / 3600000000000ull),
                  (unsigned long long)(ns / 60000000000ull % 60), (unsigned long long)(ns / 1000000000ull % 60),
                  (unsigned long long)(ns / 1000000ull % 1000));
    return time;
}

enum class Bound { Time, Frame, Byte, Start };

struct Sweep_Target {
    std::string Seek;
    Bound Kind;
    std::uint64_t Value;  // the time (ns), the ordinal or the byte the seek aims at
    std::size_t Holder;   // the main frame holding the target
    std::size_t Landing;  // and the rule's landing: the last sync frame at or before it
    // A time seek may take the decode time for the frame's own: the last sync frame
    // decoded at or before the target lands right too.
    std::size_t Landing_By_Decode;
};

// The longest run of main frames from one sync frame to the next.
std::size_t Longest_Gop(const std::vector<Frame>& main)
{
    std::size_t longest = 1;
    std::size_t last = 0;
    for (std::size_t i = 1; i < main.size(); ++i)
        if (Is_Sync(main, i)) {
            longest = std::max(longest, i - last);
            last = i;
        }
    return std::max(longest, main.size() - last);
}

struct File_Tally {
    int Landed = 0;
    int Refused = 0;
    int Faults = 0;
};

// The faults of one seek, joined; empty when there are none.
std::string Judge(const Plain_Run& plain, const Sweep_Target& t, const std::string& expected_answer, bool answer_known,
                  const Seek_Run& run, File_Tally& tally)
{
    std::vector<std::string> faults;
    auto joined = [&] {
        std::string all;
        for (const std::string& fault : faults)
            all += (all.empty() ? "" : "; ") + fault;
        return all;
    };
    if (answer_known && run.Answer != expected_answer) {
        faults.push_back("answer \"" + run.Answer + "\", expected \"" + expected_answer + "\"");
        if (!expected_answer.empty())
            return joined();
    }
    if (!run.Answer.empty()) {
        if (std::string fault = Refusal_Fault(plain, run); !fault.empty())
            faults.push_back(fault);
        tally.Refused += faults.empty();
        return joined();
    }
    const std::vector<Frame>& main = plain.Main;
    const Frame& expected = main[t.Landing];
    std::ostringstream out;
    const std::vector<Frame> landed = plain.Media(Of_Stream(run.After, plain.Main_Stream));
    const auto found = landed.empty() ? main.end() : std::find(main.begin(), main.end(), landed[0]);
    if (landed.empty())
        out << "nothing of the main stream after the seek; expected frame " << t.Landing << " " << expected;
    else if (found == main.end())
        out << "the main stream's first frame after the seek " << landed[0]
            << " is none of the run without a seek; expected frame " << t.Landing << " " << expected;
    if (found == main.end()) {
        faults.push_back(out.str());
        return joined();
    }
    const std::size_t at = std::size_t(found - main.begin());
    const Frame& f = main[at];
    std::vector<std::string> place;
    if (!Is_Sync(main, at))
        place.push_back("not a sync frame");
    const bool after_target = t.Kind == Bound::Time    ? Time_Of(f) > t.Value && (f.Decode == None || f.Decode > t.Value)
                              : t.Kind == Bound::Frame ? (f.Ordinal != None ? f.Ordinal : at) > t.Value
                              : t.Kind == Bound::Byte  ? f.Position > t.Value
                                                       : at != 0;
    const std::size_t landing = at == t.Landing_By_Decode ? at : t.Landing;
    if (after_target)
        place.push_back(t.Kind == Bound::Start ? "not the first frame" : "after the target");
    if (at < landing)
        place.push_back(std::to_string(t.Holder - at) + " frames back from the frame holding the target (longest GOP "
                        + std::to_string(Longest_Gop(main)) + "), an earlier sync frame than the last at or before it");
    if (at > landing && !after_target)
        place.push_back("past the last sync frame at or before the target");
    if (!place.empty()) {
        out << "landed on frame " << at << " " << f << ":";
        for (const std::string& p : place)
            out << " " << p << (&p == &place.back() ? "" : ",");
        out << "; expected frame " << t.Landing << " " << expected;
        faults.push_back(out.str());
    }
    if (std::string fault = Landing_Fault(plain, run, at); !fault.empty())
        faults.push_back("from there: " + fault);
    tally.Landed += faults.empty();
    return joined();
}

void Sweep_File(const std::string& path)
{
    const std::string name = std::filesystem::path(path).filename().string();
    if (!std::filesystem::is_regular_file(path)) {
        ADD_FAILURE() << "[sweep] " << name << " | no such file " << path;
        return;
    }
    const std::uint64_t size = std::filesystem::file_size(path);
    const Row* row = Row_Like(path);
    const std::string csv = path + ".packets.csv";
    const Probe_Main probe = std::filesystem::exists(csv) ? Probe_Main_Of(csv) : Probe_Main{};

    const std::vector<Frame> frames = Plain_Frames(path);
    if (frames.empty()) {
        // Only a container of the seek table is known to deliver frames.
        if (row)
            ADD_FAILURE() << "[sweep] " << name << " | no seek | no frame delivered";
        std::printf("[sweep] %s: %s, no frame delivered without a seek\n", name.c_str(), row ? row->Name : "no row");
        std::fflush(stdout);
        return;
    }
    // Our main stream: the one whose frames are nearest in number to ffprobe's main
    // stream's packets; without ffprobe's list, the first.
    const std::vector<std::string> streams = Streams_Of(frames);
    std::string main_stream = streams[0];
    if (!probe.Packets.empty()) {
        std::size_t best = ~std::size_t(0);
        for (const std::string& stream : streams) {
            const std::size_t count = Of_Stream(frames, stream).size();
            const std::size_t off = count > probe.Packets.size() ? count - probe.Packets.size() : probe.Packets.size() - count;
            if (off < best) {
                best = off;
                main_stream = stream;
            }
        }
    }
    // Its records around the media frames, as the row has them, unless the stream is
    // ffprobe's packets one for one (an audio-only file of a format whose video has them).
    const std::size_t count = Of_Stream(frames, main_stream).size();
    const bool bare = !row || count == probe.Packets.size();
    const int lead = bare ? 0 : row->Lead;
    const int tail = bare ? 0 : row->Tail;
    const Plain_Run plain = Split_Plain(frames, main_stream, lead, tail);
    if (plain.Main.empty()) {
        ADD_FAILURE() << "[sweep] " << name << " | no seek | no media frame in main stream " << main_stream;
        return;
    }
    const std::vector<Frame>& main = plain.Main;
    // The run without a seek against ffprobe's: no stream missing, and the main stream's
    // frames ffprobe's packets one for one where the container's frames are its packets.
    std::string per_stream;
    std::size_t delivering = 0;
    for (const std::string& stream : streams) {
        const std::size_t media = plain.Media(Of_Stream(frames, stream)).size();
        per_stream += " " + (stream.empty() ? std::string("-") : stream) + ":" + std::to_string(media);
        delivering += media != 0;
    }
    if (delivering < probe.Streams)
        ADD_FAILURE() << "[sweep] " << name << " | no seek | frames of " << delivering << " streams (" << per_stream
                      << " ), ffprobe has packets of " << probe.Streams;
    if (row && row->Probe_Units && !probe.Packets.empty() && main.size() != probe.Packets.size())
        ADD_FAILURE() << "[sweep] " << name << " | no seek | main stream " << main_stream << ": " << main.size()
                      << " frames, ffprobe " << probe.Packets.size() << " packets";

    // A format whose percent is of its payload (a row with a percent span): this file's,
    // from its first frame to the end of its last.
    const bool payload_percent = row && row->Percent_End;
    const std::uint64_t begin = payload_percent ? main.front().Position : 0;
    const std::uint64_t end = payload_percent ? main.back().Position + main.back().Length : size;
    std::vector<Sweep_Target> targets;
    for (std::uint64_t percent : {10, 50, 90}) {
        const std::uint64_t byte = begin + (end - begin) / 100 * percent;
        targets.push_back({std::to_string(percent) + "%", Bound::Byte, byte, plain.Holding(byte), plain.By_Byte(byte),
                           plain.By_Byte(byte)});
        // The times are the stream's own (a transport stream's start at 1.4 s): the
        // share of the span from the first frame's to the last's, to the millisecond.
        const std::uint64_t first = Time_Of(main.front());
        const std::uint64_t last = std::max(first, Time_Of(main.back()));
        const std::uint64_t ns = (first + (last - first) / 100 * percent) / 1000000 * 1000000;
        std::size_t holder = 0;
        std::size_t by_decode = 0;
        for (std::size_t i = 0; i < main.size(); ++i) {
            if (Time_Of(main[i]) <= ns)
                holder = std::max(holder, i);
            if (Is_Sync(main, i) && main[i].Decode != None && main[i].Decode <= ns)
                by_decode = i;
        }
        targets.push_back({Time_Text(ns), Bound::Time, ns, holder, plain.By_Time(ns), by_decode});
        const std::size_t n = main.size() * percent / 100;
        targets.push_back({"Frame=" + std::to_string(n), Bound::Frame, n, n, plain.By_Frame(n), plain.By_Frame(n)});
        const std::uint64_t offset = size / 100 * percent;
        targets.push_back({std::to_string(offset), Bound::Byte, offset, plain.Holding(offset), plain.By_Byte(offset),
                           plain.By_Byte(offset)});
    }
    targets.push_back({"0", Bound::Start, 0, 0, 0, 0});

    File_Tally tally;
    for (int pulls : {0, 5})
        for (const Sweep_Target& t : targets) {
            const std::u16string seek(t.Seek.begin(), t.Seek.end());
            const Seek_Run run = Seek_And_Pull(path, seek.c_str(), pulls);
            const bool refuses = row && (row->Kind == Policy::Refuses || (row->Kind == Policy::Start_Only && t.Seek != "0"));
            const std::string fault = Judge(plain, t, refuses ? row->Refusal : "", row != nullptr, run, tally);
            if (!fault.empty()) {
                ++tally.Faults;
                ADD_FAILURE() << "[sweep] " << name << " | File_Seek=" << t.Seek << " after " << pulls
                              << " pulls | " << fault;
            }
        }
    std::size_t syncs = 0;
    for (std::size_t i = 0; i < main.size(); ++i)
        syncs += Is_Sync(main, i);
    std::printf("[sweep] %s: %s, streams%s, main %s of %zu frames (ffprobe %zu), %zu sync, longest GOP %zu; %zu seeks: "
                "%d landed right, %d refused right, %d faulty\n",
                name.c_str(), row ? row->Name : "no row", per_stream.c_str(), main_stream.c_str(), main.size(),
                probe.Packets.size(), syncs, Longest_Gop(main), targets.size() * 2, tally.Landed, tally.Refused,
                tally.Faults);
    std::fflush(stdout);
}

TEST(Seek_Sweep, EveryListedFile)
{
    const std::vector<std::string> files = Sweep_Files();
    if (files.empty())
        GTEST_SKIP() << "neither SEEK_SWEEP_FILES nor SEEK_SWEEP_DIR names a file";
    for (const std::string& path : files)
        Sweep_File(path);
}

} // namespace
