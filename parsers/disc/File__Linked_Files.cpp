// The entries of File__Linked_Files: ordering and numbering, the resolution of their
// names, the owner's reserved streams, and the stepping with its progress.
#include "parsers/disc/File__Linked_Files.h"

#include "config/Instance_Settings.h"
#include "framework/File__Analyze.h"
#include "parsers/disc/Linked_File_Resolver.h"

#include <algorithm>
#include <set>

namespace QuorvintaLib {

using OrnLib::DiskFile;
using OrnLib::File_Identity;

File__Linked_Files::File__Linked_Files(File__Analyze& owner, Options_PerFile& owner_config)
    : Owner(owner), Owner_Config(owner_config)
{
}

File__Linked_Files::~File__Linked_Files()
{
    // The nested analyses first: their parsers may hold analyses of their own.
    for (Linked_File_Entry& entry : Entry_List)
        entry.Instance.reset();
}

bool File__Linked_Files::Linked_File_Entry_Order_By_Id(const Linked_File_Entry& a, const Linked_File_Entry& b)
{
    return a.Id < b.Id;
}

bool File__Linked_Files::Linked_File_Entry_Order_By_Pos(const Linked_File_Entry& a, const Linked_File_Entry& b)
{
    return a.Stream_Pos < b.Stream_Pos;
}

bool File__Linked_Files::Linked_File_Entry_Order_By_Kind(const Linked_File_Entry& a, const Linked_File_Entry& b)
{
    return a.Stream_Kind < b.Stream_Kind;
}

std::uint64_t File__Linked_Files::Owner_Size() const
{
    return Owner.Input_Size == All_Ones ? 0 : Owner.Input_Size;
}

std::vector<File_Identity> File__Linked_Files::Referencing_Chain() const
{
    std::vector<File_Identity> chain;
    if (const Instance_Settings* settings = Current_Instance_Settings())
        chain = settings->Referencing_Files;
    chain.insert(chain.end(), Own_Files.begin(), Own_Files.end());
    return chain;
}

std::uint32_t File__Linked_Files::Referencing_Depth() const
{
    const Instance_Settings* settings = Current_Instance_Settings();
    return settings ? settings->Referencing_Depth : 0;
}

void File__Linked_Files::Order_And_Number()
{
    // Kind, then position, then id: three stable sorts, the last decisive.
    std::stable_sort(Entry_List.begin(), Entry_List.end(), Linked_File_Entry_Order_By_Id);
    std::stable_sort(Entry_List.begin(), Entry_List.end(), Linked_File_Entry_Order_By_Pos);
    std::stable_sort(Entry_List.begin(), Entry_List.end(), Linked_File_Entry_Order_By_Kind);

    // One id met twice (two entries without id included) renumbers the whole list.
    std::set<std::uint64_t> seen;
    for (const Linked_File_Entry& entry : Entry_List) {
        if (seen.insert(entry.Id).second)
            continue;
        std::uint64_t number = 0;
        for (Linked_File_Entry& renumbered : Entry_List)
            renumbered.Id = ++number;
        break;
    }
}

void File__Linked_Files::Make_Room(StreamCategory kind, std::uint32_t position)
{
    for (Linked_File_Entry& entry : Entry_List)
        if (entry.Kind() == kind && entry.Stream_Pos != Linked_File_Entry::No_Position && entry.Stream_Pos >= position)
            ++entry.Stream_Pos;
}

void File__Linked_Files::Resolve_Entry(Linked_File_Entry& entry)
{
    // The resolver confines names to the folder of the name it is given.
    const Linked_File_Resolver resolver(Base_Folder.empty() ? Owner.File_Name : Base_Folder + u"/",
                                        Owner_Config.Read_LinkedFiles_AllowUrl());
    Linked_File_Resolver::Result resolved = resolver.Resolve(entry.File_Names);
    if (Collect_Sequences)
        resolver.Extend_To_Sequence(resolved);

    // An owner may name the entry otherwise than the file found for it.
    if (entry.Source.empty())
        entry.Source = entry.File_Names.empty() ? WideText() : entry.File_Names[0];
    const StreamCategory kind = entry.Kind();
    if (kind != Stream_None) {
        if (entry.Stream_Pos == Linked_File_Entry::No_Position) {
            const std::int32_t created = Owner.Create_Stream(kind);
            if (created >= 0) {
                Make_Room(kind, std::uint32_t(created));
                entry.Stream_Pos = std::uint32_t(created);
            }
        }
        Owner.Put_Field_Named(kind, entry.Stream_Pos, "Source", entry.Source);
    }

    entry.File_Names.clear();
    if (resolved.Names.empty()) {
        Put_Source_Info(entry, "Missing");
        Mark_Finished(entry);
        return;
    }

    // A file of the chain that led here, by identity however it is named: following it
    // would nest analyses without end.
    const std::vector<File_Identity> chain = Referencing_Chain();
    bool circular = false;
    for (const File_Identity& file : resolved.Files)
        circular = circular || std::find(chain.begin(), chain.end(), file) != chain.end();
    // A URL has no identity: its text stands for it.
    circular = circular || resolved.Names[0] == Owner.File_Name;
    if (circular) {
        entry.Circular = true;
        Put_Source_Info(entry, "Circular");
        Mark_Finished(entry);
        return;
    }
    // A chain grown too deep is cut here, though nothing in it comes back: the entry
    // is not analysed, as one whose file is not there.
    if (Referencing_Depth() + 1 >= Max_Referencing_Depth) {
        Put_Source_Info(entry, "Missing");
        Mark_Finished(entry);
        return;
    }
    entry.File_Names.Assign_Items(resolved.Names);
}

void File__Linked_Files::Put_Source_Info(const Linked_File_Entry& entry, const char* info)
{
    if (entry.Has_Reserved_Stream()) {
        Owner.Put_Field_Named_Utf8(entry.Kind(), entry.Stream_Pos, "Source_Info", info);
        return;
    }
    // An entry without a stream of its own would leave no trace: the General stream names
    // it and why, not replacing, so that several such entries pair up in their order.
    Owner.Put_Field_Named(Stream_General, 0, "Source", entry.Source);
    Owner.Put_Field_Named_Utf8(Stream_General, 0, "Source_Info", info);
}

void File__Linked_Files::Mark_Finished(Linked_File_Entry& entry)
{
    if (entry.Finished)
        return;
    entry.Finished = true;
    if (Wrap_Count > 0)
        --Wrap_Count;
}

void File__Linked_Files::Write_Total_Size_To_Owner()
{
    const std::uint64_t total = Owner_Config.Total_Size;
    if (total == Owner_Size())
        return;
    Owner.Put_Field_Named_U64(Stream_General, 0, "FileSize", total, true);
    Owner.Put_Field_Named_U64(Stream_General, 0, "StreamSize", Owner_Size(), true);
}

void File__Linked_Files::Process_References()
{
    if (!Initialised) {
        if (!Own_Files_Found) {
            Own_Files_Found = true;
            // The files the owner's analysis reads (a list of files read as one, or one).
            OrnLib::TextList names = Owner_Config.File_Names;
            if (names.empty() && !Owner.File_Name.empty())
                names.push_back(Owner.File_Name);
            for (const WideText& name : names) {
                File_Identity identity;
                if (name.find(u"://") == WideText::npos && DiskFile::Identity_Of_Path(name, identity))
                    Own_Files.push_back(identity);
            }
        }
        Order_And_Number();
        for (Current = 0; Current < Entry_List.size(); ++Current)
            Resolve_Entry(Entry_List[Current]);

        const bool next_packet = Owner_Config.Read_NextPacket();
        if (next_packet) {
            Interleave = Owner_Config.Read_Demux_Interleave();
            if (Interleave) {
                // Only the entries still to finish: one given up already never counts down.
                Wrap_Count = std::int32_t(std::count_if(Entry_List.begin(), Entry_List.end(),
                                                        [](const Linked_File_Entry& e) { return !e.Finished; }));
                Interleave_Window = 3000000000;
            }
        }
        if (Frame_Rate == 0)
            for (const Linked_File_Entry& entry : Entry_List)
                if (entry.Frame_Rate != 0) {
                    Frame_Rate = entry.Frame_Rate;
                    break;
                }
        if (next_packet) {
            for (Current = 0; Current < Entry_List.size(); ++Current)
                Open_Or_Step_Entry();
            if (Entry_List.empty())
                return;
            Write_Total_Size_To_Owner();
        }
        Add_Sizes_To_Owner();
        Current = 0;
        Initialised = true;
        if (next_packet && Open_Seek.Pending) {
            Open_Seek.Pending = false;
            Seek(Open_Seek.Method, Open_Seek.Value, Open_Seek.Stream_Id);
        }
        if (next_packet && Owner.No_Pause_On_Accept) {
            // The caller regains control before the first packet.
            Owner_Config.Frame_Pending = true;
            return;
        }
    }
    Step();
}

void File__Linked_Files::Step()
{
    const bool next_packet = Owner_Config.Read_NextPacket();
    // A round over the list that stepped no entry would be followed by the same round.
    std::size_t idle_visits = 0;
    while (Current < Entry_List.size()) {
        Linked_File_Entry& entry = Entry_List[Current];
        const bool to_open = !entry.Opened && !entry.File_Names.empty();
        const bool to_step = entry.Instance && !entry.Finished;
        const std::uint32_t status_before = entry.Status;
        const bool finished_before = entry.Finished;
        if (to_open || to_step)
            Open_Or_Step_Entry();
        const bool moved = to_open || entry.Status != status_before || entry.Finished != finished_before
                           || Owner_Config.Frame_Pending;
        idle_visits = moved ? 0 : idle_visits + 1;

        Update_Progress();

        if (!Interleave) {
            if (Owner_Config.Frame_Pending)
                return;
            ++Current;
            continue;
        }
        std::size_t next = Current + 1;
        if (Current + 1 == Entry_List.size() && next_packet && Wrap_Count != 0)
            next = 0;
        if (idle_visits > Entry_List.size())
            next = Entry_List.size();
        Current = next;
        if (Owner_Config.Frame_Pending)
            return;
    }
    Add_Sizes_To_Owner();
    Write_Total_Size_To_Owner();
}

void File__Linked_Files::Update_Progress()
{
    Min_Time = No_Time;
    std::uint64_t sum = 0;
    for (Linked_File_Entry& entry : Entry_List) {
        // A finished entry counts whole, also once released: the progress never goes back.
        if (entry.Progress >= 10000) {
            const std::uint64_t size = entry.Instance ? entry.Instance->Total_Size() : entry.Known_Size;
            if (size != Linked_File_Entry::No_Size)
                sum = File__Analyze::Sat_Add(sum, size);
        }
        if (!entry.Instance)
            continue;
        const std::uint64_t size = entry.Instance->Total_Size();
        if (entry.Progress < 10000) {
            entry.Progress = std::uint32_t(std::max(0, entry.Instance->Progress_Permyriad()));
            if (entry.Progress != 0 && size != Linked_File_Entry::No_Size)
                sum = File__Analyze::Sat_Add(sum, std::uint64_t(double(entry.Progress) / 10000 * double(size)));
        }
        if (Interleave_Window != No_Time && !entry.Finished)
            Min_Time = std::min(Min_Time, Current_Decode_Time(entry));
    }
    const std::uint64_t total = Owner_Config.Total_Size;
    if (total != 0 && total != Linked_File_Entry::No_Size)
        Owner_Config.Write_Progress(float(double(sum) / double(total)));
}

} // namespace QuorvintaLib
