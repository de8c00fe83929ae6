// Helpers of the transport-stream output tests: a memory area of the test as a
// duplicate target, the packets and sections of what an output wrote, and a run of the
// parser that can add requests between packets.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "config/Options_PerFile.h"
#include "framework/Feed_Helper.h"
#include "parsers/mpeg_systems/File_MpegTs.h"
#include "parsers/mpeg_systems/Mpeg_Crc32.h"

namespace TsOutput {

using Bytes = std::vector<std::uint8_t>;
using OrnLib::WideText;

// A memory area of the test, named as a duplicate target ("memory://ADDRESS:SIZE").
struct Memory_Area {
    explicit Memory_Area(std::size_t size) : Bytes_(size, 0xAA) {}
    WideText Text() const
    {
        return WideText::Text_Of_Utf8("memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(Bytes_.data()))
                                      + ":" + std::to_string(Bytes_.size()));
    }
    Bytes First(std::uint64_t count) const { return Bytes(Bytes_.begin(), Bytes_.begin() + std::ptrdiff_t(count)); }
    Bytes Bytes_;
};

inline std::vector<Bytes> Packets_Of(const Bytes& stream)
{
    std::vector<Bytes> packets;
    for (std::size_t at = 0; at + 188 <= stream.size(); at += 188)
        packets.emplace_back(stream.begin() + std::ptrdiff_t(at), stream.begin() + std::ptrdiff_t(at + 188));
    return packets;
}

inline std::uint16_t Pid_Of(const Bytes& packet) { return std::uint16_t((packet[1] & 0x1F) << 8 | packet[2]); }
inline std::uint8_t Cc_Of(const Bytes& packet) { return packet[3] & 0x0F; }

inline std::vector<Bytes> Packets_On(const Bytes& stream, std::uint16_t pid)
{
    std::vector<Bytes> on;
    for (const Bytes& packet : Packets_Of(stream))
        if (Pid_Of(packet) == pid)
            on.push_back(packet);
    return on;
}

// A section gathered from packets of one PID starting at a payload_unit_start packet
// (no adaptation field in continuation packets), from table_id to the end of CRC_32,
// and the bytes after it in the last packet.
struct Section {
    Bytes Bytes_;
    Bytes After;
    std::uint32_t Length() const { return std::uint32_t(Bytes_[1] & 0x0F) << 8 | Bytes_[2]; }
    std::uint8_t Version() const { return (Bytes_[5] >> 1) & 0x1F; }
    std::uint16_t Extension() const { return std::uint16_t(Bytes_[3] << 8 | Bytes_[4]); }
    bool Crc_Right() const { return QuorvintaLib::Mpeg_Crc32(Bytes_.data(), Bytes_.size()) == 0; }
};

inline Section Section_Of(const std::vector<Bytes>& packets)
{
    Section s;
    Bytes payload;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        const Bytes& p = packets[i];
        std::size_t at = 4;
        if (p[3] & 0x20)
            at += 1 + p[4];
        if (i == 0)
            at += 1 + p[at];
        payload.insert(payload.end(), p.begin() + std::ptrdiff_t(std::min<std::size_t>(at, 188)), p.end());
    }
    if (payload.size() < 3)
        return s;
    const std::size_t end = std::min(payload.size(), 3 + (std::size_t(payload[1] & 0x0F) << 8 | payload[2]));
    s.Bytes_.assign(payload.begin(), payload.begin() + std::ptrdiff_t(end));
    s.After.assign(payload.begin() + std::ptrdiff_t(end), payload.end());
    return s;
}

inline bool All_Bytes(const Bytes& bytes, std::uint8_t value)
{
    for (std::uint8_t b : bytes)
        if (b != value)
            return false;
    return true;
}

// The (program_number, PID) entries of a PAT section, or (stream_type, elementary_PID)
// entries of a PMT section.
inline std::vector<std::pair<std::uint16_t, std::uint16_t>> Entries_Of(const Section& s)
{
    std::vector<std::pair<std::uint16_t, std::uint16_t>> entries;
    const Bytes& b = s.Bytes_;
    if (b.size() < 12)
        return entries;
    const std::size_t data_end = b.size() - 4;
    if (b[0] == 0x00) {
        for (std::size_t at = 8; at + 4 <= data_end; at += 4)
            entries.emplace_back(std::uint16_t(b[at] << 8 | b[at + 1]), std::uint16_t((b[at + 2] & 0x1F) << 8 | b[at + 3]));
        return entries;
    }
    std::size_t at = 12 + (std::size_t(b[10] & 0x0F) << 8 | b[11]);
    while (at + 5 <= data_end) {
        entries.emplace_back(b[at], std::uint16_t((b[at + 1] & 0x1F) << 8 | b[at + 2]));
        at += 5 + (std::size_t(b[at + 3] & 0x0F) << 8 | b[at + 4]);
    }
    return entries;
}

// A transport-stream parser fed in blocks by the test, which can add requests and
// change per-file options between blocks.
class Output_Run {
public:
    explicit Output_Run(std::uint64_t size, std::uint32_t prefix = 0, std::uint32_t suffix = 0)
    {
        QuorvintaTest::Ensure_Global_Defaults();
        Config.Total_Size = size;
        Parser.Packet_Prefix_Size = prefix;
        Parser.Packet_Suffix_Size = suffix;
        Parser.Attach_Stream_Tables(nullptr, &Config, nullptr);
        Size = size;
    }
    // As the analysis instance does for a per-file option.
    WideText Option(const char16_t* key, const WideText& value)
    {
        WideText answer = Config.Apply_Option(key, value);
        Parser.Apply_Duplicate_Requests();
        return answer;
    }
    WideText Request(const WideText& text) { return Option(u"File_Duplicate", text); }
    // Feeds input[from, to) in blocks of `block` bytes (0: at once); the first call
    // starts the parse.
    void Feed(const Bytes& input, std::size_t from, std::size_t to, std::size_t block = 0)
    {
        if (!Started) {
            Parser.Feed_Start(Size);
            Started = true;
        }
        const std::size_t step = block ? block : std::max<std::size_t>(to - from, 1);
        for (std::size_t at = from; at < to && !Parser.Is_Done();) {
            const std::size_t length = std::min(step, to - at);
            Parser.Feed_Bytes(input.data() + at, length);
            at += length;
            // As a reader does: a wanted position near ahead is skipped by the parser
            // itself; a farther one repositions the input.
            const std::uint64_t wanted = Parser.Wanted_Position;
            if (wanted != QuorvintaLib::All_Ones
                && (wanted < Parser.Buffer_Start || wanted >= Parser.Buffer_Start + 0x10000)) {
                at = std::size_t(std::min<std::uint64_t>(wanted, input.size()));
                Parser.Buffer_Start = at - Parser.Held_Count;
                Parser.Wanted_Position = QuorvintaLib::All_Ones;
                ++Jumps;
            }
        }
    }
    void End() { Parser.Feed_End(); }

    QuorvintaLib::Options_PerFile Config;
    QuorvintaLib::File_MpegTs Parser;
    std::size_t Jumps = 0; // repositionings of the input

private:
    std::uint64_t Size = 0;
    bool Started = false;
};

} // namespace TsOutput
