// The parser classes that format detection by trial tries, as the parser registry
// lists them. The framework knows no concrete parser: the registry installs a provider
// once at start-up, and File__MultipleParsing asks it for the candidates of each
// detection. A class that is not built is simply absent from the list.
#pragma once

#include <vector>

namespace QuorvintaLib {

class File__Analyze;

// Builds one candidate, configured as detection wants it (a transport-stream candidate
// with its packet prefix, an AAC candidate in ADTS mode...); the caller owns it. The
// type is that of the parser registry's factories, so that its detection order can be
// handed over as it is.
using Candidate_Factory = File__Analyze* (*)();

struct Detection_Candidate_List {
    std::vector<Candidate_Factory> Candidates; // in the order they are built and fed
    Candidate_Factory Fallback = nullptr;      // built when every candidate refused; null: File_Unknown
};

using Detection_Candidates_Provider = Detection_Candidate_List (*)();

// Installs the provider (null removes it). Safe to call from any thread.
void Register_Detection_Candidates(Detection_Candidates_Provider provider);
// The installed provider, or null.
Detection_Candidates_Provider Registered_Detection_Candidates();
// What the installed provider lists; an empty list when there is none.
Detection_Candidate_List Current_Detection_Candidates();

} // namespace QuorvintaLib
