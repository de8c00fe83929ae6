// A small writer of MXF byte streams (SMPTE 336M KLV, SMPTE 377M packs and sets) for the
// tests: keys, BER lengths of every form, local sets, partition packs, the primer, index
// table segments, the random index pack, fill items and essence elements, put together
// by a file builder that knows the position of what it appends.
//
//     Mxf_File file;
//     file.Add(Partition_Pack(Partition_Kind::Header, 4, {}));
//     file.Add(Set(Set_Preface, Local_Set().Uid(0x3C0A, 1)));
//     file.Add(Random_Index_Pack({{0, 0}}));
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace MxfTest {

using Bytes = std::vector<std::uint8_t>;

// ---- Bytes -------------------------------------------------------------------------------

inline void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// Big-endian numbers of `size` bytes.
inline Bytes Be(std::uint64_t value, unsigned size)
{
    Bytes out(size);
    for (unsigned i = 0; i < size; ++i)
        out[size - 1 - i] = std::uint8_t(value >> (8 * i));
    return out;
}
inline Bytes U8(std::uint64_t v) { return Be(v, 1); }
inline Bytes U16(std::uint64_t v) { return Be(v, 2); }
inline Bytes U32(std::uint64_t v) { return Be(v, 4); }
inline Bytes U64(std::uint64_t v) { return Be(v, 8); }

// Bytes from hexadecimal digits; blanks are ignored ("06 0E 2B 34").
inline Bytes Hex(const std::string& text)
{
    Bytes out;
    int high = -1;
    for (char c : text) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0)
            continue;
        if (high < 0) {
            high = digit;
        } else {
            out.push_back(std::uint8_t(high << 4 | digit));
            high = -1;
        }
    }
    return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        Append(out, part);
    return out;
}

// A 16-byte instance UID whose last 8 bytes are `n` (0 gives the all-zero UID).
inline Bytes Uid(std::uint64_t n) { return Concat({U64(n ? 0xA5A5A5A500000000ull : 0), U64(n)}); }

// A 32-byte UMID whose last byte is `n`.
inline Bytes Umid(std::uint8_t n) { return Concat({Hex("060A2B340101010501010D20130000"), Bytes(16, 0), U8(n)}); }

// ---- Keys --------------------------------------------------------------------------------

enum class Partition_Kind : std::uint8_t { Header = 0x02, Body = 0x03, Footer = 0x04 };

inline Bytes Partition_Key(Partition_Kind kind, std::uint8_t status)
{
    return Concat({Hex("060E2B34 02050101 0D010201 01"), U8(std::uint8_t(kind)), U8(status), U8(0)});
}
inline Bytes Primer_Key() { return Hex("060E2B34 02050101 0D010201 01050100"); }
inline Bytes Rip_Key() { return Hex("060E2B34 02050101 0D010201 01110100"); }
inline Bytes Fill_Key() { return Hex("060E2B34 01010102 03010210 01000000"); }
inline Bytes Index_Key() { return Hex("060E2B34 02530101 0D010201 01100100"); }
inline Bytes System_Metadata_Pack_Key() { return Hex("060E2B34 02050101 0D010301 04010100"); }
inline Bytes System_Item_Element_Key() { return Hex("060E2B34 02430101 0D010301 04010201"); }
inline Bytes System_Scheme_Key() { return Hex("060E2B34 02530101 0D010301 14020100"); }
inline Bytes Dms1_Framework_Key() { return Hex("060E2B34 02530101 0D010401 01010100"); }
// A generic-container essence element of a track number (key bytes 12-15).
inline Bytes Essence_Key(std::uint32_t track_number) { return Concat({Hex("060E2B34 01020101 0D010301"), U32(track_number)}); }

// Header metadata sets by byte 14 of the key.
enum Set_Kind : std::uint8_t {
    Set_Sequence = 0x0F,
    Set_Source_Clip = 0x11,
    Set_Timecode_Component = 0x14,
    Set_Content_Storage = 0x18,
    Set_Essence_Container_Data = 0x23,
    Set_Cdci_Descriptor = 0x28,
    Set_Preface = 0x2F,
    Set_Identification = 0x30,
    Set_Network_Locator = 0x32,
    Set_Text_Locator = 0x33,
    Set_Material_Package = 0x36,
    Set_Source_Package = 0x37,
    Set_Event_Track = 0x39,
    Set_Static_Track = 0x3A,
    Set_Timeline_Track = 0x3B,
    Set_Dm_Segment = 0x41,
    Set_Sound_Descriptor = 0x42,
};
inline Bytes Set_Key(std::uint8_t kind) { return Concat({Hex("060E2B34 02530101 0D010101 0101"), U8(kind), U8(0)}); }

