// File__MultipleParsing: format detection by trial. It holds one candidate parser of
// every detectable class, gives each of them the same bytes, drops every candidate
// that refuses, and as soon as exactly one remains and has recognised its format the
// analysis instance takes that survivor over (Hand_Over_Survivor) and drives it
// directly. When every candidate refused, the null parser takes the input. The
// detector parses nothing itself: its status mirrors its sole remaining candidate.
#pragma once

#include <memory>
#include <vector>

#include "framework/Detection_Candidates.h"
#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File__MultipleParsing : public File__Analyze {
public:
    // The candidates the parser registry lists (Current_Detection_Candidates).
    File__MultipleParsing();
    // The given candidates, in the given order, and the given fallback.
    explicit File__MultipleParsing(const Detection_Candidate_List& list);
    // Candidates already built, in the given order; the detector takes them over (null
    // entries are skipped). The fallback is File_Unknown.
    explicit File__MultipleParsing(std::vector<File__Analyze*> candidates);
    ~File__MultipleParsing() override;

    // When exactly one candidate remains: takes it out of the list and hands it over;
    // otherwise null.
    std::unique_ptr<File__Analyze> Hand_Over_Survivor();

    // The input ends with candidates still undecided (no block reached its end: an
    // empty input, or one whose size was not known): each one's input is ended in list
    // order, as a block reaching the end does.
    void End_Undecided_Candidates();

    void On_Input_Start() override;
    void On_Position_Reset() override;
    void On_Raw_Buffer() override;
    void On_Conclude() override;

    std::vector<std::unique_ptr<File__Analyze>> Candidates;

private:
    // Gives a candidate the detector's tables, settings, name and input start.
    void Start_Candidate(File__Analyze& candidate);
    void Mirror_Survivor();
    // Feeds every candidate the same bytes, in list order, and settles each; with
    // `input_ends`, the bytes end the input.
    void Feed_Candidates(const std::uint8_t* bytes, std::uint64_t length, bool input_ends);
    // After candidate i was fed or ended: drops it when it refused, makes it the sole
    // candidate when it recognised its format. False when it was dropped (the next
    // candidate is now at i).
    bool Settle_Candidate(std::size_t i);
    // Appends and starts the fallback; false when it was built before or none is built.
    bool Start_Fallback();

    Candidate_Factory Fallback = nullptr; // null: File_Unknown
    bool Fallback_Built = false;
    // The input end was given to the candidates: they must not be ended twice.
    bool Candidates_Ended = false;
};

} // namespace QuorvintaLib
