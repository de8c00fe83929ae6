// Helpers of the program-stream tests: a receiver that collects the payload events per
// stream, the parser's records and counters as text, runs over every split that check
// the same streams, fields, records and payloads each time, and makers that record which
// elementary parser classes the parser asked for.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/Feed_Helper.h"
#include "parsers/mpeg_systems/File_MpegPs.h"
#include "parsers/mpeg_systems/Ps_Writer.h"
#include "parsers/mpeg_systems/Ts_Test_Support.h"

namespace PsTest {

using Bytes = std::vector<std::uint8_t>;
using QuorvintaLib::File__Analyze;
using QuorvintaLib::File_MpegPs;
using QuorvintaLib::MpegPs_Codec;
using QuorvintaLib::MpegPs_StreamRecord;

inline std::uint64_t Fnv(const std::uint8_t* data, std::size_t size)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 1099511628211ull;
    return hash;
}
inline std::uint64_t Fnv(const Bytes& bytes) { return Fnv(bytes.data(), bytes.size()); }

// ---- Payload events ------------------------------------------------------------------------

// Every version-3 payload event, by stream: the stream key is the chain of level ids in
// hexadecimal ("E0", "BD/80", with the TS PID first when there is one).
struct Payload_Collector {
    struct Stream {
        Bytes Data;
        std::size_t Events = 0;
        std::vector<std::uint64_t> Decode_Times;
        std::vector<std::uint32_t> Words;
        std::vector<std::uint8_t> Kinds;
    };
    std::map<std::string, Stream> Streams;
    std::vector<std::string> Lines; // one per event: key, word, kind, position, times, size, hash

    static void Receive(const unsigned char* record, std::uint32_t size, void* user)
    {
        std::uint32_t word;
        std::memcpy(&word, record, 4);
        if (QuorvintaLib::Event_Kind(word) != QuorvintaLib::Event_Kind_Payload
            || QuorvintaLib::Event_Layout_Version(word) != 3 || size < sizeof(QuorvintaLib::Payload_Event))
            return;
        QuorvintaLib::Payload_Event e;
        std::memcpy(&e, record, sizeof e);
        auto* self = static_cast<Payload_Collector*>(user);
        std::string key;
        char part[32];
        for (std::uint32_t i = 0; i < e.Level_Count && i < 16; ++i) {
            if (e.Level_Id_Digits[i] == 0)
                continue;
            std::snprintf(part, sizeof part, "%s%llX", key.empty() ? "" : "/",
                          static_cast<unsigned long long>(e.Level_Ids[i]));
            key += part;
        }
        Stream& stream = self->Streams[key];
        stream.Data.insert(stream.Data.end(), e.Payload, e.Payload + e.Payload_Length);
        ++stream.Events;
        stream.Decode_Times.push_back(e.Decode_Time);
        stream.Words.push_back(word);
        stream.Kinds.push_back(e.Payload_Kind);
        char line[256];
        std::snprintf(line, sizeof line, "%s word=%08X kind=%u pos=%llu show=%llX decode=%llX size=%u data=%016llX",
                      key.c_str(), word, e.Payload_Kind, static_cast<unsigned long long>(e.Position),
                      static_cast<unsigned long long>(e.Show_Time), static_cast<unsigned long long>(e.Decode_Time),
                      e.Payload_Length, static_cast<unsigned long long>(Fnv(e.Payload, e.Payload_Length)));
        self->Lines.push_back(line);
    }

    // Per stream: events, bytes and the hash of the bytes; with `per_event`, every event.
    std::string Text(bool per_event) const
    {
        std::string out;
        for (const auto& [key, stream] : Streams)
            out += "payload " + key + " events=" + (per_event ? std::to_string(stream.Events) : std::string("-"))
                   + " bytes=" + std::to_string(stream.Data.size()) + " hash=" + std::to_string(Fnv(stream.Data))
                   + "\n";
        if (per_event)
            for (const std::string& line : Lines)
                out += line + "\n";
        return out;
    }

    void Register(QuorvintaLib::Options_PerFile& config)
    {
        const std::string text =
            "CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Payload_Collector::Receive))
            + ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
        config.Register_Receiver(OrnLib::WideText::Text_Of_Utf8(text));
    }
};

