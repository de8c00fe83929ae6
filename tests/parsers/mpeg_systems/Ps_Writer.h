// Writes program streams for tests (ISO/IEC 11172-1 and 13818-1): pack headers of both
// forms, system headers, program stream maps, PES packets with MPEG-1 and MPEG-2
// headers, DVD sub-stream headers of private_stream_1, PS2 audio blocks; and reads the
// payloads of one PID back out of a transport stream. Everything is written as given,
// also what a conforming stream would not hold.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "parsers/mpeg_systems/Ts_Writer.h"

namespace TsWriter {

// ---- Packs ---------------------------------------------------------------------------------

// An MPEG-2 pack header (2.5.3.3): SCR 0, program_mux_rate, `stuffing` 0xFF bytes.
inline Bytes Pack_Mpeg2(std::uint32_t mux_rate = 10080, std::uint8_t stuffing = 0)
{
    Bytes p{0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01};
    p.push_back(std::uint8_t(mux_rate >> 14));
    p.push_back(std::uint8_t(mux_rate >> 6));
    p.push_back(std::uint8_t(mux_rate << 2 | 0x03));
    p.push_back(std::uint8_t(0xF8 | (stuffing & 0x07)));
    p.insert(p.end(), stuffing & 0x07, 0xFF);
    return p;
}

// An MPEG-1 pack header (ISO/IEC 11172-1 2.4.3.2): SCR 0, mux_rate; `bad_marker` clears
// the marker after the SCR.
inline Bytes Pack_Mpeg1(std::uint32_t mux_rate = 10080, bool bad_marker = false)
{
    Bytes p{0x00, 0x00, 0x01, 0xBA, 0x21, 0x00, std::uint8_t(bad_marker ? 0x00 : 0x01), 0x00, 0x01};
    p.push_back(std::uint8_t(0x80 | (mux_rate >> 15)));
    p.push_back(std::uint8_t(mux_rate >> 7));
    p.push_back(std::uint8_t(mux_rate << 1 | 0x01));
    return p;
}

// A system header (2.5.3.5) with its stream entries (stream_id; 0xB7 entries get the
// extension `extension`). `bad_marker` clears the first marker bit.
inline Bytes System_Header(std::uint8_t audio_bound, std::uint8_t video_bound, const std::vector<std::uint8_t>& streams,
                           bool bad_marker = false, std::uint8_t extension = 0x71)
{
    Bytes body;
    const std::uint32_t rate_bound = 50000;
    body.push_back(std::uint8_t((bad_marker ? 0x00 : 0x80) | (rate_bound >> 15)));
    body.push_back(std::uint8_t(rate_bound >> 7));
    body.push_back(std::uint8_t(rate_bound << 1 | 0x01));
    body.push_back(std::uint8_t(audio_bound << 2 | 0x03)); // fixed_flag 1, CSPS_flag 1
    body.push_back(std::uint8_t(0xE0 | (video_bound & 0x1F)));
    body.push_back(0x7F);
    for (std::uint8_t stream_id : streams) {
        body.push_back(stream_id);
        if (stream_id == 0xB7) {
            body.push_back(0xC0);                    // '11', seven 0 bits...
            body.push_back(std::uint8_t(extension)); // ...then stream_id_extension
            body.push_back(0xB6);                    // '10110110'
        }
        body.push_back(0xE0);
        body.push_back(0x00);
    }
    Bytes p{0x00, 0x00, 0x01, 0xBB};
    Put16(p, std::uint32_t(body.size()));
    Append(p, body);
    return p;
}

struct Map_Entry {
    std::uint8_t Stream_Type;
    std::uint8_t Stream_Id;
    Bytes Descriptors;
};

// A program_stream_map (2.5.4), with a CRC_32 that nobody checks.
inline Bytes Program_Stream_Map(const std::vector<Map_Entry>& entries, const Bytes& program_descriptors = {})
{
    Bytes body{0x80, 0x01}; // current_next_indicator, version 0, marker
    Put16(body, std::uint32_t(program_descriptors.size()));
    Append(body, program_descriptors);
    Bytes map;
    for (const Map_Entry& e : entries) {
        map.push_back(e.Stream_Type);
        map.push_back(e.Stream_Id);
        Put16(map, std::uint32_t(e.Descriptors.size()));
        Append(map, e.Descriptors);
    }
    Put16(body, std::uint32_t(map.size()));
    Append(body, map);
    body.insert(body.end(), 4, 0x00); // CRC_32
    Bytes p{0x00, 0x00, 0x01, 0xBC};
    Put16(p, std::uint32_t(body.size()));
    Append(p, body);
    return p;
}

// A packet of a stream without PES header (padding, private_stream_2, 0xF3 ...).
inline Bytes Plain_Packet(std::uint8_t stream_id, const Bytes& payload)
{
    Bytes p{0x00, 0x00, 0x01, stream_id};
    Put16(p, std::uint32_t(payload.size()));
    Append(p, payload);
    return p;
}

// ---- PES packets ---------------------------------------------------------------------------

// The 5 bytes of a time stamp with its 4-bit prefix and marker bits.
inline void Put_Time_Stamp(Bytes& to, std::uint8_t prefix, std::uint64_t t, bool bad_marker = false)
{
    to.push_back(std::uint8_t(prefix << 4 | ((t >> 29) & 0x0E) | 1));
    Put16(to, std::uint32_t(((t >> 14) & 0xFFFE) | 1));
    Put16(to, std::uint32_t(((t << 1) & 0xFFFE) | (bad_marker ? 0 : 1)));
}

struct Pes_Form {
    std::optional<std::uint64_t> Pts;
    std::optional<std::uint64_t> Dts;
    bool Bad_Marker = false;                   // the DTS's last marker bit cleared
    bool No_Length = false;                    // PES_packet_length 0
    std::optional<std::uint16_t> Length;       // PES_packet_length as given
    std::uint8_t Stuffing = 0;                 // stuffing bytes in the header
    std::optional<std::uint8_t> Header_Length; // PES_header_data_length as given
    std::optional<std::uint8_t> Extension_Id;  // a PES extension with stream_id_extension

