// Writes Matroska documents for the tests: EBML ids and sizes of every length, unknown
// sizes, zero runs, the elements of the tree, SimpleBlocks and BlockGroups with the three
// lacings.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace MkTest {

using Bytes = std::vector<std::uint8_t>;

// `more` must be a different vector from `out`, since inserting a vector's own range into itself
// is undefined.
inline void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// Parts land in the order written. Nested calls finish first, so a child is complete bytes before
// its parent's size is computed.
inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        Append(out, part);
    return out;
}

// An id as files write it (its length marker included), big-endian.
inline Bytes Id(std::uint64_t id)
{
    Bytes out;
    int bytes = 1;
    // Stops at the highest non-zero byte, so 0x1A45DFA3 takes four bytes and 0xEC one; an id of 0
    // still gives one byte. The limit of 8 keeps the shift below 64 bits.
    while (bytes < 8 && (id >> (8 * bytes)) != 0)
        ++bytes;
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(std::uint8_t(id >> (8 * i)));
    return out;
}

// An EBML variable-length number of `length` bytes (0: the shortest that holds it).
inline Bytes Vint(std::uint64_t value, int length = 0)
{
    if (length == 0) {
        length = 1;
        // The comparison is with the all-ones value, not past it, because all value bits set means
        // an unknown size. 126 fits one byte (0xFE), while 127 moves on to two (0x40 0x7F).
        while (length < 8 && value >= (std::uint64_t(1) << (7 * length)) - 1)
            ++length;
    }
    // A `length` given by the caller, 1 to 8, is used as it is; `value` must then fit in 7 *
    // `length` bits, or its upper bits mix with the marker or are dropped.
    Bytes out(std::size_t(length), 0);
    std::uint64_t v = value;
    for (int i = length - 1; i >= 0; --i) {
        out[std::size_t(i)] = std::uint8_t(v);
        v >>= 8;
    }
    // The position of the first set bit tells a reader the length: 0x80 for one byte, 0x40 for
    // two, 0x01 for eight.
    out[0] |= std::uint8_t(0x80 >> (length - 1));
    return out;
}

// The size that is not given (all value bits set) in `length` bytes.
inline Bytes Unknown_Size(int length = 1)
{
    Bytes out(std::size_t(length), 0xFF);
    // Marker and value bits are all ones, so only the zeros before the marker differ: 0xFF for one
    // byte, 0x7F 0xFF for two.
    out[0] = std::uint8_t(0xFF >> (length - 1));
    return out;
}

// `size_length` widens the size field without changing the value; 0 picks the shortest form.
inline Bytes El(std::uint64_t id, const Bytes& payload, int size_length = 0)
{
    return Cat({Id(id), Vint(payload.size(), size_length), payload});
}

// Nothing here marks where the payload stops, so a reader has to find the end from what follows or
// from the end of the input.
inline Bytes Unknown_Sized(std::uint64_t id, const Bytes& payload) { return Cat({Id(id), Unknown_Size(), payload}); }

// Keeps the low `bytes` bytes: a larger count pads with leading zeros, a smaller one drops the
// high bytes.
inline Bytes Big_Endian(std::uint64_t value, int bytes)
{
    Bytes out;
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(std::uint8_t(value >> (8 * i)));
    return out;
}

// With `bytes` 0 the shortest form is used: 1000 becomes 0x03 0xE8, and 0 still takes one byte.
inline Bytes Uint(std::uint64_t id, std::uint64_t value, int bytes = 0)
{
    if (bytes == 0) {
        bytes = 1;
        while (bytes < 8 && (value >> (8 * bytes)) != 0)
            ++bytes;
    }
    return El(id, Big_Endian(value, bytes));
}

inline Bytes Float8(std::uint64_t id, double value)
{
    // Copying the bits into an integer lets Big_Endian write them the same way on any host: 1.0
    // becomes 0x3F 0xF0 and six zero bytes.
    std::uint64_t bits;
    std::memcpy(&bits, &value, 8);
    return El(id, Big_Endian(bits, 8));
}

