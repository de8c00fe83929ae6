// Helpers of the AVC parser tests: fixtures, the parser's fields and state as named
// lines, and runs that feed an input whole and in blocks of every split size (as a top
// parser, or through the test parent as a container's child) and check that every run
// gives the same.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "framework/Feed_Helper.h"
#include "parsers/video/Avc_Length_Prefixed.h"
#include "parsers/video/File_Avc.h"
#include "parsers/video/Nal_Writer.h"
#include "parsers/video/Video_Test_Parent.h"

namespace AvcTest {

using NalTest::Bytes;
using QuorvintaLib::File__Analyze;
using QuorvintaLib::File_Avc;

inline Bytes Read_Fixture(const std::string& name)
{
    std::ifstream in(std::string(QUORVINTA_FIXTURES) + "/video/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string List_Of(const std::vector<std::size_t>& items)
{
    std::string out;
    for (std::size_t item : items)
        out += (out.empty() ? "" : ",") + std::to_string(item);
    return out;
}

// Bytes as upper-case hexadecimal.
inline std::string Hex_Of(const std::vector<std::uint8_t>& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t b : bytes)
        out += std::string{digits[b >> 4], digits[b & 15]};
    return out;
}

// Every field ("Video/0/Width=320", "Video/count=1") and the parser's state ("#sps=0",
// "#wanted=6,7,8,9", ...), one line each.
inline std::string State_Lines(const File__Analyze& parser)
{
    static const char* const kinds[] = {"General", "Video", "Audio", "Text", "Chapters", "Image", "Menu"};
    std::string out;
    for (std::size_t kind = 0; kind < QuorvintaLib::Stream_Kind_Count && parser.Stream_Values; ++kind) {
        const auto k = QuorvintaLib::StreamCategory(kind);
        const std::uint32_t count = parser.Count_Items(k);
        out += std::string(kinds[kind]) + "/count=" + std::to_string(count) + "\n";
        for (std::uint32_t position = 0; position < count; ++position)
            for (std::uint32_t field = 0; field < parser.Count_Items(k, position); ++field) {
                const auto& value = parser.Field_Info_At(k, position, field, 1);
                if (!value.empty())
                    out += std::string(kinds[kind]) + "/" + std::to_string(position) + "/"
                           + parser.Field_Info_At(k, position, field, 0).Encode_Utf8() + "=" + value.Encode_Utf8()
                           + "\n";
            }
    }
    const auto* avc = dynamic_cast<const File_Avc*>(&parser);
    if (!avc)
        return out;
    auto ids = [](const auto& list) {
        std::vector<std::size_t> present;
        for (std::size_t id = 0; id < list.size(); ++id)
            if (list[id])
                present.push_back(id);
        return List_Of(present);
    };
    std::vector<std::size_t> wanted;
    for (std::size_t type = 0; type < avc->Nal_Type_Flags.size(); ++type)
        if (avc->Nal_Type_Flags[type].Wanted)
            wanted.push_back(type);
    out += "#sps=" + ids(avc->Seq_Parameter_Sets) + "\n#subset=" + ids(avc->Subset_Seq_Parameter_Sets)
           + "\n#pps=" + ids(avc->Pic_Parameter_Sets) + "\n#wanted=" + List_Of(wanted)
           + "\n#recognised=" + std::to_string(avc->Is_Recognised()) + "\n#slots=" + std::to_string(avc->Picture_Slots.size())
           + "\n#first_sync=" + std::to_string(avc->First_Sync_Position) + "\n#skipped="
           + std::to_string(avc->Bytes_Before_Sync) + "\n";
    // The picture order: occupied slots as index, slice-type letter and T or B.
    static const char* const letters[5] = {"P", "B", "I", "SP", "SI"};
    std::string slots;
    for (std::size_t index = 0; index < avc->Picture_Slots.size(); ++index)
        if (const auto& slot = avc->Picture_Slots[index])
            slots += (slots.empty() ? "" : " ") + std::to_string(index) + letters[slot->slice_type % 5]
                     + (slot->Top ? "T" : "B");
    out += "#used=" + slots + "\n#base=" + std::to_string(avc->Base_Index) + "\n#current="
           + std::to_string(avc->Current_Index) + "\n#highest=" + std::to_string(avc->Highest_Index)
           + "\n#output=" + std::to_string(avc->Output_Index) + "\n#lowest=" + std::to_string(avc->Lowest_Poc)
           + "\n#gop_pattern=" + avc->Gop_Pattern + "\n#frames=" + std::to_string(avc->Frame_Count)
           + "\n#fields=" + std::to_string(avc->Field_Count) + "\n#frame_number=" + std::to_string(avc->Frame_Number)
           + "\n#intra=" + std::to_string(avc->Intra_Picture_Count) + "\n#frame_target="
           + std::to_string(avc->Frame_Budget) + "\n#duration_ns=" + std::to_string(avc->Frame_Duration_Ns)
           + "\n#first_show=" + std::to_string(avc->First_Show_Time) + "\n#last_show="
           + std::to_string(avc->Last_Show_Time) + "\n#repeat=" + std::to_string(avc->Frame_Repeat)
           + "\n#captions_seen=" + std::to_string(avc->Captions_Seen) + "\n#populated="
           + std::to_string(avc->Is_Populated()) + "\n";
    // The caption parser's members and the bytes it was handed.
    if (const auto* captions = avc->Caption_Parser.get())
        out += "#caption_format=" + std::to_string(captions->Format) + "\n#caption_aspect="
               + std::to_string(captions->Aspect_Ratio) + "\n#caption_bytes=" + std::to_string(captions->Bytes_Fed)
               + "\n";
    return out;
}

// A run's lines as a map; the status as "#status".
inline std::map<std::string, std::string> Line_Map(const std::string& lines)
{
    std::map<std::string, std::string> out;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        const std::size_t equal = line.find('=');
        if (equal != std::string::npos)
            out[line.substr(0, equal)] = line.substr(equal + 1);
    }
    return out;
}

struct Avc_Run {
    std::map<std::string, std::string> Lines;
    std::string Events;
    std::uint32_t Status = 0;

