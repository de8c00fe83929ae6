// Writes ASF objects for the tests: GUIDs, objects with their sizes, the header objects,
// data packets with every length type, error correction, single and multiple payloads,
// replicated data with payload extensions and padding, and index objects.
// All integers are little-endian, texts UTF-16 little-endian.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace AsfTest {

using Bytes = std::vector<std::uint8_t>;

// `size` bytes of `value`, least significant first; zeros past its eighth byte.
inline void Le(Bytes& out, std::uint64_t value, unsigned size)
{
    // The cast keeps the low bytes, so a value too large for `size` is cut without notice: 0x12345
    // in 2 bytes gives 45 23. The test on `i` also keeps the shift below 64 bits, beyond which it
    // would be undefined; callers rely on that when they write long runs of zeros, such as 20 or
    // 24 bytes.
    for (unsigned i = 0; i < size; ++i)
        out.push_back(i < 8 ? std::uint8_t(value >> (8 * i)) : 0);
}

// `out` and `more` must be different vectors, since inserting a vector's own range into itself is
// undefined.
inline void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        Append(out, part);
    return out;
}

// UTF-16LE of an ASCII text, with a terminating zero unit when `terminated`.
inline Bytes Utf16(const std::string& text, bool terminated = true)
{
    Bytes out;
    // The cast to an unsigned byte stops a negative char from being sign-extended; each char
    // becomes one 16-bit unit with a zero high byte. An empty text still yields the two terminator
    // bytes when `terminated` is set, so callers that want a zero length must handle empty texts
    // themselves.
    for (char c : text)
        Le(out, std::uint8_t(c), 2);
    if (terminated)
        Le(out, 0, 2);
    return out;
}

// A GUID: Data1, Data2, Data3 little-endian, then the eight bytes of Data4 as given.
struct Guid {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint64_t Data4; // big-endian: the first byte of Data4 is the top byte
};

// Gives the 16 bytes as they stand in the file. The first three fields are byte-swapped by Le,
// while Data4 is written from its top byte down: 0xA6D900AA0062CE6C becomes A6 D9 00 AA 00 62 CE
// 6C.
inline Bytes Of(const Guid& g)
{
    Bytes out;
    Le(out, g.Data1, 4);
    Le(out, g.Data2, 2);
    Le(out, g.Data3, 2);
    for (int i = 7; i >= 0; --i)
        out.push_back(std::uint8_t(g.Data4 >> (8 * i)));
    return out;
}