inline Bytes Float4(std::uint64_t id, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return El(id, Big_Endian(bits, 4));
}

// No terminating zero is added; the element's size alone bounds the text.
inline Bytes Str(std::uint64_t id, const std::string& text) { return El(id, Bytes(text.begin(), text.end())); }

inline Bytes Raw(std::uint64_t id, const Bytes& payload) { return El(id, payload); }

inline Bytes Zeros(std::size_t count) { return Bytes(count, 0); }

// ---- The elements used most --------------------------------------------------------------

namespace Ids {
// These values include the length marker, so Id() writes them unchanged and must not pass them
// through Vint().
constexpr std::uint64_t Ebml = 0x1A45DFA3, Doc_Type = 0x4282, Doc_Type_Version = 0x4287,
                        Doc_Type_Read_Version = 0x4285, Segment = 0x18538067, Seek_Head = 0x114D9B74,
                        Seek = 0x4DBB, Seek_Id = 0x53AB, Seek_Position = 0x53AC, Info = 0x1549A966,
                        Timecode_Scale = 0x2AD7B1, Duration = 0x4489, Date_Utc = 0x4461, Title = 0x7BA9,
                        Muxing_App = 0x4D80, Writing_App = 0x5741, Segment_Uid = 0x73A4, Tracks = 0x1654AE6B,
                        Track_Entry = 0xAE, Track_Number = 0xD7, Track_Uid = 0x73C5, Track_Type = 0x83,
                        Flag_Default = 0x88, Flag_Forced = 0x55AA, Default_Duration = 0x23E383,
                        Language = 0x22B59C, Codec_Id = 0x86, Codec_Private = 0x63A2, Video = 0xE0,
                        Pixel_Width = 0xB0, Pixel_Height = 0xBA, Display_Width = 0x54B0,
                        Display_Height = 0x54BA, Stereo_Mode = 0x53B8, Audio = 0xE1,
                        Sampling_Frequency = 0xB5, Channels = 0x9F, Bit_Depth = 0x6264,
                        Content_Encodings = 0x6D80, Content_Encoding = 0x6240, Content_Compression = 0x5034,
                        Content_Comp_Algo = 0x4254, Content_Comp_Settings = 0x4255, Cluster = 0x1F43B675,
                        Timecode = 0xE7, Simple_Block = 0xA3, Block_Group = 0xA0, Block = 0xA1,
                        Block_Duration = 0x9B, Cues = 0x1C53BB6B, Attachments = 0x1941A469,
                        Attached_File = 0x61A7, File_Description = 0x467E, File_Name = 0x466E,
                        File_Data = 0x465C, Chapters = 0x1043A770, Edition_Entry = 0x45B9,
                        Chapter_Atom = 0xB6, Chapter_Time_Start = 0x91, Chapter_Display = 0x80,
                        Chap_String = 0x85, Chap_Language = 0x437C, Tags = 0x1254C367, Tag = 0x7373,
                        Targets = 0x63C0, Tag_Track_Uid = 0x63C5, Simple_Tag = 0x67C8, Tag_Name = 0x45A3,
                        Tag_String = 0x4487, Void = 0xEC;
}

inline Bytes Ebml_Header(const std::string& doc_type = "matroska", std::uint64_t version = 4,
                         std::uint64_t read_version = 2)
{
    return El(Ids::Ebml, Cat({Uint(0x4286, 1), Uint(0x42F7, 1), Uint(0x42F2, 4), Uint(0x42F3, 8),
                              Str(Ids::Doc_Type, doc_type), Uint(Ids::Doc_Type_Version, version),
                              Uint(Ids::Doc_Type_Read_Version, read_version)}));
}

// A whole document: the EBML header and a Segment of the children given.
inline Bytes Document(const Bytes& segment_children, const std::string& doc_type = "matroska",
                      std::uint64_t version = 4)
{
    // The eight-byte size keeps the Segment's first child 12 bytes after the EBML header (four of
    // id, eight of size), however large the children are.
    return Cat({Ebml_Header(doc_type, version), El(Ids::Segment, segment_children, 8)});
}

