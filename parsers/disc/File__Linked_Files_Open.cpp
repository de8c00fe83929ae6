// Opening an entry in a nested analysis with the owner's options, and stepping it.
#include "parsers/disc/File__Linked_Files.h"

#include "framework/File__Analyze.h"
#include "parsers/disc/Frame_Index.h"
#include "parsers/disc/Ibi_Writer.h"

namespace QuorvintaLib {

// Acts on the entry at Current, which the callers set beforehand. In next-packet mode the first
// visit only opens the entry, so that the whole list is open before a packet is pulled; otherwise
// the same call goes on to step and merge it.
void File__Linked_Files::Open_Or_Step_Entry()
{
    if (Current >= Entry_List.size())
        return;
    Linked_File_Entry& entry = Entry_List[Current];
    if (!entry.Instance) {
        // Opened without an analysis means the entry was given up or released; it is not opened a
        // second time.
        if (entry.Opened || entry.File_Names.empty() || entry.Circular)
            return;
        Open_Entry(entry);
        if (!entry.Instance || entry.Finished || Owner_Config.Read_NextPacket())
            return;
    }
    if (!entry.Finished)
        Step_Entry(entry);
}

// Must run before Run_On_Name, so that the options are in place when the nested analysis starts.
void File__Linked_Files::Apply_Owner_Options(Linked_File_Entry& entry)
{
    Nested_Analysis& nested = *entry.Instance;
    auto flag = [](bool on) { return on ? WideText(u"1") : WideText(u"0"); };
    nested.Apply_Option(u"File_IsReferenced", u"1");
    nested.Apply_Option(u"File_FileNameFormat", u"CSV");
    nested.Apply_Option(u"File_KeepInfo", u"1");
    nested.Apply_Option(u"File_ID_OnlyRoot", flag(Owner_Config.Read_ID_OnlyRoot()));
    nested.Apply_Option(u"File_DvDif_DisableAudioIfIsInContainer",
                        flag(Owner_Config.Read_DvDif_DisableAudioIfIsInContainer()));
    if (Entry_List.size() > 1 || Owner_Config.Read_MpegTs_ForceMenu())
        nested.Apply_Option(u"File_MpegTs_ForceMenu", u"1");
    if (Owner_Config.Read_NextPacket())
        nested.Apply_Option(u"File_NextPacket", u"1");
    // The owner's receiver, and the owner's stream-id chain with this entry's id as the
    // owner's own level.
    nested.Deliver_Events_To_Owner(Owner, entry.Id);
    if (Owner_Config.Read_Demux_Unpacketize())
        nested.Apply_Option(u"File_Demux_Unpacketize", u"1");
    // The rate is shared by the list: the owner's, or else that of the first entry that has one.
    if (Frame_Rate != 0)
        nested.Apply_Option(u"File_Demux_Rate", WideText::Text_Of_F64(Frame_Rate, 25));
    nested.Apply_Option(u"File_Demux_InitData", Owner_Config.Read_Demux_InitData() ? u"Field" : u"Event");
    if (!entry.Index.Entries.empty()) {
        Frame_Index index;
        index.Insert(Frame_Index::No_Stream_Id, entry.Index);
        Ibi_Writer writer;
        writer.Add_Index(index);
        const WideText document = writer.Get_Document_Base64();
        if (!document.empty())
            nested.Apply_Option(u"File_Ibi", document);
    }
}

void File__Linked_Files::Open_Entry(Linked_File_Entry& entry)
{
    entry.Opened = true;
    entry.Instance = Make_Nested_Analysis();
    if (!entry.Instance) {
        Give_Up_As_Missing(entry);
        return;
    }
    // Lets a list inside the nested file recognise the owner's files: if A opens B and B names A,
    // that entry is marked circular instead of being opened.
    entry.Instance->Add_Referencing_Files(Own_Files);
    Apply_Owner_Options(entry);
    if (entry.Instance->Run_On_Name(entry.File_Names.Join()) == 0)
        Give_Up_As_Missing(entry);
}

void File__Linked_Files::Give_Up_As_Missing(Linked_File_Entry& entry)
{
    // Comes before the kind and position are cleared, since they tell which reserved stream gets
    // the label.
    Put_Source_Info(entry, "Missing");
    if (!Owner_Config.Read_KeepInfo()) {
        entry.Stream_Kind = Stream_None;
        entry.Stream_Pos = Linked_File_Entry::No_Position;
        // The size is saved before the analysis goes, as Update_Progress and Add_Sizes_To_Owner
        // still count it.
        if (entry.Instance)
            entry.Known_Size = entry.Instance->Total_Size();
        entry.Instance.reset();
    }
    entry.File_Names.clear();
    Mark_Finished(entry);
}

std::uint64_t File__Linked_Files::Current_Decode_Time(Linked_File_Entry& entry)
{
    std::uint64_t time = No_Time;
    if (entry.Instance)
        entry.Instance->Visit_Parser([&](File__Analyze& parser) { time = parser.Frame_Info.Decode_Time; });
    return time;
}

void File__Linked_Files::Step_Entry(Linked_File_Entry& entry)
{
    // An entry more than a second ahead of the slowest waits for the others.
    if (Interleave_Window != No_Time && Min_Time != No_Time) {
        // With the slowest entry at 2000000000, one at 3000000000 is still stepped and one at
        // 3000000001 waits. An entry without a decoding time is never held back.
        const std::uint64_t time = Current_Decode_Time(entry);
        if (time != No_Time && time > File__Analyze::Sat_Add(Min_Time, Interleave_Threshold))
            return;
    }
    if (Owner_Config.Has_Event_Receiver()) {
        entry.Status = entry.Instance->Input_Pull_Packet();
        // This bit means a packet was delivered: control returns to the caller and the entry stays
        // open. Without it the entry has ended and is merged below.
        if (entry.Status & 0x100) {
            Owner_Config.Frame_Pending = true;
            return;
        }
    }
    // Finished entries are not stepped again, so the merge happens once per entry.
    Mark_Finished(entry);
    Merge_Entry_Streams();
    if (!Owner_Config.Read_KeepInfo())
        Release(entry);
}

// Needs an open analysis, and its streams already merged. Full progress with the saved size keeps
// the entry counted in Update_Progress after the analysis is gone.
void File__Linked_Files::Release(Linked_File_Entry& entry)
{
    entry.Stream_Kind = Stream_None;
    entry.Stream_Pos = Linked_File_Entry::No_Position;
    entry.Progress = 10000;
    entry.Known_Size = entry.Instance->Total_Size();
    entry.Instance.reset();
}

} // namespace QuorvintaLib
