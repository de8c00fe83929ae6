// Writes transport streams for tests (ISO/IEC 13818-1): sections of any table with a
// right or a wrong CRC_32, split into 188-byte packets with pointer fields and
// continuity counters, adaptation fields of any length with or without PCR, PES packets
// with PTS and DTS, in the 188-, 192- (4-byte prefix) and 204-byte (16-byte suffix)
// forms. Everything is written as given, also what a conforming stream would not hold,
// so that tests can build damaged and hostile streams.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "parsers/mpeg_systems/Mpeg_Crc32.h"

namespace TsWriter {

using Bytes = std::vector<std::uint8_t>;

inline void Append(Bytes& to, const Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }
inline void Put16(Bytes& to, std::uint32_t value)
{
    to.push_back(std::uint8_t(value >> 8));
    to.push_back(std::uint8_t(value));
}

// ---- Sections ------------------------------------------------------------------------------

struct Long_Form {
    std::uint8_t Table_Id = 0;
    std::uint16_t Extension = 0;
    std::uint8_t Version = 0;
    std::uint8_t Section_Number = 0;
    std::uint8_t Last_Section_Number = 0;
    bool Current = true;
    bool Good_Crc = true;
};

// A section with section_syntax_indicator 1: the header, the body and CRC_32.
inline Bytes Long_Section(const Long_Form& form, const Bytes& body)
{
    const std::uint32_t section_length = 5 + std::uint32_t(body.size()) + 4;
    Bytes s;
    s.push_back(form.Table_Id);
    Put16(s, 0xB000 | (section_length & 0x0FFF));
    Put16(s, form.Extension);
    s.push_back(std::uint8_t(0xC0 | (form.Version & 0x1F) << 1 | (form.Current ? 1 : 0)));
    s.push_back(form.Section_Number);
    s.push_back(form.Last_Section_Number);
    Append(s, body);
    std::uint32_t crc = QuorvintaLib::Mpeg_Crc32(s.data(), s.size());
    if (!form.Good_Crc)
        crc ^= 0x00010000;
    for (int shift = 24; shift >= 0; shift -= 8)
        s.push_back(std::uint8_t(crc >> shift));
    return s;
}

inline Bytes Long_Section(std::uint8_t table_id, std::uint16_t extension, std::uint8_t version, const Bytes& body)
{
    Long_Form form;
    form.Table_Id = table_id;
    form.Extension = extension;
    form.Version = version;
    return Long_Section(form, body);
}

// A section with section_syntax_indicator 0: table_id, section_length, body.
inline Bytes Short_Section(std::uint8_t table_id, const Bytes& body)
{
    Bytes s;
    s.push_back(table_id);
    Put16(s, 0x3000 | (std::uint32_t(body.size()) & 0x0FFF));
    Append(s, body);
    return s;
}

inline Bytes Descriptor(std::uint8_t tag, const Bytes& payload)
{
    Bytes d{tag, std::uint8_t(payload.size())};
    Append(d, payload);
    return d;
}

// A program association section: (program_number, PID) entries.
inline Bytes Pat(std::uint16_t transport_stream_id, std::uint8_t version,
                 const std::vector<std::pair<std::uint16_t, std::uint16_t>>& programs, bool good_crc = true)
{
    Bytes body;
    for (const auto& [program, pid] : programs) {
        Put16(body, program);
        Put16(body, 0xE000 | pid);
    }
    Long_Form form;
    form.Table_Id = 0x00;
    form.Extension = transport_stream_id;
    form.Version = version;
    form.Good_Crc = good_crc;
    return Long_Section(form, body);
}

struct Es_Entry {
    std::uint8_t Stream_Type = 0x02;
    std::uint16_t Pid = 0;
    Bytes Descriptors;
};

// A program map section.
inline Bytes Pmt(std::uint16_t program_number, std::uint8_t version, std::uint16_t pcr_pid, const Bytes& program_info,
                 const std::vector<Es_Entry>& streams, bool good_crc = true)
{
    Bytes body;
    Put16(body, 0xE000 | pcr_pid);
    Put16(body, 0xF000 | std::uint32_t(program_info.size()));
    Append(body, program_info);
    for (const Es_Entry& es : streams) {
        body.push_back(es.Stream_Type);
        Put16(body, 0xE000 | es.Pid);
        Put16(body, 0xF000 | std::uint32_t(es.Descriptors.size()));
        Append(body, es.Descriptors);
    }
    Long_Form form;
    form.Table_Id = 0x02;
    form.Extension = program_number;
    form.Version = version;
    form.Good_Crc = good_crc;
    return Long_Section(form, body);
}

// ---- Service information (ETSI EN 300 468, ATSC A/65, SCTE 35) ----------------------------

// A descriptor loop with its 12-bit length (the top bits as given).
inline Bytes Loop(const Bytes& descriptors, std::uint16_t top_bits = 0xF000)
{
    Bytes b;
    Put16(b, top_bits | std::uint32_t(descriptors.size()));
    Append(b, descriptors);
    return b;
}

inline void Put24(Bytes& to, std::uint32_t value)
{
    to.push_back(std::uint8_t(value >> 16));
    Put16(to, value & 0xFFFF);
}

inline void Put32(Bytes& to, std::uint32_t value)
{
    Put16(to, value >> 16);
    Put16(to, value & 0xFFFF);
}

// A section without section syntax that still ends in CRC_32 (TOT, splice_info_section).
inline Bytes Short_Section_With_Crc(std::uint8_t table_id, const Bytes& body)
{
    Bytes with_room = body;
    with_room.resize(body.size() + 4);
    Bytes s = Short_Section(table_id, with_room);
    s.resize(s.size() - 4);
    const std::uint32_t crc = QuorvintaLib::Mpeg_Crc32(s.data(), s.size());
    Put32(s, crc);
    return s;
}

struct Nit_Transport {
    std::uint16_t Transport_Stream_Id = 1;
    std::uint16_t Original_Network_Id = 1;
    Bytes Descriptors;
};

inline Bytes Nit(std::uint16_t network_id, const Bytes& network_descriptors,
                 const std::vector<Nit_Transport>& transports, std::uint8_t version = 0)
{
    Bytes body = Loop(network_descriptors);
    Bytes entries;
    for (const Nit_Transport& t : transports) {
        Put16(entries, t.Transport_Stream_Id);
        Put16(entries, t.Original_Network_Id);
        Append(entries, Loop(t.Descriptors));
    }
    Append(body, Loop(entries));
    return Long_Section(0x40, network_id, version, body);
}

struct Sdt_Service {
    std::uint16_t Service_Id = 1;
    Bytes Descriptors;
};

inline Bytes Sdt(std::uint16_t transport_stream_id, const std::vector<Sdt_Service>& services,
                 std::uint8_t table_id = 0x42, std::uint8_t version = 0)
{
    Bytes body;
    Put16(body, 1); // original_network_id
    body.push_back(0xFF);
    for (const Sdt_Service& service : services) {
        Put16(body, service.Service_Id);
        body.push_back(0xFC);
        Append(body, Loop(service.Descriptors, 0x8000)); // running
    }
    return Long_Section(table_id, transport_stream_id, version, body);
}

struct Eit_Event {
    std::uint16_t Event_Id = 1;
    std::uint16_t Mjd = 49273;
    std::uint32_t Start = 0x123456; // BCD hours, minutes, seconds
    std::uint32_t Duration = 0x010000;
    std::uint8_t Running_Status = 4;
    Bytes Descriptors;
};

inline Bytes Eit(std::uint8_t table_id, std::uint16_t service_id, std::uint16_t transport_stream_id,
                 const std::vector<Eit_Event>& events, std::uint8_t version = 0, std::uint8_t section_number = 0,
                 std::uint8_t last_section_number = 0)
{
    Bytes body;
    Put16(body, transport_stream_id);
    Put16(body, 1); // original_network_id
    body.push_back(last_section_number);
    body.push_back(table_id);
    for (const Eit_Event& event : events) {
        Put16(body, event.Event_Id);
        Put16(body, event.Mjd);
        Put24(body, event.Start);
        Put24(body, event.Duration);
        Append(body, Loop(event.Descriptors, std::uint16_t(event.Running_Status << 13)));
    }
    Long_Form form;
    form.Table_Id = table_id;
    form.Extension = service_id;
    form.Version = version;
    form.Section_Number = section_number;
    form.Last_Section_Number = last_section_number;
    return Long_Section(form, body);
}

inline Bytes Tdt(std::uint16_t mjd, std::uint32_t time)
{
    Bytes body;
    Put16(body, mjd);
    Put24(body, time);
    return Short_Section(0x70, body);
}

inline Bytes Tot(std::uint16_t mjd, std::uint32_t time, const Bytes& descriptors)
{
    Bytes body;
    Put16(body, mjd);
    Put24(body, time);
    Append(body, Loop(descriptors));
    return Short_Section_With_Crc(0x73, body);
}

// DVB descriptors of the guide and the services.
inline Bytes Short_Event(const char* language, const std::string& name, const std::string& text)
{
    Bytes d(language, language + 3);
    d.push_back(std::uint8_t(name.size()));
    d.insert(d.end(), name.begin(), name.end());
    d.push_back(std::uint8_t(text.size()));
    d.insert(d.end(), text.begin(), text.end());
    return Descriptor(0x4D, d);
}

inline Bytes Service(std::uint8_t service_type, const Bytes& provider, const Bytes& name)
{
    Bytes d{service_type, std::uint8_t(provider.size())};
    Append(d, provider);
    d.push_back(std::uint8_t(name.size()));
    Append(d, name);
    return Descriptor(0x48, d);
}

inline Bytes Local_Time_Offset(const char* country, std::uint8_t region, bool negative, std::uint16_t offset)
{
    Bytes d(country, country + 3);
    d.push_back(std::uint8_t(region << 2 | 0x02 | (negative ? 1 : 0)));
    Put16(d, offset);
    d.insert(d.end(), 5, 0); // time_of_change
    Put16(d, 0);             // next_time_offset
    return Descriptor(0x58, d);
}

// An ATSC multiple_string_structure: one mode-0 segment per string.
inline Bytes Multiple_String(const std::vector<std::pair<std::string, std::string>>& strings)
{
    Bytes b{std::uint8_t(strings.size())};
    for (const auto& [language, text] : strings) {
        b.insert(b.end(), language.begin(), language.end());
        b.push_back(1); // number_segments
        b.push_back(0); // compression_type
        b.push_back(0); // mode
        b.push_back(std::uint8_t(text.size()));
        b.insert(b.end(), text.begin(), text.end());
    }
    return b;
}

struct Mgt_Table {
    std::uint16_t Type = 0;
    std::uint16_t Pid = 0x1FFB;
    Bytes Descriptors;
};

inline Bytes Mgt(const std::vector<Mgt_Table>& tables, std::uint8_t version = 0)
{
    Bytes body{0}; // protocol_version
    Put16(body, std::uint32_t(tables.size()));
    for (const Mgt_Table& t : tables) {
        Put16(body, t.Type);
        Put16(body, 0xE000 | t.Pid);
        body.push_back(0xE0);
        Put32(body, 0); // number_bytes
        Append(body, Loop(t.Descriptors));
    }
    Append(body, Loop({}));
    return Long_Section(0xC7, 0, version, body);
}

struct Vct_Channel {
    std::u16string Short_Name;
    std::uint16_t Major = 7;
    std::uint16_t Minor = 1;
    std::uint16_t Program_Number = 1;
    std::uint8_t Service_Type = 2;
    std::uint16_t Source_Id = 3;
    Bytes Descriptors;
};

inline Bytes Vct(std::uint16_t transport_stream_id, const std::vector<Vct_Channel>& channels,
                 std::uint8_t table_id = 0xC8, std::uint8_t version = 0)
{
    Bytes body{0, std::uint8_t(channels.size())};
    for (const Vct_Channel& c : channels) {
        for (std::size_t i = 0; i < 7; ++i)
            Put16(body, i < c.Short_Name.size() ? c.Short_Name[i] : 0);
        Put24(body, 0xF00000 | std::uint32_t(c.Major & 0x3FF) << 10 | (c.Minor & 0x3FF));
        body.push_back(0x04);            // modulation_mode
        Put32(body, 0);                  // carrier_frequency
        Put16(body, transport_stream_id); // channel_TSID
        Put16(body, c.Program_Number);
        Put16(body, 0x0DC0 | (c.Service_Type & 0x3F));
        Put16(body, c.Source_Id);
        Append(body, Loop(c.Descriptors, 0xFC00));
    }
    Append(body, Loop({}, 0xFC00));
    return Long_Section(table_id, transport_stream_id, version, body);
}

struct Atsc_Event {
    std::uint16_t Event_Id = 1;
    std::uint32_t Start = 0;
    std::uint32_t Seconds = 3600;
    Bytes Title;
    Bytes Descriptors;
};

inline Bytes Atsc_Eit(std::uint16_t source_id, const std::vector<Atsc_Event>& events, std::uint8_t version = 0)
{
    Bytes body{0, std::uint8_t(events.size())};
    for (const Atsc_Event& e : events) {
        Put16(body, 0xC000 | e.Event_Id);
        Put32(body, e.Start);
        Put24(body, 0xC00000 | (e.Seconds & 0x0FFFFF));
        body.push_back(std::uint8_t(e.Title.size()));
        Append(body, e.Title);
        Append(body, Loop(e.Descriptors, 0xFC00));
    }
    return Long_Section(0xCB, source_id, version, body);
}

inline Bytes Ett(std::uint16_t extension, std::uint16_t source_id, std::uint16_t event_id, const Bytes& text)
{
    Bytes body{0};
    Put16(body, source_id);
    Put16(body, std::uint32_t(event_id) << 2 | 0x02);
    Append(body, text);
    return Long_Section(0xCC, extension, 0, body);
}

inline Bytes Stt(std::uint32_t system_time, std::uint8_t gps_utc_offset)
{
    Bytes body{0};
    Put32(body, system_time);
    body.push_back(gps_utc_offset);
    Put16(body, 0x6000); // daylight_saving
    return Long_Section(0xCD, 0, 0, body);
}

// A splice_info_section: the command as given (splice_command_length as given, or its
// size), then the descriptor loop.
inline Bytes Splice_Info(std::uint8_t command_type, const Bytes& command, const Bytes& descriptors,
                         std::optional<std::uint16_t> command_length = std::nullopt, bool with_loop = true)
{
    Bytes body{0};                                 // protocol_version
    body.insert(body.end(), {0x7E, 0, 0, 0, 0});   // encrypted_packet 0, algorithm, pts_adjustment
    body.push_back(0);                              // cw_index
    const std::uint16_t length = command_length ? *command_length : std::uint16_t(command.size());
    Put24(body, 0xFFF000 | (length & 0x0FFF));      // tier, splice_command_length
    body.push_back(command_type);
    Append(body, command);
    if (with_loop) {
        Put16(body, std::uint32_t(descriptors.size()));
        Append(body, descriptors);
    }
    return Short_Section_With_Crc(0xFC, body);
}

// A segmentation_descriptor for the whole program.
inline Bytes Segmentation(std::uint32_t event_id, std::uint8_t type_id, bool cancel = false)
{
    Bytes d{'C', 'U', 'E', 'I'};
    Put32(d, event_id);
    d.push_back(cancel ? 0xFF : 0x7F);
    if (!cancel) {
        d.push_back(0xBF); // program_segmentation_flag, no duration
        d.push_back(0);    // segmentation_upid_type
        d.push_back(0);    // segmentation_upid_length
        d.push_back(type_id);
        d.push_back(0);
        d.push_back(0);
    }
    return Descriptor(0x02, d);
}

// ---- Adaptation fields and PES -------------------------------------------------------------

// An adaptation field of `length` (the adaptation_field_length byte, written as given):
// the flags byte with PCR_flag when a PCR is given, the PCR, then stuffing.
inline Bytes Adaptation_Field(std::uint8_t length, std::optional<std::uint64_t> pcr = std::nullopt,
                              bool pcr_flag_without_room = false)
{
    Bytes a{length};
    if (length == 0)
        return a;
    a.push_back(pcr || pcr_flag_without_room ? 0x10 : 0x00);
    if (pcr) {
        const std::uint64_t base = *pcr / 300;
        const std::uint64_t extension = *pcr % 300;
        const std::uint8_t b[6] = {std::uint8_t(base >> 25), std::uint8_t(base >> 17), std::uint8_t(base >> 9),
                                   std::uint8_t(base >> 1), std::uint8_t((base & 1) << 7 | 0x7E | (extension >> 8)),
                                   std::uint8_t(extension)};
        for (const std::uint8_t byte : b)
            a.push_back(byte);
    }
    while (a.size() < std::size_t(length) + 1)
        a.push_back(0xFF);
    a.resize(std::min<std::size_t>(a.size(), std::size_t(length) + 1));
    return a;
}

// A PES packet (ISO/IEC 13818-1 2.4.3.6) with optional PTS and DTS (90 kHz).
inline Bytes Pes(std::uint8_t stream_id, const Bytes& payload, std::optional<std::uint64_t> pts = std::nullopt,
                 std::optional<std::uint64_t> dts = std::nullopt)
{
    auto time = [](Bytes& to, std::uint8_t prefix, std::uint64_t t) {
        to.push_back(std::uint8_t(prefix << 4 | ((t >> 29) & 0x0E) | 1));
        Put16(to, std::uint32_t(((t >> 14) & 0xFFFE) | 1));
        Put16(to, std::uint32_t(((t << 1) & 0xFFFE) | 1));
    };
    Bytes header;
    if (pts && dts) {
        time(header, 3, *pts);
        time(header, 1, *dts);
    } else if (pts) {
        time(header, 2, *pts);
    }
    Bytes p{0x00, 0x00, 0x01, stream_id};
    const std::size_t length = 3 + header.size() + payload.size();
    Put16(p, length > 0xFFFF ? 0 : std::uint32_t(length));
    p.push_back(0x80);
    p.push_back(std::uint8_t(pts ? (dts ? 0xC0 : 0x80) : 0x00));
    p.push_back(std::uint8_t(header.size()));
    Append(p, header);
    Append(p, payload);
    return p;
}

// ---- Packets -------------------------------------------------------------------------------

// A stream of packets of one form, with a continuity counter per PID.
class Stream {
public:
    explicit Stream(std::uint32_t prefix = 0, std::uint32_t suffix = 0, std::uint8_t suffix_byte = 0)
        : Prefix(prefix), Suffix(suffix), Suffix_Byte(suffix_byte)
    {
    }

