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
        a.insert(a.end(), b, b + 6);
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
