// Writes RealMedia chunks for the tests: the file header, properties, media properties
// with RealVideo and RealAudio type-specific data, content description, index, RJMD
// metadata trees and the data chunk. Numbers are big-endian unless stated.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace RmTest {

using Bytes = std::vector<std::uint8_t>;

// `bytes` may exceed 8: the value is then preceded (big-endian) or followed by zeros.
inline void Be(Bytes& out, std::uint64_t value, int bytes)
{
    // Counting i down puts the highest byte first: 0x1234 in 2 bytes gives 12 34, and a value
    // wider than the field loses its top bytes. The i < 8 test is needed because shifting a 64-bit
    // value by 64 or more is undefined; it also makes Be(out, 0, 12) a plain way to write twelve
    // zeros.
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(i < 8 ? std::uint8_t(value >> (8 * i)) : 0);
}
inline void Le(Bytes& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(i < 8 ? std::uint8_t(value >> (8 * i)) : 0);
}
inline void Text(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }
inline void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// A chunk: id, size (the whole chunk), body.
inline Bytes Chunk(const std::string& id, const Bytes& body)
{
    Bytes out;
    Text(out, id);
    Be(out, 8 + body.size(), 4);
    Append(out, body);
    return out;
}

inline Bytes Rmf(std::uint16_t object_version = 0)
{
    Bytes body;
    Be(body, object_version, 2);
    Be(body, 0, 4); // file_version
    Be(body, 4, 4); // num_headers
    return Chunk(".RMF", body);
}

inline Bytes Prop(std::uint32_t avg_bit_rate, std::uint32_t duration, std::uint16_t object_version = 0)
{
    Bytes body;
    Be(body, object_version, 2);
    Be(body, avg_bit_rate, 4); // max_bit_rate
    Be(body, avg_bit_rate, 4);
    Be(body, 1000, 4);         // max_packet_size
    Be(body, 500, 4);          // avg_packet_size
    Be(body, 10, 4);           // num_packets
    Be(body, duration, 4);
    Be(body, 0, 4);            // preroll
    Be(body, 0, 4);            // index_offset
    Be(body, 0, 4);            // data_offset
    Be(body, 1, 2);            // num_streams
    Be(body, 0, 2);            // flags
    return Chunk("PROP", body);
}

inline Bytes Cont(const std::string& title, const std::string& author, const std::string& copyright,
                  const std::string& comment)
{
    Bytes body;
    Be(body, 0, 2);
    // Each text follows its own 2-byte length, so it must stay under 65536 bytes; an empty one
    // leaves just the length 0. The list holds pointers so that the strings are not copied.
    for (const std::string* text : {&title, &author, &copyright, &comment}) {
        Be(body, text->size(), 2);
        Text(body, *text);
    }
    return Chunk("CONT", body);
}

struct Mdpr_Fields {
    std::uint16_t Stream_Number = 0;
    std::uint32_t Avg_Bit_Rate = 64000;
    std::uint32_t Start_Time = 0;
    std::uint32_t Duration = 5000;
    std::string Name = "stream";
    std::string Mime;
    Bytes Type_Data;
};

inline Bytes Mdpr(const Mdpr_Fields& f)
{
    Bytes body;
    Be(body, 0, 2);
    Be(body, f.Stream_Number, 2);
    Be(body, f.Avg_Bit_Rate, 4); // max_bit_rate
    Be(body, f.Avg_Bit_Rate, 4);
    Be(body, 1000, 4);           // max_packet_size
    Be(body, 500, 4);            // avg_packet_size
    Be(body, f.Start_Time, 4);
    Be(body, 0, 4);              // preroll
    Be(body, f.Duration, 4);
    // Name and Mime have one-byte lengths and so may hold at most 255 bytes, while Type_Data gets
    // a 4-byte length.
    Be(body, f.Name.size(), 1);
    Text(body, f.Name);
    Be(body, f.Mime.size(), 1);
    Text(body, f.Mime);
    Be(body, f.Type_Data.size(), 4);
    Append(body, f.Type_Data);
    return Chunk("MDPR", body);
}

inline Bytes Video_Type_Data(const std::string& fourcc, std::uint16_t width, std::uint16_t height,
                             std::uint16_t frame_rate)
{
    Bytes out;
    // The 34 counts this whole block, including these four bytes, and is right only for a
    // four-character fourcc.
    Be(out, 34, 4);
    Text(out, "VIDO");
    Text(out, fourcc);
    Be(out, width, 2);
    Be(out, height, 2);
    Be(out, 12, 2); // bit count
    Be(out, 0, 4);
    // The whole part of a 16.16 fixed-point rate; with the zero fraction after it, 25 is written
    // as 00 19 00 00.
    Be(out, frame_rate, 2);
    Be(out, 0, 2);  // fraction
    Be(out, 0x8, 4);
    Be(out, 0x10000000, 4);
    return out;
}

// Version 3: four texts of the file, the codec name at the end.
inline Bytes Audio_Type_Data_V3(std::uint16_t channels, const std::string& title, const std::string& codec)
{
    Bytes out;
    Text(out, ".ra\xFD");
    Be(out, 3, 2);
    Be(out, 0, 2); // header size
    Be(out, channels, 2);
    Be(out, 0, 12);
    // Only the title varies between calls; the other three texts are fixed. Each has a one-byte
    // length, unlike the codec name below, whose length takes four.
    for (const std::string& text : {title, std::string("author"), std::string("copy"), std::string("note")}) {
        Be(out, text.size(), 1);
        Text(out, text);
    }
    Be(out, 0, 1);
    Be(out, codec.size(), 4);
    Text(out, codec);
    return out;
}

