// Writes GXF packets (SMPTE 360M) for the tests: the packet header, map packets with
// material tags and track descriptions, media packets, field locator tables, UMF packets
// with their UMF data, and the end-of-stream packet. Values are written as given, so
// that a test can also write what a sound muxer would not.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace GxfTest {

using Bytes = std::vector<std::uint8_t>;

inline void Put_Be(Bytes& out, std::uint64_t value, int size)
{
    for (int i = size - 1; i >= 0; --i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

inline void Put_Le(Bytes& out, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

inline void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// One packet: the leader, the type, the length (header included, or `length` when given),
// four reserved bytes and the trailer, then the body.
inline Bytes Packet(std::uint8_t type, const Bytes& body, std::uint64_t length = ~std::uint64_t(0))
{
    Bytes out = {0, 0, 0, 0, 1, type};
    Put_Be(out, length != ~std::uint64_t(0) ? length : body.size() + 16, 4);
    Put_Be(out, 0, 4);
    out.push_back(0xE1);
    out.push_back(0xE2);
    Append(out, body);
    return out;
}

// A material or track tag.
struct Tag {
    std::uint8_t Id;
    Bytes Value;
};

inline Tag Tag_U32(std::uint8_t id, std::uint32_t value)
{
    Tag tag{id, {}};
    Put_Be(tag.Value, value, 4);
    return tag;
}

// A name with the zero byte the muxers end it with.
inline Tag Tag_Text(std::uint8_t id, const std::string& text)
{
    Tag tag{id, Bytes(text.begin(), text.end())};
    tag.Value.push_back(0);
    return tag;
}

// Track tag 0x4D of a time-code track: frames, seconds, minutes, then the invalid flag
// and the hours, four reserved bytes.
inline Tag Tag_Time_Code(std::uint8_t hours, std::uint8_t minutes, std::uint8_t seconds, bool valid = true)
{
    return {0x4D, {0, seconds, minutes, std::uint8_t((valid ? 0 : 0x80) | (hours & 0x1F)), 0, 0, 0, 0}};
}

struct Track {
    std::uint8_t Type_Byte; // 0x80 | media type, as muxers write it
    std::uint8_t Id_Byte;   // 0xC0 | track id
    std::vector<Tag> Tags;
};

// A track of `media_type` with id `id`, its media file name and, when not 0, its
// frame-rate code and fields per frame.
inline Track Track_Of(std::uint8_t media_type, std::uint8_t id, const std::string& name, std::uint32_t rate_code = 0,
                      std::uint32_t fields_per_frame = 0)
{
    Track track{std::uint8_t(0x80 | media_type), std::uint8_t(0xC0 | id), {Tag_Text(0x4C, name)}};
    if (rate_code != 0)
        track.Tags.push_back(Tag_U32(0x50, rate_code));
    if (fields_per_frame != 0)
        track.Tags.push_back(Tag_U32(0x52, fields_per_frame));
    return track;
}

inline void Put_Tags(Bytes& out, const std::vector<Tag>& tags)
{
    for (const Tag& tag : tags) {
        out.push_back(tag.Id);
        out.push_back(std::uint8_t(tag.Value.size()));
        Append(out, tag.Value);
    }
}

inline Bytes Map_Body(const std::vector<Tag>& material, const std::vector<Track>& tracks)
{
    Bytes body = {0xE0, 0xFF};
    Bytes section;
    Put_Tags(section, material);
    Put_Be(body, section.size(), 2);
    Append(body, section);
    section.clear();
    for (const Track& track : tracks) {
        Bytes info;
        Put_Tags(info, track.Tags);
        section.push_back(track.Type_Byte);
        section.push_back(track.Id_Byte);
        Put_Be(section, info.size(), 2);
        Append(section, info);
    }
    Put_Be(body, section.size(), 2);
    Append(body, section);
    return body;
}

inline Bytes Map(const std::vector<Tag>& material, const std::vector<Track>& tracks)
{
    return Packet(0xBC, Map_Body(material, tracks));
}

// Material tags of the material's name and first and last fields.
inline std::vector<Tag> Material(const std::string& name, std::uint32_t first, std::uint32_t last)
{
    return {Tag_Text(0x40, name), Tag_U32(0x41, first), Tag_U32(0x42, last)};
}

inline Bytes Media(std::uint8_t media_type, std::uint8_t track_id, std::uint32_t field, const Bytes& payload)
{
    Bytes body = {media_type, std::uint8_t(0xC0 | track_id)};
    Put_Be(body, field, 4);
    body.resize(body.size() + 10, 0);
    Append(body, payload);
    return Packet(0xBF, body);
}

inline Bytes Field_Locator(std::uint32_t fields_per_entry, const std::vector<std::uint32_t>& entries)
{
    Bytes body;
    Put_Le(body, fields_per_entry, 4);
    Put_Le(body, entries.size(), 4);
    for (std::uint32_t entry : entries)
        Put_Le(body, entry, 4);
    return Packet(0xFC, body);
}

// One UMF media description: its type and, for the types with a GOP, the two counts
// (at offsets 144 and 148); its length field (0: 160) and the bytes written of it (0:
// 160, cut or padded with zeros).
struct Umf_Description {
    std::uint32_t Type;
    std::uint32_t First = 0;
    std::uint32_t Second = 0;
    std::uint16_t Length = 0;
    std::uint16_t Written = 0;
};

// UMF data: the 48-byte preamble (its length first, the counts at 8 and 20), the
// 56-byte material description, `tracks` track entries and the media descriptions.
inline Bytes Umf_Data(const std::vector<Umf_Description>& descriptions, std::uint32_t tracks = 2)
{
    Bytes data(48, 0);
    data[8] = std::uint8_t(tracks);
    data[20] = std::uint8_t(descriptions.size());
    data.resize(data.size() + 56 + 4 * tracks, 0);
    for (const Umf_Description& d : descriptions) {
        Bytes description;
        Put_Le(description, d.Length ? d.Length : 160, 2);
        description.resize(112, 0);
        Put_Le(description, d.Type, 4);
        description.resize(144, 0);
        Put_Le(description, d.First, 4);
        Put_Le(description, d.Second, 4);
        description.resize(d.Written ? d.Written : 160, 0);
        Append(data, description);
    }
    data[0] = std::uint8_t(data.size());
    data[1] = std::uint8_t(data.size() >> 8);
    return data;
}

inline Bytes Umf(const Bytes& umf_data)
{
    Bytes body = {0};
    Put_Be(body, umf_data.size(), 4);
    Append(body, umf_data);
    return Packet(0xFD, body);
}

inline Bytes End_Of_Stream() { return Packet(0xFB, {}); }

inline Bytes Concat(const std::vector<Bytes>& parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        Append(out, part);
    return out;
}

// A payload of `size` bytes counting up from `seed`.
inline Bytes Payload(std::size_t size, std::uint8_t seed = 0)
{
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i)
        out[i] = std::uint8_t(seed + i);
    return out;
}

} // namespace GxfTest
