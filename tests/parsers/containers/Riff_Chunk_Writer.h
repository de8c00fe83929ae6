// Writes RIFF-family chunks for the tests: chunks with little- or big-endian sizes, odd
// bodies with or without their pad byte, lists and forms (RIFF, LIST, FORM), RF64 with
// its ds64 chunk, Wave64 GUID chunks, WAVE formats and the other WAVE chunks, AIFF
// COMM with an 80-bit rate, and the AVI layouts: hdrl, strl with strh and strf, the
// OpenDML indexes in their three kinds (indx, ix## chunks), movi with "rec " lists,
// idx1 with offsets from movi or from the file start, AVIX, odml/dmlh, INFO, JUNK, MD5,
// Tdat and CADP; and the other forms: CDDA, QLCM, standard MIDI files, SMV, the W3DI
// trailer and ancillary-data recordings (rcrd).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace RiffTest {

using Bytes = std::vector<std::uint8_t>;

inline void Le(Bytes& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}
inline void Be(Bytes& out, std::uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}
inline void Text(Bytes& out, const std::string& text)
{
    for (const char c : text)
        out.push_back(std::uint8_t(c));
}
// A text in a field of `size` bytes, zero-filled.
inline void Fixed_Text(Bytes& out, const std::string& text, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        out.push_back(i < text.size() ? std::uint8_t(text[i]) : 0);
}
inline void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }
inline Bytes Zeros(std::size_t n) { return Bytes(n, 0); }
inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        Append(out, part);
    return out;
}

enum class Order { Little, Big };

struct Chunk_Options {
    Order Sizes = Order::Little;
    bool Pad = true;                      // a pad byte after an odd body
    std::int64_t Declared_Size = -1;      // the size field, when not the body's size
};

// A chunk: id, size, body and, for an odd body, its pad byte.
inline Bytes Chunk(const std::string& id, const Bytes& body, const Chunk_Options& options = {})
{
    Bytes out;
    Text(out, id.substr(0, 4));
    const std::uint64_t size = options.Declared_Size >= 0 ? std::uint64_t(options.Declared_Size) : body.size();
    if (options.Sizes == Order::Big)
        Be(out, size, 4);
    else
        Le(out, size, 4);
    Append(out, body);
    if ((body.size() & 1) && options.Pad)
        out.push_back(0);
    return out;
}

// A list: "RIFF", "LIST", "FORM" ..., its type, then its chunks.
inline Bytes List(const std::string& id, const std::string& type, const Bytes& chunks, Chunk_Options options = {})
{
    Bytes body;
    Text(body, type);
    Append(body, chunks);
    if (id == "FORM")
        options.Sizes = Order::Big;
    return Chunk(id, body, options);
}

// ---- WAVE ---------------------------------------------------------------------------------

struct Wave_Format {
    std::uint16_t Tag = 1;
    std::uint16_t Channels = 2;
    std::uint32_t Rate = 48000;
    std::uint32_t Byte_Rate = 192000;
    std::uint16_t Block_Align = 4;
    std::uint16_t Bits = 16;
    bool Has_Bits = true;
    bool Has_Extension = false;
    Bytes Extension;
};

// The body of a fmt or strf chunk (WAVEFORMATEX); the extension size field is written
// when there is one.
inline Bytes Format_Body(const Wave_Format& f)
{
    Bytes out;
    Le(out, f.Tag, 2);
    Le(out, f.Channels, 2);
    Le(out, f.Rate, 4);
    Le(out, f.Byte_Rate, 4);
    Le(out, f.Block_Align, 2);
    if (f.Has_Bits)
        Le(out, f.Bits, 2);
    if (f.Has_Extension) {
        Le(out, f.Extension.size(), 2);
        Append(out, f.Extension);
    }
    return out;
}

inline Bytes Fmt(const Wave_Format& f) { return Chunk("fmt ", Format_Body(f)); }

