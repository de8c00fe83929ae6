// Helpers of the MPEG-4 Visual parser tests: the parser's fields and state as named
// lines, and runs that feed an input whole and in blocks of every split size (as a top
// parser, or through the test parent as a container's child) and check that every run
// gives the same.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/Feed_Helper.h"
#include "parsers/video/Avc_Test_Support.h"
#include "parsers/video/File_Mpeg4v.h"
#include "parsers/video/Mpeg4v_Writer.h"
#include "parsers/video/Video_Test_Parent.h"

namespace Mpeg4vTest {

using QuorvintaLib::All_Ones;
using QuorvintaLib::File__Analyze;
using QuorvintaLib::File_Mpeg4v;

// Codes of a set as ranges: "0-30,178,179".
template <typename Has> std::string Code_Ranges(Has has)
{
    std::string out;
    for (unsigned code = 0; code < 256;) {
        if (!has(code)) {
            ++code;
            continue;
        }
        unsigned last = code;
        while (last + 1 < 256 && has(last + 1))
            ++last;
        out += (out.empty() ? "" : ",") + std::to_string(code) + (last > code ? "-" + std::to_string(last) : "");
        code = last + 1;
    }
    return out;
}

// Every field ("Video/0/Width=320") and the parser's state ("#listed=...").
inline std::string State_Lines(const File__Analyze& parser)
{
    std::string out = AvcTest::State_Lines(parser); // the fields of a parser that is not AVC
    const auto* m = dynamic_cast<const File_Mpeg4v*>(&parser);
    if (!m)
        return out;
    auto line = [&out](const char* name, auto value) { out += std::string("#") + name + "=" + std::to_string(value) + "\n"; };
    out += "#listed=" + Code_Ranges([m](unsigned code) { return m->Known_Ids.count(code) != 0; }) + "\n";
    out += "#wanted=" + Code_Ranges([m](unsigned code) { return m->Wanted_Start_Codes[code]; }) + "\n";
    line("recognised", m->Is_Recognised());
    line("populated", m->Is_Populated());
    line("frames", m->Frame_Count);
    line("frame_number", m->Frame_Number);
    line("i", m->I_Vops);
    line("p", m->P_Vops);
    line("b_run", m->B_Vops_In_Row);
    line("max_b_run", m->Max_B_Vops_In_Row);
    line("s", m->S_Vops);
    line("uncoded", m->Uncoded_Vops);
    line("tff", m->Top_Field_First_Count);
    line("bff", m->Bottom_Field_First_Count);
    line("first_gov", m->First_Gov_Seconds);
    line("last_gov", m->Last_Gov_Seconds);
    line("first_vop_ms", m->First_Vop_Ms);
    line("last_vop_ms", m->Last_Vop_Ms);
    line("increment_bits", m->Time_Increment_Bits);
    line("verid", m->Default_Verid);
    line("vol_seen", m->Vol_Seen);
    line("width", m->Header.video_object_layer_width);
    line("first_sync", m->First_Sync_Position);
    out += "#intra_matrix=" + m->Intra_Matrix_Text.Encode_Utf8() + "\n#non_intra_matrix="
           + m->Non_Intra_Matrix_Text.Encode_Utf8() + "\n#library=" + m->Library_Text.Encode_Utf8() + "\n";
    return out;
}

struct Mpeg4v_Run {
    std::map<std::string, std::string> Lines;
    std::string Events;
    std::uint32_t Status = 0;