// The GUIDs of ASF (first three groups as the standard has them, the last two groups as
// written by most muxers).
constexpr Guid Header_Guid{0x75B22630, 0x668E, 0x11CF, 0xA6D900AA0062CE6Cull};
// Differs from Header_Guid only in the low byte of Data1, which is the first byte in the file (36
// against 30).
constexpr Guid Data_Guid{0x75B22636, 0x668E, 0x11CF, 0xA6D900AA0062CE6Cull};
constexpr Guid Simple_Index_Guid{0x33000890, 0xE5B1, 0x11CF, 0x89F400A0C90349CBull};
constexpr Guid Index_Guid{0xD6E229D3, 0x35DA, 0x11D1, 0x903400A0C90349BEull};
constexpr Guid File_Properties_Guid{0x8CABDCA1, 0xA947, 0x11CF, 0x8EE400C00C205365ull};
constexpr Guid Stream_Properties_Guid{0xB7DC0791, 0xA9B7, 0x11CF, 0x8EE600C00C205365ull};
constexpr Guid Header_Extension_Guid{0x5FBF03B5, 0xA92E, 0x11CF, 0x8EE300C00C205365ull};
constexpr Guid Codec_List_Guid{0x86D15240, 0x311D, 0x11D0, 0xA3A400A0C90348F6ull};
constexpr Guid Script_Command_Guid{0x1EFB1A30, 0x0B62, 0x11D0, 0xA39B00A0C90348F6ull};
constexpr Guid Marker_Guid{0xF487CD01, 0xA951, 0x11CF, 0x8EE600C00C205365ull};
constexpr Guid Content_Description_Guid{0x75B22633, 0x668E, 0x11CF, 0xA6D900AA0062CE6Cull};
constexpr Guid Extended_Content_Description_Guid{0xD2D0A440, 0xE307, 0x11D2, 0x97F000A0C95EA850ull};
constexpr Guid Stream_Bitrate_Properties_Guid{0x7BF875CE, 0x468D, 0x11D1, 0x8D82006097C9A2B2ull};
constexpr Guid Content_Encryption_Guid{0x2211B3FB, 0xBD23, 0x11D2, 0xB4B700A0C955FC6Eull};
constexpr Guid Padding_Guid{0x1806D474, 0xCADF, 0x4509, 0xA4BA9AABCB96AAE8ull};
constexpr Guid Extended_Stream_Properties_Guid{0x14E6A5CB, 0xC672, 0x4332, 0x8399A96952065B5Aull};
constexpr Guid Language_List_Guid{0x7C4346A9, 0xEFE0, 0x4BFC, 0xB229393EDE415C85ull};
constexpr Guid Metadata_Guid{0xC5F8CBEA, 0x5BAF, 0x4877, 0x8467AA8C44FA4CCAull};
constexpr Guid Compatibility_Guid{0x26F18B5D, 0x4584, 0x47EC, 0x9F5F0E651F0452C9ull};
constexpr Guid Audio_Media_Guid{0xF8699E40, 0x5B4D, 0x11CF, 0xA8FD00805F5C442Bull};
constexpr Guid Video_Media_Guid{0xBC19EFC0, 0x5B4D, 0x11CF, 0xA8FD00805F5C442Bull};
constexpr Guid Jfif_Media_Guid{0xB61BE100, 0x5B4E, 0x11CF, 0xA8FD00805F5C442Bull};
constexpr Guid Degradable_Jpeg_Media_Guid{0x35907DE0, 0xE415, 0x11CF, 0xA91700805F5C442Bull};
constexpr Guid Binary_Media_Guid{0x3AFB65E2, 0x47EF, 0x40F2, 0xAC2C70A90D71D343ull};
constexpr Guid No_Error_Correction_Guid{0x20FB5700, 0x5B55, 0x11CF, 0xA8FD00805F5C442Bull};
constexpr Guid Start_Time_Extension_Guid{0x1135BEB7, 0x3A39, 0x478A, 0x98D9D2DF47A1A1C2ull};
constexpr Guid Other_Extension_Guid{0xD590DC20, 0x07BC, 0x436C, 0x9CF7F3BBFBF1A4DCull};

// The same GUID with other bytes 8-15: the parser must take it for the first.
constexpr Guid With_Other_Tail(Guid g) { return Guid{g.Data1, g.Data2, g.Data3, ~g.Data4}; }

// An object: GUID, 64-bit size counting the 24 header bytes, body. `declared_size`
// replaces the size when not all ones.
inline Bytes Object(const Guid& guid, const Bytes& body, std::uint64_t declared_size = ~std::uint64_t(0))
{
    Bytes out = Of(guid);
    // An empty body gives a size of 24. A replaced size changes this field alone: the body is
    // still written whole, so a test can declare an object shorter or longer than its bytes. All
    // ones itself cannot be declared, as it selects the real size.
    Le(out, declared_size != ~std::uint64_t(0) ? declared_size : body.size() + 24, 8);
    Append(out, body);
    return out;
}

// Wraps complete child objects, each already carrying its own GUID and size. The count is taken
// from the list, and the first child starts at byte 30: 24 bytes of object header, 4 of count and
// 2 reserved. Another `guid` allows a header whose GUID has a changed tail.
inline Bytes Header_Of(const std::vector<Bytes>& children, const Guid& guid = Header_Guid)
{
    Bytes body;
    Le(body, children.size(), 4);
    body.push_back(1); // reserved 1
    body.push_back(2); // reserved 2
    for (const Bytes& child : children)
        Append(body, child);
    return Object(guid, body);
}

// In ASF the play duration includes the preroll, so these defaults stand for 5146 ms - 3100 ms =
// 2046 ms of actual playing time. Note the different units of the two fields.
struct File_Properties_Fields {
    std::uint64_t Creation_Date = 132224078450000000ull; // 2020-01-02 03:04:05 UTC
    std::uint64_t Play_Duration = 51460000;               // 100-ns units
    std::uint64_t Preroll = 3100;                         // ms
    // Equal to the default Packet_Layout::Size; a test that changes one has to change the other
    // for the header to agree with its packets.
    std::uint32_t Packet_Size = 256;
    std::uint32_t Maximum_Bitrate = 628000;
};

