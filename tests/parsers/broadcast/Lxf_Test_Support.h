// Helpers of the LXF parser tests: inputs from the fixtures and from the generator
// (tools/make_lxf_lib.h, with DV frames from the DV generator), runs of the parser whole
// and in blocks of every size, and the frames delivered with their stream ids.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "framework/Feed_Helper.h"
#include "parsers/broadcast/Dv_Test_Support.h"
#include "parsers/broadcast/File_Lxf.h"
#include "tools/make_lxf_lib.h"

namespace LxfTest {

using Bytes = std::vector<std::uint8_t>;
using QuorvintaLib::File_Lxf;

inline Bytes Read_Fixture(const std::string& name)
{
    std::ifstream in(std::string(QUORVINTA_FIXTURES) + "/lxf/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The generator's output for `args` (make_lxf options, without the output name), with
// part 2 taken from `dv` when it is given.
inline Bytes Generate(std::vector<std::string> args, const Bytes& dv = {})
{
    args.push_back("out.lxf");
    LxfGen::Options options;
    EXPECT_EQ(LxfGen::Parse_Args(args, options), "");
    options.dv = dv;
    return LxfGen::Generate(options);
}

inline Bytes Pal_Dv(unsigned frames) { return DvTest::Generate({"--system", "pal", "--frames", std::to_string(frames)}); }

inline QuorvintaTest::Parser_Factory Lxf_Factory()
{
    return [] { return std::unique_ptr<QuorvintaLib::File__Analyze>(new File_Lxf); };
}

// One delivered frame: the version-3 copy of a payload event.
struct Lxf_Frame {
    std::uint64_t Id = 0;       // the stream id at the LXF level
    std::uint64_t Position = 0;
    std::uint64_t Length = 0;
    std::uint64_t Ordinal = 0;
    std::string Word;
    std::string Show;
    std::string Marks;
};

inline std::vector<Lxf_Frame> Frames_Of(const std::string& events)
{
    std::vector<Lxf_Frame> frames;
    std::istringstream lines(events);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("payload v3 ", 0) != 0)
            continue;
        Lxf_Frame frame;
        const std::size_t levels = line.find("levels=[");
        frame.Id = std::stoull(line.substr(levels + 8), nullptr, 16);
        frame.Position = std::stoull(DvTest::Value_After(line, "pos"));
        frame.Length = std::stoull(DvTest::Value_After(line, "length"));
        frame.Ordinal = std::stoull(DvTest::Value_After(line, "ordinal"));
        frame.Word = DvTest::Value_After(line, "word");
        frame.Show = DvTest::Value_After(line, "show");
        frame.Marks = DvTest::Value_After(line, "marks");
        frames.push_back(frame);
    }
    return frames;
}

struct Lxf_Result {
    DvTest::Dv_Result Named; // fields by "Kind/position/Name"
    std::vector<Lxf_Frame> Frames;
    std::string Field(const std::string& key) const { return Named.Field(key); }
};

// Runs the parser over the input whole and in blocks of every split size (1-byte blocks
// for small inputs), checks that streams, fields and events are the same each time, and
// returns the whole-input run.
inline Lxf_Result Parse_Every_Split(const Bytes& input, const QuorvintaTest::Config_Setup& setup = nullptr,
                      const QuorvintaTest::Result_Probe& probe = nullptr)
{
    const QuorvintaTest::Result_Probe named = [probe](const QuorvintaLib::File__Analyze& parser) {
        return DvTest::Named_Fields(parser) + (probe ? probe(parser) : std::string());
    };
    const QuorvintaTest::Feed_Result whole = QuorvintaTest::Expect_Same_For_Every_Split(Lxf_Factory(), input, setup, named);
    Lxf_Result result;
    result.Named = DvTest::Parse_Result(whole);
    result.Frames = Frames_Of(whole.Events);
    return result;
}

// Frame delivery at the container level, parse speed 1, for the length of a scope.
class Container_Demux {
public:
    Container_Demux() { Guard.With_Demux(2).With_Parse_Speed(1.0f); }

private:
    QuorvintaTest::Global_Settings_Guard Guard;
};

} // namespace LxfTest
