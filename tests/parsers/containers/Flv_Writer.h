// Writes FLV files for the tests: the file header, tags with their PreviousTagSize (the
// right one or any other), extended time stamps, the first bytes of audio and video tag
// data for each codec, and script tags built from a tree of AMF0 values of every type.
// Numbers are big-endian.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace FlvTest {

using Bytes = std::vector<std::uint8_t>;

inline void Be(Bytes& out, std::uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}
inline void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }
inline void Text(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }
inline Bytes Cat(const std::vector<Bytes>& parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        Append(out, part);
    return out;
}

// ---- File header and tags --------------------------------------------------------------

// Flags: bit 0 video, bit 2 audio. Bytes between 9 and the data offset are zeros.
inline Bytes Header(std::uint8_t flags = 5, std::uint8_t version = 1, std::uint32_t data_offset = 9)
{
    Bytes out;
    Text(out, "FLV");
    out.push_back(version);
    out.push_back(flags);
    Be(out, data_offset, 4);
    if (data_offset > 9)
        out.resize(out.size() + (data_offset - 9), 0);
    return out;
}

struct Tag {
    std::uint8_t Type = 9;
    std::uint32_t Time = 0; // ms; the top byte goes to the time stamp extension
    Bytes Data;
    // The PreviousTagSize written before this tag, when not the right one.
    std::optional<std::uint32_t> Previous_Size;
};

// The header, then each tag with the PreviousTagSize before it, then the last tag's
// PreviousTagSize (or `final_size`).
inline Bytes File(const std::vector<Tag>& tags, const Bytes& header = Header(),
                  std::optional<std::uint32_t> final_size = std::nullopt)
{
    Bytes out = header;
    std::uint32_t previous = 0;
    for (const Tag& tag : tags) {
        Be(out, tag.Previous_Size.value_or(previous), 4);
        out.push_back(tag.Type);
        Be(out, tag.Data.size(), 3);
        Be(out, tag.Time & 0xFFFFFF, 3);
        out.push_back(std::uint8_t(tag.Time >> 24));
        Be(out, 0, 3); // stream id
        Append(out, tag.Data);
        previous = std::uint32_t(11 + tag.Data.size());
    }
    Be(out, final_size.value_or(previous), 4);
    return out;
}

// ---- Audio and video tag data ------------------------------------------------------------

// MSB-first bits.
struct Bit_Writer {
    Bytes Out;
    int Used = 8;
    void Put(std::uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            if (Used == 8) {
                Out.push_back(0);
                Used = 0;
            }
            if ((value >> i) & 1)
                Out.back() |= std::uint8_t(0x80 >> Used);
            ++Used;
        }
    }
};

// A video tag's data: frame type 1 (key frame) or 2, the codec id, then `rest`.
inline Bytes Video_Data(std::uint8_t codec, const Bytes& rest = {}, std::uint8_t frame_type = 1)
{
    Bytes out{std::uint8_t(frame_type << 4 | (codec & 0x0F))};
    Append(out, rest);
    return out;
}

// A Sorenson H.263 picture header with the picture size code and, for codes 0 and 1, the
// size, then `extra` extra-information bytes.
inline Bytes H263_Picture(std::uint8_t size_code, std::uint16_t width = 0, std::uint16_t height = 0,
                          std::uint8_t version = 0, std::uint8_t extra = 0)
{
    Bit_Writer bits;
    bits.Put(1, 17); // picture start code
    bits.Put(version, 5);
    bits.Put(0, 8);  // temporal reference
    bits.Put(size_code, 3);
    if (size_code == 0) {
        bits.Put(width, 8);
        bits.Put(height, 8);
    } else if (size_code == 1) {
        bits.Put(width, 16);
        bits.Put(height, 16);
    }
    bits.Put(0, 2); // picture type
    bits.Put(1, 1); // deblocking
    bits.Put(4, 5); // quantizer
    for (std::uint8_t i = 0; i < extra; ++i) {
        bits.Put(1, 1);
        bits.Put(0xA5, 8);
    }
    bits.Put(0, 1);
    bits.Out.resize(bits.Out.size() + 4, 0); // picture data
    return bits.Out;
}

