// MpegTs_OutputFilter: construction and the selection sets of one output.
#include "parsers/mpeg_systems/MpegTs_OutputFilter.h"

#include <string_view>

namespace QuorvintaLib {

MpegTs_OutputFilter::MpegTs_OutputFilter(const OrnLib::WideText& target)
    : Out_Pmt_Pids(Pid_Count, 0), Out_Es_Pids(Pid_Count, 0), Es_Program(Pid_Count, 0)
{
    Target.Set_Destination(target);
}

MpegTs_OutputTable& MpegTs_OutputFilter::Table_Of(Table_Map& tables, std::uint16_t key) { return tables[key]; }

MpegTs_PendingSection& MpegTs_OutputFilter::Pending_Of(std::uint16_t pid) { return Pending_Sections[pid]; }

void MpegTs_OutputFilter::Reset_Pid_Flags()
{
    Out_Pmt_Pids.assign(Pid_Count, 0);
    Out_Es_Pids.assign(Pid_Count, 0);
}

void MpegTs_OutputFilter::Configure(const OrnLib::WideText& value, bool removal)
{
    enum Item_Kind { Program_Number, Program_Map_Pid, Elementary_Pid };
    static constexpr struct {
        std::u16string_view Prefix;
        Item_Kind Kind;
    } Items[] = {
        {u"program_number=", Program_Number},
        {u"program_map_PID=", Program_Map_Pid},
        {u"elementary_PID=", Elementary_Pid},
    };
    const std::u16string_view text(value);
    Item_Kind kind = Program_Number; // a bare number is a program_number
    std::u16string_view number = text;
    for (const auto& item : Items)
        if (text.substr(0, item.Prefix.size()) == item.Prefix) {
            kind = item.Kind;
            number = text.substr(item.Prefix.size());
            break;
        }
    const std::uint16_t n = OrnLib::WideText(number).Parse_U16();
    std::set<std::uint16_t>& set = kind == Program_Number ? Programs : kind == Program_Map_Pid ? Pmt_Pids : Es_Pids;
    if (removal)
        set.erase(n);
    else
        set.insert(n);

    // The stored tables that list differently now are rebuilt from their next section.
    if (kind != Elementary_Pid && !Pat_Tables.empty())
        Pat_Tables.begin()->second.Rebuild = 1;
    if (kind == Program_Map_Pid) {
        // The PMTs this output last wrote on that PID: the PID of a stored table is
        // that of its first packet.
        for (auto& [program_number, table] : Pmt_Tables)
            if (table.Length >= 4 && table.Buffer.size() >= 4
                && std::uint16_t((table.Buffer[1] & 0x1F) << 8 | table.Buffer[2]) == n)
                table.Rebuild = 1;
    }
    if (kind == Elementary_Pid && n < Pid_Count) {
        const auto found = Pmt_Tables.find(Es_Program[n]);
        if (found != Pmt_Tables.end())
            found->second.Rebuild = 1;
    }
}

} // namespace QuorvintaLib
