// Writes the small audio files no Debian tool makes, for the tests and the fuzz seeds:
// AMR storage-format files (RFC 4867 section 5), tracker module headers (Impulse
// Tracker, Amiga module, Scream Tracker 3, Extended Module), TwinVQ chunk files, and
// the LPCM packet payloads of DVD (after the sub-stream id) and Blu-ray (PES payload).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../containers/Riff_Chunk_Writer.h"

namespace AudioFileTest {

using RiffTest::Be;
using RiffTest::Bytes;
using RiffTest::Le;
using RiffTest::Text;

// `text` in a field of `size` bytes, padded with `pad`.
inline void Put_Field(Bytes& b, const std::string& text, std::size_t size, char pad = 0)
{
    for (std::size_t i = 0; i < size; ++i)
        b.push_back(std::uint8_t(i < text.size() ? text[i] : pad));
}

// ---- AMR -----------------------------------------------------------------------------------

// Frame bytes by type, header included; 0 for the types without a size.
inline std::size_t Amr_Frame_Size(std::uint8_t type)
{
    static const std::uint8_t sizes[16] = {13, 14, 16, 18, 20, 21, 27, 32, 9, 9, 9, 9, 0, 0, 0, 1};
    return sizes[type & 15];
}

// `magic` ("#!AMR\n", "#!AMR-WB\n", ...) then one frame of each type given.
inline Bytes Amr_File(const std::string& magic, const std::vector<std::uint8_t>& types)
{
    Bytes b;
    Text(b, magic);
    for (std::uint8_t type : types) {
        b.push_back(std::uint8_t(type << 3 | 0x04));
        const std::size_t size = Amr_Frame_Size(type);
        for (std::size_t i = 1; i < size; ++i)
            b.push_back(std::uint8_t(i * 7));
    }
    return b;
}

// ---- Tracker modules -----------------------------------------------------------------------

struct Impulse_Header {
    std::string Name = "Song";
    std::uint16_t Orders = 2, Instruments = 1, Samples = 1, Patterns = 1;
    std::uint16_t Created_With = 0x0214, Compatible_With = 0x0200, Flags = 0x0001;
    std::uint8_t Speed = 6, Tempo = 125;
};

inline Bytes Impulse_Tracker(const Impulse_Header& h)
{
    Bytes b;
    Text(b, "IMPM");
    Put_Field(b, h.Name, 26);
    Le(b, 0x0410, 2);
    Le(b, h.Orders, 2);
    Le(b, h.Instruments, 2);
    Le(b, h.Samples, 2);
    Le(b, h.Patterns, 2);
    Le(b, h.Created_With, 2);
    Le(b, h.Compatible_With, 2);
    Le(b, h.Flags, 2);
    Le(b, 0, 2);
    b.push_back(128);
    b.push_back(48);
    b.push_back(h.Speed);
    b.push_back(h.Tempo);
    b.resize(192, 32); // separation to channel volumes
    b.insert(b.end(), h.Orders, 0);
    b.insert(b.end(), 4u * (h.Instruments + h.Samples + h.Patterns), 0x55);
    return b;
}

inline Bytes Module(const std::string& tag)
{
    Bytes b;
    Put_Field(b, "Title", 20);
    for (int i = 0; i < 31; ++i) {
        Put_Field(b, "sample", 22);
        Be(b, 100, 2);
        b.push_back(0);
        b.push_back(64);
        Be(b, 0, 2);
        Be(b, 1, 2);
    }
    b.push_back(1);
    b.push_back(127);
    b.insert(b.end(), 128, 0);
    Put_Field(b, tag, 4);
    b.insert(b.end(), 64 * 4 * 4, 0); // one pattern
    return b;
}

struct Scream_Header {
    std::string Name = "Scream song";
    std::uint16_t Orders = 2, Instruments = 1, Patterns = 1, Created_With = 0x1320;
    std::uint8_t Speed = 6, Tempo = 125;
};

inline Bytes Scream_Tracker_3(const Scream_Header& h)
{
    Bytes b;
    Put_Field(b, h.Name, 28);
    b.push_back(0x1A);
    b.push_back(16);
    Le(b, 0, 2);
    Le(b, h.Orders, 2);
    Le(b, h.Instruments, 2);
    Le(b, h.Patterns, 2);
    Le(b, 0, 2);
    Le(b, h.Created_With, 2);
    Le(b, 2, 2);
    Text(b, "SCRM");
    b.push_back(64);
    b.push_back(h.Speed);
    b.push_back(h.Tempo);
    b.resize(96, 0); // master volume to channel settings
    b.insert(b.end(), h.Orders, 0);
    b.insert(b.end(), 2u * (h.Instruments + h.Patterns), 0x33);
    return b;
}

struct Extended_Header {
    std::string Name = "  Padded name   ", Tracker = "FastTracker v2.00   ";
    std::uint8_t Minor = 4, Major = 1;
    std::uint16_t Channels = 8, Patterns = 3, Instruments = 5, Tempo = 6, Bpm = 125;
};

inline Bytes Extended_Module(const Extended_Header& h)
{
    Bytes b;
    Text(b, "Extended Module: ");
    Put_Field(b, h.Name, 20, ' ');
    b.push_back(0x1A);
    Put_Field(b, h.Tracker, 20, ' ');
    b.push_back(h.Minor);
    b.push_back(h.Major);
    Le(b, 276, 4);
    Le(b, 1, 2);
    Le(b, 0, 2);
    Le(b, h.Channels, 2);
    Le(b, h.Patterns, 2);
    Le(b, h.Instruments, 2);
    Le(b, 1, 2);
    Le(b, h.Tempo, 2);
    Le(b, h.Bpm, 2);
    b.insert(b.end(), 256, 0);
    return b;
}

// ---- TwinVQ --------------------------------------------------------------------------------

inline void Twin_Chunk(Bytes& b, const std::string& id, const Bytes& data)
{
    Put_Field(b, id, 4);
    Be(b, data.size(), 4);
    b.insert(b.end(), data.begin(), data.end());
}
inline Bytes Twin_Comm(std::uint32_t channel_mode, std::uint32_t kbps, std::uint32_t rate_code)
{
    Bytes d;
    Be(d, channel_mode, 4);
    Be(d, kbps, 4);
    Be(d, rate_code, 4);
    Be(d, 0, 4);
    return d;
}
inline Bytes Text_Bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The file header, the chunks given, then DATA with `audio_bytes` bytes.
inline Bytes Twin_File(const std::vector<std::pair<std::string, Bytes>>& chunks, std::size_t audio_bytes = 64)
{
    Bytes b;
    Text(b, "TWIN97012000");
    Be(b, 0, 4);
    for (const auto& [id, data] : chunks)
        Twin_Chunk(b, id, data);
    Text(b, "DATA");
    Be(b, audio_bytes, 4);
    b.insert(b.end(), audio_bytes, 0x5A);
    return b;
}

inline Bytes Twin_Standard()
{
    return Twin_File({{"COMM", Twin_Comm(1, 48, 44)},
                      {"NAME", Text_Bytes("A title")},
                      {"AUTH", Text_Bytes("A performer")},
                      {"(c) ", Text_Bytes("A copyright")},
                      {"COMT", Text_Bytes("A comment")}});
}

// ---- Disc LPCM payloads --------------------------------------------------------------------

// DVD: 6 header bytes (quantisation 0 16, 1 20, 2 24 bits; frequency 0 48 kHz, 1 32 kHz),
// then `payload` sample bytes.
inline Bytes Vob_Lpcm(std::uint8_t quantisation, std::uint8_t frequency, std::uint8_t channels, std::size_t payload)
{
    Bytes b = {1, 0, 4, 0};
    b.push_back(std::uint8_t(quantisation << 6 | frequency << 4 | ((channels - 1) & 7)));
    b.push_back(0x80);
    for (std::size_t i = 0; i < payload; ++i)
        b.push_back(std::uint8_t(i));
    return b;
}

// Blu-ray: audio_data_payload_size, channel_assignment, sampling_frequency,
// bits_per_sample, then `payload` bytes (the size field says `declared`).
inline Bytes Bd_Lpcm(std::uint8_t assignment, std::uint8_t frequency, std::uint8_t bits, std::size_t payload,
                     std::size_t declared)
{
    Bytes b;
    Be(b, declared, 2);
    b.push_back(std::uint8_t(assignment << 4 | frequency));
    b.push_back(std::uint8_t(bits << 6));
    b.insert(b.end(), payload, 0x11);
    return b;
}

} // namespace AudioFileTest