// ---- The parser's records ------------------------------------------------------------------

inline std::string Time_Text(std::uint64_t value) { return value == ~0ull ? "-" : std::to_string(value); }

// (How many candidates are still there is left out: a candidate's own trust budget, and
// with it when it gives up, follows the sizes of the pieces it is fed.)
inline void Dump_Table(std::ostringstream& out, const char* name, const QuorvintaLib::MpegPs_StreamTable& table)
{
    for (const auto& [index, r] : table.Records) {
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "%s.%02X.", name, index);
        const std::string k = prefix;
        std::size_t recognised = 0;
        for (const auto& parser : r.Parsers)
            recognised += parser && parser->Is_Recognised();
        out << k << "Packets=" << r.Packet_Count << "\n" << k << "Stream_Type=" << int(r.Stream_Type) << "\n"
            << k << "Recognised=" << recognised << "\n"
            << k << "Pts=" << Time_Text(r.First_Pts) << ".." << Time_Text(r.Last_Pts) << "\n"
            << k << "Dts=" << Time_Text(r.First_Dts) << ".." << Time_Text(r.Last_Dts) << "\n"
            << k << "Pts_Offsets=" << Time_Text(r.First_Pts_Offset) << ".." << Time_Text(r.Last_Pts_Offset) << "\n"
            << k << "Registration=" << r.Program_Registration << "/" << r.Es_Registration << "\n"
            << k << "Kind=" << r.Kind << "/" << r.Pos << "\n" << k << "Counted=" << int(r.Populated_Counted) << "\n"
            << k << "Want=" << table.Want_Payload[index] << table.Want_First_Time[index] << table.Want_Last_Time[index]
            << "\n";
    }
}

inline std::string Dump_Parser(const File__Analyze& analyzed)
{
    const auto* p = dynamic_cast<const File_MpegPs*>(&analyzed);
    if (!p)
        return "not a program-stream parser\n";
    std::ostringstream out;
    out << "From_Ts=" << p->From_Ts << "\nMpeg_Version=" << int(p->Mpeg_Version) << "\nMux_Rate=" << p->Mux_Rate
        << "\nRead_Hint=" << p->Read_Hint << "\nExpected=" << int(p->Expected_Video) << "," << int(p->Expected_Audio)
        << "," << int(p->Expected_Private1) << "," << int(p->Expected_Private2) << ","
        << int(p->Expected_Extension) << "," << int(p->Expected_Sl) << "\nPts_Seen=" << p->Pts_Seen
        << "\nFrame_Count=" << p->Frame_Count << "\nBytes_Parsed=" << p->Bytes_Parsed
        << "\nStream_Id_Extension=" << int(p->Stream_Id_Extension) << "\n";
    if (p->Tables) {
        Dump_Table(out, "s", p->Tables->Streams);
        Dump_Table(out, "p1", p->Tables->Streams_Private1);
        Dump_Table(out, "x", p->Tables->Streams_Extension);
        out << "Want_0xBB=" << p->Tables->Streams.Want_Payload[0xBB] << "\nWant_0xBC="
            << p->Tables->Streams.Want_Payload[0xBC] << "\nWant_0xBF=" << p->Tables->Streams.Want_Payload[0xBF]
            << "\n";
    }
    return out.str();
}

// One run: the fields by "Kind N Name", the records by key, the payloads.
struct Ps_Result {
    std::map<std::string, std::string> Values;
    std::uint32_t Status = 0;
    std::string Text;
    Payload_Collector Payloads;

    std::string operator[](const std::string& key) const
    {
        const auto found = Values.find(key);
        return found == Values.end() ? std::string("<absent>") : found->second;
    }
    bool Has(const std::string& key) const { return Values.count(key) != 0; }
    const Payload_Collector::Stream& Payload(const std::string& key) const
    {
        static const Payload_Collector::Stream none;
        const auto found = Payloads.Streams.find(key);
        return found == Payloads.Streams.end() ? none : found->second;
    }
};

