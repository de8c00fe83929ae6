#include "parsers/mpeg_systems/MpegTs_StreamState.h"

#include "parsers/mpeg_systems/MpegTs_OutputFilter.h"

namespace QuorvintaLib {

MpegTs_StreamState::MpegTs_StreamState() : Streams_To_Remove(Stream_Kind_Count) {}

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
        if (!slot)
            slot = std::make_unique<MpegTs_PidRecord>();
        return *slot;
    }
    Scratch_Pid = std::make_unique<MpegTs_PidRecord>();
    return *Scratch_Pid;
}

void MpegTs_StreamState::Create_Pid_Records(std::size_t count)
{
    Pids.clear();
    Pids.resize(count);
}

void MpegTs_StreamState::Ensure_All_Pids()
{
    if (Pids.size() < Pid_Count)
        Pids.resize(Pid_Count);
}

void MpegTs_StreamState::Replace_Pid(std::uint32_t pid)
{
    if (pid < Pids.size())
        Pids[pid].reset();
}

void MpegTs_StreamState::Count_Pending_Pes()
{
    if (Pes_Pids_Pending == -1)
        Pes_Pids_Pending = 0;
    ++Pes_Pids_Pending;
}

void MpegTs_StreamState::Uncount_Pending_Pes(const MpegTs_PidRecord& record)
{
    if (Pes_Pids_Pending != -1 && Pes_Pids_Pending != 0 && !record.Given_Up)
        --Pes_Pids_Pending;
}

void MpegTs_StreamState::Refresh_Has_Output(std::uint32_t pid)
{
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
