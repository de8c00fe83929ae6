#include "engine/Parser_Registry.h"

#include "framework/File_Other.h"
#include "framework/File_Unknown.h"

#include <algorithm>
#include <iterator>
#include <mutex>

namespace QuorvintaLib {

namespace {

template <class Parser> File__Analyze* Make()
{
    return new Parser;
}

// One row per way of building a class. Positions follow the published orders: the
// detector feeds its candidates in parallel (earlier ones win ties), the reader tries
// classes one after the other on the whole file, containers before elementary
// streams, audio, text, images, archives, and the probes last.
//
// To add a parser: include its header above and add its row here, with its names,
// its factory (a function of its own when the row sets a member right after
// construction, as the BDAV transport stream does with its 4-byte packet prefix),
// its place among the detector's candidates and its place in the trial order.
const Parser_Entry Builtin_Rows[] = {
    {"File_Other", {u"Other"}, Make<File_Other>, 85, 90},
    {"File_Unknown", {}, Make<File_Unknown>, 0, 91},
};

std::mutex Registered_Lock;
std::vector<Parser_Entry>& Registered_Rows()
{
    static std::vector<Parser_Entry> rows;
    return rows;
}

std::vector<Parser_Factory> Ordered(std::uint16_t Parser_Entry::*position)
{
    std::vector<Parser_Entry> rows = Parser_Registry::Entries();
    std::stable_sort(rows.begin(), rows.end(),
                     [position](const Parser_Entry& a, const Parser_Entry& b) { return a.*position < b.*position; });
    std::vector<Parser_Factory> order;
    for (const Parser_Entry& row : rows)
        if (row.*position != 0 && row.Make)
            order.push_back(row.Make);
    return order;
}

} // namespace

bool Parser_Entry::Has_Name(const OrnLib::WideText& name) const
{
    for (const char16_t* own : Names)
        if (own && name == own)
            return true;
    return false;
}

std::vector<Parser_Entry> Parser_Registry::Entries()
{
    std::vector<Parser_Entry> rows(std::begin(Builtin_Rows), std::end(Builtin_Rows));
    std::lock_guard<std::mutex> hold(Registered_Lock);
    rows.insert(rows.end(), Registered_Rows().begin(), Registered_Rows().end());
    return rows;
}

File__Analyze* Parser_Registry::Make_Named(const OrnLib::WideText& name)
{
    Parser_Factory make = nullptr;
    {
        std::lock_guard<std::mutex> hold(Registered_Lock);
        for (const Parser_Entry& row : Registered_Rows())
            if (row.Has_Name(name) && row.Make) {
                make = row.Make;
                break;
            }
    }
    if (!make)
        for (const Parser_Entry& row : Builtin_Rows)
            if (row.Has_Name(name)) {
                make = row.Make;
                break;
            }
    return make ? make() : nullptr;
}

std::vector<Parser_Factory> Parser_Registry::Trial_Order()
{
    return Ordered(&Parser_Entry::Trial_Position);
}

std::vector<Parser_Factory> Parser_Registry::Detection_Order()
{
    return Ordered(&Parser_Entry::Detection_Position);
}

std::vector<File__Analyze*> Parser_Registry::Build_Detection_Candidates()
{
    std::vector<File__Analyze*> candidates;
    for (Parser_Factory make : Detection_Order())
        candidates.push_back(make());
    return candidates;
}

void Parser_Registry::Register(const Parser_Entry& entry)
{
    std::lock_guard<std::mutex> hold(Registered_Lock);
    Registered_Rows().push_back(entry);
}

void Parser_Registry::Unregister(Parser_Factory make)
{
    std::lock_guard<std::mutex> hold(Registered_Lock);
    auto& rows = Registered_Rows();
    rows.erase(std::remove_if(rows.begin(), rows.end(), [make](const Parser_Entry& row) { return row.Make == make; }),
               rows.end());
}

} // namespace QuorvintaLib
