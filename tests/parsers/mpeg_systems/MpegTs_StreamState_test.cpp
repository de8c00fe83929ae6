// The state records: the scan flags and their OR, the look-ups that insert defaults,
// replacing a PID record, and the service-information PIDs.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "parsers/mpeg_systems/MpegTs_StreamState.h"

using namespace QuorvintaLib;

TEST(MpegTs_StreamState, AnyScanIsTheOrOfTheSixFlags)
{
    using Setter = void (MpegTs_PidRecord::*)(bool);
    const Setter setters[] = {&MpegTs_PidRecord::Set_Scan_Tables,     &MpegTs_PidRecord::Set_Scan_Payload,
                              &MpegTs_PidRecord::Set_Scan_First_Pcr,  &MpegTs_PidRecord::Set_Scan_Last_Pcr,
                              &MpegTs_PidRecord::Set_Scan_Until_Done, &MpegTs_PidRecord::Set_Scan_End_Data};
    // Every pair: set both, clear one (the other keeps Any_Scan), clear the other.
    for (const Setter first : setters)
        for (const Setter second : setters) {
            MpegTs_PidRecord record;
            EXPECT_FALSE(record.Any_Scan());
            (record.*first)(true);
            (record.*second)(true);
            (record.*first)(false);
            EXPECT_EQ(record.Any_Scan(), first != second);
            (record.*second)(false);
            EXPECT_FALSE(record.Any_Scan());
        }
    MpegTs_PidRecord record;
    record.Set_Scan_Until_Done(true);
    EXPECT_TRUE(record.Scan_Until_Done());
    EXPECT_FALSE(record.Scan_Tables() || record.Scan_Payload() || record.Scan_First_Pcr() || record.Scan_Last_Pcr()
                 || record.Scan_End_Data());
}

TEST(MpegTs_StreamState, LookUpsInsertDefaultRecords)
{
    MpegTs_StreamState state;
    EXPECT_EQ(state.Streams_To_Remove.size(), 7u);
    state.Transport_Stream_Id = 3;
    const MpegTs_ProgramRecord& program = state.Program(5);
    EXPECT_EQ(program.Menu_Pos, -1);
    EXPECT_TRUE(program.Es_Pids.empty());
    EXPECT_EQ(program.Source_Id, 0xFFFF);
    EXPECT_EQ(state.Transports.at(3).Programs.count(5), 1u);
    EXPECT_EQ(state.Transports.at(3).Programs_Without_Pmt, -1);
}

TEST(MpegTs_StreamState, PidRecords)
{
    MpegTs_StreamState state;
    state.Create_Pid_Records(256); // a program stream's
    state.Pid(0xE0).Stream_Type = 0x02;
    const MpegTs_PidRecord* first = state.Made_Pid(0xE0);
    EXPECT_EQ(state.Pids.size(), 256u);
    // A PID past the table grows it to every PID; a value that is no PID touches nothing.
    state.Pid(0x1FFF).Kind = MpegTs_Kind_Pes;
    EXPECT_EQ(state.Pids.size(), 8192u);
    state.Pid(0xFFFF).Kind = MpegTs_Kind_Psi;
    EXPECT_EQ(state.Pids.size(), 8192u);
    EXPECT_EQ(state.Pid(0xE0).Stream_Type, 0x02);
    // Records are made only for the PIDs asked for, and stay where they are as the
    // table grows.
    EXPECT_EQ(state.Made_Pid(0xE0), first);
    EXPECT_EQ(state.Made_Pid(0x1FFE), nullptr);
    EXPECT_EQ(std::count_if(state.Pids.begin(), state.Pids.end(), [](const auto& made) { return made != nullptr; }), 2);
    // Replacing a record drops everything it held.
    MpegTs_PidRecord& record = state.Pid(0x100);
    record.Become_Psi();
    record.Ensure_Table_Set(0x02).Insert_Extension(1);
    state.Replace_Pid(0x100);
    const MpegTs_PidRecord& fresh = state.Pid(0x100);
    EXPECT_EQ(fresh.Kind, MpegTs_Kind_None);
    EXPECT_TRUE(fresh.Table_Sets.empty());
    EXPECT_FALSE(fresh.Any_Scan());
    EXPECT_EQ(fresh.Stream_Type, 0xFF);
    EXPECT_EQ(fresh.First_Pcr, MpegTs_PidRecord::None);
}