// WAVEFORMATEXTENSIBLE's extension: valid bits, channel mask, sub-format GUID of the
// standard form with `tag` in its first field.
inline Bytes Extensible_Extension(std::uint16_t valid_bits, std::uint32_t mask, std::uint32_t tag)
{
    Bytes out;
    Le(out, valid_bits, 2);
    Le(out, mask, 4);
    Le(out, tag, 4);
    Le(out, 0x0000, 2);
    Le(out, 0x0010, 2);
    for (std::uint8_t b : {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
        out.push_back(b);
    return out;
}

inline Bytes Fact(std::uint32_t samples)
{
    Bytes body;
    Le(body, samples, 4);
    return Chunk("fact", body);
}

inline Bytes Data(const Bytes& samples, const Chunk_Options& options = {}) { return Chunk("data", samples, options); }

// A ramp of `n` bytes, so that every unit has bytes of its own.
inline Bytes Samples(std::size_t n)
{
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = std::uint8_t(i * 7 + (i >> 8));
    return out;
}

struct Bext_Fields {
    std::string Description, Originator, Reference, Date, Time, History;
    std::uint64_t Time_Reference = 0;
};

inline Bytes Bext(const Bext_Fields& b)
{
    Bytes body;
    Fixed_Text(body, b.Description, 256);
    Fixed_Text(body, b.Originator, 32);
    Fixed_Text(body, b.Reference, 32);
    Fixed_Text(body, b.Date, 10);
    Fixed_Text(body, b.Time, 8);
    Le(body, b.Time_Reference, 8);
    Le(body, 1, 2);              // version
    Append(body, Zeros(602 - body.size())); // UMID and reserved bytes
    Text(body, b.History);
    return Chunk("bext", body);
}

// A WAVE file: RIFF WAVE holding the chunks given.
inline Bytes Wave(const Bytes& chunks) { return List("RIFF", "WAVE", chunks); }

// An RF64 file: "RF64", 0xFFFFFFFF, "WAVE", ds64 with the sizes, the chunks; the data
// chunk among them says 0xFFFFFFFF.
inline Bytes Rf64(const Bytes& chunks, std::uint64_t data_size, std::uint64_t sample_count = 0)
{
    Bytes ds64;
    const std::uint64_t riff_size = 4 + 8 + 28 + chunks.size();
    Le(ds64, riff_size, 8);
    Le(ds64, data_size, 8);
    Le(ds64, sample_count, 8);
    Le(ds64, 0, 4); // table length
    Bytes body;
    Text(body, "WAVE");
    Append(body, Chunk("ds64", ds64));
    Append(body, chunks);
    return Chunk("RF64", body, {Order::Little, true, 0xFFFFFFFF});
}

// ---- Wave64 --------------------------------------------------------------------------------

// A Wave64 chunk: the GUID of `id` (its four characters, then the fixed tail of the
// Wave64 GUIDs), a 64-bit size counting the 24 header bytes, the body, then zeros up
// to a multiple of 8 bytes unless `align` is false.
inline Bytes W64_Chunk(const std::string& id, const Bytes& body, bool align = true, std::int64_t declared = -1)
{
    Bytes out;
    Text(out, id.substr(0, 4));
    for (std::uint8_t b : {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A})
        out.push_back(b);
    Le(out, declared >= 0 ? std::uint64_t(declared) : 24 + body.size(), 8);
    Append(out, body);
    while (align && out.size() % 8 != 0)
        out.push_back(0);
    return out;
}

// A Wave64 file: the "riff" GUID chunk with the "wave" form GUID, then the chunks.
inline Bytes W64(const Bytes& chunks)
{
    Bytes out;
    Text(out, "riff");
    for (std::uint8_t b : {0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00})
        out.push_back(b);
    Le(out, 40 + chunks.size(), 8);
    Text(out, "wave");
    for (std::uint8_t b : {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A})
        out.push_back(b);
    Append(out, chunks);
    return out;
}

// ---- AIFF ----------------------------------------------------------------------------------

// An 80-bit IEEE extended float, big-endian. Infinities and NaN are written as such.
inline void F80(Bytes& out, double value)
{
    std::uint16_t sign_exponent = 0;
    std::uint64_t mantissa = 0;
    if (std::isnan(value)) {
        sign_exponent = 0x7FFF;
        mantissa = 0xC000000000000000ull;
    } else if (std::isinf(value)) {
        sign_exponent = value < 0 ? 0xFFFF : 0x7FFF;
        mantissa = 0x8000000000000000ull;
    } else if (value != 0) {
        int exponent = 0;
        const double fraction = std::frexp(std::fabs(value), &exponent); // [0.5, 1)
        sign_exponent = std::uint16_t((value < 0 ? 0x8000 : 0) | (exponent - 1 + 16383));
        mantissa = std::uint64_t(std::ldexp(fraction, 64));
    }
    Be(out, sign_exponent, 2);
    Be(out, mantissa, 8);
}

// COMM: channels, frames, sample size, rate; AIFC adds the compression type and name.
inline Bytes Comm(std::uint16_t channels, std::uint32_t frames, std::uint16_t bits, double rate,
                  const std::string& compression = "", const std::string& name = "")
{
    Bytes body;
    Be(body, channels, 2);
    Be(body, frames, 4);
    Be(body, bits, 2);
    F80(body, rate);
    if (!compression.empty()) {
        Text(body, compression);
        body.push_back(std::uint8_t(name.size()));
        Text(body, name);
        if ((name.size() + 1) & 1)
            body.push_back(0);
    }
    return Chunk("COMM", body, {Order::Big});
}

// SSND: offset, block size, then `offset` bytes before the samples.
inline Bytes Ssnd(const Bytes& samples, std::uint32_t offset = 0)
{
    Bytes body;
    Be(body, offset, 4);
    Be(body, 0, 4);
    Append(body, Zeros(offset));
    Append(body, samples);
    return Chunk("SSND", body, {Order::Big});
}

inline Bytes Big_Chunk(const std::string& id, const Bytes& body) { return Chunk(id, body, {Order::Big}); }
inline Bytes Text_Chunk_Be(const std::string& id, const std::string& text)
{
    Bytes body;
    Text(body, text);
    return Big_Chunk(id, body);
}
inline Bytes Aiff(const Bytes& chunks) { return List("FORM", "AIFF", chunks); }
inline Bytes Aifc(const Bytes& chunks) { return List("FORM", "AIFC", chunks); }

// ---- AVI -----------------------------------------------------------------------------------

inline Bytes Avih(std::uint32_t microseconds_per_frame, std::uint32_t total_frames, std::uint32_t streams,
                  std::uint32_t width = 320, std::uint32_t height = 240)
{
    Bytes body;
    Le(body, microseconds_per_frame, 4);
    Le(body, 0, 4);      // maximum bytes per second
    Le(body, 0, 4);      // granularity
    Le(body, 0x10, 4);   // flags: has index
    Le(body, total_frames, 4);
    Le(body, 0, 4);      // initial frames
    Le(body, streams, 4);
    Le(body, 0, 4);      // suggested buffer size
    Le(body, width, 4);
    Le(body, height, 4);
    Append(body, Zeros(16));
    return Chunk("avih", body);
}

struct Stream_Header {
    std::string Type = "vids";
    std::string Handler = "DIB ";
    std::uint32_t Scale = 1;
    std::uint32_t Rate = 25;
    std::uint32_t Start = 0;
    std::uint32_t Length = 0;
    std::uint32_t Sample_Size = 0;
    std::int16_t Left = 0, Top = 0, Right = 0, Bottom = 0; // frame rectangle
};

inline Bytes Strh(const Stream_Header& h)
{
    Bytes body;
    Text(body, h.Type.substr(0, 4));
    Text(body, h.Handler.substr(0, 4));
    Le(body, 0, 4); // flags
    Le(body, 0, 2); // priority
    Le(body, 0, 2); // language
    Le(body, 0, 4); // initial frames
    Le(body, h.Scale, 4);
    Le(body, h.Rate, 4);
    Le(body, h.Start, 4);
    Le(body, h.Length, 4);
    Le(body, 0, 4); // suggested buffer size
    Le(body, 0xFFFFFFFF, 4); // quality
    Le(body, h.Sample_Size, 4);
    for (std::int16_t side : {h.Left, h.Top, h.Right, h.Bottom})
        Le(body, std::uint16_t(side), 2);
    return Chunk("strh", body);
}

// BITMAPINFOHEADER.
inline Bytes Bitmap_Info(std::uint32_t width, std::uint32_t height, const std::string& compression,
                         std::uint16_t bits = 24)
{
    Bytes body;
    Le(body, 40, 4);
    Le(body, width, 4);
    Le(body, height, 4);
    Le(body, 1, 2);
    Le(body, bits, 2);
    Text(body, compression.substr(0, 4));
    Le(body, width * height * bits / 8, 4);
    Append(body, Zeros(16));
    return body;
}

inline Bytes Strl(const Stream_Header& header, const Bytes& format)
{
    return List("LIST", "strl", Concat({Strh(header), Chunk("strf", format)}));
}

// A movi chunk of stream `number` and type ("dc", "wb" ...).
inline Bytes Movi_Chunk(unsigned number, const std::string& type, const Bytes& body)
{
    const std::string id = std::string(1, char('0' + number / 10)) + char('0' + number % 10) + type;
    return Chunk(id, body);
}

struct Index_Entry {
    std::string Id;
    std::uint32_t Flags = 0x10;
    std::uint32_t Offset = 0; // from the "movi" type code
    std::uint32_t Size = 0;
};

inline Bytes Idx1(const std::vector<Index_Entry>& entries)
{
    Bytes body;
    for (const Index_Entry& e : entries) {
        Text(body, e.Id.substr(0, 4));
        Le(body, e.Flags, 4);
        Le(body, e.Offset, 4);
        Le(body, e.Size, 4);
    }
    return Chunk("idx1", body);
}

// An OpenDML standard index of chunks of `chunk_id`: base offset and (offset, size)
// entries.
inline Bytes Standard_Index(const std::string& id, const std::string& chunk_id, std::uint64_t base,
                            const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries)
{
    Bytes body;
    Le(body, 2, 2); // longs per entry
    body.push_back(0); // subtype
    body.push_back(1); // index of chunks
    Le(body, entries.size(), 4);
    Text(body, chunk_id.substr(0, 4));
    Le(body, base, 8);
    Le(body, 0, 4);
    for (const auto& [offset, size] : entries) {
        Le(body, offset, 4);
        Le(body, size, 4);
    }
    return Chunk(id, body);
}

// An OpenDML index header: longs per entry, subtype, type, entries in use, chunk id.
inline Bytes Index_Header(std::uint8_t type, std::uint8_t subtype, std::uint32_t entries, const std::string& chunk_id,
                          std::uint16_t longs = 2)
{
    Bytes body;
    Le(body, longs, 2);
    body.push_back(subtype);
    body.push_back(type);
    Le(body, entries, 4);
    Text(body, chunk_id.substr(0, 4));
    return body;
}

struct Super_Entry {
    std::uint64_t Offset = 0;
    std::uint32_t Size = 0;
    std::uint32_t Duration = 0;
};

// A super index (an index of indexes) naming standard index chunks.
inline Bytes Super_Index(const std::string& chunk_id, const std::vector<Super_Entry>& entries, const std::string& id = "indx")
{
    Bytes body = Index_Header(0, 0, std::uint32_t(entries.size()), chunk_id, 4);
    Append(body, Zeros(12));
    for (const Super_Entry& e : entries) {
        Le(body, e.Offset, 8);
        Le(body, e.Size, 4);
        Le(body, e.Duration, 4);
    }
    return Chunk(id, body);
}

// A field index: base offset and (offset, size, second field offset) entries.
inline Bytes Field_Index(const std::string& chunk_id, std::uint64_t base,
                         const std::vector<std::array<std::uint32_t, 3>>& entries)
{
    Bytes body = Index_Header(1, 1, std::uint32_t(entries.size()), chunk_id, 3);
    Le(body, base, 8);
    Le(body, 0, 4);
    for (const auto& e : entries)
        for (std::uint32_t v : e)
            Le(body, v, 4);
    return Chunk("indx", body);
}

inline Bytes Hdrl(const Bytes& chunks) { return List("LIST", "hdrl", chunks); }
inline Bytes Strl_List(const Bytes& chunks) { return List("LIST", "strl", chunks); }
inline Bytes Movi(const Bytes& chunks) { return List("LIST", "movi", chunks); }
inline Bytes Rec(const Bytes& chunks) { return List("LIST", "rec ", chunks); }
inline Bytes Odml(std::uint32_t total_frames)
{
    Bytes body;
    Le(body, total_frames, 4);
    Append(body, Zeros(244));
    return List("LIST", "odml", Chunk("dmlh", body));
}
inline Bytes Text_Chunk(const std::string& id, const std::string& text, bool terminated = true)
{
    Bytes body;
    Text(body, text);
    if (terminated)
        body.push_back(0);
    return Chunk(id, body);
}
// A LIST INFO of (id, text) items, each text zero-terminated.
inline Bytes Info(const std::vector<std::pair<std::string, std::string>>& items)
{
    Bytes chunks;
    for (const auto& [id, text] : items)
        Append(chunks, Text_Chunk(id, text));
    return List("LIST", "INFO", chunks);
}
inline Bytes Junk(const std::string& start, std::size_t size)
{
    Bytes body;
    Text(body, start);
    body.resize(std::max(size, body.size()), 0);
    body.resize(size);
    return Chunk("JUNK", body);
}
// A Tdat list of (id, text) items.
inline Bytes Tdat(const std::vector<std::pair<std::string, std::string>>& items)
{
    Bytes chunks;
    for (const auto& [id, text] : items)
        Append(chunks, Text_Chunk(id, text, false));
    return List("LIST", "Tdat", chunks);
}
// A CADP form: the codec code, then the coded audio.
inline Bytes Cadp(const std::string& code, std::size_t body_size)
{
    Bytes body;
    Text(body, code.substr(0, 4));
    Append(body, Samples(body_size - 4));
    return List("RIFF", "CADP", body);
}

// A movi chunk by its full id.
struct Movi_Entry {
    std::string Id;
    Bytes Body;
    std::uint32_t Flags = 0x10;
};

// An AVI file whose movi holds the chunks given, followed by an idx1 listing them (with
// offsets from the movi type code, or from the file start when `absolute`), then
// `after` at the form level. `rec` puts each chunk in a "rec " list of its own.
inline Bytes Avi_Indexed(const Bytes& hdrl_chunks, const std::vector<Movi_Entry>& chunks, bool absolute = false,
                         const Bytes& after = {}, bool with_index = true, bool rec = false)
{
    const std::size_t hdrl_size = Hdrl(hdrl_chunks).size();
    const std::size_t movi_type = 12 + hdrl_size + 8; // file offset of "movi"
    Bytes movi_chunks;
    std::vector<Index_Entry> entries;
    for (const Movi_Entry& c : chunks) {
        const std::size_t at = movi_type + 4 + movi_chunks.size() + (rec ? 12 : 0);
        const Bytes chunk = Chunk(c.Id, c.Body);
        Append(movi_chunks, rec ? Rec(chunk) : chunk);
        entries.push_back({c.Id, c.Flags, std::uint32_t(absolute ? at : at - movi_type), std::uint32_t(c.Body.size())});
    }
    Bytes body = Concat({Hdrl(hdrl_chunks), Movi(movi_chunks)});
    if (with_index)
        Append(body, Idx1(entries));
    Append(body, after);
    return List("RIFF", "AVI ", body);
}

// An AVI file: RIFF AVI with hdrl (avih and the strl lists), movi with its chunks, and
// the index when given.
inline Bytes Avi(const Bytes& avih, const Bytes& strls, const Bytes& movi_chunks, const Bytes& index = {})
{
    return List("RIFF", "AVI ",
                Concat({List("LIST", "hdrl", Concat({avih, strls})), List("LIST", "movi", movi_chunks), index}));
}

// ---- The other forms ------------------------------------------------------------------------

// A CD time as frame, second, minute (75 frames a second).
struct Cd_Time {
    std::uint8_t Frame = 0, Second = 0, Minute = 0;
};

// A .cda file: RIFF CDDA with its 24-byte "fmt ": version, track, serial, start and
// length as sector counts (not read) and as CD times.
inline Bytes Cdda(std::uint16_t track, std::uint32_t serial, Cd_Time start, Cd_Time length,
                  std::uint16_t version = 1)
{
    Bytes body;
    Le(body, version, 2);
    Le(body, track, 2);
    Le(body, serial, 4);
    Le(body, 0xDEADBEEF, 4); // start sector
    Le(body, 0xFEEDFACE, 4); // length in sectors
    for (const Cd_Time& t : {start, length}) {
        body.push_back(t.Frame);
        body.push_back(t.Second);
        body.push_back(t.Minute);
        body.push_back(0);
    }
    return List("RIFF", "CDDA", Chunk("fmt ", body));
}

// A QLCM "fmt " body: version, codec GUID (16 bytes as stored), codec version and name,
// rates, sizes, `rates` rate entries of which `entries` are written, then the reserved
// words (5, or 4 in the short form).
struct Qlcm_Format {
    std::array<std::uint8_t, 16> Guid{};
    std::string Name = "codec";
    std::uint16_t Bit_Rate = 8500;
    std::uint16_t Sampling_Rate = 8000;
    std::uint16_t Sample_Size = 16;
    std::uint32_t Rates = 2;
    std::uint32_t Entries = 2;
    int Reserved_Words = 5;
};
inline Bytes Qlcm(const Qlcm_Format& f)
{
    Bytes body = {1, 0};
    body.insert(body.end(), f.Guid.begin(), f.Guid.end());
    Le(body, 1, 2);
    Fixed_Text(body, f.Name, 80);
    Le(body, f.Bit_Rate, 2);
    Le(body, 34, 2);  // packet size
    Le(body, 160, 2); // block size
    Le(body, f.Sampling_Rate, 2);
    Le(body, f.Sample_Size, 2);
    Le(body, f.Rates, 4);
    for (std::uint32_t i = 0; i < f.Entries; ++i)
        Le(body, 0x0400 + i, 4);
    Append(body, Zeros(4 * std::size_t(f.Reserved_Words)));
    return List("RIFF", "QLCM", Chunk("fmt ", body));
}

// A standard MIDI file: MThd (format, tracks, division) of `header_size` bytes, then one
// MTrk per body; big-endian sizes.
inline Bytes Midi_File(const std::vector<Bytes>& tracks, std::size_t header_size = 6)
{
    Bytes header;
    Be(header, 1, 2);
    Be(header, tracks.size(), 2);
    Be(header, 96, 2);
    header.resize(header_size, 0);
    Bytes out = Big_Chunk("MThd", header);
    for (const Bytes& track : tracks)
        Append(out, Big_Chunk("MTrk", track));
    return out;
}

// An SMV file header: the 51-byte "SMV0" element; numbers 24-bit, big-endian in version
// '1', little-endian in version '2'.
inline Bytes Smv_Header(char version, std::uint32_t width, std::uint32_t height, std::uint32_t block_size,
                        std::uint32_t frame_rate, std::uint32_t count)
{
    Bytes out;
    Text(out, "SMV0");
    out.push_back(0);
    out.push_back(std::uint8_t(version));
    Append(out, Zeros(3));
    for (std::uint32_t v : {width, height}) {
        if (version == '1')
            Be(out, v, 3);
        else
            Le(out, v, 3);
    }
    Append(out, Zeros(6));
    for (std::uint32_t v : {block_size, frame_rate, count}) {
        if (version == '1')
            Be(out, v, 3);
        else
            Le(out, v, 3);
    }
    out.resize(51, 0);
    return out;
}
// An SMV block of `size` bytes: the picture size (24-bit little-endian), the picture,
// padding.
inline Bytes Smv_Block(const Bytes& picture, std::size_t size)
{
    Bytes out;
    Le(out, picture.size(), 3);
    Append(out, picture);
    out.resize(std::max(size, out.size()), 0);
    return out;
}

// A W3DI trailer: six zero-terminated texts (a text given with `unterminated` last has no
// zero byte), the track number, then the trailer size and "W3DI".
inline Bytes W3di(const std::vector<std::string>& texts, std::uint32_t track, bool unterminated = false)
{
    Bytes out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        Text(out, texts[i]);
        if (!(unterminated && i + 1 == texts.size()))
            out.push_back(0);
    }
    if (!unterminated)
        Le(out, track, 4);
    Le(out, out.size() + 8, 4);
    Text(out, "W3DI");
    return out;
}

// An ancillary-data recording: desc (version 2), then one fld list per packet, each with
// pos, finf and anc/pyld.
inline Bytes Rcrd(const std::vector<Bytes>& packets, std::uint32_t desc_version = 2)
{
    Bytes desc;
    Le(desc, desc_version, 4);
    Append(desc, Zeros(16));
    Bytes body = Chunk("desc", desc);
    for (const Bytes& packet : packets) {
        const Bytes anc = List("LIST", "anc ", Concat({Chunk("pos ", Zeros(12)), Chunk("pyld", packet)}));
        Append(body, List("LIST", "fld ", Concat({Chunk("finf", Zeros(4)), anc})));
    }
    return List("RIFF", "rcrd", body);
}

} // namespace RiffTest
