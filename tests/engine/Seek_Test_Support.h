// Seeking as a frame-delivering caller does it: an analysis instance in next-packet mode
// with container demux, whole frames and a receiver of the payload events; some pulls,
// one "File_Seek", then pulls to the end. Every frame delivered before and after the
// seek is kept with its stream, position, length, times, ordinal and marks.
#pragma once

#include "config/Event_Records.h"
#include "engine/Quorvinta_Internal.h"
#include "framework/Feed_Helper.h"
#include "util/WideText.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace Seek_Test {

constexpr std::uint64_t None = ~std::uint64_t(0);

struct Frame {
    std::string Stream; // the level ids, outermost first
    std::uint64_t Position = 0;
    std::uint64_t Length = 0;
    std::uint64_t Show = None;
    std::uint64_t Decode = None;
    std::uint64_t Ordinal = None;
    std::uint64_t Marks = 0;
    std::uint64_t Hash = 0;

    auto Key() const { return std::tie(Stream, Position, Length, Show, Decode, Ordinal, Marks, Hash); }
    bool operator==(const Frame& other) const { return Key() == other.Key(); }
    bool Sync() const { return (Marks & 1) != 0; }
};

inline std::ostream& operator<<(std::ostream& out, const Frame& f)
{
    return out << "{" << f.Stream << " pos=" << f.Position << " len=" << f.Length << " show=" << std::int64_t(f.Show)
               << " decode=" << std::int64_t(f.Decode) << " ordinal=" << std::int64_t(f.Ordinal)
               << " marks=" << f.Marks << "}";
}

struct Frame_Log {
    std::vector<Frame> Frames;

    static void Receive(const unsigned char* record, std::uint32_t size, void* user)
    {
        std::uint32_t word = 0;
        if (size < QuorvintaLib::Payload_Event_Size_V3)
            return;
        std::memcpy(&word, record, 4);
        if (QuorvintaLib::Event_Kind(word) != QuorvintaLib::Event_Kind_Payload
            || QuorvintaLib::Event_Layout_Version(word) != 3)
            return;
        QuorvintaLib::Payload_Event e{};
        std::memcpy(&e, record, sizeof e);
        Frame f;
        for (std::uint32_t i = 0; i < e.Level_Count && i < 16; ++i)
            f.Stream += (i ? "/" : "") + std::to_string(e.Level_Ids[i]);
        f.Position = e.Position;
        f.Length = e.Payload_Length;
        f.Show = e.Show_Time;
        f.Decode = e.Decode_Time;
        f.Ordinal = e.Frame_Ordinal;
        f.Marks = e.Marks;
        std::uint64_t hash = 1469598103934665603ull;
        for (std::uint32_t i = 0; i < e.Payload_Length; ++i)
            hash = (hash ^ e.Payload[i]) * 1099511628211ull;
        f.Hash = hash;
        static_cast<Frame_Log*>(user)->Frames.push_back(f);
    }
};

struct Seek_Run {
    std::string Answer;         // of the seek; empty when none was asked
    std::vector<Frame> Before;  // frames delivered before the seek
    std::vector<Frame> After;   // and after it
    std::string Format;         // of General stream 0, once delivered to the end
};

// Opens `path` for frame delivery, pulls `pulls_before` packets, seeks to `seek` (none
// when null), then pulls until the instance says it is done.
inline Seek_Run Seek_And_Pull(const std::string& path, const char16_t* seek, int pulls_before = 0)
{
    QuorvintaTest::Global_Settings_Guard restore;
    QuorvintaLib::Quorvinta_Internal instance;
    Frame_Log log;
    const std::string receiver = "CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Frame_Log::Receive))
                                 + ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&log));
    const std::pair<const char16_t*, OrnLib::WideText> options[] = {
        {u"File_Event_CallBackFunction", OrnLib::WideText::Text_Of_Utf8(receiver)},
        {u"ParseSpeed", u"1.0"},
        {u"Demux", u"container"},
        {u"File_Demux_Unpacketize", u"1"},
        {u"File_NextPacket", u"1"},
    };
    for (const auto& [key, value] : options)
        EXPECT_EQ(instance.Apply_Option(key, value).Encode_Utf8(), "") << OrnLib::WideText(key).Encode_Utf8();
    EXPECT_EQ(instance.Run_On_Name(OrnLib::WideText::Text_Of_Utf8(path)), 1u) << path;
    Seek_Run run;
    for (int i = 0; i < pulls_before; ++i)
        if (!(instance.Input_Pull_Packet() & 0x100))
            break;
    run.Before = log.Frames;
    log.Frames.clear();
    if (seek)
        run.Answer = instance.Apply_Option(u"File_Seek", seek).Encode_Utf8();
    for (int pulls = 0; pulls < 100000 && (instance.Input_Pull_Packet() & 0x100); ++pulls) {
    }
    run.After = log.Frames;
    run.Format = instance.Field_By_Name(QuorvintaLib::Stream_General, 0, u"Format").Encode_Utf8();
    return run;
}