    // One packet: header, the adaptation field as given (none when empty), then the
    // payload; a packet shorter than 188 bytes is filled with `fill`, a longer one cut.
    void Packet(std::uint16_t pid, bool payload_start, const Bytes& adaptation, const Bytes& payload,
                std::uint8_t scrambling = 0, std::uint8_t fill = 0xFF)
    {
        Bytes p{0x47, std::uint8_t((payload_start ? 0x40 : 0) | (pid >> 8 & 0x1F)), std::uint8_t(pid)};
        const std::uint8_t control = std::uint8_t((adaptation.empty() ? 0 : 0x20) | (payload.empty() && !adaptation.empty() ? 0 : 0x10));
        p.push_back(std::uint8_t(scrambling << 6 | control | (Continuity[pid] & 0x0F)));
        if (control & 0x10)
            ++Continuity[pid];
        Append(p, adaptation);
        Append(p, payload);
        p.resize(188, fill);
        Emit(p);
    }

    // Sections (one or several, back to back) on a PID from a section start: the first
    // packet has payload_unit_start_indicator and a pointer_field of `pointer` (the bytes
    // before the sections are `lead`), the rest continue; the last is stuffed with 0xFF.
    void Sections(std::uint16_t pid, const Bytes& sections, const Bytes& lead = {})
    {
        Bytes data{std::uint8_t(lead.size())};
        Append(data, lead);
        Append(data, sections);
        bool first = true;
        for (std::size_t at = 0; at < data.size() || first; at += 184) {
            const Bytes chunk(data.begin() + std::ptrdiff_t(std::min(at, data.size())),
                              data.begin() + std::ptrdiff_t(std::min(at + 184, data.size())));
            Packet(pid, first, {}, chunk);
            first = false;
        }
    }