inline Bytes Screen_Picture(std::uint8_t version, std::uint16_t width, std::uint16_t height)
{
    Bit_Writer bits;
    bits.Put(3, 4);
    bits.Put(width, 12);
    bits.Put(3, 4);
    bits.Put(height, 12);
    if (version == 2)
        bits.Put(0x01, 8);
    bits.Out.resize(bits.Out.size() + 4, 0);
    return bits.Out;
}

inline Bytes Vp6_Picture(bool key, std::uint8_t horizontal_adjustment, std::uint8_t vertical_adjustment,
                         std::uint8_t rows, std::uint8_t columns, bool alpha = false, bool marker = false)
{
    Bit_Writer bits;
    bits.Put(horizontal_adjustment, 4);
    bits.Put(vertical_adjustment, 4);
    if (alpha)
        bits.Put(0x000100, 24);
    bits.Put(key ? 0 : 1, 1);
    bits.Put(10, 6); // quantizer
    bits.Put(marker ? 1 : 0, 1);
    if (key) {
        bits.Put(6, 5); // version
        bits.Put(0, 2); // version2: an offset follows
        bits.Put(0, 1); // interlaced
        bits.Put(0x1234, 16);
        bits.Put(rows, 8);
        bits.Put(columns, 8);
        bits.Put(rows, 8);
        bits.Put(columns, 8);
    } else if (marker) {
        bits.Put(0x1234, 16);
    }
    bits.Out.resize(bits.Out.size() + 4, 0);
    return bits.Out;
}

// AVC: packet type, composition time, payload.
inline Bytes Avc_Packet(std::uint8_t packet_type, const Bytes& payload = {1, 2, 3, 4})
{
    Bytes out{packet_type, 0, 0, 0};
    Append(out, payload);
    return out;
}

// An audio tag's data: the sound byte, then `rest`.
inline Bytes Audio_Data(std::uint8_t format, std::uint8_t rate = 3, std::uint8_t size = 1, std::uint8_t type = 1,
                        const Bytes& rest = {0xFF, 0xFB, 0x90, 0x00})
{
    Bytes out{std::uint8_t(format << 4 | (rate & 3) << 2 | (size & 1) << 1 | (type & 1))};
    Append(out, rest);
    return out;
}

// AAC: sound format 10 at 44100 Hz, 16 bits, stereo; packet type, payload.
inline Bytes Aac_Data(std::uint8_t packet_type, const Bytes& payload = {0x12, 0x10})
{
    Bytes rest{packet_type};
    Append(rest, payload);
    return Audio_Data(10, 3, 1, 1, rest);
}

// ---- AMF0 values -----------------------------------------------------------------------------

struct Amf {
    std::uint8_t Type = 5;
    double Number = 0;
    std::uint32_t Small = 0;   // boolean, reference, AVM+ value, date time zone
    std::string Text;          // strings, class name of a typed object
    std::string Key;           // the property name, for a property of an object or array
    std::vector<Amf> Properties; // objects and ECMA arrays, each with its Key
    std::vector<Amf> Items;    // strict arrays and record sets
    std::optional<std::uint32_t> Declared_Count; // for arrays, when not the right one
    bool End_Marker = true;    // objects and ECMA arrays end with an empty name and type 9
    Bytes Raw;                 // written as it stands after the type byte
};

