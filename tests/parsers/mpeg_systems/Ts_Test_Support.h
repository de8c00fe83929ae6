// Helpers of the transport-stream tests: the fixtures (and those derived from them),
// parsers of the three packet forms, runs over every split with the parser's records
// dumped as text, and recording handlers installed in rows of the section and
// descriptor dispatch tables.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "framework/Feed_Helper.h"
#include "parsers/mpeg_systems/File_MpegTs.h"
#include "parsers/mpeg_systems/File_Mpeg_Descriptors.h"
#include "parsers/mpeg_systems/File_Mpeg_Psi.h"
#include "parsers/mpeg_systems/MpegTs_StreamState.h"
#include "parsers/mpeg_systems/Ts_Writer.h"

namespace TsTest {

using Bytes = std::vector<std::uint8_t>;
using QuorvintaLib::File__Analyze;
using QuorvintaLib::File_Mpeg_Descriptors;
using QuorvintaLib::File_Mpeg_Psi;
using QuorvintaLib::File_MpegTs;
using QuorvintaLib::MpegTs_PidRecord;
using QuorvintaLib::MpegTs_StreamState;

inline Bytes Read_Fixture(const std::string& name)
{
    std::ifstream in(std::string(QUORVINTA_FIXTURES) + "/mpeg_systems/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// avc-ipp.h264 (25 pictures, the first an IDR picture after the parameter sets, no B
// picture) cut into its access units: each ends where the next picture's slice begins.
inline std::vector<Bytes> Avc_Ipp_Pictures()
{
    std::ifstream in(std::string(QUORVINTA_FIXTURES) + "/video/avc-ipp.h264", std::ios::binary);
    EXPECT_TRUE(in.good());
    const Bytes h264{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<Bytes> pictures;
    std::size_t from = 0;
    for (std::size_t at = 4; at + 3 < h264.size(); ++at) {
        const bool slice = h264[at] == 0 && h264[at + 1] == 0 && h264[at + 2] == 1 && (h264[at + 3] & 0x1F) == 1;
        if (!slice)
            continue;
        const std::size_t cut = h264[at - 1] == 0 ? at - 1 : at;
        pictures.emplace_back(h264.begin() + std::ptrdiff_t(from), h264.begin() + std::ptrdiff_t(cut));
        from = cut;
    }
    pictures.emplace_back(h264.begin() + std::ptrdiff_t(from), h264.end());
    EXPECT_EQ(pictures.size(), 25u);
    return pictures;
}

// t.ts with each packet of its PMT PID 0x1000 replaced: by a null packet when `section`
// is empty, else, where a section starts, by `section` after a pointer_field of 0.
inline Bytes With_Pmt_Packets(Bytes ts, const Bytes& section)
{
    for (std::size_t at = 0; at + 188 <= ts.size(); at += 188) {
        std::uint8_t* p = ts.data() + at;
        if ((p[1] & 0x1F) << 8 != 0x1000 || p[2] != 0x00)
            continue;
        if (section.empty()) {
            const std::uint8_t null_header[4] = {0x47, 0x1F, 0xFF, 0x10};
            std::copy(null_header, null_header + 4, p);
            std::fill(p + 4, p + 188, 0xFF);
        } else if (p[1] & 0x40) {
            p[4] = 0x00;
            std::fill(std::copy(section.begin(), section.end(), p + 5), p + 188, 0xFF);
        }
    }
    return ts;
}

// The PMT of ttx.ts and pn2.ts: the video, and on PID 257 a teletext PID (stream_type 0x06)
// whose teletext_descriptor names page 888 (subtitles, "fra") and page 100 ("deu").
inline Bytes Teletext_Pmt(std::uint16_t program_number)
{
    const Bytes pages{'f', 'r', 'a', 0x10, 0x88, 'd', 'e', 'u', 0x09, 0x00};
    return TsWriter::Pmt(program_number, 0, 0x100, {},
                         {{0x02, 0x100, {}}, {0x06, 0x101, TsWriter::Descriptor(0x56, pages)}});
}

// The fixtures made from others (tests/fixtures/README): ab.ts is t.ts then t1.ts,
// g.ts 100 zero bytes then t.ts, t204.bin t.ts with 16 zero bytes after every packet,
// t192.bin with 4 zero bytes before every packet; ttx.ts t.ts with the teletext PMT,
// pn2.ts the same PMT for program 2 (which the PAT does not name), nopmt.ts t.ts with its
// PMT packets made null packets.
inline Bytes Fixture(const std::string& name)
{
    if (name == "ttx.ts")
        return With_Pmt_Packets(Read_Fixture("t.ts"), Teletext_Pmt(1));
    if (name == "pn2.ts")
        return With_Pmt_Packets(Read_Fixture("t.ts"), Teletext_Pmt(2));
    if (name == "nopmt.ts")
        return With_Pmt_Packets(Read_Fixture("t.ts"), {});
    if (name == "t192.bin") {
        const Bytes ts = Read_Fixture("t.ts");
        Bytes bytes;
        for (std::size_t at = 0; at < ts.size(); at += 188) {
            bytes.insert(bytes.end(), 4, 0);
            bytes.insert(bytes.end(), ts.begin() + std::ptrdiff_t(at),
                         ts.begin() + std::ptrdiff_t(std::min(at + 188, ts.size())));
        }
        return bytes;
    }
    if (name == "ab.ts") {
        Bytes bytes = Read_Fixture("t.ts");
        const Bytes second = Read_Fixture("t1.ts");
        bytes.insert(bytes.end(), second.begin(), second.end());
        return bytes;
    }
    if (name == "g.ts") {
        Bytes bytes(100, 0);
        const Bytes ts = Read_Fixture("t.ts");
        bytes.insert(bytes.end(), ts.begin(), ts.end());
        return bytes;
    }
    if (name == "t204.bin") {
        const Bytes ts = Read_Fixture("t.ts");
        Bytes bytes;
        for (std::size_t at = 0; at < ts.size(); at += 188) {
            bytes.insert(bytes.end(), ts.begin() + std::ptrdiff_t(at),
                         ts.begin() + std::ptrdiff_t(std::min(at + 188, ts.size())));
            bytes.insert(bytes.end(), 16, 0);
        }
        return bytes;
    }
    return Read_Fixture(name);
}

// A parser of a packet form: prefix 4 (BDAV) or suffix 16 (188+16).
inline QuorvintaTest::Parser_Factory Ts_Factory(std::uint32_t prefix = 0, std::uint32_t suffix = 0)
{
    return [prefix, suffix] {
        auto parser = std::make_unique<File_MpegTs>();
        parser->Packet_Prefix_Size = prefix;
        parser->Packet_Suffix_Size = suffix;
        return std::unique_ptr<File__Analyze>(std::move(parser));
    };
}

// ---- Recording rows ------------------------------------------------------------------------

// Counts the sections that reach each row of the section dispatch, then runs the row's
// own handler. Installed for the length of a scope.
class Section_Recorder {
public:
    Section_Recorder()
    {
        const auto& defaults = File_Mpeg_Psi::Default_Tables;
        Rows.assign(defaults.Rows, defaults.Rows + defaults.Count);
        for (auto& row : Rows) {
            Handlers[row.First_Table_Id] = row.Parse;
            row.Parse = &Record;
        }
        File_Mpeg_Psi::Tables = {Rows.data(), Rows.size()};
        Active() = this;
    }
    ~Section_Recorder()
    {
        File_Mpeg_Psi::Tables = File_Mpeg_Psi::Default_Tables;
        Active() = nullptr;
    }
    Section_Recorder(const Section_Recorder&) = delete;
    Section_Recorder& operator=(const Section_Recorder&) = delete;

    void Reset()
    {
        Counts.clear();
        Row_Counts.clear();
    }
    // "table 0x02 x1" in table_id order, then "row 0x4E x1" by first table_id of each
    // row: the sections handled since the reset.
    std::string Text() const
    {
        std::string out;
        char line[48];
        for (const auto& [table_id, count] : Counts) {
            std::snprintf(line, sizeof line, "table 0x%02X x%u\n", table_id, count);
            out += line;
        }
        for (const auto& [table_id, count] : Row_Counts) {
            std::snprintf(line, sizeof line, "row 0x%02X x%u\n", table_id, count);
            out += line;
        }
        return out;
    }
    unsigned Count(std::uint8_t table_id) const
    {
        const auto found = Counts.find(table_id);
        return found == Counts.end() ? 0 : found->second;
    }

    static Section_Recorder*& Active()
    {
        static Section_Recorder* active = nullptr;
        return active;
    }

private:
    static void Record(File_Mpeg_Psi& parser)
    {
        Section_Recorder* self = Active();
        ++self->Counts[parser.Table_Id];
        // The handler of the row this table_id belongs to.
        for (const auto& row : self->Rows)
            if (parser.Table_Id >= row.First_Table_Id && parser.Table_Id <= row.Last_Table_Id) {
                ++self->Row_Counts[row.First_Table_Id];
                self->Handlers[row.First_Table_Id](parser);
                return;
            }
    }

    std::vector<File_Mpeg_Psi::Table_Row> Rows;
    std::map<std::uint8_t, File_Mpeg_Psi::Handler> Handlers;
    std::map<std::uint8_t, unsigned> Counts;
    std::map<std::uint8_t, unsigned> Row_Counts;
};

// Replaces the readers of some descriptor tags by one reader for the length of a scope.
class Descriptor_Rows {
public:
    // `splice`: the rows of the splice descriptors instead.
    Descriptor_Rows(std::vector<std::uint8_t> tags, File_Mpeg_Descriptors::Reader reader, bool splice = false)
        : Splice(splice)
    {
        const auto& defaults = splice ? File_Mpeg_Descriptors::Default_Splice_Tags
                                      : File_Mpeg_Descriptors::Default_Descriptor_Tags;
        Rows.assign(defaults.Rows, defaults.Rows + defaults.Count);
        for (auto& row : Rows)
            for (std::uint8_t tag : tags)
                if (row.Tag == tag)
                    row.Read = reader;
        (splice ? File_Mpeg_Descriptors::Splice_Tags : File_Mpeg_Descriptors::Descriptor_Tags) = {Rows.data(),
                                                                                                   Rows.size()};
    }
    ~Descriptor_Rows()
    {
        File_Mpeg_Descriptors::Descriptor_Tags = File_Mpeg_Descriptors::Default_Descriptor_Tags;
        File_Mpeg_Descriptors::Splice_Tags = File_Mpeg_Descriptors::Default_Splice_Tags;
    }
    Descriptor_Rows(const Descriptor_Rows&) = delete;
    Descriptor_Rows& operator=(const Descriptor_Rows&) = delete;

private:
    bool Splice;
    std::vector<File_Mpeg_Descriptors::Tag_Row> Rows;
};

// What a recording descriptor reader saw: per call, the tag, the loop flags and whether
// the descriptor was still sound after it read Read_Size bytes.
struct Descriptor_Calls {
    struct Call {
        std::uint8_t Tag;
        std::uint8_t Table_Id;
        bool Es_Loop;
        bool Program_Loop;
        std::uint16_t Elementary_Pid;
        bool Sound;
    };
    static inline std::vector<Call> Calls;
    static inline std::size_t Read_Size = 0;

    static void Record(File_Mpeg_Descriptors& parser)
    {
        for (std::size_t i = 0; i < Read_Size; ++i) {
            std::uint8_t byte;
            parser.Take_U8(byte);
        }
        Calls.push_back({std::uint8_t(parser.Element_Id), parser.Table_Id, parser.In_Es_Loop, parser.In_Program_Loop,
                         parser.Elementary_Pid, parser.Current_Element_Is_Sound()});
        parser.Pass_Rest_Of_Element();
    }
    static void Reset(std::size_t read_size = 0)
    {
        Calls.clear();
        Read_Size = read_size;
    }
};

// ---- Records as text -----------------------------------------------------------------------

inline std::string List(const std::vector<std::uint16_t>& values)
{
    std::string out;
    for (std::uint16_t value : values)
        out += (out.empty() ? "" : ",") + std::to_string(value);
    return out;
}

// Everything of the state that differs from a default record, one "key=value" a line;
// "pid.256.Kind=1", "program.1.1.Pmt_Pid=4096" (transport 1, program 1) ...
inline std::string Dump_State(const MpegTs_StreamState& state)
{
    std::ostringstream out;
    out << "Transport_Stream_Id=" << state.Transport_Stream_Id << "\n";
    out << "Pat_Seen=" << int(state.Pat_Seen) << "\n";
    out << "Pes_Pids_Pending=" << state.Pes_Pids_Pending << "\n";
    out << "Pcr_Pids_Found=" << state.Pcr_Pids_Found << "\nPcr_Pids_Done=" << state.Pcr_Pids_Done << "\n";
    for (const auto& [pid, users] : state.Pcr_Pid_Users)
        out << "Pcr_Pid_Users." << pid << "=" << users << "\n";
    std::vector<std::uint16_t> shown(state.Shown_Pids.begin(), state.Shown_Pids.end());
    out << "Shown_Pids=" << List(shown) << "\n";
    for (std::size_t kind = 0; kind < state.Streams_To_Remove.size(); ++kind)
        for (std::uint32_t position : state.Streams_To_Remove[kind])
            out << "Streams_To_Remove." << kind << "=" << position << "\n";
    for (const auto& [tsid, transport] : state.Transports) {
        const std::string t = std::to_string(tsid);
        out << "transport." << t << ".Programs_Without_Pmt=" << transport.Programs_Without_Pmt << "\n";
        for (const auto& [number, program] : transport.Programs) {
            const std::string p = "program." + t + "." + std::to_string(number) + ".";
            out << p << "Pmt_Pid=" << program.Pmt_Pid << "\n" << p << "Pcr_Pid=" << program.Pcr_Pid << "\n";
            out << p << "Es_Pids=" << List(program.Es_Pids) << "\n" << p << "Pmt_Seen=" << int(program.Pmt_Seen) << "\n";
            out << p << "Es_Removed=" << int(program.Es_Removed) << "\n" << p << "Registration=" << program.Registration
                << "\n";
            for (const auto& [key, value] : program.Infos)
                out << p << "Infos." << key.Encode_Utf8() << "=" << value.Encode_Utf8() << "\n";
            if (program.Scte35) {
                out << p << "Scte35.Pid=" << program.Scte35->Pid << "\n";
                out << p << "Scte35.Entries=" << program.Scte35->Entries.size() << "\n";
                for (const auto& [event_id, types] : program.Scte35->Entries)
                    for (const auto& [type, state_of_type] : types)
                        out << p << "Scte35." << event_id << "." << int(type) << "=" << int(state_of_type) << "\n";
            }
        }
    }
    for (std::size_t pid = 0; pid < state.Pids.size(); ++pid) {
        const MpegTs_PidRecord fresh;
        const MpegTs_PidRecord& r = state.Made_Pid(pid)         ? *state.Made_Pid(pid)
                                    : state.Probe_Pending(pid) ? state.Probe_Record
                                                               : fresh;
        const bool tables = !r.Table_Sets.empty();
        if (r.Kind == fresh.Kind && !tables && !r.Any_Scan() && r.Program_Numbers.empty() && r.Infos.empty()
            && r.First_Pcr == fresh.First_Pcr && r.Pat_Offset == fresh.Pat_Offset && r.Scrambled_Count == 0
            && !r.Sub_Parser && r.Linked_Pid == 0)
            continue;
        const std::string k = "pid." + std::to_string(pid) + ".";
        out << k << "Kind=" << r.Kind << "\n" << k << "Stream_Type=" << int(r.Stream_Type) << "\n";
        out << k << "Scan=" << r.Scan_Tables() << r.Scan_Payload() << r.Scan_First_Pcr() << r.Scan_Last_Pcr()
            << r.Scan_Until_Done() << r.Scan_End_Data() << "\n";
        out << k << "Is_Pcr_Pid=" << int(r.Is_Pcr_Pid) << "\n";
        out << k << "First_Pcr=" << r.First_Pcr << "@" << r.First_Pcr_Offset << "\n";
        out << k << "Last_Pcr=" << r.Last_Pcr << "@" << r.Last_Pcr_Offset << "\n";
        if (r.Rap_Spacing != 0)
            out << k << "Rap_Spacing=" << r.Rap_Spacing << "\n";
        out << k << "Program_Numbers=" << List(r.Program_Numbers) << "\n";
        out << k << "Scrambled_Count=" << r.Scrambled_Count << "\n" << k << "Pat_Offset=" << r.Pat_Offset << "\n";
        out << k << "Sub_Parser=" << (r.Sub_Parser ? 1 : 0) << "\n" << k << "Linked_Pid=" << r.Linked_Pid << "\n";
        for (const auto& [key, value] : r.Infos)
            out << k << "Infos." << key.Encode_Utf8() << "=" << value.Encode_Utf8() << "\n";
        std::string sets;
        for (std::size_t table_id = 0; table_id < r.Table_Sets.size(); ++table_id)
            if (const auto* set = r.Table_Sets[table_id].get()) {
                sets += (sets.empty() ? "" : ",") + std::to_string(table_id);
                for (const auto& [extension, section] : set->Extensions)
                    out << k << "Table." << table_id << "." << extension << ".Version=" << int(section.Version)
                        << "\n";
                if (!set->Accept_New_Extensions)
                    out << k << "Table." << table_id << ".Closed=1\n";
            }
        if (tables)
            out << k << "Table_Sets=" << sets << "\n";
    }
    return out.str();
}

// The parser's own members and its state, as text.
inline std::string Dump_Parser(const File__Analyze& analyzed)
{
    const auto* parser = dynamic_cast<const File_MpegTs*>(&analyzed);
    if (!parser)
        return "not a transport stream parser\n";
    std::ostringstream out;
    out << "Packet_Size=" << parser->Packet_Size << "\nMax_Offset=" << parser->Max_Offset
        << "\nEnd_Window=" << parser->End_Window << "\nMax_Scan_Duration=" << parser->Max_Scan_Duration
        << "\nFrame_Count=" << parser->Frame_Count << "\nBytes_Before_Sync=" << parser->Bytes_Before_Sync << "\n";
    if (parser->Stream_State)
        out << Dump_State(*parser->Stream_State);
    if (Section_Recorder* recorder = Section_Recorder::Active())
        out << recorder->Text();
    return out.str();
}

// One run's records by key.
struct Ts_Result {
    std::map<std::string, std::string> Values;
    std::uint32_t Status = 0;
    std::string Text;

    std::string operator[](const std::string& key) const
    {
        const auto found = Values.find(key);
        return found == Values.end() ? std::string("<absent>") : found->second;
    }
    bool Has(const std::string& key) const { return Values.count(key) != 0; }
};

inline Ts_Result Parse_Dump(const QuorvintaTest::Feed_Result& run)
{
    Ts_Result result;
    result.Status = run.Status;
    result.Text = run.Text();
    std::istringstream lines(run.Streams);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t equal = line.find('=');
        if (equal != std::string::npos && line.rfind("stream ", 0) != 0 && line.rfind("  ", 0) != 0)
            result.Values[line.substr(0, equal)] = line.substr(equal + 1);
        else if (line.rfind("table 0x", 0) == 0 || line.rfind("row 0x", 0) == 0)
            result.Values[line.substr(0, line.find(" x", 4))] = line.substr(line.find(" x", 4) + 2);
    }
    return result;
}

// Runs the parser over the input whole and in blocks of every split size (bytes one at
// a time for inputs up to 200000 bytes), checks that the streams, events and records are
// the same each time, and returns the records of the whole-input run.
inline Ts_Result Run_Every_Split(const Bytes& input, const QuorvintaTest::Parser_Factory& make = Ts_Factory(),
                                 const QuorvintaTest::Config_Setup& setup = nullptr,
                                 std::vector<std::size_t> sizes = {})
{
    Section_Recorder* recorder = Section_Recorder::Active();
    auto reset_then_make = [&make, recorder] {
        if (recorder)
            recorder->Reset();
        return make();
    };
    const auto whole = QuorvintaTest::Feed_In_Blocks(reset_then_make, input, 0, setup, Dump_Parser);
    if (sizes.empty())
        sizes = QuorvintaTest::Split_Sizes(input.size());
    for (std::size_t block : sizes) {
        if (block == 0 || block >= input.size())
            continue;
        const auto split = QuorvintaTest::Feed_In_Blocks(reset_then_make, input, block, setup, Dump_Parser);
        EXPECT_EQ(QuorvintaTest::First_Difference(whole.Text(), split.Text()), "") << "blocks of " << block << " bytes";
    }
    return Parse_Dump(whole);
}

// Keeps the global transport-stream options and restores them.
class Ts_Options_Guard {
public:
    Ts_Options_Guard()
    {
        auto& global = QuorvintaLib::Global_Options();
        Maximum_Offset = global.Read_MpegTs_MaximumOffset();
        Scan_Duration = global.Read_MpegTs_MaximumScanDuration();
        Force_Display = global.Read_MpegTs_ForceStreamDisplay();
    }
    ~Ts_Options_Guard()
    {
        auto& global = QuorvintaLib::Global_Options();
        global.Write_MpegTs_MaximumOffset(Maximum_Offset);
        global.Write_MpegTs_MaximumScanDuration(Scan_Duration);
        global.Write_MpegTs_ForceStreamDisplay(Force_Display);
    }
    Ts_Options_Guard(const Ts_Options_Guard&) = delete;
    Ts_Options_Guard& operator=(const Ts_Options_Guard&) = delete;

private:
    std::uint64_t Maximum_Offset = 0;
    std::int64_t Scan_Duration = 0;
    bool Force_Display = false;
};

// ---- Section and descriptor parsers alone -------------------------------------------------

// A section parser over a state, fed as a PID's payload (from its pointer_field) or as
// a program_stream_map body.
struct Psi_Run {
    QuorvintaLib::Options_PerFile Config;
    File_Mpeg_Psi Parser;

    Psi_Run(MpegTs_StreamState& state, const Bytes& input, bool from_transport_stream = true,
            const std::function<void(QuorvintaLib::Options_PerFile&)>& setup = nullptr, std::uint16_t pid = 0xFFFF)
    {
        QuorvintaTest::Ensure_Global_Defaults();
        if (setup)
            setup(Config);
        Parser.Stream_State = &state;
        Parser.Pid = pid;
        Parser.From_Transport_Stream = from_transport_stream;
        Parser.Attach_Stream_Tables(nullptr, &Config, nullptr);
        Parser.Feed_Start(1u << 20);
        Parser.Feed_Bytes(input.data(), input.size());
    }
    bool Refused() const { return Parser.Is_Done() && !Parser.Is_Recognised(); }
};

// The payload of a PID from a section start: pointer_field 0, the sections, stuffing.
inline Bytes Payload(const Bytes& sections, std::size_t stuffing = 0)
{
    Bytes payload{0};
    payload.insert(payload.end(), sections.begin(), sections.end());
    payload.insert(payload.end(), stuffing, 0xFF);
    return payload;
}

// A descriptor loop fed alone, as a section parser feeds one.
struct Descriptor_Run {
    QuorvintaLib::Options_PerFile Config;
    File_Mpeg_Descriptors Parser;

    // `context` sets where the loop stands (state, PIDs, loop flags) before feeding.
    Descriptor_Run(std::uint8_t table_id, const Bytes& loop,
                   const std::function<void(File_Mpeg_Descriptors&)>& context = nullptr)
    {
        QuorvintaTest::Ensure_Global_Defaults();
        Parser.Table_Id = table_id;
        if (context)
            context(Parser);
        Parser.Attach_Stream_Tables(nullptr, &Config, nullptr);
        Parser.Feed_Start(1u << 20);
        Parser.Feed_Bytes(loop.data(), loop.size());
    }
};

// A text as UTF-8, and a text of an Infos map as UTF-8 ("<absent>" when missing).
inline std::string U8(const QuorvintaLib::WideText& text) { return text.Encode_Utf8(); }

inline std::string Info(const std::map<QuorvintaLib::WideText, QuorvintaLib::WideText>& infos, const char16_t* key)
{
    const auto found = infos.find(key);
    return found == infos.end() ? "<absent>" : U8(found->second);
}

// A field of a stream in a run's text ("stream 6/0" then "  ServiceName = ..."), or
// "<absent>".
inline std::string Stream_Field(const Ts_Result& r, QuorvintaLib::StreamCategory kind, std::uint32_t position,
                                const std::string& name)
{
    const std::string header = "stream " + std::to_string(kind) + "/" + std::to_string(position) + "\n";
    std::size_t at = r.Text.find(header);
    if (at == std::string::npos)
        return "<absent>";
    const std::size_t end = r.Text.find("\nstream ", at + header.size());
    const std::string wanted = "\n  " + name + " = ";
    at = r.Text.find(wanted, at + header.size() - 1);
    if (at == std::string::npos || (end != std::string::npos && at > end))
        return "<absent>";
    at += wanted.size();
    return r.Text.substr(at, r.Text.find('\n', at) - at);
}

} // namespace TsTest