    std::string operator[](const std::string& key) const
    {
        const auto found = Lines.find(key);
        return found == Lines.end() ? std::string() : found->second;
    }
};

using Avc_Setup = std::function<void(File_Avc&)>;
using Avc_Factory = std::function<std::unique_ptr<File_Avc>()>;

inline Avc_Factory Make_Avc(const Avc_Setup& setup = nullptr)
{
    return [setup] {
        auto parser = std::make_unique<File_Avc>();
        if (setup)
            setup(*parser);
        return parser;
    };
}


// The run's text without the end event, whose byte count follows the block sizes when
// a parser concludes before its input ends.
inline std::string Comparable(const QuorvintaTest::Feed_Result& run)
{
    std::string events;
    std::istringstream lines(run.Events);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("end ", 0) != 0)
            events += line + "\n";
    return "status=" + std::to_string(run.Status) + "\n" + run.Streams + events;
}

// A File_Avc child of the test parent, fed `input` in blocks of `sizes` (see
// Video_Test_Parent::Feed_Sizes), then concluded.
inline std::string Child_Run(const Bytes& input, const Avc_Factory& make, const std::vector<std::size_t>& sizes,
                             const QuorvintaTest::Config_Setup& config = nullptr)
{
    QuorvintaTest::Ensure_Global_Defaults();
    VideoTest::Video_Test_Parent parent(make(), input.size());
    QuorvintaTest::Event_Log log;
    QuorvintaTest::Register_Log(parent.Config, log);
    if (config)
        config(parent.Config);
    parent.Start();
    parent.Feed_Sizes(input, sizes);
    parent.Conclude();
    return "status=" + std::to_string(parent.Child->Status) + "\n" + State_Lines(*parent.Child) + log.Text();
}