// The body has 80 bytes, so the object has 104. File Size and Data Packets Count stay zero because
// the rest of the file is not known here.
inline Bytes File_Properties(const File_Properties_Fields& f = {})
{
    Bytes body = Of(Guid{1, 2, 3, 4}); // File ID
    Le(body, 0, 8);                    // File Size
    Le(body, f.Creation_Date, 8);
    Le(body, 0, 8); // Data Packets Count
    Le(body, f.Play_Duration, 8);
    Le(body, f.Play_Duration, 8); // Send Duration
    Le(body, f.Preroll, 8);
    Le(body, 2, 4); // Flags
    // Minimum and maximum packet size, equal because ASF packets have a fixed size.
    Le(body, f.Packet_Size, 4);
    Le(body, f.Packet_Size, 4);
    Le(body, f.Maximum_Bitrate, 4);
    return Object(File_Properties_Guid, body);
}

// The body of a Stream Properties Object (without its object header).
inline Bytes Stream_Properties_Body(const Guid& type, std::uint16_t flags, const Bytes& type_specific,
                                    const Bytes& error_correction = {})
{
    // Both lengths come before both blocks, so they are taken from the vectors first and the
    // blocks follow in the same order, from byte 54 of the body. The error correction type stays
    // No_Error_Correction_Guid even when correction bytes are passed. `flags` is written as given;
    // its low seven bits are the stream number.
    Bytes body = Of(type);
    Append(body, Of(No_Error_Correction_Guid));
    Le(body, 0, 8); // Time Offset
    Le(body, type_specific.size(), 4);
    Le(body, error_correction.size(), 4);
    Le(body, flags, 2);
    Le(body, 0, 4); // Reserved
    Append(body, type_specific);
    Append(body, error_correction);
    return body;
}

// The result can go directly into Header_Of, or into Extended_Stream_Fields::Embedded to describe
// a stream inside the header extension.
inline Bytes Stream_Properties(const Guid& type, std::uint16_t flags, const Bytes& type_specific,
                               const Bytes& error_correction = {})
{
    return Object(Stream_Properties_Guid, Stream_Properties_Body(type, flags, type_specific, error_correction));
}

// A WAVEFORMATEX.
inline Bytes Audio_Data(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint32_t bytes_per_second,
                        std::uint16_t bits, const Bytes& codec_data = {})
{
    Bytes out;
    Le(out, tag, 2);
    Le(out, channels, 2);
    Le(out, rate, 4);
    Le(out, bytes_per_second, 4);
    // Constant whatever the arguments; 4 matches 2 channels of 16 bits (2 * 16 / 8).
    Le(out, 4, 2); // Block Alignment
    Le(out, bits, 2);
    Le(out, codec_data.size(), 2);
    Append(out, codec_data);
    return out;
}

// Video type-specific data with its BITMAPINFOHEADER; `code` is the compression id as
// text ("WMV3"), `height` may be negative.
inline Bytes Video_Data(const char* code, std::uint32_t width, std::int32_t height, std::uint16_t bits,
                        const Bytes& codec_private = {})
{
    // The picture size is written twice, first in the 11 bytes ahead of the BITMAPINFOHEADER and
    // then inside it. A negative height keeps its two's complement bits: -240 becomes 0xFFFFFF10.
    Bytes out;
    Le(out, width, 4);
    Le(out, std::uint32_t(height), 4);
    out.push_back(2);                          // Reserved Flags
    // 40 is the length of the BITMAPINFOHEADER, and the private data counts as part of it: 5
    // private bytes give 45 in both size fields.
    Le(out, 40 + codec_private.size(), 2);     // Format Data Size
    Le(out, 40 + codec_private.size(), 4);     // biSize
    Le(out, width, 4);
    Le(out, std::uint32_t(height), 4);
    Le(out, 1, 2); // planes
    Le(out, bits, 2);
    // Four chars are read with no check for a terminator, so `code` must have that many.
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(code[i]));
    // The five remaining 32-bit fields of the BITMAPINFOHEADER, which complete its 40 bytes.
    Le(out, 0, 20);
    Append(out, codec_private);
    return out;
}

inline Bytes Jfif_Data(std::uint32_t width, std::uint32_t height)
{
    Bytes out;
    Le(out, width, 4);
    Le(out, height, 4);
    Le(out, 0, 4);
    return out;
}

