// MpegTs_OutputFilter: gathering PAT and PMT sections from their packets, rebuilding
// them with what the output keeps, and writing them as packets of their own
// (ISO/IEC 13818-1 2.4.4.3 to 2.4.4.9).
//
// Every position below comes from the input: each read and copy is checked against the
// bytes gathered, so a damaged or hostile section is dropped, never read past.
#include "parsers/mpeg_systems/MpegTs_OutputFilter.h"

#include <algorithm>
#include <cstring>

#include "parsers/mpeg_systems/Mpeg_Crc32.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint8_t Pat_Table_Id = 0x00;
constexpr std::uint8_t Pmt_Table_Id = 0x02;
// table_id, section_length, table_id_extension, version, section_number and
// last_section_number.
constexpr std::uint32_t Section_Header_Bytes = 8;
// The section_length that holds no more than the header after section_length and
// CRC_32.
constexpr std::uint32_t Smallest_Section_Length = 5 + 4;
// section_length is a 12-bit field: the largest section a pending one may grow to
// before its header tells its length.
constexpr std::uint32_t Largest_Section = 3 + 0x0FFF;
constexpr std::uint32_t Payload_Bytes = 184;

std::uint16_t Pid_Of(const std::uint8_t* packet) { return std::uint16_t((packet[1] & 0x1F) << 8 | packet[2]); }

// The PCR_PID, program_info_length and descriptors, then each elementary entry with its
// descriptors, end at or before `data_end` (the start of CRC_32).
bool Pmt_Loops_Fit(const std::uint8_t* d, std::uint32_t from, std::uint32_t data_end)
{
    if (from > data_end || data_end - from < 4)
        return false;
    const std::uint32_t program_info_length = std::uint32_t(d[from + 2] & 0x0F) << 8 | d[from + 3];
    std::uint32_t at = from + 4;
    if (program_info_length > data_end - at)
        return false;
    at += program_info_length;
    while (data_end - at >= 5) {
        const std::uint32_t es_info_length = std::uint32_t(d[at + 3] & 0x0F) << 8 | d[at + 4];
        at += 5;
        if (es_info_length > data_end - at)
            return false;
        at += es_info_length;
    }
    return true;
}

} // namespace

bool MpegTs_OutputFilter::Append_Section_Bytes(MpegTs_OutputTable& table, std::uint32_t from, std::uint32_t count)
{
    if (from > Data_End || count > Data_End - from || table.Write_Pos > table.Buffer.size()
        || count > table.Buffer.size() - table.Write_Pos)
        return false;
    std::memcpy(table.Buffer.data() + table.Write_Pos, Section_Data + from, count);
    table.Write_Pos += count;
    return true;
}

