// Quorvinta_Internal: one analysis of one input (a file, a list of files read as one,
// a folder holding a disc or card structure, a URL, or bytes pushed by a caller). It
// owns the per-file settings, the reader, the top parser and the stream tables the
// parser fills, and answers queries on those tables.
//
// Every public operation takes Instance_Lock; readers release it while they read
// from the disk, so that queries can run between two blocks of a worker's analysis.
// The lock serves its waiters in turn: a worker takes it again for each step of its
// read loop, and a host thread that waits for it gets it before the worker's next
// step, so before its next block.
// Lock order: Instance_Lock, then the per-file lock of Config, then the global lock.
#pragma once

#include "config/Options_PerFile.h"
#include "framework/File__Analyze.h"
#include "framework/Stream_Tables.h"
#include "util/FairSyncLock.h"
#include "util/SyncLock.h"
#include "util/Thread.h"
#include "util/WideText.h"

#include <cstdint>
#include <memory>

namespace QuorvintaLib {

using OrnLib::WideText;

class Reader__Base;
class Reader_File;

class Quorvinta_Internal : public OrnLib::Thread {
public:
    static constexpr std::uint32_t All_Streams = 0xFFFFFFFFu;

    Quorvinta_Internal();
    // Stops the worker (waiting for its current block) and releases everything.
    ~Quorvinta_Internal() override;
    void Destroy_Deleting() { delete this; }

    // ---- Life cycle --------------------------------------------------------------------
    // Analyses the named input (with "File_FileNameFormat" "CSV", a comma-separated
    // list of files read as one input). In the caller's thread: the number of General
    // streams found. In thread mode: 0 at once, the worker analyses.
    std::uint32_t Run_On_Name(const WideText& name);
    // Chooses the reader for the first listed name and runs it.
    void Thread_Body() override;
    // Stops a running worker and waits for it, empties the stream tables, deletes
    // parser and reader. Returns at once when no worker runs.
    void Shut();
    // The worker was asked to stop; readers test it between blocks, without a lock.
    bool Worker_Stop_Asked() const { return Stop_Requested(); }

    // ---- Push interface ----------------------------------------------------------------
    int Input_Start(std::uint64_t size, const WideText& name);
    int Input_Start_At(std::uint64_t size, std::uint64_t offset);
    std::uint32_t Input_Bytes(const std::uint8_t* bytes, std::size_t count);
    // Where the next block of at most `count` bytes is best read: the parser takes it
    // there without a copy (File__Analyze::Feed_Bytes_Space). Null: read anywhere.
    std::uint8_t* Input_Bytes_Space(std::size_t count);
    std::uint64_t Input_Wanted_Position();
    bool Input_Position_Note(std::uint64_t position);
    int Input_Jump(int method, std::uint64_t value, std::uint64_t stream_id);
    int Input_End();
    std::uint32_t Input_Pull_Packet();

    // ---- Queries and options -----------------------------------------------------------
    // Stream -1 (All_Streams): the number of streams of the kind; else the number of
    // fields of that stream (catalog fields plus its extra fields).
    std::uint32_t Tally(StreamCategory kind, std::uint32_t stream = All_Streams);
    // Info kind 1 is the value; other info kinds are columns of the field's definition.
    WideText Field_By_Index(StreamCategory kind, std::uint32_t stream, std::uint32_t field,
                            std::uint32_t info = 1);
    // Looked up in column `search` of the catalog, then of the stream's extra fields;
    // older names of fields are answered under their current names.
    WideText Field_By_Name(StreamCategory kind, std::uint32_t stream, const WideText& name,
                           std::uint32_t info = 1, std::uint32_t search = 0);
    // The progress of the analysis, 0 to 10000.
    int Progress_Permyriad();
    // The instance's own keys ("thread", "file_seek", ...), else the per-file keys
    // ("file_..."), else the global ones. The answer is empty on success.
    WideText Apply_Option(const WideText& key, const WideText& value);
    // The report of one stream, in the form the global report settings choose. It
    // holds Instance_Lock while it is composed: a worker adds no field in the middle
    // of a report.
    WideText Compose_Report(StreamCategory kind, std::uint32_t position);

    // ---- Parser selection --------------------------------------------------------------
    // Replaces the parser by a new one of the class the name designates (compared
    // exactly); false and no parser when no class has the name.
    bool Make_Parser_Named(const WideText& name);
    // Tries every class of the trial order on the whole input, one after the other,
    // through the reader's normal read loop; 1 when one recognised it.
    int Try_Each_Parser(Reader_File& reader, const WideText& name);
    // What setting a per-file option does for the parser held: it takes the duplicate
    // requests made so far.
    void Parser_Takes_Duplicate_Requests();

    // ---- Data --------------------------------------------------------------------------
    std::unique_ptr<File__Analyze> Parser;       // the top parser; null when none
    std::unique_ptr<Reader__Base> Reader;        // the reader of the current input
    bool Detecting = false;                      // Parser is the detector, not yet handed over
    bool Survivor_Parsing = false;               // Parser is the detector's survivor
    StreamValueTable Stream_Values;
    StreamExtraTable Stream_Extras;
    Options_PerFile Config;
    std::uint32_t Thread_Mode = 0;               // 1: Run_On_Name analyses on a worker
    bool Worker_Launched = false;
    OrnLib::FairSyncLock Instance_Lock;

private:
    void Set_Progress(float value);
    // While detecting: once the detector has recognised a format, its survivor becomes
    // the parser; a survivor that refused gives way to the null parser. Instance_Lock
    // held.
    void Take_Over_Survivor();
    // Refreshes the parser's fields when it reports a change. Instance_Lock held.
    void Refresh_If_Changed();
    void Clear_Stream_Tables();
    std::uint32_t Catalog_Size(StreamCategory kind);
};

// The thin public object: one analysis instance, created and deleted with it.
class Quorvinta_Api {
public:
    Quorvinta_Api();
    ~Quorvinta_Api();
    Quorvinta_Api(const Quorvinta_Api&) = delete;
    Quorvinta_Api& operator=(const Quorvinta_Api&) = delete;

    // The text value of the named field of General stream 0.
    WideText Field_By_Name(const WideText& name);
    WideText Apply_Option(const WideText& key, const WideText& value);

    Quorvinta_Internal* Internal;
};

} // namespace QuorvintaLib