// The frames of one stream, in delivery order.
inline std::vector<Frame> Of_Stream(const std::vector<Frame>& frames, const std::string& stream)
{
    std::vector<Frame> out;
    for (const Frame& f : frames)
        if (f.Stream == stream)
            out.push_back(f);
    return out;
}

// The streams in the order of their first frame.
inline std::vector<std::string> Streams_Of(const std::vector<Frame>& frames)
{
    std::vector<std::string> streams;
    for (const Frame& f : frames)
        if (std::find(streams.begin(), streams.end(), f.Stream) == streams.end())
            streams.push_back(f.Stream);
    return streams;
}

// How a container answers seeks.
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

inline void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.Name;
}

// The seek table's rows, one per container that delivers frames (Seek_Table_test.cpp).
std::span<const Row> Seek_Table_Rows();

// One packet of ffprobe's list (-show_entries packet=stream_index,pts_time,dts_time,
// duration_time,size,pos,flags -of csv): its stream and key flag.
struct Probe_Packet {
    int Stream = 0;
    bool Key = false;
};

inline std::vector<std::vector<std::string>> Csv_Lines(const std::string& csv)
{
    std::vector<std::vector<std::string>> lines;
    std::ifstream in(csv);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::stringstream cut(line);
        for (std::string cell; std::getline(cut, cell, ',');)
            cells.push_back(cell);
        lines.push_back(cells);
    }
    return lines;
}

inline std::vector<Probe_Packet> Probe_Packets(const std::string& csv)
{
    std::vector<Probe_Packet> packets;
    for (const auto& cells : Csv_Lines(csv))
        if (cells.size() >= 8 && cells[0] == "packet")
            packets.push_back({std::atoi(cells[1].c_str()), cells[7].find('K') != std::string::npos});
    return packets;
}

// The sync marks of a stream: its own, or every frame where it marks none (audio).
inline bool Is_Sync(const std::vector<Frame>& frames, std::size_t i)
{
    for (const Frame& f : frames)
        if (f.Sync())
            return frames[i].Sync();
    return true;
}

// The presentation time, or the decode time where a container gives only that.
inline std::uint64_t Time_Of(const Frame& f)
{
    return f.Show != None ? f.Show : f.Decode;
}

inline std::size_t Last_Sync_At_Or_Before(const std::vector<Frame>& frames, std::size_t i)
{
    while (i > 0 && !Is_Sync(frames, i))
        --i;
    return i;
}

// The run without a seek, as the seeks are judged against it.
struct Plain_Run {
    std::vector<Frame> All;           // every frame, in delivery order
    std::vector<std::string> Streams; // in the order of their first frame
    std::string Main_Stream;
    std::vector<Frame> Main; // the main stream's media frames
    // What is not a media frame: the main stream's records, and the frames of the other
    // streams without times (their configuration records). A seek may send them again.
    std::vector<Frame> Records;

    std::vector<Frame> Media(std::vector<Frame> frames) const
    {
        std::erase_if(frames, [&](const Frame& f) { return std::find(Records.begin(), Records.end(), f) != Records.end(); });
        return frames;
    }
    // The landings the rule gives, as indexes into `Main`: the sync frame at or before a
    // time (ns), before the frame of an ordinal, before the frame holding a byte.
    std::size_t By_Time(std::uint64_t ns) const
    {
        std::size_t found = 0;
        for (std::size_t i = 0; i < Main.size(); ++i)
            if (Is_Sync(Main, i) && Time_Of(Main[i]) <= ns)
                found = i;
        return found;
    }
    std::size_t By_Frame(std::size_t n) const { return Last_Sync_At_Or_Before(Main, std::min(n, Main.size() - 1)); }
    std::size_t Holding(std::uint64_t byte) const
    {
        std::size_t holder = 0;
        for (std::size_t i = 0; i < Main.size(); ++i)
            if (Main[i].Position <= byte)
                holder = i;
        return holder;
    }
    std::size_t By_Byte(std::uint64_t byte) const { return Last_Sync_At_Or_Before(Main, Holding(byte)); }
};

