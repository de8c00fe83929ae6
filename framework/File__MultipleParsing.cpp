// Format detection by trial: every candidate sees every byte until it refuses; the
// first candidate in list order that recognises its format wins.
#include "framework/File__MultipleParsing.h"

#include <algorithm>

#include "framework/File_Unknown.h"

namespace QuorvintaLib {

namespace {

// The share of a block every competing candidate parses before any parses the next:
// detection gives the same winner for any block of this size or more.
constexpr std::uint64_t Detection_Window = 0x10000;

} // namespace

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
    // Candidates keep their own positions from the bytes they were given; the detector
    // itself consumes its whole buffer. While several candidates compete they are given
    // it in windows, each window to all of them before the next: the first to recognise
    // its format wins, so a candidate that recognises only far into the input must not
    // win over one that recognises at its start merely because one block held both
    // places. Once one candidate is left it takes the rest at once.
    const std::uint8_t* const bytes = Buffer ? Buffer + Parse_Offset : nullptr;
    const std::uint64_t length = Element_Length;
    const bool ends_input = Input_Size != All_Ones && Sat_Add(Buffer_Start, Buffer_Length) == Input_Size;

    std::uint64_t offset = 0;
    do {
        const std::uint64_t piece = Candidates.size() > 1 ? std::min(length - offset, Detection_Window) : length - offset;
        const bool input_ends = ends_input && offset + piece == length;
        // A candidate given part of the caller's block cannot have that block given
        // again: it keeps what it does not parse.
        const bool refeedable = Config && Config->Buffer_Refeedable;
        if (Config && piece != length)
            Config->Buffer_Refeedable = false;
        Feed_Candidates(bytes ? bytes + offset : nullptr, piece, input_ends);
        if (Config)
            Config->Buffer_Refeedable = refeedable;
        offset += piece;
    } while (offset < length && !Candidates.empty());

    Element_Cursor = Element_Length;
}

void File__MultipleParsing::Feed_Candidates(const std::uint8_t* bytes, std::uint64_t length, bool input_ends)
{
    std::size_t i = 0;
    while (i < Candidates.size()) {
        File__Analyze& candidate = *Candidates[i];
        // A size learnt later (a growing file) reaches every candidate.
        if (candidate.Input_Size != Input_Size)
            candidate.Update_Input_Size(Input_Size);
        candidate.Feed_Bytes(bytes, length);
        // A block that reaches the end of the input ends the input of the candidates
        // still undecided, so that formats recognised only at their end compete in list
        // order, and of those that concluded there. One that recognised its format and
        // goes on is left to go on as any parser does: it may have asked to jump back
        // into the input.
        if (input_ends && (!candidate.Is_Recognised() || candidate.Is_Done()))
            candidate.Feed_End();
        if (Settle_Candidate(i))
            ++i;
    }
    if (input_ends)
        Candidates_Ended = Candidates.size() == 1 && Candidates.front()->Is_Done();
}

bool File__MultipleParsing::Settle_Candidate(std::size_t i)
{
    File__Analyze& candidate = *Candidates[i];
    if (candidate.Is_Done() && !candidate.Is_Recognised()) {
        // Refused: later candidates move up one place.
        Candidates.erase(Candidates.begin() + std::ptrdiff_t(i));
        if (Candidates.empty())
            Start_Fallback();
        if (Candidates.size() == 1)
            Mirror_Survivor();
        return false;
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
    return true;
}

void File__MultipleParsing::End_Undecided_Candidates()
{
    if (Candidates_Ended)
        return;
    // As for a block that reaches the end: each candidate's input ends in list order,
    // refusals drop out, the first to recognise wins, and when all refuse the null
    // parser describes the input.
    std::size_t i = 0;
    while (i < Candidates.size() && !(Candidates.size() == 1 && Candidates.front()->Is_Recognised())) {
        Candidates[i]->Feed_End();
        if (Settle_Candidate(i))
            ++i;
    }
    if (Candidates.size() == 1 && !Candidates.front()->Is_Done())
        Candidates.front()->Feed_End();
    Candidates_Ended = true;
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
