// Writers of caption distribution packets (SMPTE 334-2) and of SMPTE 291 ancillary data
// packets, shared by the LXF generator (tools/make_lxf_lib.h) and the tests.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace AncillaryWrite {

using Bytes = std::vector<std::uint8_t>;

// One cc_data entry: marker bits, cc_valid, cc_type, then the pair.
struct Cc_Entry {
    std::uint8_t Flags;
    std::uint8_t A, B;
};
inline Cc_Entry Cc_Pair(std::uint8_t cc_type, std::uint8_t a, std::uint8_t b)
{
    return {std::uint8_t(0xF8 | 0x04 | (cc_type & 3)), a, b};
}
// The entries of one DTVCC packet: cc_type 3 first, then cc_type 2.
inline std::vector<Cc_Entry> Packet_Entries(const Bytes& packet)
{
    std::vector<Cc_Entry> entries;
    for (std::size_t i = 0; i + 1 < packet.size(); i += 2)
        entries.push_back(Cc_Pair(i == 0 ? 3 : 2, packet[i], packet[i + 1]));
    return entries;
}

struct Time_Code {
    std::uint8_t Hours = 10, Minutes = 0, Seconds = 0, Frames = 0;
    bool Drop_Frame = false;
    bool Markers_Wrong = false; // the first marker bit 0
};

struct Cdp_Writer {
    std::uint16_t Identifier = 0x9669;
    std::uint8_t Frame_Rate_Code = 3; // SMPTE 334-2 cdp_frame_rate: 3 is 25 frames per second
    std::uint16_t Sequence = 0;
    std::optional<Time_Code> Time;
    std::optional<std::vector<Cc_Entry>> Cc_Data;
    std::vector<std::string> Services; // a three-letter language per service
    std::vector<Bytes> Sections;       // written as they are, after the others (future sections)
    bool Footer = true;
    bool Checksum_Wrong = false;

    Bytes Build() const
    {
        // time_code_present, ccdata_present, svcinfo_present, svc_info_start,
        // svc_info_change, svc_info_complete, caption_service_active, reserved (1).
        const std::uint8_t flags = std::uint8_t((Time ? 0x80 : 0) | (Cc_Data ? 0x40 : 0)
                                                | (Services.empty() ? 0 : 0x20 | 0x10 | 0x04) | 0x02 | 0x01);
        Bytes out{std::uint8_t(Identifier >> 8), std::uint8_t(Identifier), 0,
                  std::uint8_t(Frame_Rate_Code << 4 | 0x0F), flags, std::uint8_t(Sequence >> 8),
                  std::uint8_t(Sequence)};
        if (Time) {
            const Time_Code& t = *Time;
            out.push_back(0x71);
            out.push_back(std::uint8_t((t.Markers_Wrong ? 0x40 : 0xC0) | (t.Hours / 10) << 4 | t.Hours % 10));
            out.push_back(std::uint8_t(0x80 | (t.Minutes / 10) << 4 | t.Minutes % 10));
            out.push_back(std::uint8_t((t.Seconds / 10) << 4 | t.Seconds % 10));
            out.push_back(std::uint8_t((t.Drop_Frame ? 0x80 : 0) | (t.Frames / 10) << 4 | t.Frames % 10));
        }
        if (Cc_Data) {
            const std::size_t count = Cc_Data->size() > 31 ? 31 : Cc_Data->size();
            out.push_back(0x72);
            out.push_back(std::uint8_t(0xE0 | count));
            for (std::size_t i = 0; i < count; ++i)
                out.insert(out.end(), {(*Cc_Data)[i].Flags, (*Cc_Data)[i].A, (*Cc_Data)[i].B});
        }
        if (!Services.empty()) {
            const std::size_t count = Services.size() > 15 ? 15 : Services.size();
            out.push_back(0x73);
            out.push_back(std::uint8_t(0x80 | 0x40 | 0x10 | count)); // reserved, start, complete
            for (std::size_t i = 0; i < count; ++i) {
                out.push_back(std::uint8_t(0x80 | (i + 1))); // reserved, csn_size 0, service number
                for (std::size_t c = 0; c < 3; ++c)
                    out.push_back(std::uint8_t(c < Services[i].size() ? Services[i][c] : ' '));
                out.insert(out.end(), {std::uint8_t(0x80 | 0x40 | (i + 1)), 0x3F, 0xFF}); // digital_cc, service
            }
        }
        for (const Bytes& section : Sections)
            out.insert(out.end(), section.begin(), section.end());
        if (Footer)
            out.insert(out.end(), {0x74, std::uint8_t(Sequence >> 8), std::uint8_t(Sequence), 0});
        out[2] = std::uint8_t(out.size()); // cdp_length
        std::uint8_t sum = 0;
        for (std::size_t i = 0; i + 1 < out.size(); ++i)
            sum = std::uint8_t(sum + out[i]);
        // packet_checksum: the bytes of the packet sum to 0 modulo 256.
        if (Footer)
            out.back() = std::uint8_t(0x100 - sum + (Checksum_Wrong ? 1 : 0));
        else if (Checksum_Wrong)
            out.back() = std::uint8_t(out.back() + 1);
        return out;
    }
};

