// File_MpegTs: how much of the stream is read and in which order. After every buffer
// the pass goes on, restarts probing every PID as PES when no PAT or PMT was seen, or
// populates and jumps to the end window; every jump resets the clock references and
// the table versions; the conclusion ends the PID parsers and writes the frame index.
#include "parsers/mpeg_systems/File_MpegTs.h"

#include <algorithm>

#include "config/Options_PerFile.h"
#include "parsers/mpeg_systems/File_MpegPs.h"
#include "parsers/mpeg_systems/MpegTs_OutputFilter.h"

namespace QuorvintaLib {

namespace {

// PIDs probed as PES in a stream without PAT and PMT (ISO/IEC 13818-1 table 2-3: below
// 0x20 the PIDs are reserved for tables, 0x1FFF is the null packet).
constexpr std::uint16_t First_Probed_Pid = 0x0020;
constexpr std::uint16_t Last_Probed_Pid = 0x1FFE;

} // namespace

bool File_MpegTs::Pass_Decision_Due() const
{
    const MpegTs_StreamState& state = *Stream_State;
    if (state.Pes_Pids_Pending == 0) {
        // Every announced PMT and PES PID has been dealt with.
        if (state.No_Pat_Pmt)
            return true;
        const auto transport = state.Transports.find(state.Transport_Stream_Id);
        if (state.Pat_Seen && transport != state.Transports.end() && transport->second.Programs_Without_Pmt == 0)
            return true;
    }
    const std::uint64_t consumed = In_Pass ? Sat_Add(Bytes_Parsed, Parse_Offset) : Bytes_Parsed;
    if (Parse_Speed < 0.8f)
        return Sat_Sub(consumed, Bytes_Before_Sync) >= Max_Offset;
    // Without a read limit the first pass still ends where the end window begins: the
    // PID parsers that saw enough in it wait for the window to be fed again.
    return Parse_Speed < 1.0f && End_Window != 0 && End_Window <= Input_Size && consumed >= Input_Size - End_Window;
}

bool File_MpegTs::Pmts_Never_Came() const
{
    // A PAT whose programs are still awaited at the end of the first pass, while no PMT
    // announced a stream: its PMTs are lost, or carry another program_number than the PAT
    // names (ISO/IEC 13818-1 2.4.4.8), and the streams are found only by probing.
    const MpegTs_StreamState& state = *Stream_State;
    const auto transport = state.Transports.find(state.Transport_Stream_Id);
    if (!state.Pat_Seen || state.No_Pat_Pmt || transport == state.Transports.end()
        || transport->second.Programs_Without_Pmt <= 0)
        return false;
    for (const auto& [id, other] : state.Transports)
        for (const auto& [number, program] : other.Programs)
            if (!program.Es_Pids.empty())
                return false;
    return true;
}

void File_MpegTs::On_Pass_Done()
{
    if (!Stream_State || Is_Populated())
        return;
    MpegTs_StreamState& state = *Stream_State;
    // The decision is taken at the packet where it became due (the skipper stops the
    // pass there), so that what is read does not depend on where the blocks end.
    const bool stopped = Pass_Stopped;
    Pass_Stopped = false;
    if (!Pass_Decision_Due() && Sat_Add(Buffer_Start, Buffer_Length) < Input_Size)
        return;

    if ((!state.Pat_Seen && !state.No_Pat_Pmt) || Pmts_Never_Came()) {
        // No PAT and no PMT, or no PMT of the PAT's programs: read again from the start,
        // every PID probed as PES. The PAT's transport_stream_id stays the General "ID".
        // A probed PID's record is made when the PID is first met.
        state.Create_Pid_Records(MpegTs_StreamState::Pid_Count);
        state.Pes_Pids_Pending = -1;
        state.Probe_Record = MpegTs_PidRecord();
        state.Probe_Record.Kind = MpegTs_Kind_Pes;
        state.Probe_Record.Set_Scan_Tables(true);
        state.Probe_Record.Set_Scan_First_Pcr(true);
        state.Probe_Record.Set_Scan_Until_Done(true);
        state.Probe_Pids(First_Probed_Pid, Last_Probed_Pid);
        state.No_Pat_Pmt = 1;
        Put_Field_Named(Stream_General, 0, "Format_Profile", u"No PAT/PMT");
        Bytes_Parsed = 0;
        Reset_Position();
        Jump_To_Offset(0);
        return;
    }

    for (std::uint16_t pid : state.Shown_Pids) {
        MpegTs_PidRecord& record = state.Pid(pid);
        if (File__Analyze* sub = record.Sub_Parser.get()) {
            sub->Populate_Streams();
            sub->Status &= ~Status_Changed;
            record.Parser_Changed = 1;
        }
        for (std::uint16_t number : record.Program_Numbers)
            state.Program(number).Changed = 1;
    }
    state.Pes_Pids_Pending = 0;
    Populate_Streams();
    if (Config && Config->Read_StopSubStreamAfterFilled())
        for (std::uint16_t pid : state.Shown_Pids) {
            state.Pid(pid).Set_Scan_Tables(false);
            state.Pid(pid).Set_Scan_Payload(false);
        }
    Status |= Refresh_Programs | Status_Changed;

    const bool seekable = !Config || Config->Read_IsSeekable();
    const std::uint64_t reached = stopped ? Input_Position() : Sat_Add(Buffer_Start, Buffer_Length);
    // A first pass that ended at the window or in it goes back to where the window
    // begins: the PID parsers that saw enough are fed again only after the reset of a
    // jump. (Until_Done_On_Create is cleared once the window is entered.)
    const bool before_window =
        reached < Sat_Sub(Input_Size, End_Window) || (Until_Done_On_Create && reached < Input_Size);
    if (Parse_Speed < 1.0f && seekable && End_Window != 0 && End_Window <= Input_Size && before_window) {
        // The end of the file: the last time stamps and clock references.
        Jump_To_Offset(Input_Size - End_Window);
        Until_Done_On_Create = 0;
        Reset_Position();
        Hold_Payloads_Before_Tail(Input_Size - End_Window);
    } else if (stopped) {
        Jump_To_Offset(Input_Position()); // the rest of the buffer, in a pass of its own
    }
}

void File_MpegTs::Hand_On_Pes_Start(std::uint16_t pid, std::uint64_t target)
{
    const auto found = Pes_Starts.find(pid);
    if (found == Pes_Starts.end() || pid == Seek_Frame_Pid)
        return; // the seek's own stream: its entry's frame number stands
    File__Analyze* pes = Stream_State->Pid(pid).Sub_Parser.get();
    // A number parked by an earlier seek no longer holds.
    Pes_Frame_Numbers.erase(pid);
    // The PID delivers from its first packet after the PAT at the target on.
    const Mpeg_Stream_Start* start = First_Start_At_Or_After(found->second, target);
    if (!start || start->Frame == All_Ones)
        return;
    if (start->Frame == First_Pes) {
        // Back to the PID's first packet: numbered from 0 again where the stream numbers
        // its frames; a parser made later numbers them from its own start.
        if (pes && pes->Frame_Number != All_Ones)
            pes->Next_Frame_Number = 0;
        return;
    }
    if (pes)
        pes->Next_Frame_Number = start->Frame;
    else
        Pes_Frame_Numbers[pid] = start->Frame;
}

void File_MpegTs::On_Position_Reset()
{
    if (!Stream_State)
        return;
    MpegTs_StreamState& state = *Stream_State;
    const bool restarts = !Jump_Pending(); // the position restarts at 0
    // The clock references are looked for again; PES data waits for the PAT and the PMT
    // again, and every table is parsed again.
    auto reset = [](MpegTs_PidRecord& record) {
        record.Set_Scan_First_Pcr(false);
        record.Last_Pcr = MpegTs_PidRecord::None;
        record.Last_Pcr_Offset = MpegTs_PidRecord::None;
        record.Pcr_Changed = 0;
        if (record.First_Pcr != MpegTs_PidRecord::None)
            record.Set_Scan_Last_Pcr(true);
        record.Held_Until = MpegTs_PidRecord::None;
        record.Pass_Continuations = 0;
        record.Rest_Passed = 0;
    };
    auto again = [](MpegTs_PidRecord& record) {
        record.Pat_Offset = MpegTs_PidRecord::None;
        for (auto& set : record.Table_Sets)
            if (set)
                for (auto& [extension, section] : set->Extensions)
                    section.Version = MpegTs_SectionState::No_Version;
    };
    // The probed PIDs' records not made yet: they are made as this one is now.
    reset(state.Probe_Record);
    again(state.Probe_Record);
    // The made records, in PID order; a default record has nothing to reset, only its
    // start to hand on after a jump.
    auto start = Pes_Starts.begin();
    for (std::size_t pid = state.Next_Made_Pid(0);; pid = state.Next_Made_Pid(pid + 1)) {
        for (; !restarts && start != Pes_Starts.end() && start->first < pid; ++start)
            if (!state.Made_Pid(start->first))
                Hand_On_Pes_Start(start->first, Wanted_Position);
        if (pid >= state.Pids.size())
            break;
        MpegTs_PidRecord& record = *state.Made_Pid(pid);
        reset(record);
        if (File_MpegPs* pes = Pes_Parser_Of(record))
            pes->Hold_Delivery = false;
        if (File__Analyze* sub = record.Sub_Parser.get()) {
            record.Set_Scan_Until_Done(false);
            if (const File_MpegPs* pes = Pes_Parser_Of(record); pes && pes->Pts_Seen)
                record.Set_Scan_End_Data(true);
            if (restarts)
                sub->Next_Frame_Number = 0;
        }
        if (!restarts)
            Hand_On_Pes_Start(std::uint16_t(pid), Wanted_Position);
        if (File__Analyze* sub = record.Sub_Parser.get())
            sub->Reset_Position();
        again(record);
    }
    Seek_Frame_Pid = No_Seek_Pid;
    state.Last_Time.clear();
    if (Count_Items(Stream_General) > 0) {
        Erase_Field_Named(Stream_General, 0, "Duration");
        Erase_Field_Named(Stream_General, 0, "Duration_End");
    }
    for (std::uint32_t menu = 0; menu < Count_Items(Stream_Menu); ++menu)
        Erase_Field_Named(Stream_Menu, menu, "Duration");
}

void File_MpegTs::On_Conclude()
{
    if (Stream_State) {
        MpegTs_StreamState& state = *Stream_State;
        for (std::size_t pid = state.Next_Made_Pid(0); pid < state.Pids.size(); pid = state.Next_Made_Pid(pid + 1)) {
            MpegTs_PidRecord& record = *state.Made_Pid(pid);
            File__Analyze* sub = record.Sub_Parser.get();
            if (!sub || sub->Is_Done())
                continue;
            // The sub-parser's data ends where this parser stands.
            const std::uint64_t size = Input_Size;
            Input_Size = Input_Position();
            Feed_Bytes_Child(sub, this, nullptr, 0);
            Input_Size = size;
            Conclude_Child(this, sub);
            if (Pes_Parser_Of(record) && sub->Is_Recognised()) {
                // What the PES parser learnt at its end (the duration from its time stamps,
                // captions found late) is copied by the refresh that follows.
                sub->Status &= ~Status_Changed;
                record.Parser_Changed = 1;
                for (std::uint16_t number : record.Program_Numbers)
                    state.Program(number).Changed = 1;
                Status |= Refresh_Programs | Status_Changed;
            }
            if (Config && Config->Frame_Pending)
                return; // a frame was delivered in next-packet mode: the conclusion runs again
        }
        if (!File_Name.empty())
            state.Pid_Output_Filters.clear();
        // The durations of the streams are final: the General and Menu ones cover them.
        Pids_Concluded = true;
        Status |= Refresh_Programs | Status_Changed;
    }
    if (Index_Create)
        Mpeg_Frame_Seek::Write_Ibi_Field(*this, Frame_Index);
}

} // namespace QuorvintaLib