    std::string operator[](const std::string& key) const
    {
        const auto found = Lines.find(key);
        return found == Lines.end() ? std::string() : found->second;
    }
};

using Setup = std::function<void(File_Mpeg4v&)>;

inline std::unique_ptr<File_Mpeg4v> Make(const Setup& setup)
{
    auto parser = std::make_unique<File_Mpeg4v>();
    if (setup)
        setup(*parser);
    return parser;
}

// A File_Mpeg4v child of the test parent, fed `input` in blocks of `sizes` (see
// Video_Test_Parent::Feed_Sizes), then concluded: its lines and its events.
inline std::string Child_Run(const Bytes& input, const Setup& setup, const std::vector<std::size_t>& sizes,
                             const QuorvintaTest::Config_Setup& config = nullptr)
{
    QuorvintaTest::Ensure_Global_Defaults();
    VideoTest::Video_Test_Parent parent(Make(setup), input.size());
    QuorvintaTest::Event_Log log;
    QuorvintaTest::Register_Log(parent.Config, log);
    if (config)
        config(parent.Config);
    parent.Start();
    parent.Feed_Sizes(input, sizes);
    parent.Conclude();
    return "status=" + std::to_string(parent.Child->Status) + "\n" + State_Lines(*parent.Child) + log.Text();
}

// A child's lines without those that follow its blocks by design: VOPs met within one
// block tell a packed bitstream.
inline std::string Without_Packing(const std::string& run)
{
    std::string out;
    std::istringstream lines(run);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Video/0/MuxingMode", 0) != 0 && line.rfind("Video/0/Codec_Settings", 0) != 0)
            out += line + "\n";
    return out;
}

inline Mpeg4v_Run Lines_Of(const std::string& text)
{
    Mpeg4v_Run run;
    run.Lines = AvcTest::Line_Map(text);
    run.Status = std::uint32_t(std::stoul(run.Lines["status"]));
    run.Events = text;
    return run;
}

// The same as a child: whole, in blocks of 1, 2, 3, 7 and 13 bytes and in the given
// container units; every run gives the same, but for the packed-bitstream fields.
inline Mpeg4v_Run Child_Every_Split(const Bytes& input, const Setup& setup = nullptr, const std::vector<std::size_t>& units = {},
                             const QuorvintaTest::Config_Setup& config = nullptr)
{
    const std::string whole = Child_Run(input, setup, {input.size()}, config);
    std::vector<std::vector<std::size_t>> splits = {{1}, {2}, {3}, {7}, {13}};
    if (!units.empty())
        splits.push_back(units);
    for (const auto& sizes : splits) {
        const std::string split = Child_Run(input, setup, sizes, config);
        EXPECT_EQ(QuorvintaTest::First_Difference(Without_Packing(whole), Without_Packing(split)), "")
            << "blocks of " << AvcTest::List_Of(sizes);
    }
    return Lines_Of(whole);
}

// A top-level File_Mpeg4v over `input`, whole and in every split size; small inputs,
// which a top parser holds until 768 bytes or the whole input are in, also as a child.
inline Mpeg4v_Run Run_Every_Split(const Bytes& input, const Setup& setup = nullptr,
                           const QuorvintaTest::Config_Setup& config = nullptr)
{
    const QuorvintaTest::Parser_Factory make = [setup] { return std::unique_ptr<File__Analyze>(Make(setup).release()); };
    const auto whole = QuorvintaTest::Feed_In_Blocks(make, input, 0, config, State_Lines);
    for (std::size_t block : QuorvintaTest::Split_Sizes(input.size())) {
        if (block == 0 || block >= input.size())
            continue;
        const auto split = QuorvintaTest::Feed_In_Blocks(make, input, block, config, State_Lines);
        EXPECT_EQ(QuorvintaTest::First_Difference(AvcTest::Comparable(whole), AvcTest::Comparable(split)), "")
            << "blocks of " << block << " bytes";
    }
    if (input.size() < 768)
        Child_Every_Split(input, setup, {}, config);
    Mpeg4v_Run run;
    run.Lines = AvcTest::Line_Map(whole.Streams);
    run.Events = whole.Events;
    run.Status = whole.Status;
    return run;
}

// A stream of `count` VOPs behind the headers: I then P, one second of 25 VOPs a
// second, a group of VOP before the first.
inline Bytes Simple_Stream(std::uint32_t count, const Vol_Fields& layer = {})
{
    Bytes out = Concat({Stream_Headers(layer), Group_Of_Vop(0, 0, 0)});
    for (std::uint32_t i = 0; i < count; ++i) {
        Vop_Fields vop;
        vop.Type = i == 0 ? 0 : 1;
        vop.Modulo_Time_Base = i / 25;
        vop.Increment = i % 25;
        const Bytes bytes = Vop(layer, vop);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

} // namespace Mpeg4vTest