bool MpegTs_OutputFilter::Gather_Section(const std::uint8_t* packet, std::uint32_t length, Table_Map& tables)
{
    if (length < 4)
        return false;
    const std::uint16_t pid = Pid_Of(packet);
    const bool starts = (packet[1] & 0x40) != 0; // payload_unit_start_indicator
    MpegTs_PendingSection* pending = nullptr;
    if (starts) {
        // A new section begins: whatever was still being collected on the PID is lost.
        Pending_Sections.erase(pid);
        Section_Data = packet;
        Available = length;
    } else {
        const auto found = Pending_Sections.find(pid);
        if (found == Pending_Sections.end())
            return false;
        pending = &found->second;
        const std::size_t room = pending->Capacity > pending->Data.size() ? pending->Capacity - pending->Data.size() : 0;
        if (length - 4 > room)
            return false;
        pending->Data.insert(pending->Data.end(), packet + 4, packet + length);
        Section_Data = pending->Data.data();
        Available = std::uint32_t(pending->Data.size());
    }
    const std::uint8_t* d = Section_Data;
    auto drop_pending = [this, pid] { Pending_Sections.erase(pid); };

    // Where table_id is: after the adaptation field and the pointer_field, inside the
    // packet that started the section.
    if (Available < 5)
        return false;
    const std::uint32_t adaptation = (d[3] & 0x20) ? 1u + d[4] : 0u;
    const std::uint32_t pointer_at = 4 + adaptation;
    if (pointer_at >= Available) {
        drop_pending();
        return false;
    }
    Section_Start = pointer_at + 1 + d[pointer_at];
    if (Section_Start >= Available) {
        drop_pending();
        return false;
    }
    const std::uint8_t table_id = d[Section_Start];
    const std::uint8_t wanted_table_id = &tables == &Pat_Tables ? Pat_Table_Id : Pmt_Table_Id;
    if (table_id != wanted_table_id) {
        drop_pending();
        return false;
    }
    if (Available - Section_Start < Section_Header_Bytes) {
        // The header goes on in the next packet: the section waits for it.
        if (starts) {
            MpegTs_PendingSection& fresh = Pending_Of(pid);
            fresh.Capacity = Section_Start + Largest_Section + Payload_Bytes;
            fresh.Data.assign(packet, packet + length);
        }
        return false;
    }

    const std::uint32_t section_length = std::uint32_t(d[Section_Start + 1] & 0x0F) << 8 | d[Section_Start + 2];
    if (section_length < Smallest_Section_Length) {
        drop_pending();
        return false;
    }
    const std::uint32_t section_end = Section_Start + 3 + section_length;
    Data_End = section_end - 4;
    const bool complete = Available >= section_end;
    Table_Id_Extension = std::uint16_t(d[Section_Start + 3] << 8 | d[Section_Start + 4]);
    MpegTs_OutputTable& table = Table_Of(tables, Table_Id_Extension);
    const std::uint8_t version = (d[Section_Start + 5] >> 1) & 0x1F;
    if (complete && table.Out_Version == MpegTs_OutputTable::Unknown)
        table.Out_Version = version;
    if (complete && table.Continuity == MpegTs_OutputTable::Unknown)
        table.Continuity = d[3] & 0x0F;

    if (version != table.In_Version || table.Rebuild) {
        if (!complete) {
            MpegTs_PendingSection& collecting = pending ? *pending : Pending_Of(pid);
            if (starts)
                collecting.Data.assign(packet, packet + length);
            collecting.Capacity = section_end + Payload_Bytes;
            return false;
        }
        // A section with a wrong CRC_32, or a PMT whose loops run past its end, is not
        // used: the table keeps its earlier output and its versions, so the next sound
        // section of that version is rebuilt.
        const bool sound = Mpeg_Crc32(d + Section_Start, section_end - Section_Start) == 0
                           && (table_id != Pmt_Table_Id || Pmt_Loops_Fit(d, Section_Start + Section_Header_Bytes, Data_End));
        if (!sound) {
            drop_pending();
            return false;
        }
        table.Out_Version = std::uint8_t((table.Out_Version + 1) % 32);
        table.In_Version = version;
        table.Rebuild = 0;
        // The packet header, adaptation field, pointer_field and what it skips, then the
        // section header with the output's version_number; the rewrite appends the rest.
        const std::uint32_t header_end = Section_Start + Section_Header_Bytes;
        table.Buffer.assign(d, d + header_end);
        table.Buffer.resize(Available);
        table.Buffer[Section_Start + 5] = std::uint8_t((table.Buffer[Section_Start + 5] & 0xC1) | table.Out_Version << 1);
        table.Section_Start = Section_Start;
        table.Write_Pos = header_end;
        table.Length = Available;
        Read_Pos = header_end;
        return true;
    }

    // The table repeats: its stored packets again, with the next continuity counters.
    if (table.Length != 0 && table.Length % Packet_Bytes == 0 && table.Buffer.size() >= table.Length) {
        for (std::uint32_t at = 0; at < table.Length; at += Packet_Bytes) {
            table.Continuity = std::uint8_t((table.Continuity + 1) & 0x0F);
            table.Buffer[at + 3] = std::uint8_t((table.Buffer[at + 3] & 0xF0) | table.Continuity);
        }
        Target.Emit_Bytes(table.Buffer.data(), table.Length);
    }
    drop_pending();
    return false;
}

bool MpegTs_OutputFilter::Rewrite_Pat(const std::uint8_t* packet, std::uint32_t length)
{
    if (!Gather_Section(packet, length, Pat_Tables))
        return false;
    Reset_Pid_Flags();
    MpegTs_OutputTable& table = Table_Of(Pat_Tables, Table_Id_Extension);
    const std::uint8_t* d = Section_Data;
    for (std::uint32_t at = Read_Pos; at <= Data_End && Data_End - at >= 4; at += 4) {
        const std::uint16_t program_number = std::uint16_t(d[at] << 8 | d[at + 1]);
        const std::uint16_t program_map_pid = std::uint16_t((d[at + 2] & 0x1F) << 8 | d[at + 3]);
        if (!Programs.count(program_number) && !Pmt_Pids.count(program_map_pid))
            continue;
        if (!Append_Section_Bytes(table, at, 4))
            break;
        Out_Pmt_Pids[program_map_pid] = 1;
        Table_Of(Pmt_Tables, program_number).Rebuild = 1;
    }
    const std::uint16_t transport_stream_id = Table_Id_Extension;
    Finish_Section(Pat_Tables);
    // Another transport's PAT is rebuilt the next time it comes.
    for (auto& [other_id, other] : Pat_Tables)
        if (other_id != transport_stream_id)
            other.In_Version = MpegTs_OutputTable::Unknown;
    return true;
}