// The packet in a "ccdp" atom, as MPEG-4 caption samples hold it.
inline Bytes Ccdp_Atom(const Bytes& cdp, const char* type = "ccdp")
{
    const std::size_t size = cdp.size() + 8;
    Bytes out(size);
    out[0] = std::uint8_t(size >> 24);
    out[1] = std::uint8_t(size >> 16);
    out[2] = std::uint8_t(size >> 8);
    out[3] = std::uint8_t(size);
    std::copy(type, type + 4, out.begin() + 4);
    std::copy(cdp.begin(), cdp.end(), out.begin() + 8);
    return out;
}

struct Anc_Form {
    bool Flag = false;      // the ancillary data flag 00 FF FF first
    bool Ten_Bit = false;   // each word in 2 bytes: the 8 low bits, then bits 8 and 9
    bool Checksum = true;   // the checksum word last
};

// A SMPTE 291 packet: [ADF] DID SDID DC, the user data words, [checksum].
inline Bytes Anc_Packet(std::uint8_t did, std::uint8_t sdid, const Bytes& words, const Anc_Form& form = {})
{
    Bytes out;
    auto word = [&](std::uint16_t value) {
        out.push_back(std::uint8_t(value));
        if (form.Ten_Bit)
            out.push_back(std::uint8_t(value >> 8 & 3));
    };
    // Bit 8 is the even parity of bits 0-7, bit 9 its inverse (SMPTE 291 6.2).
    auto with_parity = [](std::uint8_t value) {
        const bool odd = __builtin_popcount(value) & 1;
        return std::uint16_t(value | (odd ? 0x100 : 0x200));
    };
    if (form.Flag) {
        word(0x000);
        word(0x3FF);
        word(0x3FF);
    }
    const std::uint8_t count = std::uint8_t(words.size() > 255 ? 255 : words.size());
    std::uint32_t sum = 0;
    auto data_word = [&](std::uint8_t value) {
        const std::uint16_t w = with_parity(value);
        sum += w & 0x1FF;
        word(w);
    };
    data_word(did);
    data_word(sdid);
    data_word(count);
    for (std::size_t i = 0; i < count; ++i)
        data_word(words[i]);
    if (form.Checksum) {
        const std::uint16_t checksum = std::uint16_t(sum & 0x1FF);
        word(std::uint16_t(checksum | ((checksum & 0x100) ? 0 : 0x200)));
    }
    return out;
}

// The caption of the LXF end-to-end fixture, frame by frame: the CEA-608 words RCL RCL
// ENM ENM PAC PAC TO1 TO1 "He" "ll" "or" EOC EOC on field 1, and on frame 2 one DTVCC
// packet for service 1 (define window 0, "Hi", display window 0; see
// tools/inject_captions_lib.h).
inline std::vector<Cc_Entry> Fixture_Caption_Entries(std::uint64_t frame, const Bytes& service_1_packet)
{
    static constexpr std::uint8_t words[13][2] = {
        {0x94, 0x20}, {0x94, 0x20}, {0x94, 0xAE}, {0x94, 0xAE}, {0x94, 0x52}, {0x94, 0x52}, {0x97, 0xA1},
        {0x97, 0xA1}, {0xC8, 0xE5}, {0xEC, 0xEC}, {0xEF, 0xF2}, {0x94, 0x2F}, {0x94, 0x2F}};
    std::vector<Cc_Entry> entries;
    for (std::uint64_t i = frame * 3; i < frame * 3 + 3 && i < 13; ++i)
        entries.push_back(Cc_Pair(0, words[i][0], words[i][1]));
    if (frame == 2) {
        const auto packet = Packet_Entries(service_1_packet);
        entries.insert(entries.end(), packet.begin(), packet.end());
    }
    return entries;
}

} // namespace AncillaryWrite
