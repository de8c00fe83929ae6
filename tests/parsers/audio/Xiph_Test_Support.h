// What the FLAC, Vorbis-comment and Ogg codec header tests share:
// - a test parent that feeds a codec header parser one packet per call, as the Ogg side
//   does, or a File_VorbisCom one comment block (whole or in blocks), and prints the
//   child's streams as the report program does ("Audio 0: Format = Opus");
// - writers of FLAC metadata blocks, Vorbis comment blocks and the codec headers, for
//   what the fixtures do not reach;
// - the packets of the first logical stream of an Ogg file, cut out of its pages.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "config/Options_Global.h"
#include "config/Options_PerFile.h"
#include "framework/File__Analyze.h"
#include "parsers/audio/File_VorbisCom.h"
#include "tests/parsers/audio/Tag_Test_Parent.h"

namespace XiphTest {

using Bytes = std::vector<std::uint8_t>;
using QuorvintaLib::File__Analyze;

#ifdef QUORVINTA_FIXTURES
inline std::string Fixture(const std::string& name) { return std::string(QUORVINTA_FIXTURES) + "/audio/" + name; }
#endif

inline Bytes Read_File(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---- Byte writers ---------------------------------------------------------------------------

inline void Put_Text(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }
inline void Put_Le(Bytes& out, std::uint64_t value, unsigned bytes)
{
    for (unsigned i = 0; i < bytes; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}
inline void Put_Be(Bytes& out, std::uint64_t value, unsigned bytes)
{
    for (unsigned i = bytes; i > 0; --i)
        out.push_back(std::uint8_t(value >> (8 * (i - 1))));
}
inline Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A Vorbis comment block; `count` all ones: the number of comments given.
inline Bytes Comment_Block(const std::string& vendor, const std::vector<std::string>& comments,
                           std::uint64_t count = ~std::uint64_t(0), std::uint64_t vendor_length = ~std::uint64_t(0))
{
    Bytes out;
    Put_Le(out, vendor_length != ~std::uint64_t(0) ? vendor_length : vendor.size(), 4);
    Put_Text(out, vendor);
    Put_Le(out, count != ~std::uint64_t(0) ? count : comments.size(), 4);
    for (const std::string& comment : comments) {
        Put_Le(out, comment.size(), 4);
        Put_Text(out, comment);
    }
    return out;
}

// ---- FLAC ------------------------------------------------------------------------------------

enum Flac_Block_Type : std::uint8_t { Stream_Info = 0, Padding = 1, Application = 2, Vorbis_Comment = 4, Picture = 6 };

inline Bytes Flac_Block(std::uint8_t type, bool last, const Bytes& payload, std::uint32_t length = 0xFFFFFFFF)
{
    Bytes out{std::uint8_t(type | (last ? 0x80 : 0))};
    Put_Be(out, length != 0xFFFFFFFF ? length : payload.size(), 3);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

struct Stream_Info_Values {
    std::uint32_t Rate = 44100;
    std::uint8_t Channels = 2;
    std::uint8_t Bits = 16;
    std::uint64_t Samples = 176400;
    std::uint32_t Min_Frame = 277;
    std::uint32_t Max_Frame = 3595;
};

inline Bytes Stream_Info_Payload(const Stream_Info_Values& v = {})
{
    Bytes out;
    Put_Be(out, 4096, 2);
    Put_Be(out, 4096, 2);
    Put_Be(out, v.Min_Frame, 3);
    Put_Be(out, v.Max_Frame, 3);
    const std::uint64_t packed = std::uint64_t(v.Rate) << 44 | std::uint64_t(v.Channels - 1) << 41
                                 | std::uint64_t(v.Bits - 1) << 36 | (v.Samples & 0xFFFFFFFFFull);
    Put_Be(out, packed, 8);
    out.resize(out.size() + 16, 0xAB); // MD5
    return out;
}

inline Bytes Picture_Payload(std::uint32_t type, const std::string& mime, const std::string& description,
                             const Bytes& data, std::uint64_t data_length = ~std::uint64_t(0),
                             std::uint64_t mime_length = ~std::uint64_t(0))
{
    Bytes out;
    Put_Be(out, type, 4);
    Put_Be(out, mime_length != ~std::uint64_t(0) ? mime_length : mime.size(), 4);
    Put_Text(out, mime);
    Put_Be(out, description.size(), 4);
    Put_Text(out, description);
    Put_Be(out, 16, 4);
    Put_Be(out, 16, 4);
    Put_Be(out, 24, 4);
    Put_Be(out, 0, 4);
    Put_Be(out, data_length != ~std::uint64_t(0) ? data_length : data.size(), 4);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// "fLaC", the blocks, then `audio_bytes` bytes standing for the frames.
inline Bytes Flac_File(std::initializer_list<Bytes> blocks, std::size_t audio_bytes = 1000)
{
    Bytes out{'f', 'L', 'a', 'C'};
    for (const Bytes& block : blocks)
        out.insert(out.end(), block.begin(), block.end());
    for (std::size_t i = 0; i < audio_bytes; ++i)
        out.push_back(std::uint8_t(0xF8 ^ i)); // frame-like bytes, never a tag signature
    return out;
}

// ---- Codec header packets -----------------------------------------------------------------

inline Bytes Opus_Head(std::uint8_t channels, std::uint32_t input_rate, std::uint8_t family)
{
    Bytes out;
    Put_Text(out, "OpusHead");
    out.push_back(1);
    out.push_back(channels);
    Put_Le(out, 312, 2);
    Put_Le(out, input_rate, 4);
    Put_Le(out, 0, 2);
    out.push_back(family);
    if (family != 0) {
        out.push_back(channels);
        out.push_back(0);
        for (std::uint8_t i = 0; i < channels; ++i)
            out.push_back(i);
    }
    return out;
}

inline Bytes Speex_Header(std::uint32_t version_id, std::uint32_t bit_rate, std::uint32_t vbr)
{
    Bytes out;
    Put_Text(out, "Speex   ");
    Bytes version(20, 0);
    std::memcpy(version.data(), "1.2.1", 5);
    out.insert(out.end(), version.begin(), version.end());
    Put_Le(out, version_id, 4);
    Put_Le(out, 80, 4);    // header size
    Put_Le(out, 16000, 4); // rate
    Put_Le(out, 1, 4);     // mode
    Put_Le(out, 4, 4);     // mode bit-stream version
    Put_Le(out, 1, 4);     // channels
    Put_Le(out, bit_rate, 4);
    Put_Le(out, 320, 4);   // frame size
    Put_Le(out, vbr, 4);
    out.resize(out.size() + 16, 0);
    return out;
}

inline Bytes Celt_Header(const std::string& version_text)
{
    Bytes out;
    Put_Text(out, "CELT    ");
    Bytes version(20, 0);
    std::memcpy(version.data(), version_text.data(), std::min<std::size_t>(version_text.size(), 20));
    out.insert(out.end(), version.begin(), version.end());
    Put_Le(out, 0x80000009, 4);
    Put_Le(out, 60, 4);
    Put_Le(out, 44100, 4);
    Put_Le(out, 2, 4);
    out.resize(out.size() + 16, 0);
    return out;
}

// Plain (length, text) records, as the CELT and Speex comment packets are read.
inline Bytes Records(const std::vector<std::string>& texts)
{
    Bytes out;
    for (const std::string& text : texts) {
        Put_Le(out, text.size(), 4);
        Put_Text(out, text);
    }
    return out;
}

inline Bytes Vorbis_Identification(std::uint8_t channels, std::uint32_t rate, std::int32_t maximum,
                                   std::int32_t nominal, std::int32_t minimum)
{
    Bytes out{1};
    Put_Text(out, "vorbis");
    Put_Le(out, 0, 4);
    out.push_back(channels);
    Put_Le(out, rate, 4);
    Put_Le(out, std::uint32_t(maximum), 4);
    Put_Le(out, std::uint32_t(nominal), 4);
    Put_Le(out, std::uint32_t(minimum), 4);
    out.push_back(0xB8);
    out.push_back(1);
    return out;
}

// Bits least significant first, as Vorbis packs them.
class Bits_Le {
public:
    void Put(std::uint64_t value, unsigned count)
    {
        for (unsigned i = 0; i < count; ++i) {
            if (Used == 0)
                Out.push_back(0);
            if (i < 64 && ((value >> i) & 1))
                Out.back() |= std::uint8_t(1u << Used);
            Used = (Used + 1) % 8;
        }
    }
    Bytes Out;

private:
    unsigned Used = 0;
};

struct Codebook {
    std::uint32_t Dimensions = 1;
    std::uint32_t Entries = 4;
    std::uint8_t Lookup_Type = 0;
    bool Ordered = false;
};

// A setup packet (its type byte consumed) of the codebooks, one time-domain value and
// floors whose first has `floor_type`. With `stored_count` set, that count is written
// instead of the number of codebooks less one.
inline Bytes Vorbis_Setup(const std::vector<Codebook>& books, std::uint16_t floor_type, int stored_count = -1)
{
    Bytes out;
    Put_Text(out, "vorbis");
    out.push_back(std::uint8_t(stored_count >= 0 ? stored_count : int(books.size()) - 1));
    Bits_Le bits;
    for (const Codebook& book : books) {
        bits.Put(0x564342, 24);
        bits.Put(book.Dimensions, 16);
        bits.Put(book.Entries, 24);
        bits.Put(book.Ordered, 1);
        if (book.Ordered) {
            bits.Put(0, 5);
            // one run covering every entry
            unsigned width = 0;
            for (std::uint32_t x = book.Entries; x; x >>= 1)
                ++width;
            bits.Put(book.Entries, width);
        } else {
            bits.Put(0, 1); // not sparse
            for (std::uint32_t e = 0; e < book.Entries; ++e)
                bits.Put(3, 5);
        }
        bits.Put(book.Lookup_Type, 4);
        if (book.Lookup_Type == 1 || book.Lookup_Type == 2) {
            bits.Put(0, 32);
            bits.Put(0, 32);
            bits.Put(3, 4); // 4 bits per value
            bits.Put(0, 1);
            std::uint64_t values = book.Entries * book.Dimensions;
            if (book.Lookup_Type == 1) {
                values = 0;
                while (book.Dimensions) {
                    std::uint64_t power = 1;
                    for (std::uint32_t d = 0; d < book.Dimensions; ++d)
                        power *= values + 1;
                    if (power > book.Entries)
                        break;
                    ++values;
                }
            }
            for (std::uint64_t v = 0; v < values; ++v)
                bits.Put(5, 4);
        }
    }
    bits.Put(0, 6);  // one time-domain transform
    bits.Put(0, 16);
    bits.Put(0, 6);  // one floor
    bits.Put(floor_type, 16);
    bits.Put(0, 40); // the floor's configuration, not read
    out.insert(out.end(), bits.Out.begin(), bits.Out.end());
    return out;
}

// ---- Ogg pages ----------------------------------------------------------------------------

// The packets of the first logical stream of an Ogg file, in order (at most `limit`).
inline std::vector<Bytes> Ogg_Packets(const Bytes& file, std::size_t limit = 8)
{
    std::vector<Bytes> packets;
    Bytes current;
    std::uint32_t serial = 0;
    bool have_serial = false;
    for (std::size_t at = 0; at + 27 <= file.size() && packets.size() < limit;) {
        if (std::memcmp(&file[at], "OggS", 4) != 0)
            break;
        std::uint32_t page_serial;
        std::memcpy(&page_serial, &file[at + 14], 4);
        const std::size_t segments = file[at + 26];
        std::size_t body = at + 27 + segments;
        std::size_t total = 0;
        for (std::size_t i = 0; i < segments; ++i)
            total += file[at + 27 + i];
        if (!have_serial) {
            serial = page_serial;
            have_serial = true;
        }
        if (page_serial == serial) {
            for (std::size_t i = 0; i < segments && body <= file.size(); ++i) {
                const std::size_t lace = file[at + 27 + i];
                current.insert(current.end(), file.begin() + std::ptrdiff_t(body),
                               file.begin() + std::ptrdiff_t(std::min(file.size(), body + lace)));
                body += lace;
                if (lace < 255 && packets.size() < limit) {
                    packets.push_back(current);
                    current.clear();
                }
            }
        }
        at += 27 + segments + total;
    }
    return packets;
}

// ---- The test parent ------------------------------------------------------------------------

struct Packet_Run {
    std::string Lines; // the child's streams, "Audio 0: Format = Opus"
    bool Recognised = false;
    bool Done = false; // the child ended its analysis itself
};

// Each packet given to the child in one call, as the Ogg side does; then the child is
// concluded. The parent stands for a file of `host_size` bytes.
inline Packet_Run Run_Packets(File__Analyze& child, const std::vector<Bytes>& packets,
                              std::uint64_t host_size = 1u << 20)
{
    QuorvintaLib::Global_Options().Fill_Defaults();
    QuorvintaLib::Options_PerFile config;
    TagTest::Tag_Test_Parent parent;
    parent.Attach_Stream_Tables(nullptr, &config, nullptr);
    parent.Feed_Start(host_size);
    File__Analyze::Feed_Start_Child(&child, &parent, host_size);
    for (const Bytes& packet : packets) {
        if (child.Is_Done())
            break;
        File__Analyze::Feed_Bytes_Child(&child, &parent, packet.data(), packet.size(), true);
    }
    Packet_Run run;
    run.Done = child.Is_Done();
    File__Analyze::Conclude_Child(&parent, &child);
    run.Recognised = child.Is_Recognised();
    run.Lines = TagTest::Field_Lines(child);
    return run;
}

struct Comment_Kinds {
    QuorvintaLib::StreamCategory Codec = QuorvintaLib::Stream_General;
    QuorvintaLib::StreamCategory Track = QuorvintaLib::Stream_General;
    QuorvintaLib::StreamCategory Tag = QuorvintaLib::Stream_General;
};

// One comment block, in blocks of `block` bytes (0: whole), through a File_VorbisCom with
// the kinds given.
inline Packet_Run Run_Comment_Block(const Bytes& block_bytes, Comment_Kinds kinds = {}, std::size_t block = 0)
{
    QuorvintaLib::File_VorbisCom comment;
    comment.Codec_Kind = kinds.Codec;
    comment.Track_Kind = kinds.Track;
    comment.Tag_Kind = kinds.Tag;
    std::vector<Bytes> pieces;
    const std::size_t step = block ? block : std::max<std::size_t>(block_bytes.size(), 1);
    for (std::size_t at = 0; at < block_bytes.size(); at += step)
        pieces.emplace_back(block_bytes.begin() + std::ptrdiff_t(at),
                            block_bytes.begin() + std::ptrdiff_t(std::min(block_bytes.size(), at + step)));
    return Run_Packets(comment, pieces);
}

// Whether the report lines hold the line.
inline bool Has_Line(const std::string& lines, const std::string& line)
{
    return ("\n" + lines).find("\n" + line + "\n") != std::string::npos;
}

} // namespace XiphTest
