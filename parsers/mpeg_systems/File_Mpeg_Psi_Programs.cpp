// File_Mpeg_Psi: the MPEG-2 tables (ISO/IEC 13818-1 2.4.4): program association,
// conditional access and stream description, program map and program_stream_map, with
// the program and elementary-stream bookkeeping they drive in the stream state.
#include <algorithm>
#include <set>

#include "config/Options_PerFile.h"
#include "parsers/mpeg_systems/File_Mpeg_Psi.h"
#include "parsers/mpeg_systems/MpegTs_StreamState.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint16_t No_Pcr_Pid = 0x1FFF;

bool Contains(const std::vector<std::uint16_t>& list, std::uint16_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Removes every occurrence; true when there was one.
bool Remove_All(std::vector<std::uint16_t>& list, std::uint16_t value)
{
    const auto end = std::remove(list.begin(), list.end(), value);
    const bool found = end != list.end();
    list.erase(end, list.end());
    return found;
}

void Add_Once(std::vector<std::uint16_t>& list, std::uint16_t value)
{
    if (!Contains(list, value))
        list.push_back(value);
}

// A PID record that no program lists any more: its stream goes at the next table
// completion, it is no longer awaited, and it starts again with no role.
void Forget_Pid(MpegTs_StreamState& state, std::uint16_t pid)
{
    const MpegTs_PidRecord& record = state.Pid(pid);
    if (record.Stream_Kind != Stream_None && record.Stream_Pos != -1 && record.Stream_Kind >= 0
        && std::size_t(record.Stream_Kind) < state.Streams_To_Remove.size())
        state.Streams_To_Remove[std::size_t(record.Stream_Kind)].push_back(std::uint32_t(record.Stream_Pos));
    state.Uncount_Pending_Pes(record);
    state.Replace_Pid(pid);
}

} // namespace

// ---- Program association -----------------------------------------------------------------

void File_Mpeg_Psi::Parse_Pat(File_Mpeg_Psi& parser)
{
    if (!parser.Stream_State) {
        parser.Pass_Rest_Of_Element();
        return;
    }
    MpegTs_StreamState& state = *parser.Stream_State;

    // Another transport: its programs go before the new ones come.
    if (!state.Pat_Seen || state.Transport_Stream_Id != parser.Table_Id_Extension) {
        const auto old = state.Transports.find(state.Transport_Stream_Id);
        if (old != state.Transports.end())
            while (!old->second.Programs.empty()) {
                parser.Program_Number = old->second.Programs.begin()->first;
                parser.Remove_Program();
            }
        state.Transport_Stream_Id = parser.Table_Id_Extension;
        state.Pat_Seen = 1;
    }
    MpegTs_TransportRecord& transport = state.Current_Transport();
    if (transport.Programs_Without_Pmt == -1)
        transport.Programs_Without_Pmt = 0;

    // The programs not confirmed by this PAT yet.
    std::set<std::uint16_t> unconfirmed;
    for (const auto& program : transport.Programs)
        unconfirmed.insert(program.first);

    if (MpegTs_TableSet* pat_tables = state.Pid(0).Table_Set(0x00))
        for (auto it = pat_tables->Extensions.begin(); it != pat_tables->Extensions.end();)
            it = it->first == parser.Table_Id_Extension ? std::next(it) : pat_tables->Extensions.erase(it);

    while (parser.Element_Cursor < parser.Element_Length) {
        parser.Push_Element();
        std::uint16_t program_number;
        std::uint16_t pid;
        parser.Take_U16_BE(program_number);
        parser.Take_U16_BE(pid);
        parser.Program_Number = program_number;
        parser.Elementary_Pid = pid & 0x1FFF;
        if (parser.Current_Element_Is_Sound() && parser.Elementary_Pid != 0) {
            Options_PerFile* config = parser.Config;
            if (!config || config->Filter_Size() == 0 || config->Filter_Contains(parser.Program_Number)) {
                parser.Add_Program();
                unconfirmed.erase(parser.Program_Number);
            }
        }
        parser.Pop_Element();
    }

    // A PAT in one section lists every program: those it lacks are gone. A PAT in
    // several sections lists in each only some, and its other sections are not here.
    if (parser.Current_Element_Is_Sound() && parser.Last_Section_Number == 0)
        for (std::uint16_t program_number : unconfirmed) {
            parser.Program_Number = program_number;
            parser.Remove_Program();
        }
}

