// Seeks forwarded to the entries' nested analyses, the parsers' reset after a seek,
// and the sizes of the referenced files added to the owner's.
#include "parsers/disc/File__Linked_Files.h"

#include "framework/File__Analyze.h"

#include <algorithm>

namespace QuorvintaLib {

using OrnLib::DiskFile;

void File__Linked_Files::Reset_Parsers()
{
    Owner.Reset_Position();
    for (Linked_File_Entry& entry : Entry_List)
        if (entry.Instance)
            entry.Instance->Visit_Parser([](File__Analyze& parser) { parser.Reset_Position(); });
    // The owner's parsing loop hands control back to the caller.
    Owner_Config.Frame_Pending = true;
}

void File__Linked_Files::Add_Sizes_To_Owner()
{
    std::uint64_t total = File__Analyze::Sat_Add(Owner_Size(), Dropped_Size);
    for (const Linked_File_Entry& entry : Entry_List) {
        std::uint64_t size = entry.Known_Size;
        if (size == Linked_File_Entry::No_Size && entry.Instance)
            size = entry.Instance->Total_Size();
        if (size == Linked_File_Entry::No_Size) {
            size = 0;
            for (const WideText& name : entry.File_Names) {
                const std::uint64_t one = DiskFile::Size_Of_Path(name);
                if (one != DiskFile::Unset)
                    size = File__Analyze::Sat_Add(size, one);
            }
        }
        total = File__Analyze::Sat_Add(total, size);
    }
    Owner_Config.Total_Size = total;
}

bool File__Linked_Files::Tell_Open_Entries(const WideText& text)
{
    bool taken = true;
    for (Linked_File_Entry& entry : Entry_List) {
        entry.Status = 0;
        if (entry.Instance && !entry.Instance->Apply_Option(u"File_Seek", text).empty())
            taken = false;
    }
    return taken;
}

void File__Linked_Files::Start_Seek()
{
    Wrap_Count = std::int32_t(std::count_if(Entry_List.begin(), Entry_List.end(),
                                            [](const Linked_File_Entry& e) { return !e.Finished; }));
}

int File__Linked_Files::Finish_Seek(int result)
{
    Current = 0;
    Reset_Parsers();
    return result;
}

bool File__Linked_Files::Measure_Duration()
{
    // Measured on an analysis of its own, with its own parse speed and frame delivery:
    // nothing process-wide changes, whatever the measurement gives.
    std::unique_ptr<Nested_Analysis> measure = Make_Measuring_Analysis();
    if (!measure)
        return false;
    if (measure->Run_On_Input_Of(Owner) == 0)
        return false;
    Duration_Seconds = measure->Field_By_Name(Stream_General, 0, u"Duration").Parse_F64() / 1000;
    return true;
}

int File__Linked_Files::Seek_Walk(const WideText& text, std::uint64_t method, std::uint64_t value,
                                  std::uint64_t stream_id)
{
    for (Linked_File_Entry& entry : Entry_List) {
        entry.Status = 0;
        if (!entry.Instance) {
            // A released or given-up entry cannot seek: the entries that can are sought
            // alone, and what the others measured stays in the owner's size.
            for (const Linked_File_Entry& closed : Entry_List)
                if (!closed.Instance) {
                    const std::uint64_t size =
                        closed.Known_Size != Linked_File_Entry::No_Size ? closed.Known_Size : 0;
                    Dropped_Size = File__Analyze::Sat_Add(Dropped_Size, size);
                }
            std::erase_if(Entry_List, [](const Linked_File_Entry& e) { return !e.Instance; });
            return Seek(method, value, stream_id);
        }
        if (!entry.Instance->Apply_Option(u"File_Seek", text).empty())
            return 2;
    }
    return Finish_Seek(1);
}

int File__Linked_Files::Seek(std::uint64_t method, std::uint64_t value, std::uint64_t stream_id)
{
    switch (method) {
    case Seek_Byte_Offset: {
        if (value != 0 && value > Owner_Config.Total_Size)
            return 2;
        Start_Seek();
        WideText text(u"0");
        if (value != 0) {
            if (Duration_Seconds == 0 && !Measure_Duration())
                return -1;
            const double total = double(Owner_Config.Total_Size);
            // Truncated toward zero, in 64 bits: the hours take as many digits as they need.
            const double ms = total > 0 ? double(value) * Duration_Seconds / total * 1000 : 0;
            text.Format_Duration_Ms(!(ms > 0) ? 0 : ms >= 18446744073709551615.0 ? All_Ones : std::uint64_t(ms));
        }
        return Finish_Seek(Tell_Open_Entries(text) ? 1 : -1);
    }
    case Seek_Permyriad: {
        Start_Seek();
        const std::uint64_t duration = Owner.Read_Field_Named(Stream_General, 0, "Duration").Parse_U64();
        WideText text;
        if (duration != 0) {
            const unsigned __int128 ms = static_cast<unsigned __int128>(duration) * value / 10000;
            text.Format_Duration_Ms(ms > All_Ones ? All_Ones : std::uint64_t(ms));
        } else {
            text = WideText::Text_Of_F64(double(value) / 100, 3) + u"%";
        }
        return Finish_Seek(Tell_Open_Entries(text) ? 1 : 2);
    }
    case Seek_Time_Ns: {
        Start_Seek();
        WideText text;
        text.Format_Duration_Ms(value / 1000000);
        return Seek_Walk(text, method, value, stream_id);
    }
    case Seek_Frame_Number:
        Start_Seek();
        return Seek_Walk(WideText(u"Frame=") + WideText::Text_Of_U64(value), method, value, stream_id);
    default:
        return 0;
    }
}

} // namespace QuorvintaLib
