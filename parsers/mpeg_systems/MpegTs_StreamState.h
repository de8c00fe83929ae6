// Everything known about one transport stream, outside the parser classes: the
// transports and their programs, the 8192 PID records, the guide, the output filters
// and the bookkeeping that decides when the first pass is done. The transport-stream
// parser owns one and hands it to every section parser and, through them, to the
// descriptor parsers, which write into it; the program-stream parser builds one for
// its program_stream_map.
//
// Look-ups of a transport or a program insert a default record when the key is
// missing, so readers never meet a missing program.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "parsers/mpeg_systems/MpegTs_Epg.h"
#include "parsers/mpeg_systems/MpegTs_PidRecord.h"
#include "parsers/mpeg_systems/MpegTs_ProgramRecord.h"
#include "util/WideText.h"

namespace QuorvintaLib {

using OrnLib::WideText;

class MpegTs_OutputFilter;

class MpegTs_StreamState {
public:
    static constexpr std::size_t Pid_Count = 8192;
    static constexpr std::uint16_t No_Transport = 0xFFFF;

    MpegTs_StreamState();
    ~MpegTs_StreamState();
    MpegTs_StreamState(const MpegTs_StreamState&) = delete;
    MpegTs_StreamState& operator=(const MpegTs_StreamState&) = delete;

    // ---- Look-ups ---------------------------------------------------------------------
    // The transport under Transport_Stream_Id, inserted when missing.
    MpegTs_TransportRecord& Current_Transport() { return Transports[Transport_Stream_Id]; }
    // A program of the current transport, inserted when missing.
    MpegTs_ProgramRecord& Program(std::uint16_t program_number)
    {
        return Current_Transport().Programs[program_number];
    }
    // The record of a PID, made when first asked for. The table grows to 8192 slots when
    // a PID past its end is asked for (a program stream's state holds 256); a value that
    // is no PID at all gets a scratch record that nothing else reads.
    MpegTs_PidRecord& Pid(std::uint32_t pid)
    {
        if (pid < Pids.size() && Pids[pid]) [[likely]]
            return *Pids[pid];
        return Pid_Slow(pid);
    }
    // The record of a PID when one was made, else null (the PID's record is a default
    // one, or the probing record while Probe_Pending holds): for walks over every PID
    // that have nothing to do for a default record.
    MpegTs_PidRecord* Made_Pid(std::size_t pid) const { return pid < Pids.size() ? Pids[pid].get() : nullptr; }
    // The first PID from `pid` on whose record was made, Pids.size() when none. Walks go
    // from one to the next, so that they pass over the slots never asked for; a record
    // made or deleted during a walk is seen as a walk of every slot would see it.
    std::size_t Next_Made_Pid(std::size_t pid) const;
    // PIDs first..last are probed as PES: each one's record, when first asked for, is a
    // copy of Probe_Record (its kind and scan flags) instead of a default one.
    void Probe_Pids(std::uint32_t first, std::uint32_t last);
    // The PID's record, not yet made, is to be a copy of Probe_Record.
    bool Probe_Pending(std::size_t pid) const
    {
        return pid < Probe_Bits.size() * 64 && (Probe_Bits[pid / 64] >> (pid % 64) & 1);
    }
    // Makes `count` PID slots (8192 for a transport stream), dropping every record.
    void Create_Pid_Records(std::size_t count);
    // Grows the table to 8192 slots when it holds fewer.
    void Ensure_All_Pids();
    // Deletes the record of a PID (its sub-parser and table sets with it): the PID has
    // a default record again.
    void Replace_Pid(std::uint32_t pid);

    // ---- Shared steps of the section handlers and the packet layer --------------------
    // One more elementary PID awaited: -1 becomes 0 first.
    void Count_Pending_Pes();
    // The PID of `record` is no longer awaited (unless it was already given up).
    void Uncount_Pending_Pes(const MpegTs_PidRecord& record);
    // Sets Has_Output when an output filter takes the PID's packets.
    void Refresh_Has_Output(std::uint32_t pid);
    // Switches on the DVB and ATSC service-information PIDs whose records have no role
    // yet: 0x10 (NIT), 0x11 (SDT), 0x12 (EIT), 0x14 (TDT, TOT), 0x1FFB (MGT, STT).
    void Enable_Service_Information_Pids();

    // ---- Data, in the order of the record's description --------------------------------
    std::uint16_t Transport_Stream_Id = No_Transport; // of the current transport
    std::uint8_t Pat_Seen = 0;
    WideText Orig_Network_Name;
    WideText Network_Name;
    WideText First_Time;                  // first UTC time of a TDT, TOT or ATSC STT
    WideText Last_Time;                   // latest such time
    std::uint8_t Time_Changed = 0;
    std::map<WideText, WideText> Time_Zones; // country (region) to local time offset
    std::map<std::uint16_t, MpegTs_TransportRecord> Transports;
    // Index = PID. A slot stays null until its record is asked for: most of the 8192
    // PIDs never appear, and a default record for each would cost more than the parse
    // of a short stream.
    std::vector<std::unique_ptr<MpegTs_PidRecord>> Pids;
    // What every probed PID's record is until it is made: walks that change each record
    // (a position reset) change this one too.
    MpegTs_PidRecord Probe_Record;
    // Elementary PIDs announced by PMTs whose parsing has not ended; -1 until the first.
    std::int32_t Pes_Pids_Pending = -1;
    std::int32_t Pcr_Pids_Found = 0;      // PIDs whose first PCR was found
    std::int32_t Pcr_Pids_Done = 0;       // PIDs whose PCR span reached the maximum scan duration
    std::uint8_t Gps_Utc_Offset = 0;
    std::map<std::uint16_t, MpegTs_EpgService> Atsc_Epg; // by source_id
    std::uint8_t Atsc_Epg_Changed = 0;
    std::uint8_t Dvb_Epg_Changed = 0;
    std::uint8_t No_Pat_Pmt = 0;          // probing every PID as PES after a pass without PAT/PMT
    std::vector<MpegTs_OutputFilter*> Output_Filters; // by duplicate-target number; may hold nulls
    std::vector<std::vector<MpegTs_OutputFilter*>> Pid_Output_Filters; // per PID
    std::map<WideText, std::unique_ptr<MpegTs_OutputFilter>> Output_Filters_By_Target; // owns them
    std::vector<std::vector<std::uint32_t>> Streams_To_Remove; // per stream kind, positions
    std::map<std::uint16_t, std::uint16_t> Pcr_Pid_Users; // PCR_PID to the programs naming it
    std::set<std::uint16_t> Shown_Pids;   // PIDs whose stream is to be described
    std::vector<std::uint16_t> Menu_Programs; // program_number of each Menu stream
    // The two-view playlist look-up of a stream_type 0x20 PID, made once per analysis:
    // the linked PID it found, 0 for none.
    std::map<std::uint16_t, std::uint16_t> Two_View_Links;

private:
    MpegTs_PidRecord& Pid_Slow(std::uint32_t pid);
    void Set_Bit(std::vector<std::uint64_t>& bits, std::size_t pid, bool on);
    std::unique_ptr<MpegTs_PidRecord> Scratch_Pid;
    std::vector<std::uint64_t> Made_Bits;  // one bit per slot of Pids: its record was made
    std::vector<std::uint64_t> Probe_Bits; // one bit per slot: Probe_Pending
};

} // namespace QuorvintaLib
