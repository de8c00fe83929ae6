// Helpers of the Matroska tests: the parser, runs checked for every split, the fields of
// a run by stream and name, and the codec makers replaced for a scope.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Container_Test_Support.h"
#include "Ebml_Writer.h"
#include "framework/Feed_Helper.h"
#include "parsers/containers/File_Mk.h"
#include "parsers/containers/Mk_Codec_Makers.h"

namespace MkTest {

using QuorvintaLib::File__Analyze;
using QuorvintaLib::File_Mk;
using QuorvintaLib::Mk_Codec;
using QuorvintaLib::Mk_Codec_Row;
using QuorvintaTest::Feed_Result;

inline std::unique_ptr<File__Analyze> Make_Mk() { return std::make_unique<File_Mk>(); }

// The whole-input run, checked against every split.
inline Feed_Result Parse_All(const Bytes& input, const QuorvintaTest::Config_Setup& setup = nullptr,
                       const QuorvintaTest::Result_Probe& probe = nullptr)
{
    return QuorvintaTest::Expect_Same_For_Every_Split(Make_Mk, input, setup, probe);
}

// The value of a field in a run's stream dump ("stream K/P", then "  Name = value"
// lines); empty when absent.
inline std::string Value(const Feed_Result& run, int kind, int position, const std::string& name)
{
    const std::string head = "stream " + std::to_string(kind) + "/" + std::to_string(position) + "\n";
    const std::size_t start = run.Streams.find(head);
    if (start == std::string::npos)
        return "";
    std::size_t end = run.Streams.find("stream ", start + head.size());
    if (end == std::string::npos)
        end = run.Streams.size();
    const std::string key = "\n  " + name + " = ";
    const std::size_t at = run.Streams.find(key, start + head.size() - 1);
    if (at == std::string::npos || at >= end)
        return "";
    const std::size_t value = at + key.size();
    return run.Streams.substr(value, run.Streams.find('\n', value) - value);
}

inline bool Has_Stream(const Feed_Result& run, int kind, int position)
{
    return run.Streams.find("stream " + std::to_string(kind) + "/" + std::to_string(position) + "\n")
           != std::string::npos;
}

// The payload events of a run in the current layout, one line each.
inline std::vector<std::string> Payloads(const Feed_Result& run)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while ((at = run.Events.find("payload v3", at)) != std::string::npos) {
        const std::size_t end = run.Events.find('\n', at);
        lines.push_back(run.Events.substr(at, end - at));
        at = end;
    }
    return lines;
}

// Runs the whole input, then the same in blocks of 13 and 4097 bytes, for inputs too
// large for every split.
inline Feed_Result Parse_Large(const Bytes& input)
{
    const Feed_Result whole = QuorvintaTest::Feed_In_Blocks(Make_Mk, input, 0);
    for (std::size_t block : {std::size_t(13), std::size_t(4097)})
        EXPECT_EQ(QuorvintaTest::First_Difference(whole.Text(), QuorvintaTest::Feed_In_Blocks(Make_Mk, input, block).Text()), "")
            << "blocks of " << block;
    return whole;
}

// Replaces the maker of one codec row for the length of a scope.
class Row_Scope {
public:
    Row_Scope(Mk_Codec codec, const Mk_Codec_Row& row) : Codec(codec), Saved(QuorvintaLib::Mk_Codec_Row_Slot(codec))
    {
        QuorvintaLib::Mk_Codec_Row_Slot(codec) = row;
    }
    ~Row_Scope() { QuorvintaLib::Mk_Codec_Row_Slot(Codec) = Saved; }
    Row_Scope(const Row_Scope&) = delete;
    Row_Scope& operator=(const Row_Scope&) = delete;

private:
    Mk_Codec Codec;
    Mk_Codec_Row Saved;
};

// A sub-parser that notes every block it is fed ("<name> fed N") and describes one
// stream of its kind once it has been fed `populate_after` blocks (0: never).
class Counting_Parser : public File__Analyze {
public:
    Counting_Parser(QuorvintaLib::StreamCategory kind, int populate_after) : Kind(kind), Populate_After(populate_after)
    {
        Wait_For_Whole_Element = false;
    }
    void Read_File_Header() override { Confirm_Format(); }
    void Read_Element_Header() override
    {
        Set_Element_Id(0);
        Set_Element_Total_Size(Element_Length);
    }
    void Read_Element_Body() override
    {
        Fed.push_back(std::string(reinterpret_cast<const char*>(Buffer + Parse_Offset), std::size_t(Element_Length)));
        ContainerTest::Seen().push_back("fed " + std::to_string(Element_Length));
        if (Populate_After != 0 && int(Fed.size()) == Populate_After) {
            if (Count_Items(Kind) == 0)
                Create_Stream(Kind);
            if (!Frame_Rate.empty())
                Put_Field_Named(Kind, 0, "FrameRate", OrnLib::WideText::Text_Of_Utf8(Frame_Rate));
            Populate_Streams();
        }
    }
    QuorvintaLib::StreamCategory Kind;
    int Populate_After;
    std::string Frame_Rate; // written when it describes its stream
    std::vector<std::string> Fed;
};

} // namespace MkTest
