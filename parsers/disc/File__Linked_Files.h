// File__Linked_Files: the media files that the file a parser analyses references (the
// assets of a package, the clips of an index, the entries of a playlist or manifest,
// the essence an MXF locator or an MPEG-4 reference movie points to).
//
// The owner parser fills Entry_List and calls Process_References when it concludes. The
// entries are then ordered and numbered, their names resolved through the one gate
// (Linked_File_Resolver) and checked against the chain of referencing files, the owner's
// streams reserved and labelled ("Source", "Source_Info"), and each entry analysed in a
// nested analysis with options copied from the owner; its streams are merged into the
// owner's. In next-packet mode the nested analyses stay open and are stepped packet by
// packet, one after the other or interleaved by decoding time, and seeks are forwarded
// to them.
//
// Everything runs in the thread that drives the owner; the nested analyses run there too.
#pragma once

#include "config/Options_PerFile.h"
#include "framework/Stream_Tables.h"
#include "parsers/disc/Linked_File_Entry.h"
#include "util/DiskFile.h"

#include <cstdint>
#include <vector>

namespace QuorvintaLib {

class File__Analyze;

class File__Linked_Files {
public:
    static constexpr std::uint64_t No_Time = ~std::uint64_t(0);
    // The interleaved stepping lets an entry run at most this far ahead of the others.
    static constexpr std::uint64_t Interleave_Threshold = 1000000000;
    // Referencing files nested deeper than this are not followed further: their entries
    // are treated as missing.
    static constexpr std::uint32_t Max_Referencing_Depth = 8;

    File__Linked_Files(File__Analyze& owner, Options_PerFile& owner_config);
    ~File__Linked_Files();
    File__Linked_Files(const File__Linked_Files&) = delete;
    File__Linked_Files& operator=(const File__Linked_Files&) = delete;

    // The first call orders, resolves, labels and opens the entries, then steps; every
    // later call steps. Returns as soon as a packet was delivered in next-packet mode.
    void Process_References();
    // Method 0 byte offset, 1 ten-thousandths, 2 nanoseconds, 3 frame number: 1 done;
    // 2 beyond the end (method 0) or refused (methods 1 to 3); -1 refused or no duration
    // (method 0); 0 for any other method.
    int Seek(std::uint64_t method, std::uint64_t value, std::uint64_t stream_id);
    // A seek the owner took before it had its entries: served by the first call of
    // Process_References in next-packet mode once the entries are open, before any of
    // them delivers.
    void Seek_Once_Open(std::uint64_t method, std::uint64_t value, std::uint64_t stream_id)
    {
        Open_Seek = {true, method, value, stream_id};
    }

    // ---- Members, in the order of the referenced-files model -----------------------------
    std::vector<Linked_File_Entry> Entry_List;
    bool Collect_Sequences = false;   // extend each resolved name to its numbered run
    // The folder names are resolved under and confined to; empty: the referencing file's
    // folder. Only an owner that composes its names from its own file name sets another.
    WideText Base_Folder;
    File__Analyze& Owner;
    Options_PerFile& Owner_Config;
    std::size_t Current = 0;          // index in Entry_List
    bool Initialised = false;
    struct Open_Seek_Request {
        bool Pending = false;
        std::uint64_t Method = 0, Value = 0, Stream_Id = 0;
    };
    Open_Seek_Request Open_Seek;
    bool Interleave = false;
    std::int32_t Wrap_Count = 0;      // entries not yet finished, while interleaving
    double Frame_Rate = 0;
    double Duration_Seconds = 0;
    StreamCategory Merge_Kind = Stream_None;
    std::uint32_t Merge_Source_Pos = 0;
    std::uint32_t Merge_Target_Pos = 0;
    std::uint64_t Min_Time = No_Time;
    std::uint64_t Interleave_Window = No_Time;

    // Orderings of the entry list.
    static bool Linked_File_Entry_Order_By_Id(const Linked_File_Entry& a, const Linked_File_Entry& b);
    static bool Linked_File_Entry_Order_By_Pos(const Linked_File_Entry& a, const Linked_File_Entry& b);
    static bool Linked_File_Entry_Order_By_Kind(const Linked_File_Entry& a, const Linked_File_Entry& b);

private:
    // ---- References (File__Linked_Files.cpp) ---------------------------------------------
    void Order_And_Number();
    void Resolve_Entry(Linked_File_Entry& entry);
    // "Source_Info" on the entry's reserved stream; for an entry without one, "Source" and
    // "Source_Info" on the General stream (written on a stream that does not exist yet,
    // the framework would keep them for whatever stream is created next).
    void Put_Source_Info(const Linked_File_Entry& entry, const char* info);
    void Step();
    void Update_Progress();
    void Mark_Finished(Linked_File_Entry& entry);
    void Write_Total_Size_To_Owner();
    std::uint64_t Owner_Size() const;
    // Every file of the chain of referencing files, the owner's own last.
    std::vector<OrnLib::File_Identity> Referencing_Chain() const;
    std::uint32_t Referencing_Depth() const;

    // ---- Opening and stepping (File__Linked_Files_Open.cpp) -------------------------------
    void Open_Or_Step_Entry();
    void Open_Entry(Linked_File_Entry& entry);
    void Step_Entry(Linked_File_Entry& entry);
    void Apply_Owner_Options(Linked_File_Entry& entry);
    void Give_Up_As_Missing(Linked_File_Entry& entry);
    void Release(Linked_File_Entry& entry);
    // The decoding time of the frame the nested parser stands at; No_Time without one.
    static std::uint64_t Current_Decode_Time(Linked_File_Entry& entry);

    // ---- Merging (File__Linked_Files_Merge.cpp) -------------------------------------------
    void Merge_Entry_Streams();
    void Merge_Stream_Fields();
    void Merge_Programs(Linked_File_Entry& entry, const WideText& id_text);
    void Merge_Ids(Linked_File_Entry& entry, const WideText& id_text, bool several_programs);
    void Prefix_Muxing_Mode(StreamCategory kind, std::uint32_t position, const WideText& format);
    // Raises the positions of the entries' streams of `kind` at or after `position`.
    void Make_Room(StreamCategory kind, std::uint32_t position);

    // ---- Seeking and sizes (File__Linked_Files_Seek.cpp) ----------------------------------
    void Reset_Parsers();
    void Add_Sizes_To_Owner();
    // "File_Seek" with `text` to every open entry: true when every one took it.
    bool Tell_Open_Entries(const WideText& text);
    // Methods 2 and 3: the entries told one after the other, stopping at a refusal.
    int Seek_Walk(const WideText& text, std::uint64_t method, std::uint64_t value, std::uint64_t stream_id);
    bool Measure_Duration();
    void Start_Seek();
    int Finish_Seek(int result);

    std::vector<OrnLib::File_Identity> Own_Files; // the owner's own files, found once
    bool Own_Files_Found = false;
    std::uint64_t Dropped_Size = 0; // sizes of the entries a seek dropped from the list
};

} // namespace QuorvintaLib
