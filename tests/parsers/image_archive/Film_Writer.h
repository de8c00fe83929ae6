// Writers of TIFF, DPX, Cineon and OpenEXR pictures, for the tests and the fuzz target's
// generated inputs: headers with the values a test changes, and image data of a chosen
// size.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/parsers/image_archive/Image_Writer.h"

namespace ImageTest {

// Pictures are built in memory as Bytes, and nothing checks the values, so a test can state sizes
// that contradict the data. Put_Ordered appends an integer in either byte order: 0x1234 in two
// bytes gives 34 12 when little-endian and 12 34 otherwise. Poke_Ordered uses it to write at a
// fixed offset. The TIFF and OpenEXR writers append from front to back, while the DPX and Cineon
// writers poke fields into a zeroed header and then extend it with a filler byte as image data.
inline void Put_Ordered(Bytes& out, std::uint64_t value, unsigned bytes, bool little_endian)
{
    for (unsigned i = 0; i < bytes; ++i)
        out.push_back(std::uint8_t(value >> (8 * (little_endian ? i : bytes - 1 - i))));
}

// Overwrites what is there, and grows the buffer with zeros when the field reaches past its end.
inline void Poke_Ordered(Bytes& out, std::size_t at, std::uint64_t value, unsigned bytes, bool little_endian)
{
    Bytes field;
    Put_Ordered(field, value, bytes, little_endian);
    if (at + bytes > out.size())
        out.resize(at + bytes);
    std::memcpy(out.data() + at, field.data(), bytes);
}

// Unlike Poke_Ordered this doesn't grow the buffer, so the text must fit in it already. No ending
// zero is written; the zeroed header around the text supplies it.
inline void Poke_Text(Bytes& out, std::size_t at, const std::string& text)
{
    std::memcpy(out.data() + at, text.data(), text.size());
}

// ---- TIFF ------------------------------------------------------------------------------

struct Tiff_Entry {
    std::uint16_t Tag;
    std::uint16_t Type;
    std::uint32_t Count;
    std::vector<std::uint32_t> Values; // for BYTE, SHORT and LONG; other types get zeros
};

// Single-byte types and unknown type numbers both end in the default of 1.
inline unsigned Tiff_Type_Size(std::uint16_t type)
{
    switch (type) {
    case 3:
    case 8:
        return 2;
    case 4:
    case 9:
    case 11:
        return 4;
    case 5:
    case 10:
    case 12:
        return 8;
    default:
        return 1;
    }
}

// A TIFF file: the header, then each IFD followed by its out-of-line values. IFD i
// points to IFD `next[i]` (-1: none); without `next` each points to the following one.
inline Bytes Tiff_File(bool little_endian, const std::vector<std::vector<Tiff_Entry>>& ifds,
                       std::vector<int> next = {})
{
    // Three IFDs give 1, 2, -1. A list passed in needs an entry for each IFD, and may point
    // backwards to form a loop.
    if (next.empty())
        for (std::size_t i = 0; i < ifds.size(); ++i)
            next.push_back(i + 1 < ifds.size() ? int(i + 1) : -1);
    // Widened before the multiplication, so that a large Count doesn't wrap in 32 bits.
    auto values_size = [](const Tiff_Entry& e) { return std::uint64_t(e.Count) * Tiff_Type_Size(e.Type); };
    // A first pass works out where each IFD starts, since the pointers written later can refer to
    // IFDs further on.
    std::vector<std::uint32_t> starts;
    std::uint64_t at = 8;
    for (const auto& ifd : ifds) {
        starts.push_back(std::uint32_t(at));
        // Two bytes for the entry count, 12 per entry and 4 for the next pointer. An IFD at 8 with
        // two entries ends at 38; one 8-byte value out of line puts the next IFD at 46.
        at += 2 + 12 * ifd.size() + 4;
        for (const Tiff_Entry& e : ifd)
            if (values_size(e) > 4)
                at += values_size(e);
    }
    Bytes out;
    if (little_endian)
        out = {'I', 'I', 0x2A, 0};
    else
        out = {'M', 'M', 0, 0x2A};
    Put_Ordered(out, ifds.empty() ? 0 : starts[0], 4, little_endian);
    for (std::size_t i = 0; i < ifds.size(); ++i) {
        Put_Ordered(out, ifds[i].size(), 2, little_endian);
        // The same sum as in the first pass: values that don't fit in their entry start right
        // after the next pointer. Both passes must agree on this and on the limit of 4 bytes, or
        // the offsets written would miss their targets.
        std::uint64_t data_at = starts[i] + 2 + 12 * ifds[i].size() + 4;
        Bytes data;
        for (const Tiff_Entry& e : ifds[i]) {
            Put_Ordered(out, e.Tag, 2, little_endian);
            Put_Ordered(out, e.Type, 2, little_endian);
            Put_Ordered(out, e.Count, 4, little_endian);
            Bytes values;
            for (std::uint32_t n = 0; n < e.Count; ++n)
                Put_Ordered(values, n < e.Values.size() ? e.Values[n] : 0, Tiff_Type_Size(e.Type), little_endian);
            if (values.size() > 4) {
                Put_Ordered(out, data_at + data.size(), 4, little_endian);
                data.insert(data.end(), values.begin(), values.end());
            } else {
                // Short values sit at the start of the 4-byte field in either byte order: a SHORT
                // of 1 is 01 00 00 00 or 00 01 00 00.
                values.resize(4, 0);
                out.insert(out.end(), values.begin(), values.end());
            }
        }
        Put_Ordered(out, next[i] < 0 ? 0 : starts[std::size_t(next[i])], 4, little_endian);
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

// ---- DPX and Cineon ----------------------------------------------------------------------

struct Dpx_Picture {
    bool Little_Endian = false;
    std::uint32_t Width = 64;
    std::uint32_t Height = 48;
    std::uint8_t Transfer = 2;
    std::uint8_t Colorimetric = 1;
    std::uint8_t Bit_Depth = 10;
    std::uint32_t Aspect_H = 1;
    std::uint32_t Aspect_V = 1;
    // The defaults agree with each other, 1664 + 384 = 2048 being the image offset. Changing one
    // leaves the others as they are.
    std::uint32_t Generic = 1664;
    std::uint32_t Industry = 384;
    std::uint32_t User = 0;
    std::uint32_t Image_Offset = 2048;
    std::uint32_t Image_Size = 1000;
    std::uint32_t File_Size = 0; // 0: image offset + image size
    std::string Creator = "test writer";
};

// A DPX file of one image element, its image data filled with 0x5A.
inline Bytes Dpx_File(const Dpx_Picture& d)
{
    const bool le = d.Little_Endian;
    const std::uint32_t file_size = d.File_Size ? d.File_Size : d.Image_Offset + d.Image_Size;
    // The header is as long as Image_Offset, which must be at least 804: the writes to out[] below
    // reach index 803 and don't grow the buffer. The creator text must fit before that offset too.
    Bytes out(d.Image_Offset, 0);
    // Written as a number, the magic shows the byte order: "SDPX" when big-endian, "XPDS" when
    // little-endian.
    Poke_Ordered(out, 0, 0x53445058, 4, le);
    Poke_Ordered(out, 4, d.Image_Offset, 4, le);
    Poke_Text(out, 8, "V2.0");
    Poke_Ordered(out, 16, file_size, 4, le);
    Poke_Ordered(out, 24, d.Generic, 4, le);
    Poke_Ordered(out, 28, d.Industry, 4, le);
    Poke_Ordered(out, 32, d.User, 4, le);
    Poke_Text(out, 136, "2026:12:27:10:00:00Z");
    Poke_Text(out, 160, d.Creator);
    Poke_Ordered(out, 770, 1, 2, le);
    Poke_Ordered(out, 772, d.Width, 4, le);
    Poke_Ordered(out, 776, d.Height, 4, le);
    out[780 + 21] = d.Transfer;
    out[780 + 22] = d.Colorimetric;
    out[780 + 23] = d.Bit_Depth;
    Poke_Ordered(out, 1628, d.Aspect_H, 4, le);
    Poke_Ordered(out, 1632, d.Aspect_V, 4, le);
    // The filler goes only into the bytes added here; the header keeps its content.
    out.resize(std::size_t(d.Image_Offset) + d.Image_Size, 0x5A);
    return out;
}

// A big-endian Cineon file whose channel records give the sizes listed.
inline Bytes Cineon_File(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& channels,
                         std::uint32_t image_size = 500)
{
    Bytes out(1024, 0);
    Poke_Ordered(out, 0, 0x802A5FD7, 4, false);
    Poke_Ordered(out, 4, 1024, 4, false);
    Poke_Ordered(out, 8, 1024, 4, false);
    Poke_Ordered(out, 20, 1024 + image_size, 4, false);
    Poke_Text(out, 820, "2026:12:27");
    Poke_Text(out, 832, "10:00:00");
    // States the number of channels asked for, while the loop writes eight records at most: nine
    // channels give a count of 9 and eight records.
    out[193] = std::uint8_t(channels.size());
    for (std::size_t i = 0; i < channels.size() && i < 8; ++i) {
        // Records are 28 bytes apart from offset 196, so the sizes of the second channel land at
        // 228 and 232.
        Poke_Ordered(out, 196 + 28 * i + 4, channels[i].first, 4, false);
        Poke_Ordered(out, 196 + 28 * i + 8, channels[i].second, 4, false);
    }
    out.resize(1024 + image_size, 0x33);
    return out;
}

// ---- OpenEXR ---------------------------------------------------------------------------

inline Bytes Exr_Attribute(const std::string& name, const std::string& type, const Bytes& value)
{
    // Name and type each end in a zero byte, then come the value's length and the value. A
    // one-byte "compression" attribute takes 12 + 12 + 4 + 1 = 29 bytes.
    Bytes out(name.begin(), name.end());
    out.push_back(0);
    out.insert(out.end(), type.begin(), type.end());
    out.push_back(0);
    Put_Ordered(out, value.size(), 4, true);
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

// The corners are inclusive, so 0, 0, 63, 47 is a box of 64 x 48. Negative corners keep their
// two's complement bits through the cast.
inline Bytes Exr_Box(std::int32_t x_min, std::int32_t y_min, std::int32_t x_max, std::int32_t y_max)
{
    Bytes out;
    for (std::int32_t v : {x_min, y_min, x_max, y_max})
        Put_Ordered(out, std::uint32_t(v), 4, true);
    return out;
}

inline Bytes Exr_Float(float value)
{
    // Copies the bit pattern instead of converting the value: 1.0f is stored as 00 00 80 3F.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    Bytes out;
    Put_Ordered(out, bits, 4, true);
    return out;
}

// An OpenEXR file: the magic number, the version field, the attributes, the zero byte
// that ends the header and `data_size` bytes of image data.
inline Bytes Exr_File(std::uint32_t version_field, const std::vector<Bytes>& attributes, std::size_t data_size = 300)
{
    Bytes out = {0x76, 0x2F, 0x31, 0x01};
    Put_Ordered(out, version_field, 4, true);
    for (const Bytes& a : attributes)
        out.insert(out.end(), a.begin(), a.end());
    // Stands where the next attribute's name would begin; an empty name ends the list.
    out.push_back(0);
    out.resize(out.size() + data_size, 0x77);
    return out;
}

// The attributes of a plain scan-line picture of 64 x 48 with the compression given.
inline std::vector<Bytes> Exr_Plain_Attributes(std::uint8_t compression = 0)
{
    return {Exr_Attribute("channels", "chlist", Bytes(37, 0)), Exr_Attribute("compression", "compression", {compression}),
            Exr_Attribute("dataWindow", "box2i", Exr_Box(0, 0, 63, 47)),
            Exr_Attribute("displayWindow", "box2i", Exr_Box(0, 0, 63, 47)),
            Exr_Attribute("pixelAspectRatio", "float", Exr_Float(1.0f))};
}

} // namespace ImageTest