inline Bytes Degradable_Jpeg_Data(std::uint32_t width, std::uint32_t height, const Bytes& interchange)
{
    Bytes out;
    Le(out, width, 4);
    Le(out, height, 4);
    Le(out, 0, 6);
    Le(out, interchange.size(), 2);
    Append(out, interchange);
    return out;
}

inline Bytes Binary_Data(const Bytes& format_data = {})
{
    // Two GUIDs, three 32-bit fields and a third GUID, all zero, which puts the format data size
    // at byte 60. The parentheses matter: with braces the vector would hold two elements instead.
    Bytes out(16 + 16 + 12 + 16, 0);
    Le(out, format_data.size(), 4);
    Append(out, format_data);
    return out;
}

inline Bytes Header_Extension(std::initializer_list<Bytes> children)
{
    Bytes body = Of(Guid{0xABD3D211, 0xA9BA, 0x11CF, 0x8EE600C00C205365ull});
    Le(body, 6, 2);
    // The children are gathered apart because their total size has to be written before them.
    Bytes data;
    for (const Bytes& child : children)
        Append(data, child);
    Le(body, data.size(), 4);
    Append(body, data);
    return Object(Header_Extension_Guid, body);
}

struct Extended_Stream_Fields {
    std::uint16_t Stream = 1;
    std::uint32_t Data_Bitrate = 0;
    std::uint16_t Language_Index = 0;
    std::uint64_t Average_Time_Per_Frame = 0;
    std::vector<std::string> Names;
    std::vector<std::pair<Guid, std::uint16_t>> Extensions; // system, data size
    Bytes Embedded;                                         // an object appended as it stands
};

inline Bytes Extended_Stream_Properties(const Extended_Stream_Fields& f)
{
    Bytes body;
    // Start and end time, then after the bitrate six 32-bit fields that are left zero. They must
    // keep their widths: the stream number is found by its position, at byte 48 of the body.
    Le(body, 0, 8);
    Le(body, 0, 8);
    Le(body, f.Data_Bitrate, 4);
    Le(body, 0, 24);
    Le(body, 0, 4); // Flags
    Le(body, f.Stream, 2);
    Le(body, f.Language_Index, 2);
    Le(body, f.Average_Time_Per_Frame, 8);
    Le(body, f.Names.size(), 2);
    Le(body, f.Extensions.size(), 2);
    // Each name has a language index, here 0, and a length in bytes with the terminator: "en"
    // gives 6.
    for (const std::string& name : f.Names) {
        Le(body, 0, 2);
        const Bytes text = Utf16(name);
        Le(body, text.size(), 2);
        Append(body, text);
    }
    // `size` declares how many bytes this extension takes in the replicated data of each payload,
    // for example 42 for a Start_Time_Block. The extensions in the payloads must follow the order
    // of this list.
    for (const auto& [system, size] : f.Extensions) {
        Append(body, Of(system));
        Le(body, size, 2);
        // Three info bytes follow, so a record takes 25 bytes and not 22, and a reader has to
        // honour the length to reach the next one.
        Le(body, 3, 4); // info length
        Le(body, 0, 3);
    }
    // Added before Object computes the size, so the embedded object lies inside this one and is
    // counted in it.
    Append(body, f.Embedded);
    return Object(Extended_Stream_Properties_Guid, body);
}

inline Bytes Stream_Bitrate_Properties(const std::vector<std::pair<std::uint16_t, std::uint32_t>>& records,
                                       std::uint16_t declared_count = 0xFFFF)
{
    Bytes body;
    // 0xFFFF means the real number of records. Any other value changes only the count, so a test
    // can announce more or fewer records than the 6-byte ones that follow.
    Le(body, declared_count != 0xFFFF ? declared_count : records.size(), 2);
    for (const auto& [flags, bitrate] : records) {
        Le(body, flags, 2);
        Le(body, bitrate, 4);
    }
    return Object(Stream_Bitrate_Properties_Guid, body);
}

