// Writes Ogg pages (RFC 3533) for the tests: the page header, the lacing of any list of
// packets (a last packet left open continues on the next page), continued and
// end-of-stream pages, any granule position (all ones included), and the page CRC, so
// that other tools read the pages too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace OggTest {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t Continued = 0x01;
constexpr std::uint8_t Beginning_Of_Stream = 0x02;
constexpr std::uint8_t End_Of_Stream = 0x04;
// The granule position of a page on which no packet ends.
constexpr std::uint64_t All_Ones_Granule() { return ~std::uint64_t(0); }

inline Bytes Text_Bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// CRC-32 of RFC 3533: polynomial 0x04C11DB7, most significant bit first, initial value
// 0, no final inversion, over the whole page with the CRC field set to 0.
inline std::uint32_t Page_Crc(const Bytes& page)
{
    std::uint32_t crc = 0;
    for (std::uint8_t byte : page) {
        crc ^= std::uint32_t(byte) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

struct Page {
    std::uint32_t Serial = 1;
    std::uint64_t Granule = 0;
    std::uint8_t Header_Type = 0;
    std::uint32_t Sequence = 0;
    std::vector<Bytes> Packets;
    // The last packet does not end on this page: its length must then be a multiple of
    // 255 (its lacing ends with 255). A page with no packet has no segments.
    bool Last_Open = false;
};

inline Bytes Write_Page(const Page& page)
{
    Bytes lacing;
    Bytes payload;
    for (std::size_t i = 0; i < page.Packets.size(); ++i) {
        const Bytes& packet = page.Packets[i];
        const bool open = page.Last_Open && i + 1 == page.Packets.size();
        std::size_t left = packet.size();
        while (left >= 255) {
            lacing.push_back(255);
            left -= 255;
        }
        if (!open)
            lacing.push_back(std::uint8_t(left));
        payload.insert(payload.end(), packet.begin(), packet.end());
    }
    Bytes out = Text_Bytes("OggS");
    out.push_back(0); // stream_structure_version
    out.push_back(page.Header_Type);
    for (int i = 0; i < 8; ++i)
        out.push_back(std::uint8_t(page.Granule >> (8 * i)));
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(page.Serial >> (8 * i)));
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(page.Sequence >> (8 * i)));
    for (int i = 0; i < 4; ++i)
        out.push_back(0); // CRC, written below
    out.push_back(std::uint8_t(lacing.size()));
    out.insert(out.end(), lacing.begin(), lacing.end());
    out.insert(out.end(), payload.begin(), payload.end());
    const std::uint32_t crc = Page_Crc(out);
    for (int i = 0; i < 4; ++i)
        out[22 + i] = std::uint8_t(crc >> (8 * i));
    return out;
}

inline Bytes Write_Pages(const std::vector<Page>& pages)
{
    Bytes all;
    for (const Page& page : pages) {
        const Bytes one = Write_Page(page);
        all.insert(all.end(), one.begin(), one.end());
    }
    return all;
}

// A packet made of `magic` followed by `size` - magic length bytes of `fill`.
inline Bytes Packet(const std::string& magic, std::size_t size, std::uint8_t fill = 0x55)
{
    Bytes packet = Text_Bytes(magic);
    if (packet.size() < size)
        packet.resize(size, fill);
    return packet;
}

// Little-endian fields of the OGM headers.
inline void Put_Le(Bytes& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

// OGM stream header packet: type byte 1, stream_type, subtype, and the fields after it.
inline Bytes Ogm_Video_Header(const std::string& fourcc, std::uint64_t time_unit, std::uint32_t width,
                              std::uint32_t height)
{
    Bytes out = Text_Bytes(std::string("\x01video\0\0\0", 9));
    out.insert(out.end(), fourcc.begin(), fourcc.end());
    Put_Le(out, 56, 4);        // size
    Put_Le(out, time_unit, 8);
    Put_Le(out, 1, 8);         // samples_per_unit
    Put_Le(out, 1, 4);         // default_len
    Put_Le(out, 0x10000, 4);   // buffer_size
    Put_Le(out, 24, 2);        // bits_per_sample
    Put_Le(out, 0, 2);         // padding
    Put_Le(out, width, 4);
    Put_Le(out, height, 4);
    return out;
}

inline Bytes Ogm_Audio_Header(const std::string& subtype, std::uint64_t samples_per_unit, std::uint16_t channels,
                              std::uint32_t avg_bytes_per_sec)
{
    Bytes out = Text_Bytes(std::string("\x01" "audio\0\0\0", 9));
    out.insert(out.end(), subtype.begin(), subtype.end());
    Put_Le(out, 56, 4);               // size
    Put_Le(out, 10000000, 8);         // time_unit
    Put_Le(out, samples_per_unit, 8);
    Put_Le(out, 1, 4);                // default_len
    Put_Le(out, 0x10000, 4);          // buffer_size
    Put_Le(out, 16, 2);               // bits_per_sample
    Put_Le(out, 0, 2);                // padding
    Put_Le(out, channels, 2);
    Put_Le(out, 4, 2);                // block_align
    Put_Le(out, avg_bytes_per_sec, 4);
    return out;
}

} // namespace OggTest
