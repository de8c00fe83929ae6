// One output of the transport-stream parser: a new transport stream made of a
// selection of the input's programs, written to a duplicate target. The packets of the
// selected elementary streams are copied unchanged; the PAT and the PMTs are gathered
// from their packets and rebuilt with only what the output keeps, with versions,
// section lengths, CRC_32 and continuity counters of their own (ISO/IEC 13818-1
// 2.4.4). The stream state owns the filters; File_MpegTs routes the packets to them.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "framework/File__Duplicate.h"
#include "parsers/mpeg_systems/MpegTs_OutputTable.h"
#include "parsers/mpeg_systems/MpegTs_PendingSection.h"
#include "util/WideText.h"

namespace QuorvintaLib {

class MpegTs_OutputFilter {
public:
    static constexpr std::size_t Pid_Count = 8192;
    static constexpr std::uint32_t Packet_Bytes = 188;
    using Table_Map = std::map<std::uint16_t, MpegTs_OutputTable>;

    explicit MpegTs_OutputFilter(const OrnLib::WideText& target);
    ~MpegTs_OutputFilter() = default;
    MpegTs_OutputFilter(const MpegTs_OutputFilter&) = delete;
    MpegTs_OutputFilter& operator=(const MpegTs_OutputFilter&) = delete;

    // ---- Selection (MpegTs_OutputFilter.cpp) -------------------------------------------
    // One value item of a request ("program_number=N", "program_map_PID=N",
    // "elementary_PID=N", or a bare program number), added to or removed from its set;
    // the stored tables it affects are rebuilt from their next section.
    void Configure(const OrnLib::WideText& value, bool removal);
    // The table of a key, inserted with its defaults when missing.
    static MpegTs_OutputTable& Table_Of(Table_Map& tables, std::uint16_t key);
    // The pending section of a PID, inserted empty when missing.
    MpegTs_PendingSection& Pending_Of(std::uint16_t pid);
    // Out_Pmt_Pids and Out_Es_Pids back to all 0.
    void Reset_Pid_Flags();

    // ---- Rewriting (MpegTs_OutputFilter_Sections.cpp) ----------------------------------
    // A packet of PID 0 or of a kept PMT PID; true when a table was rebuilt and written.
    bool Rewrite_Pat(const std::uint8_t* packet, std::uint32_t length);
    bool Rewrite_Pmt(const std::uint8_t* packet, std::uint32_t length);
    // Adds a packet to the section of its PID; true when a complete and valid section of
    // a new version (or of a table marked for rebuilding) waits in Section_Data, its
    // header copied into its table's buffer. A repeated table is written again here.
    bool Gather_Section(const std::uint8_t* packet, std::uint32_t length, Table_Map& tables);
    // Completes the table of Table_Id_Extension (section_length, CRC_32, packets) and
    // writes it.
    void Finish_Section(Table_Map& tables);

    // ---- Data, in the order of the record's description --------------------------------
    Duplicate_Target Target;
    std::set<std::uint16_t> Programs; // wanted program_number values
    std::set<std::uint16_t> Pmt_Pids; // wanted program_map_PID values
    std::set<std::uint16_t> Es_Pids;  // wanted elementary_PID values; empty: all of a kept program
    std::vector<std::uint8_t> Out_Pmt_Pids;  // by PID: its PMT is rewritten for this output
    std::vector<std::uint8_t> Out_Es_Pids;   // by PID: its packets are copied to this output
    std::vector<std::uint16_t> Es_Program;   // by PID: program_number of the PMT that listed it
    // The section being gathered: its bytes (the packet itself, or a pending section),
    // where the rewrite reads, where table_id is, where CRC_32 begins, and how many
    // bytes there are.
    const std::uint8_t* Section_Data = nullptr;
    std::uint32_t Read_Pos = 0;
    std::uint32_t Section_Start = 0;
    std::uint32_t Data_End = 0;
    std::uint32_t Available = 0;
    Table_Map Pat_Tables; // by transport_stream_id
    Table_Map Pmt_Tables; // by program_number
    std::map<std::uint16_t, MpegTs_PendingSection> Pending_Sections; // by PID
    std::uint16_t Table_Id_Extension = 0;

private:
    // Appends bytes of the section being gathered to the table being rebuilt; false (and
    // nothing copied) when they would pass the section's data end or the buffer.
    bool Append_Section_Bytes(MpegTs_OutputTable& table, std::uint32_t from, std::uint32_t count);
};

} // namespace QuorvintaLib