inline Ps_Result Parse_Run(const QuorvintaTest::Feed_Result& run)
{
    static const char* const kinds[] = {"General", "Video", "Audio", "Text", "Chapters", "Image", "Menu"};
    Ps_Result result;
    result.Status = run.Status;
    std::istringstream lines(run.Streams);
    std::string stream;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("stream ", 0) == 0) {
            const std::size_t slash = line.find('/');
            stream = std::string(kinds[std::stoi(line.substr(7, slash - 7)) % 7]) + " " + line.substr(slash + 1) + " ";
            continue;
        }
        const std::size_t equal = line.find(line.rfind("  ", 0) == 0 ? " = " : "=");
        if (equal == std::string::npos)
            continue;
        if (line.rfind("  ", 0) == 0)
            result.Values[stream + line.substr(2, equal - 2)] = line.substr(equal + 3);
        else
            result.Values[line.substr(0, equal)] = line.substr(equal + 1);
    }
    return result;
}

inline QuorvintaTest::Parser_Factory Ps_Factory()
{
    return [] { return std::unique_ptr<File__Analyze>(std::make_unique<File_MpegPs>()); };
}

// The parser's records as text: of a program-stream parser, or of a transport-stream
// parser.
inline std::string Dump_Any_Parser(const File__Analyze& parser)
{
    if (dynamic_cast<const File_MpegPs*>(&parser))
        return Dump_Parser(parser);
    return TsTest::Dump_Parser(parser);
}

// One run over the input in blocks of `block` bytes (0: whole).
inline Ps_Result Run_Once(const Bytes& input, std::size_t block = 0, const QuorvintaTest::Config_Setup& setup = nullptr,
                     const QuorvintaTest::Parser_Factory& make = Ps_Factory())
{
    Ps_Result result;
    auto collector = std::make_shared<Payload_Collector>();
    auto with_collector = [&setup, collector](QuorvintaLib::Options_PerFile& config) {
        collector->Register(config);
        if (setup)
            setup(config);
    };
    const auto run = QuorvintaTest::Feed_In_Blocks(make, input, block, with_collector, Dump_Any_Parser);
    result = Parse_Run(run);
    result.Text = run.Text();
    result.Payloads = *collector;
    return result;
}

// The run over the whole input, after checking that every split gives the same streams,
// fields, records and payloads: per event when `per_event` (whole packets), else the
// bytes of each stream concatenated (a packet cut by a buffer end continues in the next).
inline Ps_Result Run_Every_Split(const Bytes& input, const QuorvintaTest::Config_Setup& setup = nullptr,
                                 bool per_event = false, const QuorvintaTest::Parser_Factory& make = Ps_Factory(),
                                 std::vector<std::size_t> sizes = {})
{
    const Ps_Result whole = Run_Once(input, 0, setup, make);
    const std::string expected = whole.Text + whole.Payloads.Text(per_event);
    if (sizes.empty())
        sizes = QuorvintaTest::Split_Sizes(input.size());
    for (std::size_t block : sizes) {
        if (block == 0 || block >= input.size())
            continue;
        const Ps_Result split = Run_Once(input, block, setup, make);
        EXPECT_EQ(QuorvintaTest::First_Difference(expected, split.Text + split.Payloads.Text(per_event)), "")
            << "blocks of " << block << " bytes";
    }
    return whole;
}

inline void Unpacketize(QuorvintaLib::Options_PerFile& config)
{
    config.Apply_Option(u"File_Demux_Unpacketize", u"1");
}

// ---- Recording makers ----------------------------------------------------------------------