inline Bytes Content_Description(const std::string& title, const std::string& author, const std::string& copyright,
                                 const std::string& description, const std::string& rating)
{
    Bytes body;
    // All five lengths come first and the texts after them, hence the second buffer. With the
    // title "A" and the rest empty, the lengths are 4, 0, 0, 0, 0 and 4 bytes of text follow.
    Bytes texts;
    for (const std::string* text : {&title, &author, &copyright, &description, &rating}) {
        // An empty text is written as length 0, without the terminator Utf16 would add.
        const Bytes utf16 = text->empty() ? Bytes{} : Utf16(*text);
        Le(body, utf16.size(), 2);
        Append(texts, utf16);
    }
    Append(body, texts);
    return Object(Content_Description_Guid, body);
}

// A typed value: its type and its bytes.
struct Value {
    // The functions below use 0 for text, 2 for bool, 3 for 32-bit and 4 for 64-bit values.
    // Nothing checks the type against the length of the data, so a test can also pair them
    // wrongly.
    std::uint16_t Type;
    Bytes Data;
};
inline Value Text_Value(const std::string& text) { return {0, Utf16(text)}; }
inline Value Dword_Value(std::uint32_t v)
{
    Bytes b;
    Le(b, v, 4);
    return {3, b};
}
inline Value Qword_Value(std::uint64_t v)
{
    Bytes b;
    Le(b, v, 8);
    return {4, b};
}
// The width is left to the caller because ASF stores a bool in 4 bytes in the Extended Content
// Description but in 2 in the Metadata Object.
inline Value Bool_Value(bool v, unsigned size)
{
    Bytes b;
    Le(b, v ? 1 : 0, size);
    return {2, b};
}

inline Bytes Extended_Content_Description(const std::vector<std::pair<std::string, Value>>& descriptors)
{
    Bytes body;
    Le(body, descriptors.size(), 2);
    for (const auto& [name, value] : descriptors) {
        const Bytes n = Utf16(name);
        Le(body, n.size(), 2);
        Append(body, n);
        Le(body, value.Type, 2);
        // Only 16 bits wide, so a value must stay below 65536 bytes for its length to be right;
        // Metadata has 32 bits for it.
        Le(body, value.Data.size(), 2);
        Append(body, value.Data);
    }
    return Object(Extended_Content_Description_Guid, body);
}

struct Metadata_Record {
    // Stream 0 means the whole file.
    std::uint16_t Stream;
    std::string Name;
    Value Data;
};

inline Bytes Metadata(const std::vector<Metadata_Record>& records)
{
    Bytes body;
    Le(body, records.size(), 2);
    // Unlike in the Extended Content Description, both lengths and the type stand before the name,
    // and the name and data follow together.
    for (const Metadata_Record& r : records) {
        const Bytes n = Utf16(r.Name);
        Le(body, 0, 2);
        Le(body, r.Stream, 2);
        Le(body, n.size(), 2);
        Le(body, r.Data.Type, 2);
        Le(body, r.Data.Data.size(), 4);
        Append(body, n);
        Append(body, r.Data.Data);
    }
    return Object(Metadata_Guid, body);
}

struct Codec_Entry {
    std::uint16_t Type;
    std::string Name;
    std::string Description;
    Bytes Information;
};

inline Bytes Codec_List(const std::vector<Codec_Entry>& entries, std::uint32_t declared_count = 0xFFFFFFFF)
{
    Bytes body(16, 0);
    Le(body, declared_count != 0xFFFFFFFF ? declared_count : entries.size(), 4);
    for (const Codec_Entry& e : entries) {
        Le(body, e.Type, 2);
        // Counted in UTF-16 units with the terminator, not in bytes as in most objects here: "WMV"
        // gives 4 and is followed by 8 bytes. The information length below is in bytes again.
        Le(body, e.Name.size() + 1, 2);
        Append(body, Utf16(e.Name));
        Le(body, e.Description.size() + 1, 2);
        Append(body, Utf16(e.Description));
        Le(body, e.Information.size(), 2);
        Append(body, e.Information);
    }
    return Object(Codec_List_Guid, body);
}

// The order of the list matters, as Extended_Stream_Fields::Language_Index is a position in it.
inline Bytes Language_List(const std::vector<std::string>& languages)
{
    Bytes body;
    Le(body, languages.size(), 2);
    for (const std::string& language : languages) {
        const Bytes text = language.empty() ? Bytes{} : Utf16(language);
        // The length is a single byte count: "en-us" gives 12. Texts up to 126 characters fit (254
        // bytes); one more would wrap to 0.
        body.push_back(std::uint8_t(text.size()));
        Append(body, text);
    }
    return Object(Language_List_Guid, body);
}