inline Amf Number(double value)
{
    Amf a;
    a.Type = 0;
    a.Number = value;
    return a;
}
inline Amf Boolean(bool value)
{
    Amf a;
    a.Type = 1;
    a.Small = value;
    return a;
}
// A value of `type` holding `text` (strings, long strings, XML, movie clips).
inline Amf Text_Value(std::uint8_t type, const std::string& text)
{
    Amf a;
    a.Type = type;
    a.Text = text;
    return a;
}
inline Amf String(const std::string& text) { return Text_Value(2, text); }
inline Amf Long_String(const std::string& text, std::uint8_t type = 12) { return Text_Value(type, text); }
inline Amf Object(std::vector<std::pair<std::string, Amf>> properties)
{
    Amf a;
    a.Type = 3;
    for (auto& [key, value] : properties) {
        a.Properties.push_back(std::move(value));
        a.Properties.back().Key = key;
    }
    return a;
}
inline Amf Typed_Object(const std::string& class_name, std::vector<std::pair<std::string, Amf>> properties)
{
    Amf a = Object(std::move(properties));
    a.Type = 16;
    a.Text = class_name;
    return a;
}
inline Amf Movie_Clip(const std::string& text) { return Text_Value(4, text); }
inline Amf Reference(std::uint16_t value)
{
    Amf a;
    a.Type = 7;
    a.Small = value;
    return a;
}
inline Amf Ecma_Array(std::vector<std::pair<std::string, Amf>> properties)
{
    Amf a = Object(std::move(properties));
    a.Type = 8;
    return a;
}
inline Amf Strict_Array(std::vector<Amf> items, std::uint8_t type = 10)
{
    Amf a;
    a.Type = type;
    a.Items = std::move(items);
    return a;
}
inline Amf Date(double milliseconds, std::int16_t zone = 0)
{
    Amf a;
    a.Type = 11;
    a.Number = milliseconds;
    a.Small = std::uint16_t(zone);
    return a;
}
inline Amf Avm_Plus(std::uint32_t value)
{
    Amf a;
    a.Type = 17;
    a.Small = value;
    return a;
}
// Any type byte with the bytes after it as given (null, undefined, object end...).
inline Amf Raw(std::uint8_t type, const Bytes& bytes = {})
{
    Amf a;
    a.Type = type;
    a.Raw = bytes;
    return a;
}

inline void Write_Double(Bytes& out, double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    Be(out, bits, 8);
}

inline void Write_Amf(Bytes& out, const Amf& value);

inline void Write_Properties(Bytes& out, const Amf& value)
{
    for (const Amf& property : value.Properties) {
        Be(out, property.Key.size(), 2);
        Text(out, property.Key);
        Write_Amf(out, property);
    }
    if (value.End_Marker)
        Append(out, {0, 0, 9});
}

inline void Write_Amf(Bytes& out, const Amf& value)
{
    out.push_back(value.Type);
    if (!value.Raw.empty() || value.Type == 5 || value.Type == 6 || value.Type == 9 || value.Type == 13
        || value.Type >= 18) {
        Append(out, value.Raw);
        return;
    }
    switch (value.Type) {
    case 0:
        Write_Double(out, value.Number);
        break;
    case 1:
        out.push_back(std::uint8_t(value.Small));
        break;
    case 2:
    case 4:
        Be(out, value.Text.size(), 2);
        Text(out, value.Text);
        break;
    case 12:
    case 15:
        Be(out, value.Text.size(), 4);
        Text(out, value.Text);
        break;
    case 16:
        Be(out, value.Text.size(), 2);
        Text(out, value.Text);
        Write_Properties(out, value);
        break;
    case 3:
        Write_Properties(out, value);
        break;
    case 7:
        Be(out, value.Small, 2);
        break;
    case 8:
        Be(out, value.Declared_Count.value_or(std::uint32_t(value.Properties.size())), 4);
        Write_Properties(out, value);
        break;
    case 10:
    case 14:
        Be(out, value.Declared_Count.value_or(std::uint32_t(value.Items.size())), 4);
        for (const Amf& item : value.Items)
            Write_Amf(out, item);
        break;
    case 11:
        Write_Double(out, value.Number);
        Be(out, value.Small, 2);
        break;
    case 17:
        Be(out, value.Small, 4);
        break;
    default:
        break;
    }
}

inline Bytes Amf_Bytes(const Amf& value)
{
    Bytes out;
    Write_Amf(out, value);
    return out;
}

// A script tag's data: the event name, then its content.
inline Bytes Script_Data(const Amf& content, const std::string& event = "onMetaData")
{
    Bytes out = Amf_Bytes(String(event));
    Append(out, Amf_Bytes(content));
    return out;
}

inline Tag Script_Tag(const Amf& content, std::uint32_t time = 0) { return Tag{18, time, Script_Data(content), {}}; }

} // namespace FlvTest