void File_Mpeg_Psi::Add_Program()
{
    MpegTs_StreamState& state = *Stream_State;
    const std::uint16_t pid = Elementary_Pid;
    {
        MpegTs_PidRecord& record = state.Pid(pid);
        if (record.Kind != MpegTs_Kind_Psi) {
            record.Become_Psi();
            if (Program_Number != 0)
                record.Ensure_Table_Set(0x02);
        }
    }
    state.Refresh_Has_Output(pid);

    if (Program_Number == 0) {
        // The network PID: the network information and the other DVB tables on it.
        MpegTs_PidRecord& record = state.Pid(pid);
        if (!record.Table_Set(0x00))
            for (unsigned table_id = 1; table_id < MpegTs_PidRecord::Table_Id_Count; ++table_id)
                if (table_id != 0x02)
                    record.Ensure_Table_Set(std::uint8_t(table_id));
        return;
    }

    // A program counts once while its PMT is awaited: when it is registered (anew, or
    // again after a removal) and its PMT has not been seen yet.
    MpegTs_TransportRecord& transport = state.Current_Transport();
    MpegTs_ProgramRecord& program = transport.Programs[Program_Number];
    if (program.Pmt_Pid == 0 && !program.Pmt_Seen)
        ++transport.Programs_Without_Pmt;
    program.Pmt_Pid = pid;
    state.Ensure_All_Pids();
    MpegTs_PidRecord& record = state.Pid(pid);
    Add_Once(record.Program_Numbers, Program_Number);
    MpegTs_TableSet& pmt_tables = record.Ensure_Table_Set(0x02);
    if (!pmt_tables.Find_Extension(Program_Number)) {
        // A PMT PID follows only the programs its PAT entries name.
        pmt_tables.Accept_New_Extensions = 0;
        pmt_tables.Insert_Extension(Program_Number);
    }
}

void File_Mpeg_Psi::Remove_Program()
{
    MpegTs_StreamState& state = *Stream_State;
    MpegTs_TransportRecord& transport = state.Current_Transport();
    const auto found = transport.Programs.find(Program_Number);
    if (found == transport.Programs.end())
        return;
    MpegTs_ProgramRecord& program = found->second;

    for (std::uint16_t pid : program.Es_Pids) {
        MpegTs_PidRecord& record = state.Pid(pid);
        if (Remove_All(record.Program_Numbers, Program_Number) && record.Program_Numbers.empty())
            Forget_Pid(state, pid);
    }
    if (program.Pcr_Pid_Counted) {
        const auto users = state.Pcr_Pid_Users.find(program.Pcr_Pid);
        if (users != state.Pcr_Pid_Users.end() && --users->second == 0)
            state.Pcr_Pid_Users.erase(users);
    }
    if (program.Menu_Pos != -1) {
        state.Streams_To_Remove[Stream_Menu].push_back(std::uint32_t(program.Menu_Pos));
        program.Menu_Pos = -1;
    }
    if (program.Pmt_Pid != 0) {
        MpegTs_PidRecord& pmt = state.Pid(program.Pmt_Pid);
        Remove_All(pmt.Program_Numbers, Program_Number);
        if (MpegTs_TableSet* pmt_tables = pmt.Table_Set(0x02))
            pmt_tables->Extensions.erase(Program_Number);
        // A program removed while its PMT was awaited is no longer awaited; when it was
        // the last one awaited, every program left has had its PMT.
        if (!program.Pmt_Seen && transport.Programs_Without_Pmt > 0 && --transport.Programs_Without_Pmt == 0)
            state.Enable_Service_Information_Pids();
    }
    transport.Programs.erase(found);
}

// ---- Program map -------------------------------------------------------------------------