// A Marker Object declaring `declared_count` markers and holding the descriptions given.
inline Bytes Marker(std::uint32_t declared_count, const std::vector<std::string>& descriptions)
{
    Bytes body(16, 0);
    Le(body, declared_count, 4);
    Le(body, 0, 2);
    const Bytes name = Utf16("chapters");
    // The name's length is in bytes, 18 for "chapters", whereas the length of each description
    // below is in UTF-16 units.
    Le(body, name.size(), 2);
    Append(body, name);
    for (const std::string& d : descriptions) {
        // The 26 bytes of fixed fields before the description length: offset, presentation time,
        // entry length, send time and flags. All markers therefore have time zero.
        Le(body, 0, 8 + 8 + 2 + 4 + 4);
        Le(body, d.size() + 1, 4);
        Append(body, Utf16(d));
    }
    return Object(Marker_Guid, body);
}

inline Bytes Content_Encryption(const std::string& license_url)
{
    Bytes body;
    // The texts of this object are one byte per character. These three are counted without a
    // terminator, while the license URL below gets a zero byte that its length includes.
    for (const std::string& text : {std::string("secret"), std::string("DRM"), std::string("key")}) {
        Le(body, text.size(), 4);
        body.insert(body.end(), text.begin(), text.end());
    }
    Le(body, license_url.size() + 1, 4);
    body.insert(body.end(), license_url.begin(), license_url.end());
    body.push_back(0);
    return Object(Content_Encryption_Guid, body);
}

// ---- Data packets ------------------------------------------------------------------------

// Replicated data: Media Object Size, Presentation Time, then the extension bytes.
inline Bytes Replicated(std::uint32_t object_size, std::uint32_t presentation_time, const Bytes& extensions = {})
{
    Bytes out;
    Le(out, object_size, 4);
    Le(out, presentation_time, 4);
    Append(out, extensions);
    return out;
}

// The 42-byte block of the start-time payload extension (start time in 100-ns units).
inline Bytes Start_Time_Block(std::uint64_t start_time)
{
    // The start time sits at byte 10, and 24 zero bytes complete the block: 10 + 8 + 24 = 42.
    // Passed to Replicated, it makes 50 bytes of replicated data.
    Bytes out(10, 0);
    Le(out, start_time, 8);
    Le(out, 0, 8 + 16);
    return out;
}

// One media object, or a fragment of it. Fragments share Stream and Object_Number and differ in
// Offset: an object of 300 bytes may be split into payloads at offsets 0 and 200. Stream is
// written as the whole byte, whose top bit marks a key frame in ASF, so 0x81 is a key frame of
// stream 1.
struct Payload {
    std::uint8_t Stream = 1;
    std::uint32_t Object_Number = 0;
    std::uint32_t Offset = 0;
    Bytes Replicated_Data;
    Bytes Data;
};

// The type fields are two-bit codes for the width of a field: 0 leaves it out, and 1, 2 and 3
// stand for 1, 2 and 4 bytes. They must stay within 0 to 3, since Packet shifts them into shared
// flag bytes.
struct Packet_Layout {
    std::uint32_t Size = 256;        // the packet size
    bool Error_Correction = true;    // the 0x82 byte and its two bytes
    bool Multiple = false;
    std::uint8_t Packet_Length_Type = 0;
    std::uint8_t Sequence_Type = 0;
    std::uint8_t Padding_Type = 2;   // 0: no padding field (the packet must be full)
    std::uint8_t Replicated_Type = 1;
    std::uint8_t Offset_Type = 3;
    std::uint8_t Object_Number_Type = 1;
    std::uint8_t Payload_Length_Type = 2;
    std::uint32_t Extra_Padding = 0; // added to the declared padding length (past the packet)
};

inline void By_Type(Bytes& out, std::uint64_t value, std::uint8_t type)
{
    static const unsigned sizes[] = {0, 1, 2, 4};
    // Values wider than the chosen field are cut: object number 300 with type 1 is written as 44.
    Le(out, value, sizes[type & 3]);
}

