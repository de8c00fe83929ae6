// A parser whose virtual operations are set by the test, and a fixture that feeds it.
#pragma once

#include <functional>

#include "Feed_Helper.h"
#include "framework/File__Analyze.h"

namespace QuorvintaTest {

// Lets a test supply a parser's virtual operations as function objects. Each override calls the
// function of its step when one is set, passing the parser itself; when unset, the header check
// accepts, the pass does not wait, the element header goes to the base class, and the other steps
// do nothing. Parser_Fixture registers its log on its configuration, attaches that configuration
// to a new parser, and only then can bytes be fed, so a test sets its functions first, feeds, and
// counts logged words last.
class Scripted_Parser : public QuorvintaLib::File__Analyze {
public:
    std::function<bool(Scripted_Parser&)> File_Header_Check, Would_Wait;
    std::function<void(Scripted_Parser&)> File_Header_Read, Element_Header, Element_Body, Raw_Buffer, Pass_Done,
        Format_Confirmed;
    int Format_Confirmed_Calls = 0;

    bool Check_File_Header() override { return File_Header_Check ? File_Header_Check(*this) : true; }
    void Read_File_Header() override
    {
        if (File_Header_Read)
            File_Header_Read(*this);
    }
    void Read_Element_Header() override
    {
        if (Element_Header)
            Element_Header(*this);
        else
            File__Analyze::Read_Element_Header();
    }
    void Read_Element_Body() override
    {
        if (Element_Body)
            Element_Body(*this);
    }
    void On_Raw_Buffer() override
    {
        if (Raw_Buffer)
            Raw_Buffer(*this);
    }
    void On_Pass_Done() override
    {
        if (Pass_Done)
            Pass_Done(*this);
    }
    bool Pass_Would_Wait() override { return Would_Wait && Would_Wait(*this); }
    void On_Format_Confirmed() override
    {
        // Counted before the script runs and also without one, so a script already sees its own
        // call included.
        ++Format_Confirmed_Calls;
        if (Format_Confirmed)
            Format_Confirmed(*this);
    }
};

// One parser with its own per-file configuration and event log.
struct Parser_Fixture {
    QuorvintaLib::Options_PerFile Config;
    Event_Log Log;
    // Declared last and so destroyed first: the parser was given the address of Config, which must
    // outlive it.
    std::unique_ptr<Scripted_Parser> Parser;

    Parser_Fixture()
    {
        Ensure_Global_Defaults();
        Register_Log(Config, Log);
        Parser = std::make_unique<Scripted_Parser>();
        Parser->Attach_Stream_Tables(nullptr, &Config, nullptr);
    }
    Scripted_Parser& operator*() { return *Parser; }
    Scripted_Parser* operator->() { return Parser.get(); }

    void Feed(const std::vector<std::uint8_t>& bytes) { Parser->Feed_Bytes(bytes.data(), bytes.size()); }
    std::size_t Count_Events(std::uint32_t word) const
    {
        return std::size_t(std::count(Log.Words.begin(), Log.Words.end(), word));
    }
};

// Elements of a fixed size, each read by `body`.
inline void Fixed_Elements(Scripted_Parser& parser, std::uint64_t size)
{
    // The size is captured by value because the function is stored and runs after this call has
    // returned.
    parser.Element_Header = [size](Scripted_Parser& p) { p.Set_Element_Total_Size(size); };
}

} // namespace QuorvintaTest
