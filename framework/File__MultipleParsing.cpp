// Format detection by trial: every candidate sees every byte until it refuses; the
// first candidate in list order that recognises its format wins.
#include "framework/File__MultipleParsing.h"

#include "framework/File_Unknown.h"

namespace QuorvintaLib {

File__MultipleParsing::File__MultipleParsing() : File__MultipleParsing(Current_Detection_Candidates()) {}

File__MultipleParsing::File__MultipleParsing(const Detection_Candidate_List& list) : Fallback(list.Fallback)
{
    Candidates.reserve(list.Candidates.size());
    for (Candidate_Factory factory : list.Candidates)
        if (factory)
            if (File__Analyze* candidate = factory())
                Candidates.emplace_back(candidate);
    // The detector has no header of its own.
    Header_Pending = false;
}

File__MultipleParsing::File__MultipleParsing(std::vector<File__Analyze*> candidates)
{
    Candidates.reserve(candidates.size());
    for (File__Analyze* candidate : candidates)
        if (candidate)
            Candidates.emplace_back(candidate);
    Header_Pending = false;
}

File__MultipleParsing::~File__MultipleParsing() = default;

std::unique_ptr<File__Analyze> File__MultipleParsing::Hand_Over_Survivor()
{
    if (Candidates.size() != 1)
        return nullptr;
    std::unique_ptr<File__Analyze> survivor = std::move(Candidates.front());
    Candidates.clear();
    return survivor;
}

void File__MultipleParsing::Start_Candidate(File__Analyze& candidate)
{
    candidate.Attach_Stream_Tables(Stream_Values, Config, Stream_Extras);
    candidate.File_Name = File_Name;
    // A candidate that joins late (the fallback) starts where the detector stands, so
    // that its positions are those of the input.
    candidate.Buffer_Start = Buffer_Start;
    candidate.Feed_Start(Input_Size);
}

void File__MultipleParsing::On_Input_Start()
{
    // Each candidate sends its own End_Event; the detector never sends one, even while
    // its status mirrors a recognised candidate.
    End_Sent = true;
    Candidates_Ended = false;
    for (auto& candidate : Candidates)
        Start_Candidate(*candidate);
    // With no candidate at all the null parser takes the input from the start.
    if (Candidates.empty())
        Start_Fallback();
}

bool File__MultipleParsing::Start_Fallback()
{
    // Built once: a fallback that refused must not be built again and again.
    if (Fallback_Built)
        return false;
    Fallback_Built = true;
    File__Analyze* fallback = Fallback ? Fallback() : new File_Unknown;
    if (!fallback)
        return false;
    Candidates.emplace_back(fallback);
    Start_Candidate(*fallback);
    return true;
}

void File__MultipleParsing::On_Position_Reset()
{
    for (auto& candidate : Candidates)
        candidate->Reset_Position();
}

void File__MultipleParsing::On_Raw_Buffer()
{
    // Candidates keep their own positions from the blocks they were given, so each is
    // fed the detector's whole buffer; the detector itself consumes all of it.
    const std::uint8_t* const bytes = Buffer;
    const std::uint64_t length = Buffer_Length;
    const bool input_ends = Input_Size != All_Ones && Sat_Add(Buffer_Start, Buffer_Length) == Input_Size;

    std::size_t i = 0;
    while (i < Candidates.size()) {
        File__Analyze& candidate = *Candidates[i];
        // A size learnt later (a growing file) reaches every candidate.
        if (candidate.Input_Size != Input_Size)
            candidate.Update_Input_Size(Input_Size);
        candidate.Feed_Bytes(bytes, length);
        if (input_ends)
            candidate.Feed_End();

        if (candidate.Is_Done() && !candidate.Is_Recognised()) {
            // Refused: later candidates move up one place.
            Candidates.erase(Candidates.begin() + std::ptrdiff_t(i));
            if (Candidates.empty())
                Start_Fallback();
            if (Candidates.size() == 1)
                Mirror_Survivor();
            continue;
        }

        if (Candidates.size() > 1 && candidate.Is_Recognised()) {
            // The first candidate in list order that recognises wins; those after it are
            // not fed this block.
            std::unique_ptr<File__Analyze> winner = std::move(Candidates[i]);
            Candidates.clear();
            Candidates.push_back(std::move(winner));
        }
        if (Candidates.size() == 1)
            Mirror_Survivor();
        ++i;
    }
    if (input_ends)
        Candidates_Ended = true;

    Element_Cursor = Element_Length;
}

void File__MultipleParsing::Mirror_Survivor()
{
    const File__Analyze& survivor = *Candidates.front();
    Status |= survivor.Status & (Status_Recognised | Status_Populated | Status_Changed | Status_Done);
    if (survivor.Wanted_Position != All_Ones)
        Wanted_Position = survivor.Wanted_Position;
    End_Sent = true;
}

void File__MultipleParsing::On_Conclude()
{
    if (Candidates.size() == 1 && !Candidates_Ended) {
        Candidates_Ended = true;
        Candidates.front()->Feed_End();
    }
}

} // namespace QuorvintaLib
