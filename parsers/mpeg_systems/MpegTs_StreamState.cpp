/*
 * Makes PID records on demand and keeps two bitmaps in step with the slots of Pids. A Made bit
 * marks a slot that holds a record; a Probe bit marks an empty slot whose record will start from
 * Probe_Record. Pid_Slow() moves a PID from the second state to the first, Replace_Pid() clears
 * both bits, and Next_Made_Pid() relies on the Made bits to skip empty slots.
 */
#include "parsers/mpeg_systems/MpegTs_StreamState.h"

#include "parsers/mpeg_systems/MpegTs_OutputFilter.h"

#include <algorithm>
#include <bit>

namespace QuorvintaLib {

MpegTs_StreamState::MpegTs_StreamState() : Streams_To_Remove(Stream_Kind_Count) {}

// Defined here, where MpegTs_OutputFilter.h is included, because the owning pointers in
// Output_Filters_By_Target need the complete type to delete it.
MpegTs_StreamState::~MpegTs_StreamState() = default;

void MpegTs_PidRecord::Become_Psi()
{
    Kind = MpegTs_Kind_Psi;
    Set_Scan_Tables(true);
    if (Table_Sets.size() < Table_Id_Count)
        Table_Sets.resize(Table_Id_Count);
}

MpegTs_TableSet& MpegTs_PidRecord::Ensure_Table_Set(std::uint8_t table_id)
{
    if (Table_Sets.size() < Table_Id_Count)
        Table_Sets.resize(Table_Id_Count);
    if (!Table_Sets[table_id])
        Table_Sets[table_id] = std::make_unique<MpegTs_TableSet>();
    return *Table_Sets[table_id];
}

MpegTs_PidRecord& MpegTs_StreamState::Pid_Slow(std::uint32_t pid)
{
    if (pid < Pid_Count) {
        if (pid >= Pids.size())
            Ensure_All_Pids();
        std::unique_ptr<MpegTs_PidRecord>& slot = Pids[pid];
        if (!slot) {
            slot = std::make_unique<MpegTs_PidRecord>();
            Set_Bit(Made_Bits, pid, true);
            // Only the kind and scan flags are taken over. The bit is cleared because it may stand
            // for empty slots only.
            if (Probe_Pending(pid)) {
                slot->Kind = Probe_Record.Kind;
                slot->Take_Scan_Flags(Probe_Record);
                Set_Bit(Probe_Bits, pid, false);
            }
        }
        return *slot;
    }
    // Each invalid PID gets a fresh record, so the reference returned for the previous one
    // dangles.
    Scratch_Pid = std::make_unique<MpegTs_PidRecord>();
    return *Scratch_Pid;
}

void MpegTs_StreamState::Set_Bit(std::vector<std::uint64_t>& bits, std::size_t pid, bool on)
{
    const std::uint64_t bit = std::uint64_t(1) << (pid % 64);
    bits[pid / 64] = on ? bits[pid / 64] | bit : bits[pid / 64] & ~bit;
}

std::size_t MpegTs_StreamState::Next_Made_Pid(std::size_t pid) const
{
    for (std::size_t word = pid / 64; word < Made_Bits.size(); ++word) {
        std::uint64_t bits = Made_Bits[word];
        // Drops the PIDs before the starting one, in the first word only: for pid 70, word 1 loses
        // bits 0 to 5 (PIDs 64 to 69).
        if (word == pid / 64)
            bits &= ~std::uint64_t(0) << (pid % 64);
        if (bits)
            return std::min(Pids.size(), word * 64 + std::size_t(std::countr_zero(bits)));
    }
    return Pids.size();
}

void MpegTs_StreamState::Create_Pid_Records(std::size_t count)
{
    Pids.clear();
    Pids.resize(count);
    Made_Bits.assign((count + 63) / 64, 0);
    Probe_Bits.assign((count + 63) / 64, 0);
}

void MpegTs_StreamState::Ensure_All_Pids()
{
    if (Pids.size() < Pid_Count) {
        // Growing moves the pointers, not the records, so references to records stay valid.
        Pids.resize(Pid_Count);
        Made_Bits.resize(Pid_Count / 64, 0);
        Probe_Bits.resize(Pid_Count / 64, 0);
    }
}

void MpegTs_StreamState::Probe_Pids(std::uint32_t first, std::uint32_t last)
{
    Ensure_All_Pids();
    // `last` is included, and PIDs that already have a record keep it unchanged.
    for (std::uint32_t pid = first; pid <= last && pid < Pids.size(); ++pid)
        if (!Pids[pid])
            Set_Bit(Probe_Bits, pid, true);
}

void MpegTs_StreamState::Replace_Pid(std::uint32_t pid)
{
    if (pid < Pids.size()) {
        Pids[pid].reset();
        Set_Bit(Made_Bits, pid, false);
        Set_Bit(Probe_Bits, pid, false);
    }
}

void MpegTs_StreamState::Count_Pending_Pes()
{
    if (Pes_Pids_Pending == -1)
        Pes_Pids_Pending = 0;
    ++Pes_Pids_Pending;
}

void MpegTs_StreamState::Uncount_Pending_Pes(const MpegTs_PidRecord& record)
{
    // Stopping at 0 keeps the count from falling back to -1, which means that none was ever
    // announced.
    if (Pes_Pids_Pending != -1 && Pes_Pids_Pending != 0 && !record.Given_Up)
        --Pes_Pids_Pending;
}

void MpegTs_StreamState::Refresh_Has_Output(std::uint32_t pid)
{
    // Pid() makes the record if needed; the flag is only ever set here, not cleared.
    if (pid < Pid_Output_Filters.size() && !Pid_Output_Filters[pid].empty())
        Pid(pid).Has_Output = 1;
}

void MpegTs_StreamState::Enable_Service_Information_Pids()
{
    struct Si_Pid {
        std::uint16_t Pid;
        std::uint8_t First; // table_ids First..Last, and Also when not 0
        std::uint8_t Last;
        std::uint8_t Also;
    };
    // ETSI EN 300 468 (NIT, SDT, EIT actual, TDT and TOT) and ATSC A/65 (MGT, STT).
    // The EIT "other" tables are not followed: 0x4F, and 0x60 to 0x6F.
    static constexpr Si_Pid Rows[] = {
        {0x0010, 0x40, 0x40, 0},
        {0x0011, 0x42, 0x42, 0},
        {0x0012, 0x50, 0x5F, 0x4E},
        {0x0014, 0x70, 0x70, 0x73},
        {0x1FFB, 0xC7, 0xC7, 0xCD},
    };
    for (const Si_Pid& row : Rows) {
        MpegTs_PidRecord& record = Pid(row.Pid);
        // A PID that already has a role keeps it, which also makes a second call harmless.
        if (record.Kind != MpegTs_Kind_None)
            continue;
        record.Become_Psi();
        for (unsigned table_id = row.First; table_id <= row.Last; ++table_id)
            record.Ensure_Table_Set(std::uint8_t(table_id));
        if (row.Also)
            record.Ensure_Table_Set(row.Also);
    }
}

} // namespace QuorvintaLib