void File_Mpeg_Psi::Parse_Pmt(File_Mpeg_Psi& parser)
{
    if (!parser.Stream_State) {
        parser.Pass_Rest_Of_Element();
        return;
    }
    MpegTs_StreamState& state = *parser.Stream_State;
    parser.Program_Number = parser.Table_Id_Extension;
    MpegTs_TransportRecord& transport = state.Current_Transport();
    MpegTs_ProgramRecord& program = transport.Programs[parser.Program_Number];
    if (!program.Pmt_Seen) {
        // Only a program its PAT registered was counted as awaiting this PMT.
        if (program.Pmt_Pid != 0 && transport.Programs_Without_Pmt > 0)
            --transport.Programs_Without_Pmt;
        program.Pmt_Seen = 1;
    }

    // The elementary PIDs not confirmed by this PMT yet.
    std::vector<std::uint16_t> unconfirmed = program.Es_Pids;

    std::uint16_t pcr_field;
    std::uint16_t info_field;
    parser.Take_U16_BE(pcr_field);
    parser.Take_U16_BE(info_field);
    const std::uint16_t pcr_pid = pcr_field & 0x1FFF;
    parser.Descriptors_Length = info_field & 0x0FFF;
    parser.In_Program_Loop = true;
    parser.Run_Descriptor_Loop();

    while (parser.Element_Cursor < parser.Element_Length) {
        parser.Push_Element();
        std::uint8_t stream_type;
        std::uint16_t pid_field;
        std::uint16_t es_info_field;
        parser.Take_U8(stream_type);
        parser.Take_U16_BE(pid_field);
        parser.Take_U16_BE(es_info_field);
        parser.Stream_Type = stream_type;
        parser.Elementary_Pid = pid_field & 0x1FFF;
        parser.Descriptors_Length = es_info_field & 0x0FFF;
        if (parser.Current_Element_Is_Sound()) {
            if (parser.Stream_Type == 0x20)
                parser.Find_Two_View_Link(pcr_pid);
            if (parser.Elementary_Pid != 0) {
                parser.Add_Elementary_Stream(pcr_pid);
                Remove_All(unconfirmed, parser.Elementary_Pid);
            }
        }
        parser.In_Es_Loop = true;
        parser.Run_Descriptor_Loop();
        parser.Pop_Element();
    }

    if (!parser.Current_Element_Is_Sound())
        return;
    if (parser.Config && parser.Config->Read_MpegTs_RealTime()) {
        for (std::uint16_t pid : unconfirmed) {
            parser.Elementary_Pid = pid;
            parser.Remove_Elementary_Stream();
        }
        // Set only when a stream went: a PMT that drops nothing removed nothing.
        if (!unconfirmed.empty())
            program.Es_Removed = 1;
    }
    if (pcr_pid != No_Pcr_Pid) {
        MpegTs_PidRecord& pcr = state.Pid(pcr_pid);
        pcr.Is_Pcr_Pid = 1;
        // Each program counts its PCR_PID once, however often its PMT is parsed.
        if (!program.Pcr_Pid_Counted || program.Pcr_Pid != pcr_pid) {
            if (program.Pcr_Pid_Counted) {
                const auto users = state.Pcr_Pid_Users.find(program.Pcr_Pid);
                if (users != state.Pcr_Pid_Users.end() && --users->second == 0)
                    state.Pcr_Pid_Users.erase(users);
            }
            ++state.Pcr_Pid_Users[pcr_pid];
            program.Pcr_Pid_Counted = 1;
        }
        program.Pcr_Pid = pcr_pid;
        if (pcr.First_Pcr == MpegTs_PidRecord::None)
            pcr.Set_Scan_First_Pcr(true);
    }
    std::sort(program.Es_Pids.begin(), program.Es_Pids.end());
    if (transport.Programs_Without_Pmt == 0)
        state.Enable_Service_Information_Pids();
}

void File_Mpeg_Psi::Add_Elementary_Stream(std::uint16_t pcr_pid)
{
    MpegTs_StreamState& state = *Stream_State;
    const std::uint16_t pid = Elementary_Pid;
    if (state.Pid(pid).Kind == MpegTs_Kind_Psi)
        return; // the PID carries sections: not a stream of this program
    {
        const MpegTs_PidRecord& record = state.Pid(pid);
        if (record.Stream_Type != 0xFF && record.Stream_Type != Stream_Type) {
            // Another stream type: another stream, counted again below.
            state.Uncount_Pending_Pes(record);
            state.Replace_Pid(pid);
        }
    }
    MpegTs_ProgramRecord& program = Current_Program();
    if (state.Pid(pid).Kind != MpegTs_Kind_Pes) {
        state.Replace_Pid(pid);
        state.Count_Pending_Pes();
        MpegTs_PidRecord& record = state.Pid(pid);
        if (Stream_Type == 0x86 && program.Registration == Mpeg_Code4("CUEI")) {
            // SCTE 35: splice information sections on this PID.
            program.Infos[u"SCTE35_PID"] = WideText::Text_Of_U16(pid);
            record.Become_Psi();
            record.Ensure_Table_Set(0xFC);
            if (!program.Scte35)
                program.Scte35 = std::make_unique<MpegTs_Scte35Record>();
            program.Scte35->Pid = pid;
        } else {
            record.Kind = MpegTs_Kind_Pes;
            record.Infos[u"CodecID"] = WideText::Text_Of_U8(Stream_Type);
        }
        record.Stream_Type = Stream_Type;
        record.Set_Scan_Tables(true);
        record.Set_Scan_First_Pcr(true);
        record.Program_Pcr_Pid = pcr_pid;
        state.Refresh_Has_Output(pid);
    }

    MpegTs_PidRecord& record = state.Pid(pid);
    if (Contains(record.Program_Numbers, Program_Number))
        return;
    Add_Once(program.Es_Pids, pid);
    record.Program_Numbers.push_back(Program_Number);
    if (Force_Stream_Display || (program.Registration == Mpeg_Code4("HDMV") && record.Stream_Type == 0x90))
        state.Shown_Pids.insert(pid);
}

