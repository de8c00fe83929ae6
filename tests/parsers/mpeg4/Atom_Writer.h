// Writes MPEG-4 and QuickTime atoms for the parser tests: plain atoms with a 32-bit
// size, a 64-bit size (size 1) or no size (0: to the end), full atoms with version and
// flags, nesting by concatenation, and the common movie, track and sample-table atoms
// with their fields in file order.
//
//     const Bytes file = Cat(Ftyp("isom"), Atom("moov", Cat(Mvhd(600, 1200), Trak(...))));
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace Mpeg4Test {

using Bytes = std::vector<std::uint8_t>;

// ---- Fields ------------------------------------------------------------------------------

inline void Put_BE(Bytes& out, std::uint64_t value, unsigned bytes)
{
    for (unsigned i = bytes; i > 0; --i)
        out.push_back(std::uint8_t(value >> (8 * (i - 1))));
}

// Big-endian fields in order: Be({{value, bytes}, ...}).
inline Bytes Be(std::initializer_list<std::pair<std::uint64_t, unsigned>> fields)
{
    Bytes out;
    for (const auto& [value, bytes] : fields)
        Put_BE(out, value, bytes);
    return out;
}
inline Bytes U8(std::uint64_t v) { return Be({{v, 1}}); }
inline Bytes U16(std::uint64_t v) { return Be({{v, 2}}); }
inline Bytes U32(std::uint64_t v) { return Be({{v, 4}}); }
inline Bytes U64(std::uint64_t v) { return Be({{v, 8}}); }

inline std::uint32_t Code(const char* c)
{
    return std::uint32_t(std::uint8_t(c[0])) << 24 | std::uint32_t(std::uint8_t(c[1])) << 16
           | std::uint32_t(std::uint8_t(c[2])) << 8 | std::uint32_t(std::uint8_t(c[3]));
}

inline Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// ---- Atoms -------------------------------------------------------------------------------

inline Bytes Atom_Code(std::uint32_t code, const Bytes& body)
{
    Bytes out = Be({{8 + body.size(), 4}, {code, 4}});
    out.insert(out.end(), body.begin(), body.end());
    return out;
}
inline Bytes Atom(const char* type, const Bytes& body = {}) { return Atom_Code(Code(type), body); }

// Size 1: the 64-bit size follows the type. `size` defaults to the true size.
inline Bytes Atom64(const char* type, const Bytes& body, std::uint64_t size = 0)
{
    Bytes out = Be({{1, 4}, {Code(type), 4}, {size ? size : 16 + body.size(), 8}});
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Size 0: the atom runs to the end of the file.
inline Bytes Atom_To_End(const char* type, const Bytes& body)
{
    Bytes out = Be({{0, 4}, {Code(type), 4}});
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline Bytes Full_Atom(const char* type, std::uint8_t version, std::uint32_t flags, const Bytes& body)
{
    return Atom(type, Cat({Be({{version, 1}, {flags, 3}}), body}));
}

// ---- File and movie ------------------------------------------------------------------------

inline Bytes Ftyp(const char* major, std::initializer_list<const char*> compatible = {})
{
    Bytes body = Be({{Code(major), 4}, {0x200, 4}});
    for (const char* brand : compatible)
        Put_BE(body, Code(brand), 4);
    return Atom("ftyp", body);
}

// Seconds since 1904-01-01 of 2020-01-01 00:00:00 UTC.
constexpr std::uint64_t Date_2020 = 3660681600;

inline Bytes Mvhd(std::uint32_t time_scale, std::uint64_t duration, std::uint64_t creation = 0, std::uint8_t version = 0)
{
    const unsigned w = version ? 8 : 4;
    Bytes body = Be({{creation, w}, {creation, w}, {time_scale, 4}, {duration, w}, {0x10000, 4}, {0x100, 2}});
    body.resize(body.size() + 10);                                            // reserved
    const Bytes matrix = Be({{0x10000, 4}, {0, 4}, {0, 4}, {0, 4}, {0x10000, 4}, {0, 4}, {0, 4}, {0, 4}, {0x40000000, 4}});
    body = Cat({body, matrix, Bytes(24, 0), U32(2)});
    return Full_Atom("mvhd", version, 0, body);
}

// The matrix a, b, c, d (16.16 fixed point), the rest that of the identity.
struct Matrix {
    std::int32_t A = 0x10000, B = 0, C = 0, D = 0x10000;
};

inline Bytes Tkhd(std::uint32_t track_id, std::uint64_t duration, std::uint32_t width = 0, std::uint32_t height = 0,
                  Matrix m = {}, std::uint64_t creation = 0, std::uint8_t version = 0)
{
    const unsigned w = version ? 8 : 4;
    Bytes body = Be({{creation, w}, {creation, w}, {track_id, 4}, {0, 4}, {duration, w}, {0, 8}, {0, 2}, {0, 2},
                     {0, 2}, {0, 2}});
    body = Cat({body, Be({{std::uint32_t(m.A), 4}, {std::uint32_t(m.B), 4}, {0, 4}, {std::uint32_t(m.C), 4},
                          {std::uint32_t(m.D), 4}, {0, 4}, {0, 4}, {0, 4}, {0x40000000, 4}}),
                Be({{std::uint64_t(width) << 16, 4}, {std::uint64_t(height) << 16, 4}})});
    return Full_Atom("tkhd", version, 3, body);
}

inline Bytes Mdhd(std::uint32_t time_scale, std::uint64_t duration, std::uint16_t language = 0x55C4,
                  std::uint8_t version = 0)
{
    const unsigned w = version ? 8 : 4;
    return Full_Atom("mdhd", version, 0, Be({{0, w}, {0, w}, {time_scale, 4}, {duration, w}, {language, 2}, {0, 2}}));
}

// A handler atom whose name is a zero-terminated string, or with `counted` a QuickTime
// counted string.
inline Bytes Hdlr(const char* handler, const std::string& name, const char* manufacturer = nullptr,
                  bool counted = false, const char* component = "\0\0\0\0")
{
    Bytes body = Be({{Code(component), 4}, {Code(handler), 4}, {manufacturer ? Code(manufacturer) : 0, 4}, {0, 4}, {0, 4}});
    if (counted)
        body = Cat({body, U8(name.size()), Text(name)});
    else
        body = Cat({body, Text(name), U8(0)});
    return Full_Atom("hdlr", 0, 0, body);
}

// An edit list of version 0 (32-bit fields) or 1 (64-bit segment duration and media time).
struct Edit {
    std::uint64_t Duration;
    std::uint64_t Media_Time;
    std::uint32_t Rate = 0x10000;
};
inline Bytes Elst(std::initializer_list<Edit> edits, std::uint8_t version = 0)
{
    const unsigned w = version == 1 ? 8 : 4;
    Bytes body = U32(edits.size());
    for (const Edit& e : edits)
        body = Cat({body, Be({{e.Duration, w}, {e.Media_Time, w}, {e.Rate, 4}})});
    return Atom("edts", Full_Atom("elst", version, 0, body));
}

// ---- Sample tables -----------------------------------------------------------------------

// A table of entries of `width` bytes each, after its count.
inline Bytes Table(const char* type, std::initializer_list<std::uint64_t> entries, unsigned width = 4,
                   std::int64_t count = -1)
{
    Bytes body = U32(count < 0 ? entries.size() : std::uint64_t(count));
    for (std::uint64_t e : entries)
        Put_BE(body, e, width);
    return Full_Atom(type, 0, 0, body);
}
inline Bytes Table(const char* type, const std::vector<std::uint64_t>& entries, unsigned width = 4)
{
    Bytes body = U32(entries.size());
    for (std::uint64_t e : entries)
        Put_BE(body, e, width);
    return Full_Atom(type, 0, 0, body);
}

struct Run {
    std::uint32_t Count;
    std::uint32_t Duration;
};
inline Bytes Stts(std::initializer_list<Run> runs)
{
    Bytes body = U32(runs.size());
    for (const Run& r : runs)
        body = Cat({body, Be({{r.Count, 4}, {r.Duration, 4}})});
    return Full_Atom("stts", 0, 0, body);
}

inline Bytes Stsz_Constant(std::uint32_t size, std::uint32_t count) { return Full_Atom("stsz", 0, 0, Be({{size, 4}, {count, 4}})); }
inline Bytes Stsz(const std::vector<std::uint64_t>& sizes)
{
    Bytes body = Be({{0, 4}, {sizes.size(), 4}});
    for (std::uint64_t s : sizes)
        Put_BE(body, s, 4);
    return Full_Atom("stsz", 0, 0, body);
}
// Compact sizes: `fields` already packed at `field_size` bits each.
inline Bytes Stz2(std::uint8_t field_size, std::uint32_t count, const Bytes& fields)
{
    return Full_Atom("stz2", 0, 0, Cat({Be({{0, 3}, {field_size, 1}, {count, 4}}), fields}));
}

struct Chunk_Run {
    std::uint32_t First_Chunk;
    std::uint32_t Samples_Per_Chunk;
};
inline Bytes Stsc(const std::vector<Chunk_Run>& runs)
{
    Bytes body = U32(runs.size());
    for (const Chunk_Run& r : runs)
        body = Cat({body, Be({{r.First_Chunk, 4}, {r.Samples_Per_Chunk, 4}, {1, 4}})});
    return Full_Atom("stsc", 0, 0, body);
}

// ---- Tracks --------------------------------------------------------------------------------

// moov/trak with a header, a media header, a handler and the sample-table atoms given.
inline Bytes Trak(std::uint32_t track_id, const char* handler, const Bytes& stbl_children, std::uint64_t duration = 0,
                  std::uint32_t media_scale = 1000, std::uint64_t media_duration = 0, std::uint16_t language = 0x55C4)
{
    return Atom("trak", Cat({Tkhd(track_id, duration),
                             Atom("mdia", Cat({Mdhd(media_scale, media_duration, language), Hdlr(handler, "Handler"),
                                               Atom("minf", Atom("stbl", stbl_children))}))}));
}

} // namespace Mpeg4Test