// ---- Lengths -----------------------------------------------------------------------------

// BER length (SMPTE 336M). `bytes` 0: the short form below 128, else the shortest long
// form; 1 to 8: the long form 0x80 + bytes with that many bytes. Ber_Raw gives any first
// byte (0x80 is the indefinite form, 0x89 and up too long for 64 bits).
inline Bytes Ber(std::uint64_t length, unsigned bytes = 0)
{
    if (bytes == 0) {
        if (length < 0x80)
            return U8(length);
        bytes = 1;
        while (bytes < 8 && (length >> (8 * bytes)) != 0)
            ++bytes;
    }
    return Concat({U8(0x80 | bytes), Be(length, bytes)});
}
inline Bytes Ber_Raw(std::initializer_list<std::uint8_t> bytes) { return Bytes(bytes); }

inline Bytes Klv(const Bytes& key, const Bytes& value, unsigned ber_bytes = 0)
{
    return Concat({key, Ber(value.size(), ber_bytes), value});
}
// A triplet whose length says `declared` whatever the value holds.
inline Bytes Klv_Declared(const Bytes& key, const Bytes& length, const Bytes& value)
{
    return Concat({key, length, value});
}

inline Bytes Fill_Item(std::size_t value_size) { return Klv(Fill_Key(), Bytes(value_size, 0), 4); }

// ---- Local sets --------------------------------------------------------------------------

class Local_Set {
public:
    Local_Set& Item(std::uint16_t tag, const Bytes& value)
    {
        Append(Data, Concat({MxfTest::U16(tag), MxfTest::U16(value.size()), value}));
        return *this;
    }
    // An item whose length says `declared` whatever the value holds.
    Local_Set& Item_Declared(std::uint16_t tag, std::uint16_t declared, const Bytes& value)
    {
        Append(Data, Concat({MxfTest::U16(tag), MxfTest::U16(declared), value}));
        return *this;
    }
    Local_Set& U8(std::uint16_t tag, std::uint64_t v) { return Item(tag, MxfTest::U8(v)); }
    Local_Set& U16(std::uint16_t tag, std::uint64_t v) { return Item(tag, MxfTest::U16(v)); }
    Local_Set& U32(std::uint16_t tag, std::uint64_t v) { return Item(tag, MxfTest::U32(v)); }
    Local_Set& U64(std::uint16_t tag, std::uint64_t v) { return Item(tag, MxfTest::U64(v)); }
    Local_Set& Uid(std::uint16_t tag, std::uint64_t n) { return Item(tag, MxfTest::Uid(n)); }
    Local_Set& Rational(std::uint16_t tag, std::uint32_t numerator, std::uint32_t denominator)
    {
        return Item(tag, Concat({MxfTest::U32(numerator), MxfTest::U32(denominator)}));
    }
    // UTF-16 big-endian text of ASCII characters.
    Local_Set& Text(std::uint16_t tag, const std::string& text)
    {
        Bytes value;
        for (char c : text)
            Append(value, MxfTest::U16(std::uint8_t(c)));
        return Item(tag, value);
    }
    // A batch of UIDs: count, item length, items; `declared` overrides the count.
    Local_Set& Uid_Batch(std::uint16_t tag, const std::vector<std::uint64_t>& uids, std::int64_t declared = -1,
                         std::uint32_t item_length = 16)
    {
        Bytes value = Concat({MxfTest::U32(declared < 0 ? uids.size() : std::uint64_t(declared)), MxfTest::U32(item_length)});
        for (std::uint64_t n : uids)
            Append(value, MxfTest::Uid(n));
        return Item(tag, value);
    }
    Local_Set& U32_Batch(std::uint16_t tag, const std::vector<std::uint32_t>& values, std::int64_t declared = -1)
    {
        Bytes value = Concat({MxfTest::U32(declared < 0 ? values.size() : std::uint64_t(declared)), MxfTest::U32(4)});
        for (std::uint32_t v : values)
            Append(value, MxfTest::U32(v));
        return Item(tag, value);
    }
    Local_Set& Raw(const Bytes& bytes)
    {
        Append(Data, bytes);
        return *this;
    }
    const MxfTest::Bytes& Value() const { return Data; }

private:
    MxfTest::Bytes Data;
};

inline Bytes Set(std::uint8_t kind, const Local_Set& set) { return Klv(Set_Key(kind), set.Value()); }

// ---- Packs -------------------------------------------------------------------------------