void File_Mpeg_Psi::Remove_Elementary_Stream()
{
    MpegTs_StreamState& state = *Stream_State;
    const std::uint16_t pid = Elementary_Pid;
    Remove_All(Current_Program().Es_Pids, pid);
    MpegTs_PidRecord& record = state.Pid(pid);
    if (Remove_All(record.Program_Numbers, Program_Number) && record.Program_Numbers.empty()) {
        Forget_Pid(state, pid);
        state.Shown_Pids.erase(pid);
    }
}

// ---- Conditional access and stream description -------------------------------------------

void File_Mpeg_Psi::Parse_Table_Descriptors(File_Mpeg_Psi& parser)
{
    if (parser.Element_Cursor >= parser.Element_Length)
        return;
    parser.Descriptors_Length = std::uint16_t(parser.Element_Length - parser.Element_Cursor);
    parser.Run_Descriptor_Loop();
}

// ---- program_stream_map (ISO/IEC 13818-1 2.5.4) ------------------------------------------

void File_Mpeg_Psi::Parse_Program_Stream_Map(File_Mpeg_Psi& parser)
{
    // The descriptor loops are those of a program map.
    parser.Table_Id = 0x02;

    std::uint8_t flags;
    std::uint8_t marker_byte;
    parser.Take_U8(flags);       // current_next_indicator, single_extension_stream_flag, reserved, version
    parser.Take_U8(marker_byte); // reserved (7), marker_bit
    const bool single_extension_stream_flag = flags & 0x40;
    if (parser.Current_Element_Is_Sound() && !(marker_byte & 0x01))
        parser.Distrust_Whole_Element();

    std::uint16_t info_length;
    parser.Take_U16_BE(info_length);
    parser.Descriptors_Length = info_length;
    if (parser.Descriptors_Length != 0)
        parser.Run_Descriptor_Loop();

    std::uint16_t map_length;
    parser.Take_U16_BE(map_length);
    std::uint64_t entries_read = 0;
    while (parser.Element_Cursor < parser.Element_Length && entries_read < map_length) {
        parser.Push_Element();
        std::uint8_t stream_type;
        std::uint8_t stream_id;
        std::uint16_t es_info_length;
        parser.Take_U8(stream_type);
        parser.Take_U8(stream_id);
        parser.Take_U16_BE(es_info_length);
        parser.Descriptors_Length = es_info_length;
        if (stream_id == 0xFD && !single_extension_stream_flag) {
            // pseudo_descriptor_tag, pseudo_descriptor_length, marker_bit and
            // elementary_stream_id_extension: not a descriptor of the loop.
            parser.Pass_Bytes(3);
            if (parser.Descriptors_Length >= 3)
                parser.Descriptors_Length -= 3;
        }
        if (parser.Descriptors_Length != 0) {
            parser.Elementary_Pid = stream_id;
            parser.In_Es_Loop = true;
            parser.Run_Descriptor_Loop();
        }
        const bool sound = parser.Current_Element_Is_Sound();
        parser.Pop_Element();
        entries_read += 4u + es_info_length;
        if (sound && parser.Stream_State) {
            MpegTs_PidRecord& record = parser.Stream_State->Pid(stream_id);
            record.Stream_Type = stream_type;
            record.Infos[u"CodecID"] = WideText::Text_Of_U8(stream_type);
        }
    }
}

} // namespace QuorvintaLib
