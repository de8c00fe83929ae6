// Builds the tags that music files carry, for the tests of the tag parsers and of the
// audio files that hold them: ID3v2 of versions 2, 3 and 4 (any frame, the four text
// encodings, unsynchronisation of the tag or of one frame, extended header, data-length
// indicator, padding), ID3v1 with and without "TAG+", APE tags of versions 1000 and
// 2000 with and without header, and Lyrics3 tags of both versions.
//
// ID3v2 frame sizes count the frame before unsynchronisation, as the tag parser reads
// them (every FF 00 pair stored adds one byte to the size).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace TagTest {

using Bytes = std::vector<std::uint8_t>;

inline void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }
inline void Append(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }
inline void Put_BE(Bytes& out, std::uint64_t value, unsigned bytes)
{
    for (unsigned i = bytes; i > 0; --i)
        out.push_back(std::uint8_t(value >> (8 * (i - 1))));
}
inline void Put_LE(Bytes& out, std::uint64_t value, unsigned bytes)
{
    for (unsigned i = 0; i < bytes; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}
inline std::uint32_t Syncsafe(std::uint32_t value)
{
    return (value & 0x7F) | (value << 1 & 0x7F00) | (value << 2 & 0x7F0000) | (value << 3 & 0x7F000000);
}

// ---- ID3v2 ---------------------------------------------------------------------------------

// Text encodings of the encoding byte.
enum Encoding : std::uint8_t { Latin1 = 0, Utf16 = 1, Utf16_BE = 2, Utf8 = 3 };

// ASCII (or ISO-8859-1 for Latin1) text in an encoding; UTF-16 with a little-endian
// byte-order mark unless `bom` is false. With `terminated`, the encoding's zero follows.
inline Bytes Encode(std::uint8_t encoding, std::string_view text, bool terminated = false, bool bom = true)
{
    Bytes out;
    if (encoding == Utf16 && bom && !text.empty()) {
        out.push_back(0xFF);
        out.push_back(0xFE);
    }
    for (const char c : text) {
        const auto u = std::uint8_t(c);
        if (encoding == Utf16) {
            out.push_back(u);
            out.push_back(0);
        } else if (encoding == Utf16_BE) {
            out.push_back(0);
            out.push_back(u);
        } else {
            out.push_back(u);
        }
    }
    if (terminated) {
        out.push_back(0);
        if (encoding == Utf16 || encoding == Utf16_BE)
            out.push_back(0);
    }
    return out;
}

struct Frame {
    std::string Id; // 3 characters for version 2, 4 otherwise
    Bytes Body;
    std::uint16_t Flags = 0;          // versions 3 and 4
    bool Unsynchronise = false;       // version 4: this frame unsynchronised (flag bit 1)
    bool Data_Length = false;         // version 4: data-length indicator (flag bit 0)
    std::int64_t Data_Length_Delta = 0; // added to the indicator's value
    std::int64_t Size_Override = -1;  // the size field's value, when not -1
};

// Text frame: encoding byte, text.
inline Frame Text(std::string id, std::string_view text, std::uint8_t encoding = Latin1)
{
    Frame f{std::move(id), {encoding}};
    Append(f.Body, Encode(encoding, text));
    return f;
}
// COMM, USLT (with language) and TXXX (without): encoding, [language], description, text.
inline Frame Described(std::string id, std::string_view description, std::string_view text,
                       std::uint8_t encoding = Latin1, bool language = true)
{
    Frame f{std::move(id), {encoding}};
    if (language)
        Append(f.Body, "eng");
    Append(f.Body, Encode(encoding, description, true));
    Append(f.Body, Encode(encoding, text));
    return f;
}
inline Frame Txxx(std::string_view description, std::string_view text, std::uint8_t encoding = Latin1)
{
    return Described("TXXX", description, text, encoding, false);
}
// APIC (version 3, 4) or PIC (version 2, `mime` the 3-character format).
inline Frame Picture(std::string id, std::string_view mime, std::uint8_t type, std::string_view description,
                     const Bytes& data, std::uint8_t encoding = Latin1)
{
    Frame f{id, {encoding}};
    Append(f.Body, mime);
    if (id != "PIC")
        f.Body.push_back(0);
    f.Body.push_back(type);
    Append(f.Body, Encode(encoding, description, true));
    Append(f.Body, data);
    return f;
}

// ID3v2 unsynchronisation: a zero after every FF that a zero or a byte from E0 follows.
inline Bytes Unsynchronised(const Bytes& in)
{
    Bytes out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        out.push_back(in[i]);
        if (in[i] == 0xFF && i + 1 < in.size() && (in[i + 1] == 0 || in[i + 1] >= 0xE0))
            out.push_back(0);
    }
    return out;
}