// A parser made by a recording maker: it knows its codec and, when told, recognises its
// input at once or refuses it.
class Recording_Parser : public File__Analyze {
public:
    enum class Behaviour { Never, Recognise, Refuse, Recognise_With_Caption };
    using Field_List = std::vector<std::pair<const char*, const char16_t*>>;
    Recording_Parser(MpegPs_Codec codec, Behaviour behaviour, Field_List fields = {})
        : Codec(codec), Act(behaviour), Fields(std::move(fields))
    {
    }
    void On_Raw_Buffer() override
    {
        if (Element_Length == 0)
            ++Empty_Feeds;
    }
    void Read_File_Header() override
    {
        if (Act == Behaviour::Refuse) {
            Refuse_Format();
            return;
        }
        if (Act == Behaviour::Never)
            return;
        Confirm_Format();
        Create_Stream(Act == Behaviour::Recognise_With_Caption ? QuorvintaLib::Stream_Video
                                                               : QuorvintaLib::MpegPs_Codec_Row_Of(Codec).Kind);
        if (Act == Behaviour::Recognise_With_Caption) {
            Put_Field_Named(QuorvintaLib::Stream_Video, 0, "FrameRate", u"25.000");
            Create_Stream(QuorvintaLib::Stream_Text);
            Put_Field_Named(QuorvintaLib::Stream_Text, 0, "ID", u"1");
            Put_Field_Named(QuorvintaLib::Stream_Text, 0, "Format", u"EIA-608");
        }
        for (const auto& [name, value] : Fields)
            Put_Field_Named(Last_Kind == QuorvintaLib::Stream_Text ? QuorvintaLib::Stream_Video : Last_Kind, 0, name,
                            value);
        Populate_Streams();
    }
    void Read_Element_Header() override { Set_Element_Total_Size(Element_Length); }
    void Read_Element_Body() override
    {
        Bytes_Seen += Element_Length;
        Pass_Rest_Of_Element();
    }

    MpegPs_Codec Codec;
    Behaviour Act;
    Field_List Fields;
    std::uint64_t Bytes_Seen = 0;
    std::uint32_t Empty_Feeds = 0;
};

// Makes the rows of the given codecs stand-ins for the length of a scope. A stand-in cuts
// no frames, so with one among a stream's candidates this parser delivers the stream's
// packets itself: what the tests of the packet layer look at, whose payloads are no
// real frames.
class Stand_In_Rows {
public:
    explicit Stand_In_Rows(std::initializer_list<MpegPs_Codec> codecs)
    {
        for (MpegPs_Codec codec : codecs) {
            Saved.emplace_back(codec, QuorvintaLib::MpegPs_Codec_Maker_Slot(codec));
            QuorvintaLib::MpegPs_Codec_Maker_Slot(codec) = nullptr;
        }
    }
    ~Stand_In_Rows()
    {
        for (const auto& [codec, maker] : Saved)
            QuorvintaLib::MpegPs_Codec_Maker_Slot(codec) = maker;
    }
    Stand_In_Rows(const Stand_In_Rows&) = delete;
    Stand_In_Rows& operator=(const Stand_In_Rows&) = delete;

private:
    std::vector<std::pair<MpegPs_Codec, QuorvintaLib::MpegPs_Codec_Maker>> Saved;
};

// Replaces the makers of every row by recording ones for the length of a scope; the
// behaviour of each codec can be chosen.
class Recording_Makers {
public:
    Recording_Makers()
    {
        for (std::size_t i = 0; i < std::size_t(MpegPs_Codec::Count); ++i) {
            const auto codec = MpegPs_Codec(i);
            Saved.push_back(QuorvintaLib::MpegPs_Codec_Maker_Slot(codec));
            QuorvintaLib::MpegPs_Codec_Maker_Slot(codec) = Maker_Of(i);
        }
        Active() = this;
    }
    ~Recording_Makers()
    {
        for (std::size_t i = 0; i < Saved.size(); ++i)
            QuorvintaLib::MpegPs_Codec_Maker_Slot(MpegPs_Codec(i)) = Saved[i];
        Active() = nullptr;
    }
    Recording_Makers(const Recording_Makers&) = delete;
    Recording_Makers& operator=(const Recording_Makers&) = delete;

    std::map<MpegPs_Codec, Recording_Parser::Behaviour> Behaviours;
    std::map<MpegPs_Codec, Recording_Parser::Field_List> Fields; // written into the stream at recognition
    std::vector<MpegPs_Codec> Made;
    std::vector<QuorvintaLib::MpegPs_Codec_Context> Contexts;

