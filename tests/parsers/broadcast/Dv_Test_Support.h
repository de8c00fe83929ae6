// Helpers of the DV parser tests: inputs from the fixtures and from the generator, runs
// of the parser in blocks of every size with the named fields and the delivered frames
// collected, and the settings of a demux run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "config/Options_PerFile.h"
#include "framework/Feed_Helper.h"
#include "parsers/broadcast/File_DvDif.h"
#include "tools/make_dv_lib.h"

namespace DvTest {

using Bytes = std::vector<std::uint8_t>;
using QuorvintaLib::File__Analyze;
using QuorvintaLib::File_DvDif;
using QuorvintaLib::StreamCategory;

inline Bytes Read_Fixture(const std::string& name)
{
    std::ifstream in(std::string(QUORVINTA_FIXTURES) + "/dv/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The generator's output for `args` (make_dv options, without the output name).
inline Bytes Generate(std::vector<std::string> args)
{
    args.push_back("out.dv");
    DvGen::Options options;
    const std::string error = DvGen::Parse_Args(args, options);
    EXPECT_EQ(error, "");
    Bytes bytes;
    DvGen::Write_Stream(options, [&](const std::uint8_t* data, std::size_t size) {
        bytes.insert(bytes.end(), data, data + size);
    });
    return bytes;
}

// The stream marked as 1080-line HD (VAUX source STYPE 20): no bit rate follows from
// its frame size, which puts it in the 100 Mbit/s class for seeking.
inline void Mark_High_Definition(Bytes& dv)
{
    for (std::size_t i = 0; i + 80 <= dv.size(); i += 80)
        if ((dv[i] >> 5) == 2) // a VAUX block
            for (std::size_t pack = 0; pack < 15; ++pack)
                if (dv[i + 3 + pack * 5] == 0x60)
                    dv[i + 3 + pack * 5 + 3] = std::uint8_t((dv[i + 3 + pack * 5 + 3] & 0xE0) | 20);
}

// One delivered frame (the version-3 copy of a payload event).
struct Frame_Event {
    std::uint32_t Word = 0;
    std::uint64_t Position = 0;
    std::uint64_t Length = 0;
    std::uint64_t Ordinal = 0;
    std::uint32_t Marks = 0;
    std::uint64_t Data_Hash = 0; // FNV-1a of the payload, as the event log gives it
    std::string Show;
};

// FNV-1a of `length` bytes of `input` from `from`, the hash the event log gives a payload.
inline std::uint64_t Data_Hash(const Bytes& input, std::uint64_t from, std::uint64_t length)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (std::uint64_t i = from; i < from + length && i < input.size(); ++i)
        hash = (hash ^ input[i]) * 1099511628211ull;
    return hash;
}

// What a run gave: named fields ("Video/0/Width"), stream counts ("Video/count") and
// the frames, from the whole-input run; every split run gave the same.
struct Dv_Result {
    std::map<std::string, std::string> Fields;
    std::vector<Frame_Event> Frames;
    std::uint32_t Status = 0;

    std::string Field(const std::string& key) const
    {
        const auto found = Fields.find(key);
        return found == Fields.end() ? std::string() : found->second;
    }
};

inline const char* Kind_Name(std::size_t kind)
{
    static const char* const names[] = {"General", "Video", "Audio", "Text", "Chapters", "Image", "Menu"};
    return kind < 7 ? names[kind] : "?";
}

// Every field of every stream by name, as "@Kind/position/Name=value" lines.
inline std::string Named_Fields(const File__Analyze& parser)
{
    std::string out;
    if (!parser.Stream_Values)
        return out;
    for (std::size_t kind = 0; kind < QuorvintaLib::Stream_Kind_Count; ++kind) {
        const auto k = StreamCategory(kind);
        const std::uint32_t count = parser.Count_Items(k);
        out += std::string("@") + Kind_Name(kind) + "/count=" + std::to_string(count) + "\n";
        for (std::uint32_t position = 0; position < count; ++position) {
            const std::uint32_t fields = parser.Count_Items(k, position);
            for (std::uint32_t field = 0; field < fields; ++field) {
                const auto& value = parser.Field_Info_At(k, position, field, 1);
                if (value.empty())
                    continue;
                const auto& name = parser.Field_Info_At(k, position, field, 0);
                out += std::string("@") + Kind_Name(kind) + "/" + std::to_string(position) + "/" + name.Encode_Utf8()
                       + "=" + value.Encode_Utf8() + "\n";
            }
        }
    }
    return out;
}

inline std::string Value_After(const std::string& line, const std::string& key)
{
    const std::size_t at = line.find(" " + key + "=");
    if (at == std::string::npos)
        return std::string();
    const std::size_t start = at + key.size() + 2;
    return line.substr(start, line.find(' ', start) - start);
}

inline Dv_Result Parse_Result(const QuorvintaTest::Feed_Result& run)
{
    Dv_Result result;
    result.Status = run.Status;
    std::istringstream streams(run.Streams);
    for (std::string line; std::getline(streams, line);)
        if (!line.empty() && line[0] == '@') {
            const std::size_t equal = line.find('=');
            result.Fields[line.substr(1, equal - 1)] = line.substr(equal + 1);
        }
    std::istringstream events(run.Events);
    for (std::string line; std::getline(events, line);) {
        if (line.rfind("payload v3 ", 0) != 0)
            continue;
        Frame_Event frame;
        frame.Word = std::uint32_t(std::stoul(Value_After(line, "word"), nullptr, 16));
        frame.Position = std::stoull(Value_After(line, "pos"));
        frame.Length = std::stoull(Value_After(line, "length"));
        frame.Ordinal = std::stoull(Value_After(line, "ordinal"));
        frame.Marks = std::uint32_t(std::stoul(Value_After(line, "marks")));
        frame.Data_Hash = std::stoull(Value_After(line, "data"), nullptr, 16);
        frame.Show = Value_After(line, "show");
        result.Frames.push_back(frame);
    }
    return result;
}

inline QuorvintaTest::Parser_Factory Dv_Factory()
{
    return [] { return std::unique_ptr<File__Analyze>(new File_DvDif); };
}

// Runs the parser over the input whole and in blocks of every size of the split list
// (1-byte blocks for small inputs), checks that every run gives the same, and returns
// the whole-input run.
//
// The count of bytes parsed (and the end event that carries it) is left out of the
// comparison: when a parser concludes before the end of its input, the framework adds
// the rest of the buffer to it only when that buffer reaches the end of the input, so
// the count follows the block sizes.
inline std::string Comparable(const QuorvintaTest::Feed_Result& run)
{
    std::string events;
    std::istringstream lines(run.Events);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("end ", 0) != 0)
            events += line + "\n";
    return "status=" + std::to_string(run.Status) + "\n" + run.Streams + events;
}

// Inputs of several megabytes may name fewer block sizes.
inline Dv_Result Run_Every_Split(const Bytes& input, const QuorvintaTest::Config_Setup& setup = nullptr,
                                 const QuorvintaTest::Result_Probe& probe = Named_Fields,
                                 std::vector<std::size_t> sizes = {})
{
    const auto whole = QuorvintaTest::Feed_In_Blocks(Dv_Factory(), input, 0, setup, probe);
    if (sizes.empty())
        sizes = QuorvintaTest::Split_Sizes(input.size());
    for (std::size_t block : sizes) {
        if (block == 0 || block >= input.size())
            continue;
        const auto split = QuorvintaTest::Feed_In_Blocks(Dv_Factory(), input, block, setup, probe);
        EXPECT_EQ(QuorvintaTest::First_Difference(Comparable(whole), Comparable(split)), "")
            << "blocks of " << block << " bytes";
    }
    return Parse_Result(whole);
}

// The settings of the frame-delivering run of the command-line tool: parse speed 1,
// container demux, and frame cutting for a top-level parser.
class Demux_Settings {
public:
    Demux_Settings() { Guard.With_Demux(2).With_Parse_Speed(1.0f); }
    static void Setup(QuorvintaLib::Options_PerFile& config) { config.Write_Demux_Unpacketize(true); }

private:
    QuorvintaTest::Global_Settings_Guard Guard;
};

// Next-packet mode on top of the demux settings. With `refeedable` the caller keeps each
// block and gives it again when the parser used none of it, as the local-file reader does.
inline QuorvintaTest::Config_Setup Next_Packet_Setup(bool refeedable)
{
    return [refeedable](QuorvintaLib::Options_PerFile& config) {
        Demux_Settings::Setup(config);
        config.Write_NextPacket(true);
        config.Buffer_Refeedable = refeedable;
    };
}

struct Named_Input {
    const char* Name;
    std::vector<std::string> Args; // make_dv options
};

// The inputs next-packet mode is compared on: every system, described after its first
// two frames (three frames) or only at the end of the input (one frame, and ten frames
// with closed captions, which are more than the parse holds for an element, 1 MiB).
inline std::vector<Named_Input> Next_Packet_Inputs()
{
    return {
        {"625/50 25 Mbit/s, 1 frame", {"--system", "pal", "--frames", "1"}},
        {"625/50 25 Mbit/s, 3 frames", {"--system", "pal", "--frames", "3"}},
        {"625/50 25 Mbit/s, 10 frames with captions", {"--system", "pal", "--frames", "10", "--captions", "HI"}},
        {"625/50 50 Mbit/s, 1 frame", {"--system", "pal50", "--frames", "1"}},
        {"625/50 50 Mbit/s, 3 frames", {"--system", "pal50", "--frames", "3"}},
        {"525/60 25 Mbit/s, 1 frame", {"--system", "ntsc", "--frames", "1"}},
        {"525/60 25 Mbit/s, 3 frames, dated", {"--system", "ntsc", "--frames", "3", "--rec-date", "2004-07-09",
                                                "--rec-time", "10:24:31", "--timecode", "01:02:03:04"}},
        {"525/60 50 Mbit/s, 3 frames, one shortened", {"--system", "ntsc50", "--frames", "3", "--shorten-frame", "1:7"}},
    };
}

// Whole (0), odd sizes, and 1-byte blocks for inputs small enough.
inline std::vector<std::size_t> Next_Packet_Block_Sizes(std::size_t input_size)
{
    std::vector<std::size_t> sizes = {0, 4097, 65537};
    if (input_size <= 200000)
        sizes.push_back(1);
    return sizes;
}

} // namespace DvTest