// A child run without its presentation times: a child moves them in display order only
// after a frame it counted in the same block (its container gives the time of a block's
// first frame), so that they follow the block sizes when no container gives times.
inline std::string Without_Show_Times(const std::string& run)
{
    std::string out;
    std::istringstream lines(run);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("#first_show=", 0) == 0 || line.rfind("#last_show=", 0) == 0
            || line.rfind("Video/0/Duration", 0) == 0 || line.rfind("Video/0/BitRate", 0) == 0)
            continue;
        const std::size_t show = line.find(" show=");
        if (show != std::string::npos)
            line.erase(show, line.find(' ', show + 1) - show);
        out += line + "\n";
    }
    return out;
}

// The same as a child: whole, in blocks of 1, 2, 3, 7 and 13 bytes and in the given
// container units; every run gives the same, but for the presentation times of
// pictures shown out of their coding order.
inline Avc_Run Child_Every_Split(const Bytes& input, const Avc_Factory& make, const std::vector<std::size_t>& units = {},
                                 const QuorvintaTest::Config_Setup& config = nullptr)
{
    const std::string whole = Child_Run(input, make, {input.size()}, config);
    std::vector<std::vector<std::size_t>> splits = {{1}, {2}, {3}, {7}, {13}};
    if (!units.empty())
        splits.push_back(units);
    for (const auto& sizes : splits) {
        const std::string split = Child_Run(input, make, sizes, config);
        EXPECT_EQ(QuorvintaTest::First_Difference(Without_Show_Times(whole), Without_Show_Times(split)), "")
            << "blocks of " << List_Of(sizes);
    }
    Avc_Run run;
    run.Lines = Line_Map(whole);
    run.Status = std::uint32_t(std::stoul(run.Lines["status"]));
    return run;
}

// A top-level File_Avc over `input`, whole and in every split size. A top parser looks at
// nothing before 768 bytes (the foreign-container guard) or the whole input are in, so
// that small inputs are also run as a child, whose blocks are parsed as they come.
inline Avc_Run Run_Every_Split(const Bytes& input, const Avc_Setup& setup = nullptr,
                               const QuorvintaTest::Config_Setup& config = nullptr)
{
    const QuorvintaTest::Parser_Factory make = [setup] {
        return std::unique_ptr<File__Analyze>(Make_Avc(setup)().release());
    };
    const auto whole = QuorvintaTest::Feed_In_Blocks(make, input, 0, config, State_Lines);
    for (std::size_t block : QuorvintaTest::Split_Sizes(input.size())) {
        if (block == 0 || block >= input.size())
            continue;
        const auto split = QuorvintaTest::Feed_In_Blocks(make, input, block, config, State_Lines);
        EXPECT_EQ(QuorvintaTest::First_Difference(Comparable(whole), Comparable(split)), "")
            << "blocks of " << block << " bytes";
    }
    if (input.size() < 768)
        Child_Every_Split(input, Make_Avc(setup), {}, config);
    Avc_Run run;
    run.Lines = Line_Map(whole.Streams);
    run.Events = whole.Events;
    run.Status = whole.Status;
    return run;
}

// A child as a container sets it for length-prefixed NAL units.
inline Avc_Factory Make_Length_Prefixed(std::uint8_t length_size_minus_one)
{
    return [length_size_minus_one] { return std::make_unique<Avc_Length_Prefixed>(length_size_minus_one); };
}

// Elements distrusted while a child is fed `units`, one block each: the trust budget,
// computed again for every block, is made large and counted down.
inline std::uint32_t Child_Distrusted(const Avc_Factory& make, const std::vector<Bytes>& units)
{
    QuorvintaTest::Ensure_Global_Defaults();
    auto child = make();
    child->Trust_Multiplier = 1000;
    VideoTest::Video_Test_Parent parent(std::move(child));
    parent.Start();
    std::uint32_t distrusted = 0;
    std::uint64_t position = 0;
    for (const Bytes& unit : units) {
        parent.Feed_Block(unit.data(), unit.size(), position);
        position += unit.size();
        distrusted += 2000 - parent.Child->Trust_Budget;
    }
    return distrusted;
}

} // namespace AvcTest