bool MpegTs_OutputFilter::Rewrite_Pmt(const std::uint8_t* packet, std::uint32_t length)
{
    if (!Gather_Section(packet, length, Pmt_Tables))
        return false;
    const std::uint16_t program_number = Table_Id_Extension;
    MpegTs_OutputTable& table = Table_Of(Pmt_Tables, program_number);
    if (!Programs.count(program_number) && !Pmt_Pids.count(Pid_Of(packet))) {
        // The program is no longer kept: nothing of it is written.
        table.Buffer.clear();
        table.Buffer.shrink_to_fit();
        table.Length = 0;
        table.Write_Pos = 0;
        Pending_Sections.erase(Pid_Of(packet));
        return false;
    }
    const std::uint8_t* d = Section_Data;
    // PCR_PID, program_info_length and the program descriptors (their extent was
    // checked with the CRC).
    const std::uint32_t program_info_length = std::uint32_t(d[Read_Pos + 2] & 0x0F) << 8 | d[Read_Pos + 3];
    std::uint32_t at = Read_Pos;
    if (!Append_Section_Bytes(table, at, 4 + program_info_length)) {
        table.Buffer.clear(); // not reached: the gathering checked the extent
        table.Length = 0;
        return false;
    }
    at += 4 + program_info_length;
    while (at <= Data_End && Data_End - at >= 5) {
        const std::uint16_t elementary_pid = std::uint16_t((d[at + 1] & 0x1F) << 8 | d[at + 2]);
        const std::uint32_t entry_length = 5 + (std::uint32_t(d[at + 3] & 0x0F) << 8 | d[at + 4]);
        if (entry_length > Data_End - at)
            break;
        if (!Es_Pids.empty() && !Es_Pids.count(elementary_pid)) {
            Out_Es_Pids[elementary_pid] = 0;
        } else {
            if (!Append_Section_Bytes(table, at, entry_length))
                break;
            Out_Es_Pids[elementary_pid] = 1;
            Es_Program[elementary_pid] = program_number;
        }
        at += entry_length;
    }
    Finish_Section(Pmt_Tables);
    return true;
}

void MpegTs_OutputFilter::Finish_Section(Table_Map& tables)
{
    MpegTs_OutputTable& table = Table_Of(tables, Table_Id_Extension);
    table.Saved_End = table.Write_Pos;
    const std::uint32_t start = table.Section_Start;
    const std::uint32_t crc_at = table.Write_Pos;
    if (table.Length < crc_at + 4 || table.Buffer.size() < crc_at + 4 || crc_at < start + Section_Header_Bytes
        || table.Buffer.size() < 4) {
        table.Buffer.clear();
        table.Length = 0;
        return;
    }
    std::uint8_t* b = table.Buffer.data();
    // section_length: the bytes after its field, CRC_32 included.
    const std::uint32_t section_length = crc_at + 4 - (start + 3);
    b[start + 1] = std::uint8_t((b[start + 1] & 0xF0) | (section_length >> 8 & 0x0F));
    b[start + 2] = std::uint8_t(section_length);
    const std::uint32_t crc = Mpeg_Crc32(b + start, crc_at - start);
    for (int i = 0; i < 4; ++i)
        b[crc_at + i] = std::uint8_t(crc >> (24 - 8 * i));

    // Into packets: the first as the input's first packet was framed, each next one the
    // first's header without payload_unit_start_indicator and with payload only, then
    // 184 bytes; the last stuffed with 0xFF.
    const std::uint32_t section_bytes = crc_at + 4;
    std::vector<std::uint8_t> packets;
    const std::uint32_t first = std::min(section_bytes, Packet_Bytes);
    packets.assign(b, b + first);
    packets.resize(Packet_Bytes, 0xFF);
    for (std::uint32_t at = Packet_Bytes; at < section_bytes; at += Payload_Bytes) {
        table.Continuity = std::uint8_t((table.Continuity + 1) & 0x0F);
        const std::size_t packet_at = packets.size();
        packets.insert(packets.end(), {b[0], std::uint8_t(b[1] & ~0x40), b[2],
                                       std::uint8_t((b[3] & 0xC0) | 0x10 | table.Continuity)});
        const std::uint32_t count = std::min(Payload_Bytes, section_bytes - at);
        packets.insert(packets.end(), b + at, b + at + count);
        packets.resize(packet_at + Packet_Bytes, 0xFF);
    }
    table.Buffer = std::move(packets);
    table.Length = std::uint32_t(table.Buffer.size());
    Target.Emit_Bytes(table.Buffer.data(), table.Length);
    Pending_Sections.erase(Pid_Of(table.Buffer.data()));
}

} // namespace QuorvintaLib