// Splits the run without a seek (`all`, at least `lead` + `tail` frames of
// `main_stream`) into its main stream's media frames and its records.
inline Plain_Run Split_Plain(std::vector<Frame> all, const std::string& main_stream, int lead, int tail)
{
    Plain_Run plain;
    plain.All = std::move(all);
    plain.Streams = Streams_Of(plain.All);
    plain.Main_Stream = main_stream;
    const std::vector<Frame> whole = Of_Stream(plain.All, main_stream);
    if (whole.size() < std::size_t(lead + tail))
        return plain;
    plain.Main.assign(whole.begin() + lead, whole.end() - tail);
    plain.Records.assign(whole.begin(), whole.begin() + lead);
    plain.Records.insert(plain.Records.end(), whole.end() - tail, whole.end());
    for (const Frame& f : plain.All)
        if (f.Stream != main_stream && f.Decode == None && f.Ordinal == None)
            plain.Records.push_back(f);
    return plain;
}

// The first way the frames delivered after a seek that landed on main frame `landing`
// differ from the run without a seek: every stream must go on as that run, to its end,
// from at or before the landing's position. Empty when they do not.
inline std::string Landing_Fault(const Plain_Run& plain, const Seek_Run& run, std::size_t landing)
{
    std::ostringstream out;
    const Frame& expected = plain.Main[landing];
    const std::vector<Frame> landed = plain.Media(Of_Stream(run.After, plain.Main_Stream));
    if (landed.empty()) {
        out << "nothing delivered after the seek; expected " << expected;
        return out.str();
    }
    if (!(landed[0] == expected)) {
        out << "landed on " << landed[0] << ", expected frame " << landing << " " << expected;
        return out.str();
    }
    for (const std::string& stream : plain.Streams) {
        const std::vector<Frame> all = plain.Media(Of_Stream(plain.All, stream));
        const std::vector<Frame> got = plain.Media(Of_Stream(run.After, stream));
        std::size_t from_landing = all.size();
        for (std::size_t i = 0; i < all.size() && from_landing == all.size(); ++i)
            if (all[i].Position >= expected.Position)
                from_landing = i;
        if (from_landing == all.size())
            continue;
        if (got.empty()) {
            out << "stream " << stream << " stopped; expected from " << all[from_landing];
            return out.str();
        }
        if (got.size() > all.size()) {
            out << "stream " << stream << ": " << got.size() << " frames, more than the " << all.size()
                << " of the run without a seek; first " << got[0];
            return out.str();
        }
        const std::size_t start = all.size() - got.size();
        for (std::size_t i = 0; i < got.size(); ++i)
            if (!(got[i] == all[start + i])) {
                out << "stream " << stream << " is not the run without a seek from its frame " << start << ": frame "
                    << i << " after the seek " << got[i] << ", expected " << all[start + i];
                return out.str();
            }
        if (start > from_landing) {
            out << "stream " << stream << " starts after the landing: at its frame " << start << " " << got[0]
                << ", expected at or before its frame " << from_landing << " " << all[from_landing];
            return out.str();
        }
    }
    return {};
}

// The first way the delivery around a refused seek differs from the run without one.
inline std::string Refusal_Fault(const Plain_Run& plain, const Seek_Run& run)
{
    std::vector<Frame> all = run.Before;
    all.insert(all.end(), run.After.begin(), run.After.end());
    std::ostringstream out;
    for (std::size_t i = 0; i < std::min(all.size(), plain.All.size()); ++i)
        if (!(all[i] == plain.All[i])) {
            out << "a refused seek changed the delivery at frame " << i << " (" << run.Before.size()
                << " before the seek): " << all[i] << ", expected " << plain.All[i];
            return out.str();
        }
    if (all.size() != plain.All.size())
        out << "a refused seek changed the delivery: " << all.size() << " frames, expected " << plain.All.size();
    return out.str();
}

// The run without a seek as a list of every frame: a container delivers its first frame
// while it is opened (recognition alone does not end its first pull), so that frame is
// the run's too.
inline std::vector<Frame> Plain_Frames(const std::string& path)
{
    Seek_Run plain = Seek_And_Pull(path, nullptr);
    plain.After.insert(plain.After.begin(), plain.Before.begin(), plain.Before.end());
    return plain.After;
}

} // namespace Seek_Test