struct Tag {
    std::uint8_t Version = 3;
    std::vector<Frame> Frames;
    bool Unsynchronise = false;  // the whole tag
    bool Extended = false;       // an extended header
    std::uint32_t Extended_Size_Override = 0; // its size field, when not 0
    std::size_t Padding = 0;
    std::int64_t Size_Override = -1; // the tag header's size (before syncsafe coding)
};

inline Bytes Frame_Bytes(std::uint8_t version, const Frame& f)
{
    Bytes body;
    std::uint16_t flags = f.Flags;
    if (version == 4 && f.Data_Length) {
        flags |= 0x0001;
        Put_BE(body, Syncsafe(std::uint32_t(std::int64_t(f.Body.size()) + f.Data_Length_Delta)), 4);
    }
    const std::size_t size = body.size() + f.Body.size(); // before unsynchronisation
    if (version == 4 && f.Unsynchronise) {
        flags |= 0x0002;
        Append(body, Unsynchronised(f.Body));
    } else {
        Append(body, f.Body);
    }
    Bytes out;
    Append(out, f.Id);
    const std::uint64_t declared = f.Size_Override >= 0 ? std::uint64_t(f.Size_Override) : size;
    if (version == 2) {
        Put_BE(out, declared, 3);
    } else {
        Put_BE(out, version == 4 && f.Size_Override < 0 ? Syncsafe(std::uint32_t(declared)) : declared, 4);
        Put_BE(out, flags, 2);
    }
    Append(out, body);
    return out;
}

inline Bytes Build(const Tag& tag)
{
    Bytes content;
    if (tag.Extended) {
        if (tag.Version == 4) {
            // Size (syncsafe, whole header), one flag byte count, no flags.
            Put_BE(content, tag.Extended_Size_Override ? tag.Extended_Size_Override : Syncsafe(6), 4);
            content.push_back(1);
            content.push_back(0);
        } else {
            // Size of what follows: flags and padding size.
            Put_BE(content, tag.Extended_Size_Override ? tag.Extended_Size_Override : 6, 4);
            Put_BE(content, 0, 2);
            Put_BE(content, 0, 4);
        }
    }
    Bytes frames;
    for (const Frame& f : tag.Frames)
        Append(frames, Frame_Bytes(tag.Version, f));
    if (tag.Unsynchronise)
        frames = Unsynchronised(frames);
    Append(content, frames);
    content.insert(content.end(), tag.Padding, 0);

    Bytes out;
    Append(out, "ID3");
    out.push_back(tag.Version);
    out.push_back(0);
    out.push_back(std::uint8_t((tag.Unsynchronise ? 0x80 : 0) | (tag.Extended ? 0x40 : 0)));
    const std::uint64_t size = tag.Size_Override >= 0 ? std::uint64_t(tag.Size_Override) : content.size();
    Put_BE(out, Syncsafe(std::uint32_t(size)), 4);
    Append(out, content);
    return out;
}

// ---- ID3v1 ---------------------------------------------------------------------------------

struct Id3v1 {
    std::string Title, Artist, Album, Year, Comment;
    std::uint8_t Track = 0; // ID3v1.1 when not 0
    std::uint8_t Genre = 255;
    bool Extended = false;  // a "TAG+" block before
    std::string Title_More, Artist_More, Album_More, Genre_Text;
};