// One data packet of `layout.Size` bytes: the payloads, then padding up to the size.
inline Bytes Packet(const Packet_Layout& layout, const std::vector<Payload>& payloads)
{
    Bytes head;
    if (layout.Error_Correction) {
        // The top bit announces error correction data and the low four bits its length, the two
        // bytes that follow.
        head.push_back(0x82);
        head.push_back(0);
        head.push_back(0);
    }
    // Bit 0 is the multiple payloads flag, then come two bits each for sequence, padding and
    // packet length. The default layout gives 2 << 3 = 0x10.
    const std::uint8_t length_types = std::uint8_t((layout.Multiple ? 1 : 0) | layout.Sequence_Type << 1
                                                   | layout.Padding_Type << 3 | layout.Packet_Length_Type << 5);
    // The constant 1 in bits 6-7 says that the stream number takes one byte. The defaults give 1 +
    // 12 + 16 + 64 = 0x5D.
    const std::uint8_t property_flags = std::uint8_t(layout.Replicated_Type | layout.Offset_Type << 2
                                                     | layout.Object_Number_Type << 4 | 1 << 6);
    Bytes body;
    // The count has the low six bits and the length type the top two: two payloads of type 2 give
    // 0x82. More than 63 payloads would spill into the type.
    if (layout.Multiple)
        body.push_back(std::uint8_t(payloads.size() | layout.Payload_Length_Type << 6));
    for (const Payload& p : payloads) {
        body.push_back(p.Stream);
        By_Type(body, p.Object_Number, layout.Object_Number_Type);
        By_Type(body, p.Offset, layout.Offset_Type);
        By_Type(body, p.Replicated_Data.size(), layout.Replicated_Type);
        Append(body, p.Replicated_Data);
        // A single payload has no length field; a reader derives it from the packet size less the
        // padding. So without `Multiple` the list should hold one payload, as the bytes of a
        // second would be read as data of the first.
        if (layout.Multiple)
            By_Type(body, p.Data.size(), layout.Payload_Length_Type);
        Append(body, p.Data);
    }
    static const unsigned sizes[] = {0, 1, 2, 4};
    // The padding length must be known before its own field is written, so the header is measured
    // in advance: 2 flag bytes, the optional fields, and 6 for send time and duration. This sum
    // has to match what is pushed below. The default layout gives 3 + 2 + 2 + 6 = 13.
    const std::size_t fixed = head.size() + 2 + sizes[layout.Packet_Length_Type] + sizes[layout.Sequence_Type]
                              + sizes[layout.Padding_Type] + 6;
    const std::size_t used = fixed + body.size();
    // With the defaults, 8 bytes of replicated data and 100 of data, the body is 115 bytes, `used`
    // is 128 and the padding 128. The comparison avoids unsigned wrap-around when the payloads
    // overfill the packet.
    const std::uint64_t padding = layout.Size > used ? layout.Size - used : 0;
    Bytes out = head;
    out.push_back(length_types);
    out.push_back(property_flags);
    By_Type(out, layout.Size, layout.Packet_Length_Type);
    By_Type(out, 0, layout.Sequence_Type);
    By_Type(out, padding + layout.Extra_Padding, layout.Padding_Type);
    Le(out, 0, 4); // Send Time
    Le(out, 0, 2); // Duration
    Append(out, body);
    // Adds the padding bytes as zeros. The maximum keeps an overfull packet whole, so the result
    // can be longer than `layout.Size`.
    out.resize(std::max<std::size_t>(out.size(), layout.Size), 0);
    return out;
}

inline Bytes Data_Object(const std::vector<Bytes>& packets)
{
    // The same File ID as in File_Properties and Simple_Index, so the three objects agree.
    Bytes body = Of(Guid{1, 2, 3, 4});
    Le(body, packets.size(), 8);
    Le(body, 0x0101, 2);
    // Packets follow each other with no separator, the first at byte 50 of the object. A reader
    // finds them by the packet size in the File Properties, so each should have that length.
    for (const Bytes& p : packets)
        Append(body, p);
    return Object(Data_Guid, body);
}

inline Bytes Simple_Index(std::size_t entries = 4)
{
    Bytes body = Of(Guid{1, 2, 3, 4});
    // The time between entries in 100-ns units, here one second.
    Le(body, 10000000, 8);
    Le(body, 1, 4);
    Le(body, entries, 4);
    // Each entry is 6 bytes, a 32-bit packet number and a 16-bit packet count, all zero; the
    // default 4 entries make an object of 80 bytes.
    Le(body, 0, 6 * entries);
    return Object(Simple_Index_Guid, body);
}

} // namespace AsfTest