// This function and several below share their names with constants in Ids, which is why the ids
// need their own namespace.
inline Bytes Info(const Bytes& children) { return El(Ids::Info, children); }
inline Bytes Tracks(std::initializer_list<Bytes> entries) { return El(Ids::Tracks, Cat(entries)); }
inline Bytes Track_Entry(const Bytes& children) { return El(Ids::Track_Entry, children); }

// A track entry of the usual order: number, UID (number + 1000), type, codec id, and more.
inline Bytes Track(std::uint64_t number, std::uint64_t type, const std::string& codec_id, const Bytes& more = {})
{
    // The UID differs from the number (track 1 has UID 1001), so a lookup that confuses the two
    // cannot match by chance in a small file.
    return Track_Entry(Cat({Uint(Ids::Track_Number, number), Uint(Ids::Track_Uid, number + 1000),
                            Uint(Ids::Track_Type, type), Str(Ids::Codec_Id, codec_id), more}));
}

inline Bytes Video_Size(std::uint64_t width, std::uint64_t height, const Bytes& more = {})
{
    return El(Ids::Video, Cat({Uint(Ids::Pixel_Width, width), Uint(Ids::Pixel_Height, height), more}));
}

inline Bytes Cluster(std::uint64_t timecode, const Bytes& children)
{
    // The timecode precedes the children because block times are relative to it.
    return El(Ids::Cluster, Cat({Uint(Ids::Timecode, timecode), children}));
}

enum class Lacing : std::uint8_t { None = 0, Xiph = 1, Fixed = 2, Ebml = 3 };

// A block payload: track number, relative time, flags, lacing and frames. With lacing,
// `sizes` are the size fields as written (Xiph: the lacing bytes; EBML: the first size
// then the differences, as Vint and signed Vint bytes), before the frames.
inline Bytes Block_Payload(std::uint64_t track, std::int16_t relative, std::uint8_t flags, Lacing lacing,
                           std::uint8_t count_minus_one, const Bytes& sizes, const Bytes& frames)
{
    Bytes out = Vint(track);
    // Going through the unsigned type writes the two's complement bytes: -2 becomes 0xFF 0xFE.
    out.push_back(std::uint8_t(std::uint16_t(relative) >> 8));
    out.push_back(std::uint8_t(relative));
    // Lacing takes bits 1 and 2, which `flags` should leave clear: a keyframe (0x80) with EBML
    // lacing (3) gives 0x86.
    out.push_back(std::uint8_t(flags | (std::uint8_t(lacing) << 1)));
    // Without lacing, `count_minus_one` and `sizes` are ignored. With it, three frames need a
    // count of 2, and neither value is checked against `frames`.
    if (lacing != Lacing::None) {
        out.push_back(count_minus_one);
        Append(out, sizes);
    }
    Append(out, frames);
    return out;
}

inline Bytes Simple_Block(std::uint64_t track, std::int16_t relative, const Bytes& frame, bool keyframe = true)
{
    return El(Ids::Simple_Block, Block_Payload(track, relative, keyframe ? 0x80 : 0, Lacing::None, 0, {}, frame));
}

// A signed EBML lace difference in `length` bytes.
inline Bytes Signed_Vint(std::int64_t value, int length)
{
    // The bias shifts the signed range to start at zero. In one byte it is 63, so -1 is stored as
    // 62 (0xBE) and 0 as 63 (0xBF); differences from -63 to 63 fit.
    const std::int64_t bias = (std::int64_t(1) << (7 * length - 1)) - 1;
    return Vint(std::uint64_t(value + bias), length);
}

inline Bytes Block_Group(const Bytes& children) { return El(Ids::Block_Group, children); }

inline Bytes Filled(std::size_t count, std::uint8_t value) { return Bytes(count, value); }

} // namespace MkTest