    // A packet carrying only an adaptation field with a PCR.
    void Pcr(std::uint16_t pid, std::uint64_t pcr) { Packet(pid, false, Adaptation_Field(183, pcr), {}); }

    // A PES packet on a PID, split into packets; the last is filled out with adaptation
    // stuffing. A PCR goes into the adaptation field of the first packet.
    void Pes_Packet(std::uint16_t pid, const Bytes& pes, std::optional<std::uint64_t> pcr = std::nullopt)
    {
        std::size_t at = 0;
        bool first = true;
        while (at < pes.size() || first) {
            Bytes adaptation = first && pcr ? Adaptation_Field(7, pcr) : Bytes{};
            std::size_t room = 184 - adaptation.size();
            const std::size_t left = pes.size() - at;
            if (left < room) {
                // Stuff through the adaptation field (a length byte, then flags and 0xFF).
                const std::size_t missing = room - left;
                if (adaptation.empty())
                    adaptation = missing == 1 ? Bytes{0} : Adaptation_Field(std::uint8_t(missing - 1));
                else
                    adaptation = Adaptation_Field(std::uint8_t(adaptation.size() - 1 + missing), pcr);
                room = left;
            }
            const Bytes chunk(pes.begin() + std::ptrdiff_t(at), pes.begin() + std::ptrdiff_t(at + room));
            Packet(pid, first, adaptation, chunk);
            at += room;
            first = false;
        }
    }

    void Null_Packets(std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            Packet(0x1FFF, false, {}, Bytes(184, 0xFF));
    }

    // Raw bytes as they stand, in no packet.
    void Raw(const Bytes& bytes) { Append(Out, bytes); }

    std::uint32_t Packet_Size() const { return Prefix + 188 + Suffix; }

    Bytes Out;

private:
    void Emit(const Bytes& packet)
    {
        for (std::uint32_t i = 0; i < Prefix; ++i)
            Out.push_back(std::uint8_t(Arrival >> (8 * (Prefix - 1 - i))));
        Arrival += 1000;
        Append(Out, packet);
        Out.insert(Out.end(), Suffix, Suffix_Byte);
    }

    std::uint32_t Prefix;
    std::uint32_t Suffix;
    std::uint8_t Suffix_Byte;
    std::uint32_t Arrival = 0;
    std::map<std::uint16_t, std::uint8_t> Continuity;
};

} // namespace TsWriter