    static Recording_Makers*& Active()
    {
        static Recording_Makers* active = nullptr;
        return active;
    }

private:
    template <std::size_t I> static File__Analyze* Make(const QuorvintaLib::MpegPs_Codec_Context& context)
    {
        Recording_Makers* self = Active();
        const auto codec = MpegPs_Codec(I);
        self->Made.push_back(codec);
        self->Contexts.push_back(context);
        const auto found = self->Behaviours.find(codec);
        const auto fields = self->Fields.find(codec);
        return new Recording_Parser(codec,
                                    found == self->Behaviours.end() ? Recording_Parser::Behaviour::Never : found->second,
                                    fields == self->Fields.end() ? Recording_Parser::Field_List{} : fields->second);
    }
    template <std::size_t... I> static QuorvintaLib::MpegPs_Codec_Maker Maker_At(std::size_t i, std::index_sequence<I...>)
    {
        static constexpr QuorvintaLib::MpegPs_Codec_Maker makers[] = {&Make<I>...};
        return makers[i];
    }
    static QuorvintaLib::MpegPs_Codec_Maker Maker_Of(std::size_t i)
    {
        return Maker_At(i, std::make_index_sequence<std::size_t(MpegPs_Codec::Count)>{});
    }

    std::vector<QuorvintaLib::MpegPs_Codec_Maker> Saved;
};

// The codecs of a record's parsers, as "Ac3,Dts".
inline std::string Codecs_Of(const MpegPs_StreamRecord* record)
{
    static const char* const names[] = {"Mpegv", "Mpeg4v", "Avc", "AvsV", "Vc1", "Dirac", "Mpega",
                                        "Aac_Adts", "Aac_Latm", "Aac", "Ac3", "Dts", "Pcm", "Rle",
                                        "DvbSubtitle", "Teletext", "Aes3", "Unknown", "Ps2Audio", "Pgs"};
    std::string out;
    if (!record)
        return "<none>";
    for (const auto& parser : record->Parsers) {
        const auto* recording = dynamic_cast<const Recording_Parser*>(parser.get());
        out += (out.empty() ? "" : ",") + std::string(recording ? names[std::size_t(recording->Codec)] : "?");
    }
    return out;
}

} // namespace PsTest

namespace PsTest {

// One run with the input cut into blocks at the given positions, the parser made by
// `make`; the parser is handed to `inspect` before it is deleted.
inline Ps_Result Run_Cut_At(const Bytes& input, const std::vector<std::size_t>& cuts,
                            const QuorvintaTest::Config_Setup& setup = nullptr,
                            const QuorvintaTest::Parser_Factory& make = Ps_Factory(),
                            const std::function<void(File__Analyze&)>& inspect = nullptr)
{
    QuorvintaLib::Options_PerFile config;
    Payload_Collector collector;
    collector.Register(config);
    if (setup)
        setup(config);
    config.Total_Size = input.size();
    QuorvintaTest::Ensure_Global_Defaults();
    std::unique_ptr<File__Analyze> parser = make();
    parser->Attach_Stream_Tables(nullptr, &config, nullptr);
    parser->Feed_Start(input.size());
    std::size_t from = 0;
    std::vector<std::size_t> ends = cuts;
    ends.push_back(input.size());
    for (std::size_t end : ends) {
        if (end <= from || parser->Is_Done())
            continue;
        parser->Feed_Bytes(input.data() + from, end - from);
        from = end;
    }
    parser->Feed_End();
    QuorvintaTest::Feed_Result run;
    run.Streams = QuorvintaTest::Dump_Streams(*parser) + Dump_Parser(*parser);
    run.Status = parser->Status;
    run.Bytes_Parsed = parser->Bytes_Parsed;
    Ps_Result result = Parse_Run(run);
    result.Text = run.Text();
    result.Payloads = collector;
    if (inspect)
        inspect(*parser);
    return result;
}

// The trust the parser spent on the input given whole (its budget is set per block).
inline std::uint32_t Trust_Spent(const Bytes& input, const QuorvintaTest::Parser_Factory& make = Ps_Factory())
{
    std::uint32_t spent = 0;
    Run_Cut_At(input, {}, nullptr, make, [&spent, &input](File__Analyze& parser) {
        const std::uint64_t budget = (input.size() > 16384 ? input.size() / 8192 : 2) * parser.Trust_Multiplier;
        spent = std::uint32_t(budget - parser.Trust_Budget);
    });
    return spent;
}

// Payload bytes that hold no start code of the systems layer.
inline Bytes Filler(std::size_t size, std::uint8_t seed = 0x11)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = std::uint8_t(seed + i % 200 + 1);
    return bytes;
}

inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

} // namespace PsTest