struct Partition_Fields {
    std::uint64_t This_Partition = 0;
    std::uint64_t Previous_Partition = 0;
    std::uint64_t Footer_Partition = 0;
    std::uint64_t Header_Byte_Count = 0;
    std::uint64_t Index_Byte_Count = 0;
    std::uint32_t Index_Sid = 0;
    std::uint64_t Body_Offset = 0;
    std::uint32_t Body_Sid = 0;
    Bytes Operational_Pattern = Hex("060E2B34 04010101 0D010201 01010900"); // OP-1a
    std::vector<Bytes> Essence_Containers;
    std::int64_t Declared_Containers = -1; // the count written, when not the list's
};

inline Bytes Partition_Pack_Value(const Partition_Fields& f)
{
    Bytes value = Concat({U16(1), U16(3), U32(512), U64(f.This_Partition), U64(f.Previous_Partition),
                          U64(f.Footer_Partition), U64(f.Header_Byte_Count), U64(f.Index_Byte_Count), U32(f.Index_Sid),
                          U64(f.Body_Offset), U32(f.Body_Sid), f.Operational_Pattern,
                          U32(f.Declared_Containers < 0 ? f.Essence_Containers.size() : std::uint64_t(f.Declared_Containers)),
                          U32(16)});
    for (const Bytes& label : f.Essence_Containers)
        Append(value, label);
    return value;
}

inline Bytes Partition_Pack(Partition_Kind kind, std::uint8_t status, const Partition_Fields& fields)
{
    return Klv(Partition_Key(kind, status), Partition_Pack_Value(fields), 4);
}

// Primer items: local tag and 16-byte label; `declared` overrides the count.
inline Bytes Primer_Pack(const std::vector<std::pair<std::uint16_t, Bytes>>& items, std::int64_t declared = -1)
{
    Bytes value = Concat({U32(declared < 0 ? items.size() : std::uint64_t(declared)), U32(18)});
    for (const auto& item : items)
        Append(value, Concat({U16(item.first), item.second}));
    return Klv(Primer_Key(), value, 4);
}

// Random index pack entries: body SID and byte offset; the overall length comes last.
inline Bytes Random_Index_Pack(const std::vector<std::pair<std::uint32_t, std::uint64_t>>& entries)
{
    Bytes value;
    for (const auto& entry : entries)
        Append(value, Concat({U32(entry.first), U64(entry.second)}));
    const std::uint64_t overall = 16 + 1 + value.size() + 4;
    Append(value, U32(overall));
    return Klv(Rip_Key(), value);
}

// ---- Index table segments ----------------------------------------------------------------

struct Index_Entry_Bytes {
    std::uint8_t Flags = 0;
    std::uint64_t Stream_Offset = 0;
};

// The IndexEntryArray value: count, item length, entries of 11 bytes plus `slices` × 4
// and `pos_tables` × 8; `declared` overrides the count.
inline Bytes Index_Entry_Array(const std::vector<Index_Entry_Bytes>& entries, unsigned slices = 0,
                               unsigned pos_tables = 0, std::int64_t declared = -1)
{
    const std::uint32_t size = 11 + 4 * slices + 8 * pos_tables;
    Bytes value = Concat({U32(declared < 0 ? entries.size() : std::uint64_t(declared)), U32(size)});
    for (const Index_Entry_Bytes& e : entries)
        Append(value, Concat({U8(0), U8(0), U8(e.Flags), U64(e.Stream_Offset), Bytes(size - 11, 0)}));
    return value;
}

// ---- System items ------------------------------------------------------------------------

// A system metadata pack (SMPTE 385M) with a user date stamp holding an SMPTE 12M time
// code (BCD digits of hours, minutes, seconds and frames).
inline Bytes System_Metadata_Pack(std::uint8_t rate_byte, std::uint8_t hours, std::uint8_t minutes, std::uint8_t seconds,
                                  std::uint8_t frames)
{
    auto bcd = [](std::uint8_t v) { return std::uint8_t((v / 10) << 4 | (v % 10)); };
    return Klv(System_Metadata_Pack_Key(),
               Concat({U8(0x10), U8(rate_byte), U8(0), U16(0), U16(0), U8(0),
                       Bytes{bcd(frames), bcd(seconds), bcd(minutes), bcd(hours)}, Bytes(4, 0), Bytes(8, 0)}));
}

// ---- File builder ------------------------------------------------------------------------

class Mxf_File {
public:
    std::uint64_t Position() const { return Data.size(); }
    Mxf_File& Add(const MxfTest::Bytes& bytes)
    {
        Append(Data, bytes);
        return *this;
    }
    // Fill up to `position` with one fill item (at least 21 bytes must be left).
    Mxf_File& Fill_To(std::uint64_t position)
    {
        if (position >= Data.size() + 21)
            Add(Fill_Item(std::size_t(position - Data.size() - 21)));
        return *this;
    }
    const MxfTest::Bytes& Content() const { return Data; }

private:
    MxfTest::Bytes Data;
};

} // namespace MxfTest