// Versions 4 and 5.
inline Bytes Audio_Type_Data_V45(std::uint16_t version, std::uint32_t bytes_per_minute, std::uint16_t sample_rate,
                                 std::uint16_t sample_size, std::uint16_t channels, const std::string& codec)
{
    Bytes out;
    Text(out, ".ra\xFD");
    Be(out, version, 2);
    Be(out, 0, 2);
    Text(out, version == 4 ? ".ra4" : ".ra5");
    Be(out, 0, 4 + 2 + 4 + 2 + 4 + 4);
    Be(out, bytes_per_minute, 4);
    Be(out, 0, 4 + 8);
    // These six extra bytes move the sample rate from offset 48 in version 4 to offset 54 in
    // version 5.
    if (version == 5)
        Be(out, 0, 6);
    Be(out, sample_rate, 2);
    Be(out, 0, 2);
    Be(out, sample_size, 2);
    Be(out, channels, 2);
    // Version 4 puts a one-byte length before each of its two codes. Version 5 has none, so a
    // codec that is not four characters long would shift all that follows.
    if (version == 4) {
        Be(out, 4, 1);
        Text(out, "Int4");
        Be(out, codec.size(), 1);
        Text(out, codec);
        Be(out, 0, 3);
    } else {
        Text(out, "genr");
        Text(out, codec); // four characters
        Be(out, 0, 4);
    }
    Be(out, 2, 4); // codec-specific data length
    Be(out, 0xABCD, 2);
    return out;
}

// `num_indices` is only declared, while `records` sets how many 14-byte entries are written, so a
// test can make the two disagree. The chunk size follows the entries written: 2 records give 8 +
// 12 + 28 = 48.
inline Bytes Indx(std::uint32_t num_indices, std::uint32_t records)
{
    Bytes body;
    Be(body, 0, 2);
    Be(body, num_indices, 4);
    Be(body, 0, 2); // stream_number
    Be(body, 0, 4); // next_index_header
    for (std::uint32_t i = 0; i < records; ++i) {
        Be(body, 0, 2);
        Be(body, i * 1000, 4);
        Be(body, i * 500, 4);
        Be(body, i, 4);
    }
    return Chunk("INDX", body);
}

inline Bytes Data(std::uint32_t packets = 2)
{
    Bytes body;
    Be(body, 0, 2);
    Be(body, packets, 4);
    Be(body, 0, 4); // next_data_header
    for (std::uint32_t i = 0; i < packets; ++i) {
        Be(body, 0, 2);      // object_version
        // The packet length covers its own 12 header bytes and the 4 payload bytes written last;
        // change it together with the payload.
        Be(body, 12 + 4, 2); // length
        Be(body, 0, 2);      // stream_number
        Be(body, i * 40, 4); // timestamp
        Be(body, 0, 1);
        Be(body, 2, 1);      // flags
        Be(body, 0xDEADBEEF, 4);
    }
    return Chunk("DATA", body);
}

// One RJMD metadata property with its sub-properties.
struct Property {
    std::uint32_t Type = 1;
    std::string Name;
    Bytes Value;
    // A vector of the type still being defined is allowed as a member since C++17.
    std::vector<Property> Subs;
    // Not 0: the number of sub-properties declared instead of the real one.
    std::uint32_t Declared_Subs = 0;
};

inline Bytes Write_Property(const Property& p)
{
    Bytes subs;
    // The sub-properties are written first, recursively, because their total length is part of
    // this property's size.
    for (const Property& sub : p.Subs)
        Append(subs, Write_Property(sub));
    // Since 0 means "use the real number", a property that has sub-properties cannot declare none.
    const std::uint32_t count = p.Declared_Subs ? p.Declared_Subs : std::uint32_t(p.Subs.size());
    Bytes out;
    // 28 is the seven 4-byte fields before the name, and the 4 is the value's length. A name of 5
    // bytes and a value of 3 without subs give 28 + 5 + 4 + 3 = 40. The real number of subs is
    // used here, so Declared_Subs changes the count field but never the size.
    const std::size_t size = 28 + p.Name.size() + 4 + p.Value.size() + 8 * p.Subs.size() + subs.size();
    Be(out, size, 4);
    Be(out, p.Type, 4);
    Be(out, 0, 4); // flags
    Be(out, 0, 4); // value offset
    Be(out, 0, 4); // sub-properties offset
    Be(out, count, 4);
    Be(out, p.Name.size(), 4);
    Text(out, p.Name);
    Be(out, p.Value.size(), 4);
    Append(out, p.Value);
    // One 8-byte entry per real sub-property, all of them ahead of the first sub-property's own
    // bytes.
    for (std::size_t i = 0; i < p.Subs.size(); ++i) {
        Be(out, 0, 4); // offset
        Be(out, 1, 4); // name count
    }
    Append(out, subs);
    return out;
}

// Chunk is not used here, as no size follows this id: the root property comes right after the
// version and carries its own size.
inline Bytes Rjmd(const Property& root)
{
    Bytes property = Write_Property(root);
    Bytes out;
    Text(out, "RJMD");
    Be(out, 0, 4); // version
    Append(out, property);
    return out;
}

inline Property Text_Property(const std::string& name, const std::string& value, std::vector<Property> subs = {})
{
    Property p;
    p.Type = 1;
    p.Name = name;
    // The bytes are taken without a terminating zero, so the written value length equals
    // value.size().
    p.Value.assign(value.begin(), value.end());
    p.Subs = std::move(subs);
    return p;
}

} // namespace RmTest