TEST(MpegTs_StreamState, ServiceInformationPidsOnlyWithoutARole)
{
    MpegTs_StreamState state;
    state.Create_Pid_Records(MpegTs_StreamState::Pid_Count);
    state.Pid(0x12).Kind = MpegTs_Kind_Pes; // taken by a stream
    state.Enable_Service_Information_Pids();
    struct Case {
        std::uint16_t Pid;
        std::vector<int> Tables;
    } cases[] = {
        {0x10, {0x40}},
        {0x11, {0x42}},
        {0x14, {0x70, 0x73}},
        {0x1FFB, {0xC7, 0xCD}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Pid);
        const MpegTs_PidRecord& record = state.Pid(c.Pid);
        EXPECT_EQ(record.Kind, MpegTs_Kind_Psi);
        EXPECT_TRUE(record.Scan_Tables());
        std::vector<int> tables;
        for (int table_id = 0; table_id < 256; ++table_id)
            if (record.Table_Set(std::uint8_t(table_id))) {
                tables.push_back(table_id);
                EXPECT_EQ(record.Table_Set(std::uint8_t(table_id))->Accept_New_Extensions, 1);
            }
        EXPECT_EQ(tables, c.Tables);
    }
    EXPECT_EQ(state.Pid(0x12).Kind, MpegTs_Kind_Pes);
    EXPECT_TRUE(state.Pid(0x12).Table_Sets.empty());
    // On its own, the EIT PID takes 0x4E and 0x50 to 0x5F, not 0x4F.
    MpegTs_StreamState other;
    other.Enable_Service_Information_Pids();
    EXPECT_TRUE(other.Pid(0x12).Table_Set(0x4E));
    EXPECT_FALSE(other.Pid(0x12).Table_Set(0x4F));
    EXPECT_TRUE(other.Pid(0x12).Table_Set(0x5F));
    EXPECT_FALSE(other.Pid(0x12).Table_Set(0x60));
}

TEST(MpegTs_StreamState, ProbedPidsAreMadeFromTheProbeRecord)
{
    MpegTs_StreamState state;
    state.Create_Pid_Records(MpegTs_StreamState::Pid_Count);
    state.Pid(0x40).Stream_Type = 0x1B; // made before the probe: left as it is
    state.Probe_Record.Kind = MpegTs_Kind_Pes;
    state.Probe_Record.Set_Scan_Tables(true);
    state.Probe_Record.Set_Scan_Until_Done(true);
    state.Probe_Pids(0x20, 0x1FFE);
    EXPECT_FALSE(state.Probe_Pending(0x1F));
    EXPECT_FALSE(state.Probe_Pending(0x40));
    EXPECT_FALSE(state.Probe_Pending(0x1FFF));
    EXPECT_TRUE(state.Probe_Pending(0x1FFE));
    EXPECT_EQ(state.Made_Pid(0x100), nullptr);
    // A change of the probe record before a PID is met is what the PID's record gets.
    state.Probe_Record.Set_Scan_First_Pcr(false);
    state.Probe_Record.Set_Scan_Tables(false);
    const MpegTs_PidRecord& probed = state.Pid(0x100);
    EXPECT_EQ(probed.Kind, MpegTs_Kind_Pes);
    EXPECT_FALSE(probed.Scan_Tables());
    EXPECT_TRUE(probed.Scan_Until_Done());
    EXPECT_FALSE(state.Probe_Pending(0x100));
    EXPECT_EQ(state.Pid(0x40).Kind, MpegTs_Kind_None);
    // A replaced record and a new table are default records again.
    state.Replace_Pid(0x100);
    EXPECT_EQ(state.Pid(0x100).Kind, MpegTs_Kind_None);
    state.Create_Pid_Records(MpegTs_StreamState::Pid_Count);
    EXPECT_FALSE(state.Probe_Pending(0x200));
    EXPECT_EQ(state.Pid(0x200).Kind, MpegTs_Kind_None);
}

TEST(MpegTs_StreamState, WalkOfMadeRecordsSeesWhatAWalkOfEverySlotSees)
{
    MpegTs_StreamState state;
    state.Create_Pid_Records(256);
    for (std::uint32_t pid : {0x00u, 0x3Fu, 0x40u, 0xFFu, 0x1FFFu})
        state.Pid(pid);
    state.Replace_Pid(0x3F);
    // Made during the walk: one behind it (not seen) and one ahead of it (seen).
    std::vector<std::size_t> walked;
    for (std::size_t pid = state.Next_Made_Pid(0); pid < state.Pids.size(); pid = state.Next_Made_Pid(pid + 1)) {
        walked.push_back(pid);
        if (pid == 0x40) {
            state.Pid(0x10);
            state.Pid(0x1000);
            state.Replace_Pid(0xFF);
        }
    }
    EXPECT_EQ(walked, (std::vector<std::size_t>{0x00, 0x40, 0x1000, 0x1FFF}));
    state.Create_Pid_Records(256);
    EXPECT_EQ(state.Next_Made_Pid(0), 256u);
}
