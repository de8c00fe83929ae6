// The one list of the parser classes that exist: the names they are created by, the
// detector's candidates and the reader's trial order all come from it. A class that
// is not built yet is simply absent; adding one is one row in Parser_Registry.cpp.
#pragma once

#include "util/WideText.h"

#include <cstdint>
#include <vector>

namespace QuorvintaLib {

class File__Analyze;

// Builds one parser, with the settings of its row applied (packet sizes, modes).
using Parser_Factory = File__Analyze* (*)();

struct Parser_Entry {
    // The class built, for messages and tests ("File_Mpeg4").
    const char* Class_Name = nullptr;
    // Creation names, compared exactly; null when the row has fewer (or none).
    const char16_t* Names[2] = {nullptr, nullptr};
    Parser_Factory Make = nullptr;
    // Place among the detector's candidates, from 1; 0 when not a candidate.
    std::uint16_t Detection_Position = 0;
    // Place in the trial order of the local-file reader, from 1; 0 when not tried.
    std::uint16_t Trial_Position = 0;

    bool Has_Name(const OrnLib::WideText& name) const;
};

class Parser_Registry {
public:
    // Every row: the built-in ones in table order, then the registered ones.
    static std::vector<Parser_Entry> Entries();

    // A new parser of the class named exactly so; null when no row has the name.
    // Registered rows are looked at first, so that they can stand in for a class.
    static File__Analyze* Make_Named(const OrnLib::WideText& name);

    // Factories in trial order, and in candidate order (rows with equal places keep
    // their row order).
    static std::vector<Parser_Factory> Trial_Order();
    static std::vector<Parser_Factory> Detection_Order();
    // One new parser of every candidate, in candidate order; the caller owns them.
    static std::vector<File__Analyze*> Build_Detection_Candidates();

    // Rows added at run time (test parsers, plug-ins); Unregister removes every row
    // with that factory.
    static void Register(const Parser_Entry& entry);
    static void Unregister(Parser_Factory make);
};

// Holds a registration for the length of a scope.
class Scoped_Parser_Registration {
public:
    explicit Scoped_Parser_Registration(const Parser_Entry& entry) : Make(entry.Make)
    {
        Parser_Registry::Register(entry);
    }
    ~Scoped_Parser_Registration() { Parser_Registry::Unregister(Make); }
    Scoped_Parser_Registration(const Scoped_Parser_Registration&) = delete;
    Scoped_Parser_Registration& operator=(const Scoped_Parser_Registration&) = delete;

private:
    Parser_Factory Make;
};

} // namespace QuorvintaLib
