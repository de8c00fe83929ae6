// File_MpegTs: the section PIDs. Each section start let through by the skipper gets a
// new File_Mpeg_Psi, fed every packet of the PID until it reports the table complete;
// then the PID goes back to section-start filtering, and a completed PAT or PMT lets
// the streams of removed programs and PIDs go.
#include <algorithm>
#include <array>
#include <set>

#include "parsers/mpeg_systems/File_MpegTs.h"
#include "parsers/mpeg_systems/File_Mpeg_Psi.h"

namespace QuorvintaLib {

void File_MpegTs::Read_Psi_Packet()
{
    MpegTs_StreamState& state = *Stream_State;
    const std::uint16_t pid = Pid;
    // The section parser is held here while it is fed: its handlers may replace the
    // record of its own PID (a PMT dropping a PID that a new PAT made its PMT PID).
    std::unique_ptr<File__Analyze> parser = std::move(state.Pid(pid).Sub_Parser);
    if (Payload_Start) {
        auto sections = std::make_unique<File_Mpeg_Psi>();
        sections->Stream_State = &state;
        sections->Pid = pid;
        Feed_Start_Child(sections.get(), this, Input_Size);
        parser = std::move(sections); // an incomplete section before this start is dropped
    } else if (!parser) {
        Pass_Rest_Of_Element();
        return;
    }
    parser->Index_Position = Packet_Offset;
    Feed_Child_Rest_Of_Element(parser.get());

    MpegTs_PidRecord& record = state.Pid(pid);
    if (record.Kind != MpegTs_Kind_Psi || record.Sub_Parser)
        return; // the PID changed role meanwhile: its section parser goes
    if (!parser->Is_Populated()) {
        // A section goes on in later packets (or was refused, and the packets are
        // ignored until the next section start).
        record.Sub_Parser = std::move(parser);
        record.Set_Scan_Payload(true);
        return;
    }

    // The table is complete.
    if (!Is_Recognised() && pid == 0 && parser->Is_Recognised())
        Confirm_Format();
    parser.reset();
    record.Set_Scan_Tables(true);
    record.Set_Scan_Payload(false);
    if (state.Atsc_Epg_Changed || state.Dvb_Epg_Changed)
        Status |= Refresh_Epg | Status_Changed;
    if (state.Time_Changed)
        Status |= Refresh_Time | Status_Changed;
    const bool pmt_pid = record.Table_Set(0x02) != nullptr;
    if (pid == 0) {
        Status &= ~Status_Populated; // the streams are populated again
        Status |= Refresh_Programs | Status_Changed;
    } else if (pmt_pid) {
        Status &= ~Status_Populated;
    }
    if (pid != 0 && !pmt_pid)
        return;
    Remove_Queued_Streams();
    Status |= Refresh_Programs | Status_Changed;
}

void File_MpegTs::Remove_Queued_Streams()
{
    MpegTs_StreamState& state = *Stream_State;
    // Every position names a stream of the table as it stands now, before any removal;
    // the Text streams carried in a removed stream (its captions and sub-streams, "ID"
    // beginning with the stream's "ID" and "-") go with it.
    std::array<std::set<std::uint32_t>, Stream_Kind_Count> doomed;
    bool any = false;
    for (std::uint32_t kind = Stream_Video; kind <= Stream_Menu; ++kind) {
        std::vector<std::uint32_t>& queued = state.Streams_To_Remove[kind];
        const StreamCategory category = StreamCategory(kind);
        const std::uint32_t count = Count_Items(category);
        for (std::uint32_t position : queued) {
            if (position >= count)
                continue;
            doomed[kind].insert(position);
            any = true;
            const WideText id = Read_Field_Named(category, position, "ID");
            if (id.empty())
                continue;
            const WideText carried = id + u"-";
            const std::uint32_t texts = Count_Items(Stream_Text);
            for (std::uint32_t text = 0; text < texts; ++text)
                if (Read_Field_Named(Stream_Text, text, "ID").starts_with(carried))
                    doomed[Stream_Text].insert(text);
        }
        queued.clear();
    }
    if (!any)
        return;

    bool other_than_menu = false;
    for (std::uint32_t kind = Stream_Video; kind <= Stream_Menu; ++kind)
        for (auto position = doomed[kind].rbegin(); position != doomed[kind].rend(); ++position) {
            Remove_Stream(StreamCategory(kind), *position);
            if (kind == Stream_Menu) {
                if (*position < state.Menu_Programs.size())
                    state.Menu_Programs.erase(state.Menu_Programs.begin() + *position);
            } else {
                other_than_menu = true;
            }
        }
    MpegTs_TransportRecord& transport = state.Current_Transport();
    if (other_than_menu)
        for (auto& program : transport.Programs)
            program.second.Streams_Removed = 1;

    // The streams that stay move down over those removed before them.
    auto moved = [&doomed](std::int32_t kind, std::int32_t& position) {
        if (kind < std::int32_t(Stream_Video) || kind > std::int32_t(Stream_Menu) || position < 0)
            return;
        const std::set<std::uint32_t>& removed = doomed[std::size_t(kind)];
        if (removed.count(std::uint32_t(position))) {
            position = -1;
            return;
        }
        position -= std::int32_t(std::distance(removed.begin(), removed.lower_bound(std::uint32_t(position))));
    };
    for (auto& record : state.Pids) {
        if (!record)
            continue;
        moved(record->Stream_Kind, record->Stream_Pos);
        if (record->Stream_Pos == -1)
            record->Stream_Kind = Stream_None;
    }
    for (auto& program : transport.Programs)
        moved(Stream_Menu, program.second.Menu_Pos);
}

} // namespace QuorvintaLib