    Pes_Form& Bad_Dts_Marker()
    {
        Bad_Marker = true;
        return *this;
    }
    Pes_Form& Zero_Length()
    {
        No_Length = true;
        return *this;
    }
    Pes_Form& Extension(std::uint8_t id)
    {
        Extension_Id = id;
        return *this;
    }
};

// The header form of a packet with a PTS, and a DTS.
inline Pes_Form At(std::uint64_t pts)
{
    Pes_Form form;
    form.Pts = pts;
    return form;
}
inline Pes_Form At(std::uint64_t pts, std::uint64_t dts)
{
    Pes_Form form = At(pts);
    form.Dts = dts;
    return form;
}

// An MPEG-2 PES packet (2.4.3.6).
inline Bytes Pes2(std::uint8_t stream_id, const Bytes& payload, const Pes_Form& form = {})
{
    Bytes header;
    if (form.Pts && form.Dts) {
        Put_Time_Stamp(header, 3, *form.Pts);
        Put_Time_Stamp(header, 1, *form.Dts, form.Bad_Marker);
    } else if (form.Pts) {
        Put_Time_Stamp(header, 2, *form.Pts);
    }
    std::uint8_t flags = std::uint8_t(form.Pts ? (form.Dts ? 0xC0 : 0x80) : 0x00);
    if (form.Extension_Id) {
        flags |= 0x01;
        header.push_back(0x01);           // PES_extension_flag_2 only
        header.push_back(0x81);           // marker, PES_extension_field_length 1
        header.push_back(*form.Extension_Id & 0x7F); // stream_id_extension_flag 0
    }
    header.insert(header.end(), form.Stuffing, 0xFF);
    Bytes p{0x00, 0x00, 0x01, stream_id};
    const std::size_t length = 3 + header.size() + payload.size();
    Put16(p, form.Length ? *form.Length : form.No_Length || length > 0xFFFF ? 0 : std::uint32_t(length));
    p.push_back(0x80);
    p.push_back(flags);
    p.push_back(form.Header_Length ? *form.Header_Length : std::uint8_t(header.size()));
    Append(p, header);
    Append(p, payload);
    return p;
}

// An MPEG-1 packet (ISO/IEC 11172-1 2.4.3.3) with stuffing, an STD buffer field and the
// time stamps.
inline Bytes Pes1(std::uint8_t stream_id, const Bytes& payload, std::optional<std::uint64_t> pts = std::nullopt,
                  std::optional<std::uint64_t> dts = std::nullopt, std::uint8_t stuffing = 0, bool std_buffer = false)
{
    Bytes header(stuffing, 0xFF);
    if (std_buffer) {
        header.push_back(0x60);
        header.push_back(0x2E);
    }
    if (pts && dts) {
        Put_Time_Stamp(header, 3, *pts);
        Put_Time_Stamp(header, 1, *dts);
    } else if (pts) {
        Put_Time_Stamp(header, 2, *pts);
    } else {
        header.push_back(0x0F);
    }
    Bytes p{0x00, 0x00, 0x01, stream_id};
    Put16(p, std::uint32_t(header.size() + payload.size()));
    Append(p, header);
    Append(p, payload);
    return p;
}

// ---- DVD sub-streams and PS2 audio ---------------------------------------------------------

// The payload of a DVD AC-3 (0x80-0x87) or DTS (0x88-0x8F) packet: the sub-stream id,
// number_of_frame_headers, first_access_unit_pointer, then the frames.
inline Bytes Dvd_Audio(std::uint8_t sub_id, std::uint8_t frame_headers, std::uint16_t pointer, const Bytes& frames)
{
    Bytes p{sub_id, frame_headers};
    Put16(p, pointer);
    Append(p, frames);
    return p;
}

// The payload of a DVD LPCM packet (0xA0-0xAF): id, frames, pointer, then the LPCM header
// (byte 6 of the payload is 0x80 in the DVD form).
inline Bytes Dvd_Lpcm(std::uint8_t sub_id, const Bytes& samples)
{
    Bytes p{sub_id, 0x01, 0x00, 0x04, 0x00, 0x01, 0x80};
    Append(p, samples);
    return p;
}

// A PS2 "SShd" block (type, sampling rate, channels, then 12 bytes) with its size as given.
inline Bytes Ps2_Header(std::uint32_t type, std::uint32_t sampling_rate, std::uint32_t channels,
                        std::uint32_t size = 24)
{
    Bytes p{'S', 'S', 'h', 'd'};
    auto le32 = [&p](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            p.push_back(std::uint8_t(v >> (8 * i)));
    };
    le32(size);
    le32(type);
    le32(sampling_rate);
    le32(channels);
    p.insert(p.end(), 12, 0x00);
    return p;
}

// A PS2 "SSbd" block announcing `size` bytes of samples, followed by `samples` bytes.
inline Bytes Ps2_Body(std::uint32_t size, std::size_t samples = 16)
{
    Bytes p{'S', 'S', 'b', 'd'};
    for (int i = 0; i < 4; ++i)
        p.push_back(std::uint8_t(size >> (8 * i)));
    p.insert(p.end(), samples, 0x11);
    return p;
}

// ---- Transport stream packet reader --------------------------------------------------------

// The payloads of one PID's 188-byte packets, in order, concatenated.
inline Bytes Pid_Payloads(const Bytes& ts, std::uint16_t pid)
{
    Bytes out;
    for (std::size_t at = 0; at + 188 <= ts.size(); at += 188) {
        const std::uint8_t* p = ts.data() + at;
        if (p[0] != 0x47 || std::uint16_t((p[1] & 0x1F) << 8 | p[2]) != pid || !(p[3] & 0x10))
            continue;
        const std::size_t start = (p[3] & 0x20) ? 5u + p[4] : 4u;
        if (start < 188)
            out.insert(out.end(), p + start, p + 188);
    }
    return out;
}

} // namespace TsWriter
