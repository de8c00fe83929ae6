// The caption injector's parts (tools/inject_captions.cpp), shared with the tests: ATSC
// A/53 cc_data built from CEA-608 pairs and DTVCC packets, a small CEA-708 service block
// writer, and the writing of that cc_data into an H.264 Annex B stream (SEI message 4,
// ITU-T T.35 country 0xB5, provider 0x0031, "GA94", user_data_type_code 3) or an MPEG-2
// video elementary stream (user data 0x1B2 with the same payload), before the first
// slice of every picture; in MPEG-2 video also active format user data.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace CaptionInject {

using Bytes = std::vector<std::uint8_t>;

// ---- CEA-708 service blocks and DTVCC packets ------------------------------------------------

// Define window `id` (CEA-708 8.10.5.2): hidden, absolute position (anchor vertical 65,
// anchor horizontal 10), 2 rows of 32 columns, styles 1. No zero byte, so that the block
// can lie in MPEG-2 user data as it is.
inline Bytes Define_Window(std::uint8_t id)
{
    return {std::uint8_t(0x98 + (id & 7)), 0x18, 0x41, 0x0A, 0x01, 0x1F, 0x09};
}
inline Bytes Display_Windows(std::uint8_t bitmap) { return {0x89, bitmap}; }

// A service block: its header (extended for services 7 to 63), then the codes.
inline Bytes Service_Block(std::uint8_t service, const Bytes& codes)
{
    Bytes block;
    const std::uint8_t size = std::uint8_t(codes.size() > 31 ? 31 : codes.size());
    if (service < 7) {
        block.push_back(std::uint8_t(service << 5 | size));
    } else {
        block.push_back(std::uint8_t(7 << 5 | size));
        block.push_back(std::uint8_t(service & 0x3F));
    }
    block.insert(block.end(), codes.begin(), codes.begin() + size);
    return block;
}

// The block a service gets from the injector: define window 0, the text, display
// window 0.
inline Bytes Text_Block(std::uint8_t service, const std::string& text)
{
    Bytes codes = Define_Window(0);
    codes.insert(codes.end(), text.begin(), text.end());
    const Bytes display = Display_Windows(0x01);
    codes.insert(codes.end(), display.begin(), display.end());
    return Service_Block(service, codes);
}

// A DTVCC packet (CEA-708 5.1) holding `blocks`: its header, padded to an even size with
// a null service header.
inline Bytes Dtvcc_Packet(const Bytes& blocks, std::uint8_t sequence = 0)
{
    Bytes packet;
    packet.reserve(blocks.size() + 2);
    packet.push_back(0);
    packet.insert(packet.end(), blocks.begin(), blocks.end());
    if (packet.size() % 2)
        packet.push_back(0);
    const std::size_t code = packet.size() / 2;
    packet[0] = std::uint8_t((sequence & 3) << 6 | (code >= 64 ? 0 : code));
    return packet;
}

// ---- cc_data -------------------------------------------------------------------------------

struct Picture_Captions {
    std::vector<std::array<std::uint8_t, 2>> Field_1; // CEA-608 pairs, cc_type 0
    std::vector<std::array<std::uint8_t, 2>> Field_2; // cc_type 1
    std::vector<Bytes> Packets;                       // DTVCC packets
};

// ATSC A/53 Part 4 6.2.3 cc_data: process_cc_data_flag set, the entries, the marker byte.
inline Bytes Cc_Data(const Picture_Captions& captions)
{
    Bytes entries;
    auto add = [&](std::uint8_t type, std::uint8_t a, std::uint8_t b) {
        entries.insert(entries.end(), {std::uint8_t(0xF8 | 0x04 | type), a, b});
    };
    for (const auto& pair : captions.Field_1)
        add(0, pair[0], pair[1]);
    for (const auto& pair : captions.Field_2)
        add(1, pair[0], pair[1]);
    for (const Bytes& packet : captions.Packets)
        for (std::size_t i = 0; i + 1 < packet.size(); i += 2)
            add(i == 0 ? 3 : 2, packet[i], packet[i + 1]);
    const std::size_t count = entries.size() / 3 > 31 ? 31 : entries.size() / 3;
    Bytes data;
    data.reserve(count * 3 + 3);
    data.push_back(std::uint8_t(0xC0 | count));
    data.push_back(0xFF);
    data.insert(data.end(), entries.begin(), entries.begin() + std::ptrdiff_t(count * 3));
    data.push_back(0xFF);
    return data;
}

// "GA94", user_data_type_code 3, then cc_data.
inline Bytes Atsc_User_Data(const Bytes& cc_data)
{
    Bytes data{'G', 'A', '9', '4', 3};
    data.insert(data.end(), cc_data.begin(), cc_data.end());
    return data;
}

