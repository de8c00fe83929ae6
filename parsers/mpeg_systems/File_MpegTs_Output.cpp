// File_MpegTs: the outputs. Each "file_duplicate" request names targets and a selection
// of programs or elementary streams; each target gets an MpegTs_OutputFilter, which
// writes a transport stream of its own. The PIDs that any output may want have
// Has_Output set, and their packets come here from the packet loop.
#include "parsers/mpeg_systems/File_MpegTs.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "config/Options_PerFile.h"
#include "parsers/mpeg_systems/MpegTs_OutputFilter.h"
#include "util/TextList.h"

namespace QuorvintaLib {

namespace {

bool Begins_With(const WideText& text, std::u16string_view prefix)
{
    return std::u16string_view(text).substr(0, prefix.size()) == prefix;
}

// The PIDs whose PAT and PMT tables the packet filter of the per-file option
// "file_filter" governs: the PAT always, and the tables of PIDs 1 to 15 when no program
// is chosen.
constexpr std::uint16_t Last_Table_Pid = 15;

} // namespace

// ---- Requests ----------------------------------------------------------------------------

bool File_MpegTs::Take_Duplicate_Request(const WideText& request)
{
    if (!Stream_State)
        return false;
    MpegTs_StreamState& state = *Stream_State;
    std::vector<WideText> targets;
    std::vector<WideText> removed_targets;
    std::vector<WideText> values;
    std::vector<WideText> removed_values;
    bool ours = true;
    bool remove_all_values = false;
    const TextList items(request);
    for (WideText item : items) {
        const bool removal = !item.empty() && item[0] == u'-';
        if (removal)
            item.erase(0, 1);
        if (Begins_With(item, u"file:") || Begins_With(item, u"memory:"))
            (removal ? removed_targets : targets).push_back(item);
        else if (Begins_With(item, u"parser="))
            ours = ours && item == u"parser=MpegTs";
        else if (item == u"0")
            remove_all_values = true;
        else
            (removal ? removed_values : values).push_back(item);
    }
    if (!ours)
        return false;
    if (remove_all_values) {
        removed_values.insert(removed_values.end(), values.begin(), values.end());
        values.clear();
    }

    for (const WideText& target : targets) {
        std::unique_ptr<MpegTs_OutputFilter>& owned = state.Output_Filters_By_Target[target];
        if (!owned) {
            owned = std::make_unique<MpegTs_OutputFilter>(target);
            const std::ptrdiff_t number = Config ? Config->Find_Copy_Target(target) : -1;
            if (number >= 0) {
                if (state.Output_Filters.size() <= std::size_t(number))
                    state.Output_Filters.resize(std::size_t(number) + 1, nullptr);
                state.Output_Filters[std::size_t(number)] = owned.get();
            }
        }
        for (const WideText& value : values)
            owned->Configure(value, false);
        for (const WideText& value : removed_values)
            owned->Configure(value, true);
    }

    for (const WideText& target : removed_targets) {
        const auto found = state.Output_Filters_By_Target.find(target);
        if (found == state.Output_Filters_By_Target.end())
            continue;
        MpegTs_OutputFilter* filter = found->second.get();
        std::replace(state.Output_Filters.begin(), state.Output_Filters.end(), filter,
                     static_cast<MpegTs_OutputFilter*>(nullptr));
        for (auto& list : state.Pid_Output_Filters)
            list.erase(std::remove(list.begin(), list.end(), filter), list.end());
        state.Output_Filters_By_Target.erase(found);
    }

    // Every output sees the PAT. (The lists of the PIDs after the last one listed are
    // empty: no PID but 0 has one yet.)
    if (state.Pid_Output_Filters.empty())
        state.Pid_Output_Filters.resize(1);
    state.Pid_Output_Filters[0] = state.Output_Filters;
    return true;
}

void File_MpegTs::Apply_Duplicate_Requests()
{
    if (!Stream_State || Stream_State->Pids.empty())
        return;
    MpegTs_StreamState& state = *Stream_State;

    if (Config && Config->Read_Filter_Active()) {
        Config->Clear_Filter_Active();
        const bool no_program_chosen = Config->Filter_Size() == 0;
        state.Pid(0).Set_Scan_Tables(true);
        for (std::uint16_t pid = 1; pid <= Last_Table_Pid; ++pid)
            state.Pid(pid).Set_Scan_Tables(no_program_chosen);
    }

    if (!Poll_Duplicate_Requests())
        return;
    for (auto& record : state.Pids)
        if (record)
            record->Has_Output = 0;
    state.Pid(0).Has_Output = 1;
    const auto transport = state.Transports.find(state.Transport_Stream_Id);
    if (transport == state.Transports.end())
        return;
    for (const auto& [number, record] : transport->second.Programs) {
        const std::uint16_t program_number = number;
        const std::uint16_t pmt_pid = record.Pmt_Pid;
        const bool wanted = std::any_of(state.Output_Filters_By_Target.begin(), state.Output_Filters_By_Target.end(),
                                        [program_number, pmt_pid](const auto& entry) {
                                            return entry.second->Programs.count(program_number) != 0
                                                   || entry.second->Pmt_Pids.count(pmt_pid) != 0;
                                        });
        if (!wanted)
            continue;
        state.Pid(pmt_pid).Has_Output = 1;
        for (std::uint16_t pid : record.Es_Pids)
            state.Pid(pid).Has_Output = 1;
    }
}

// ---- Byte counters -------------------------------------------------------------------------

namespace {

// `use` for each PID whose flag (0 or 1) is set, in order: a library search from set
// flag to set flag, the flags of most PIDs being 0.
template <class Use>
void For_Each_Flagged_Pid(const std::vector<std::uint8_t>& flags, Use use)
{
    const std::uint8_t* const begin = flags.data();
    const std::uint8_t* const end = begin + flags.size();
    for (const std::uint8_t* at = begin; at < end; ++at) {
        at = static_cast<const std::uint8_t*>(std::memchr(at, 1, std::size_t(end - at)));
        if (!at)
            break;
        use(std::size_t(at - begin));
    }
}

// The bytes written into a memory area since the last question; the area is filled from
// its start again.
std::uint64_t Take_Written(MpegTs_OutputFilter* filter)
{
    if (!filter)
        return 0;
    const std::uint64_t written = filter->Target.Write_Offset;
    filter->Target.Write_Offset = 0;
    return written;
}

} // namespace

std::uint64_t File_MpegTs::Take_Duplicate_Bytes_Named(const WideText& target)
{
    if (!Stream_State)
        return 0;
    const auto found = Stream_State->Output_Filters_By_Target.find(target);
    return found == Stream_State->Output_Filters_By_Target.end() ? 0 : Take_Written(found->second.get());
}

std::uint64_t File_MpegTs::Take_Duplicate_Bytes_At(std::uint32_t target)
{
    if (!Stream_State || target >= Stream_State->Output_Filters.size())
        return 0;
    return Take_Written(Stream_State->Output_Filters[target]);
}

// ---- Packets -------------------------------------------------------------------------------

void File_MpegTs::Write_Output_Packet()
{
    if (!Stream_State)
        return;
    MpegTs_StreamState& state = *Stream_State;
    if (Pid >= state.Pid_Output_Filters.size())
        return;
    // The 188 bytes from the sync byte, whatever the packet form: the arrival-time
    // prefix of a BDAV packet and the trailing bytes of a 204-byte one are not part of
    // the transport stream written.
    const std::uint64_t sync = Sat_Add(Output_Packet_Start, Packet_Prefix_Size);
    if (sync > Buffer_Length || Buffer_Length - sync < Transport_Packet_Size)
        return;
    const std::uint8_t* packet = Buffer + sync;

    bool rebuilt = false;
    for (MpegTs_OutputFilter* filter : state.Pid_Output_Filters[Pid]) {
        if (!filter)
            continue;
        if (filter->Out_Es_Pids[Pid])
            filter->Target.Emit_Bytes(packet, Transport_Packet_Size);
        else if (filter->Out_Pmt_Pids[Pid])
            rebuilt = filter->Rewrite_Pmt(packet, Transport_Packet_Size) || rebuilt;
        else if (Pid == 0)
            rebuilt = filter->Rewrite_Pat(packet, Transport_Packet_Size) || rebuilt;
    }
    if (!rebuilt)
        return;

    // What the outputs take has changed: the per-PID lists again, from the PID flags, up
    // to the last PID flagged (a rewrite is made for each new table version, and 8192
    // lists each time cost more than the packets).
    std::size_t lists = 1;
    for (const MpegTs_OutputFilter* filter : state.Output_Filters)
        if (filter)
            for (const std::vector<std::uint8_t>* flags : {&filter->Out_Pmt_Pids, &filter->Out_Es_Pids})
                For_Each_Flagged_Pid(*flags, [&lists](std::size_t pid) { lists = std::max(lists, pid + 1); });
    state.Pid_Output_Filters.assign(lists, {});
    state.Pid_Output_Filters[0] = state.Output_Filters;
    for (MpegTs_OutputFilter* filter : state.Output_Filters)
        if (filter)
            for (const std::vector<std::uint8_t>* flags : {&filter->Out_Pmt_Pids, &filter->Out_Es_Pids})
                For_Each_Flagged_Pid(*flags, [&state, filter](std::size_t pid) {
                    auto& list = state.Pid_Output_Filters[pid];
                    if (std::find(list.begin(), list.end(), filter) == list.end())
                        list.push_back(filter);
                });
}

} // namespace QuorvintaLib