inline void Put_Fixed(Bytes& out, std::string_view text, std::size_t size, char fill = 0)
{
    for (std::size_t i = 0; i < size; ++i)
        out.push_back(std::uint8_t(i < text.size() ? text[i] : fill));
}

inline Bytes Build(const Id3v1& tag)
{
    Bytes out;
    if (tag.Extended) {
        Append(out, "TAG+");
        Put_Fixed(out, tag.Title_More, 60);
        Put_Fixed(out, tag.Artist_More, 60);
        Put_Fixed(out, tag.Album_More, 60);
        out.push_back(0); // speed
        Put_Fixed(out, tag.Genre_Text, 30);
        Put_Fixed(out, "", 12); // start and end time
    }
    Append(out, "TAG");
    Put_Fixed(out, tag.Title, 30);
    Put_Fixed(out, tag.Artist, 30);
    Put_Fixed(out, tag.Album, 30);
    Put_Fixed(out, tag.Year, 4);
    if (tag.Track) {
        Put_Fixed(out, tag.Comment, 28);
        out.push_back(0);
        out.push_back(tag.Track);
    } else {
        Put_Fixed(out, tag.Comment, 30);
    }
    out.push_back(tag.Genre);
    return out;
}

// ---- APE tags ------------------------------------------------------------------------------

struct Ape_Item {
    std::string Key;
    Bytes Value;
    bool Key_Terminated = true;
    std::int64_t Size_Override = -1;
};

inline Ape_Item Item(std::string key, std::string_view value)
{
    Ape_Item item{std::move(key), {}};
    Append(item.Value, value);
    return item;
}

inline Bytes Ape_Block(std::uint32_t version, std::uint32_t size, std::uint32_t count, bool header)
{
    Bytes out;
    Append(out, "APETAGEX");
    Put_LE(out, version, 4);
    Put_LE(out, size, 4);
    Put_LE(out, count, 4);
    Put_LE(out, header ? 0xA0000000u : 0x80000000u, 4);
    Put_LE(out, 0, 8);
    return out;
}

// Version 2000 with a header unless `header` is false; version 1000 never has one.
inline Bytes Build_Ape(const std::vector<Ape_Item>& items, std::uint32_t version = 2000, bool header = true)
{
    Bytes body;
    for (const Ape_Item& item : items) {
        Put_LE(body, item.Size_Override >= 0 ? std::uint64_t(item.Size_Override) : item.Value.size(), 4);
        Put_LE(body, 0, 4);
        Append(body, item.Key);
        if (item.Key_Terminated)
            body.push_back(0);
        Append(body, item.Value);
    }
    const auto size = std::uint32_t(body.size() + 32);
    const auto count = std::uint32_t(items.size());
    Bytes out;
    if (header && version == 2000)
        out = Ape_Block(version, size, count, true);
    Append(out, body);
    Append(out, Ape_Block(version, size, count, false));
    return out;
}

// ---- Lyrics3 -------------------------------------------------------------------------------

inline Bytes Lyrics3v1(std::string_view lyrics)
{
    Bytes out;
    Append(out, "LYRICSBEGIN");
    Append(out, lyrics);
    Append(out, "LYRICSEND");
    return out;
}

// Fields of id and data; a field's size digits are `digits` when given.
struct Lyrics3_Field {
    std::string Id;
    std::string Data;
    std::string Digits;
};

inline Bytes Lyrics3v2(const std::vector<Lyrics3_Field>& fields)
{
    Bytes out;
    Append(out, "LYRICSBEGIN");
    for (const Lyrics3_Field& field : fields) {
        Append(out, field.Id);
        char digits[16];
        std::snprintf(digits, sizeof digits, "%05zu", field.Data.size() % 100000);
        Append(out, field.Digits.empty() ? std::string_view(digits, 5) : std::string_view(field.Digits));
        Append(out, field.Data);
    }
    char size[16];
    std::snprintf(size, sizeof size, "%06zu", out.size() % 1000000);
    Append(out, std::string_view(size, 6));
    Append(out, "LYRICS200");
    return out;
}

} // namespace TagTest