// ---- Streams ---------------------------------------------------------------------------------

// Start code positions (the first byte after 00 00 01).
inline std::vector<std::size_t> Start_Codes(const Bytes& stream)
{
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i + 3 < stream.size(); ++i)
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
            at.push_back(i + 3);
            i += 2;
        }
    return at;
}

inline bool Is_Mpeg2(const Bytes& stream)
{
    const auto codes = Start_Codes(stream);
    return !codes.empty() && stream[codes[0]] == 0xB3;
}

// An H.264 SEI NAL unit with one user_data_registered_itu_t_t35 message, escaped
// (ITU-T H.264 7.4.1).
inline Bytes Caption_Sei(const Bytes& cc_data)
{
    Bytes payload{0xB5, 0x00, 0x31};
    const Bytes user = Atsc_User_Data(cc_data);
    payload.insert(payload.end(), user.begin(), user.end());
    Bytes rbsp{4};
    for (std::size_t size = payload.size(); ; size -= 255) {
        rbsp.push_back(std::uint8_t(size >= 255 ? 255 : size));
        if (size < 255)
            break;
    }
    rbsp.insert(rbsp.end(), payload.begin(), payload.end());
    rbsp.push_back(0x80);
    Bytes nal{0, 0, 0, 1, 0x06};
    int zeros = 0;
    for (std::uint8_t b : rbsp) {
        if (zeros >= 2 && b <= 3) {
            nal.push_back(3);
            zeros = 0;
        }
        nal.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    return nal;
}

// What else the injector writes before the first slice of every picture.
struct Inject_Extras {
    bool Captions = true; // the cc_data (empty where no caption is given)
    Bytes Afd;            // MPEG-2: "DTG1" afd_data (ETSI TS 101 154 B.3) when not empty
};

// The stream with the captions of picture k (in stream order) written before its first
// slice; `payloads` receives each picture's cc_data.
inline Bytes Inject(const Bytes& stream, const std::map<std::size_t, Picture_Captions>& captions,
                    std::vector<Bytes>* payloads, const Inject_Extras& extras = {})
{
    const bool mpeg2 = Is_Mpeg2(stream);
    Bytes out;
    std::size_t copied = 0;
    std::size_t picture = 0;
    bool waiting_slice = !mpeg2; // MPEG-2: after a picture header
    for (std::size_t at : Start_Codes(stream)) {
        const std::uint8_t code = stream[at];
        bool first_slice = false;
        if (mpeg2) {
            if (code == 0x00)
                waiting_slice = true;
            else if (waiting_slice && code >= 0x01 && code <= 0xAF)
                first_slice = true;
        } else {
            const std::uint8_t type = code & 0x1F;
            // A slice whose first_mb_in_slice is 0 (ue(v) "1") starts a picture.
            first_slice = (type == 1 || type == 5) && at + 1 < stream.size() && (stream[at + 1] & 0x80);
        }
        if (!first_slice)
            continue;
        waiting_slice = false;
        // The start code, with the zero byte before it in H.264.
        std::size_t begin = at - 3;
        if (!mpeg2 && begin > 0 && stream[begin - 1] == 0)
            --begin;
        out.insert(out.end(), stream.begin() + std::ptrdiff_t(copied), stream.begin() + std::ptrdiff_t(begin));
        copied = begin;
        ++picture;
        if (mpeg2 && !extras.Afd.empty()) {
            out.insert(out.end(), {0, 0, 1, 0xB2, 'D', 'T', 'G', '1'});
            out.insert(out.end(), extras.Afd.begin(), extras.Afd.end());
        }
        if (!extras.Captions)
            continue;
        const auto found = captions.find(picture - 1);
        const Bytes cc_data = Cc_Data(found != captions.end() ? found->second : Picture_Captions{});
        if (payloads)
            payloads->push_back(cc_data);
        if (mpeg2) {
            out.insert(out.end(), {0, 0, 1, 0xB2});
            const Bytes user = Atsc_User_Data(cc_data);
            out.insert(out.end(), user.begin(), user.end());
        } else {
            const Bytes sei = Caption_Sei(cc_data);
            out.insert(out.end(), sei.begin(), sei.end());
        }
    }
    out.insert(out.end(), stream.begin() + std::ptrdiff_t(copied), stream.end());
    return out;
}

// Each payload with its length (16 bits, big-endian) before it.
inline Bytes Length_Prefixed(const std::vector<Bytes>& payloads)
{
    Bytes out;
    for (const Bytes& payload : payloads) {
        out.push_back(std::uint8_t(payload.size() >> 8));
        out.push_back(std::uint8_t(payload.size()));
        out.insert(out.end(), payload.begin(), payload.end());
    }
    return out;
}

} // namespace CaptionInject
