// Nested_Analysis: an analysis that a parser runs from inside its own: its input read
// again before a seek, a file that a playlist, a package or a container references, or
// bytes embedded in its input analysed as a file of their own. The framework names the
// operations; the analysis control provides them (an analysis instance with its own
// per-file settings, reader, parser and stream tables) and registers its maker when the
// program starts, so that no parser depends on it.
//
// A nested analysis runs in the thread of the parser that drives it. It keeps its
// settings on itself: "ParseSpeed", "Demux" and "FormatDetection_MaximumOffset" given to
// it hold for it alone (with every parser it builds), "File_" keys go to its own
// per-file settings; nothing process-wide changes while it runs. Analyses nest at most
// Max_Depth deep below the one the host program runs: a deeper one is refused, its runs
// answer 0 and a log record says so, so that a chain of references cannot exhaust the
// stack or the open files.
#pragma once

#include "framework/Stream_Tables.h"
#include "util/DiskFile.h"
#include "util/TextList.h"
#include "util/WideText.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace QuorvintaLib {

using OrnLib::WideText;

class File__Analyze;
class Stream_Source;

class Nested_Analysis {
public:
    static constexpr std::uint32_t Max_Depth = 16;
    static constexpr std::uint32_t All_Streams = 0xFFFFFFFFu;

    Nested_Analysis() = default;
    Nested_Analysis(const Nested_Analysis&) = delete;
    Nested_Analysis& operator=(const Nested_Analysis&) = delete;
    // Closes the reader, the parser and everything the analysis opened.
    virtual ~Nested_Analysis() = default;

    // ---- Settings ------------------------------------------------------------------------
    // An option by text key, as an analysis instance takes it (the answer is empty on
    // success); the settings named above stay on this analysis.
    virtual WideText Apply_Option(const WideText& key, const WideText& value) = 0;

    // The analysis is opened on a file that the owner's file references: it joins the
    // chain of referencing files (every analysis it nests inherits the chain), which a
    // referencing parser compares with the files it is about to open, so that a chain of
    // references that leads back to one of its files is seen before it is followed.
    // `files` are the owner's own files, added as one more referencing analysis.
    virtual void Add_Referencing_Files(const std::vector<OrnLib::File_Identity>& files) = 0;

    // ---- Runs: the whole analysis in the calling thread ---------------------------------
    // A file, a folder or a URL (credentials and all); the number of General streams
    // found, 0 when nothing was analysed or the analysis was refused.
    virtual std::uint32_t Run_On_Name(const WideText& name) = 0;
    // Several files read as one input.
    std::uint32_t Run_On_Names(const OrnLib::TextList& names);
    // The owner's input again, through the kind of reader the owner reads it with: its
    // list of files, its file, or its URL with the owner's transfer settings. 0 for
    // pushed input, which has no name to read again.
    std::uint32_t Run_On_Input_Of(const File__Analyze& owner);

    // ---- Push interface: the caller has the bytes ------------------------------------
    virtual int Input_Start(std::uint64_t size, const WideText& name) = 0;
    virtual int Input_Start_At(std::uint64_t size, std::uint64_t offset) = 0;
    // The status word of the nested parser (bit 0 recognised, 1 populated, 3 done).
    virtual std::uint32_t Input_Bytes(const std::uint8_t* bytes, std::size_t count) = 0;
    // Where the nested parser wants the next bytes from; all ones when it goes on.
    virtual std::uint64_t Input_Wanted_Position() = 0;
    virtual bool Input_Position_Note(std::uint64_t position) = 0;
    // A seek of the nested parser (method 0 byte offset, 1 per ten thousand, 2
    // nanoseconds, 3 frame number): its answer, 0 without parser.
    virtual int Input_Jump(int method, std::uint64_t value, std::uint64_t stream_id) = 0;
    virtual int Input_End() = 0;
    // In next-packet mode: reads on to the next packet; 0x100 is added to the status word
    // when one was delivered.
    virtual std::uint32_t Input_Pull_Packet() = 0;
    // A seek of the nested reader, as the option "File_Seek" asks it: the next pull reads
    // from the new position. 0 without reader.
    virtual int Seek(int method, std::uint64_t value, std::uint64_t stream_id) = 0;

    // ---- Queries ---------------------------------------------------------------------------
    virtual std::uint32_t Tally(StreamCategory kind, std::uint32_t stream = All_Streams) = 0;
    virtual WideText Field_By_Index(StreamCategory kind, std::uint32_t stream, std::uint32_t field,
                                    std::uint32_t info = 1) = 0;
    virtual WideText Field_By_Name(StreamCategory kind, std::uint32_t stream, const WideText& name,
                                   std::uint32_t info = 1, std::uint32_t search = 0) = 0;
    // 0 to 10000.
    virtual int Progress_Permyriad() = 0;
    // The size of the whole nested input as its reader measured it; all ones when not known.
    virtual std::uint64_t Total_Size() = 0;
    // The streams as File__Analyze::Absorb_Instance_Streams merges them; null when the
    // analysis was refused.
    virtual std::unique_ptr<Stream_Source> Streams() = 0;
    // Calls `visit` with the nested parser while nothing else touches it (with
    // "File_KeepInfo" the parser stays after the run); false when there is none.
    virtual bool Visit_Parser(const std::function<void(File__Analyze&)>& visit) = 0;

    // ---- Events ----------------------------------------------------------------------------
    // The nested analysis delivers its events to the owner's receiver (when the owner has
    // one), its streams under the owner's stream-id chain, with `own_level_id` as the id
    // of the owner's own level.
    void Deliver_Events_To_Owner(const File__Analyze& owner, std::uint64_t own_level_id);
};

// The analysis control's maker; registered when the program starts. Registering
// answers the maker registered before (so that a test can stand in for it and put it
// back); Register_Nested_Analysis_Maker_Once registers only while none is.
using Nested_Analysis_Maker = std::unique_ptr<Nested_Analysis> (*)();
Nested_Analysis_Maker Register_Nested_Analysis_Maker(Nested_Analysis_Maker maker);
void Register_Nested_Analysis_Maker_Once(Nested_Analysis_Maker maker);

// A new nested analysis, nested in the analysis that runs in this thread; null while no
// maker is registered (the framework without the analysis control).
std::unique_ptr<Nested_Analysis> Make_Nested_Analysis();
// The same, set to measure an input before a seek: its fields kept, the least reading
// (parse speed 0) and no frame delivery, all settings of its own.
std::unique_ptr<Nested_Analysis> Make_Measuring_Analysis();

} // namespace QuorvintaLib
