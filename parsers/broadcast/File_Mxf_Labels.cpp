// File_Mxf: the names of SMPTE universal labels (SMPTE 377M operational patterns, SMPTE
// 379M essence container mappings and their wrappings, the picture coding and sound
// compression labels of the SMPTE label registry) and the chroma subsampling text of a
// CDCI descriptor. These run for every descriptor property and every new essence: each is
// a constant table searched by a loop, with no allocation and no text building.
#include "parsers/broadcast/File_Mxf.h"

#include <array>

namespace QuorvintaLib {

namespace {

using Label_Bytes = std::array<std::uint8_t, 16>;

Label_Bytes Bytes_Of(const OrnLib::Unsigned128& label)
{
    Label_Bytes out{};
    for (unsigned i = 0; i < 8; ++i) {
        out[i] = std::uint8_t(label.High >> (56 - 8 * i));
        out[8 + i] = std::uint8_t(label.Low >> (56 - 8 * i));
    }
    return out;
}

// 06 0E 2B 34, then 04 01 01 (the registry version, byte 7, is not tested).
bool Has_Smpte_Prefix(const Label_Bytes& b)
{
    return b[0] == 0x06 && b[1] == 0x0E && b[2] == 0x2B && b[3] == 0x34 && b[4] == 0x04 && b[5] == 0x01
           && b[6] == 0x01;
}

// A row over label bytes 8 to 14: bit i of Tested says that byte 8 + i must equal Bytes[i].
struct Label_Row {
    std::uint8_t Bytes[7];
    std::uint8_t Tested;
    const char* Name;
};

constexpr std::uint8_t B8_12 = 0x1F;  // bytes 8 to 12
constexpr std::uint8_t B8_13 = 0x3F;  // bytes 8 to 13
constexpr std::uint8_t B8_14 = 0x7F;  // bytes 8 to 14
constexpr std::uint8_t B9_13 = 0x3E;  // bytes 9 to 13
constexpr std::uint8_t B9_14 = 0x7E;  // bytes 9 to 14

const char* Find_Name(const Label_Row* rows, std::size_t count, const Label_Bytes& b)
{
    for (std::size_t r = 0; r < count; ++r) {
        const Label_Row& row = rows[r];
        bool match = true;
        for (unsigned i = 0; i < 7 && match; ++i)
            if ((row.Tested >> i & 1) && b[8 + i] != row.Bytes[i])
                match = false;
        if (match)
            return row.Name;
    }
    return "";
}

// Essence container mappings (SMPTE 379M generic container, byte 13 the mapping kind).
constexpr Label_Row Container_Rows[] = {
    {{0x0D, 0x01, 0x03, 0x01, 0x02, 0x01}, B8_13, "D-10 Audio"},
    {{0x0D, 0x01, 0x03, 0x01, 0x02, 0x02}, B8_13, "DV"},
    {{0x0D, 0x01, 0x03, 0x01, 0x02, 0x04}, B8_13, "MPEG ES mappings with Stream ID"},
    {{0x0D, 0x01, 0x03, 0x01, 0x02, 0x05}, B8_13, "Uncompressed pictures"},
    {{0x0D, 0x01, 0x03, 0x01, 0x02, 0x06}, B8_13, "PCM"},
    {{0x0D, 0x01, 0x03, 0x01, 0x02, 0x0A}, B8_13, "A-law"},
    {{0x0D, 0x01, 0x03, 0x01, 0x02, 0x0C}, B8_13, "JPEG 2000"},
    {{0x0D, 0x01, 0x03, 0x01, 0x02, 0x10}, B8_13, "AVC"},
    {{0x0D, 0x01, 0x03, 0x01, 0x02, 0x11}, B8_13, "VC-3"},
    {{0x0E, 0x04, 0x03, 0x01, 0x02, 0x06}, B8_13, "VC-3"},
};

// Picture coding (byte 9 = 01) and sound compression (byte 9 = 02) labels.
constexpr Label_Row Compression_Rows[] = {
    {{0x04, 0x01, 0x02, 0x01, 0x01}, B8_12, "YUV"},
    {{0x04, 0x01, 0x02, 0x02, 0x01, 0x01}, B8_13, "MPEG Video"},
    {{0x04, 0x01, 0x02, 0x02, 0x01, 0x02}, B8_13, "MPEG Video"},
    {{0x04, 0x01, 0x02, 0x02, 0x01, 0x03}, B8_13, "MPEG Video"},
    {{0x04, 0x01, 0x02, 0x02, 0x01, 0x04}, B8_13, "MPEG Video"},
    {{0x04, 0x01, 0x02, 0x02, 0x01, 0x11}, B8_13, "MPEG Video"},
    {{0x04, 0x01, 0x02, 0x02, 0x01, 0x20}, B8_13, "MPEG-4 Visual"},
    {{0x04, 0x01, 0x02, 0x02, 0x01, 0x32}, B8_13, "AVC"},
    {{0x04, 0x01, 0x02, 0x02, 0x02}, B8_12, "DV"},
    {{0x04, 0x01, 0x02, 0x02, 0x03, 0x01}, B8_13, "JPEG 2000"},
    {{0x04, 0x01, 0x02, 0x02, 0x71}, B8_12, "VC-3"},
    {{0x04, 0x02, 0x02, 0x01, 0x00}, B8_12, "PCM"},
    {{0x04, 0x02, 0x02, 0x01, 0x01}, B8_12, "PCM"},
    {{0x04, 0x02, 0x02, 0x01, 0x7E}, B8_12, "PCM"},
    {{0x04, 0x02, 0x02, 0x01, 0x7F}, B8_12, "PCM"},
    {{0x04, 0x02, 0x02, 0x02, 0x03, 0x01, 0x01}, B8_14, "A-law"},
    {{0x04, 0x02, 0x02, 0x02, 0x03, 0x01, 0x10}, B8_14, "DV Audio"},
    {{0x04, 0x02, 0x02, 0x02, 0x03, 0x02, 0x01}, B8_14, "AC-3"},
    {{0x04, 0x02, 0x02, 0x02, 0x03, 0x02, 0x04}, B8_14, "MPEG-1 Audio Layer 1"},
    {{0x04, 0x02, 0x02, 0x02, 0x03, 0x02, 0x05}, B8_14, "MPEG-1 Audio Layer 2 or 3"},
    {{0x04, 0x02, 0x02, 0x02, 0x03, 0x02, 0x06}, B8_14, "MPEG-2 Audio Layer 1"},
    {{0x04, 0x02, 0x02, 0x02, 0x03, 0x02, 0x1C}, B8_14, "Dolby E"},
    {{0x04, 0x02, 0x02, 0x02, 0x03, 0x03, 0x01}, B8_14, "AAC version 2"},
    {{0x04, 0x02, 0x02, 0x02, 0x03, 0x04, 0x01}, B8_14, "MPEG-4 Speech Profile"},
    {{0x04, 0x02, 0x02, 0x02, 0x03, 0x04, 0x02}, B8_14, "MPEG-4 Synthesis Profile"},
    {{0x04, 0x02, 0x02, 0x02, 0x03, 0x04, 0x03}, B8_14, "MPEG-4 Scalable Profile"},
    {{0x04, 0x02, 0x02, 0x02, 0x03, 0x04, 0x04}, B8_14, "MPEG-4 Main Profile"},
    {{0x04, 0x02, 0x02, 0x02, 0x03, 0x04, 0x05}, B8_14, "MPEG-4 High Quality Audio Profile"},
    {{0x04, 0x02, 0x02, 0x02, 0x03, 0x04, 0x06}, B8_14, "MPEG-4 Low Delay Audio Profile"},
    {{0x04, 0x02, 0x02, 0x02, 0x03, 0x04, 0x07}, B8_14, "MPEG-4 Natural Audio Profile"},
    {{0x04, 0x02, 0x02, 0x02, 0x03, 0x04, 0x08}, B8_14, "MPEG-4 Mobile Audio Internetworking Profile"},
    {{0x0E, 0x04, 0x02, 0x01, 0x02, 0x04}, B8_13, "VC-3"},
};

// Format versions: MPEG-2 video and the MPEG-1/MPEG-2 audio layers. Byte 8 and the
// prefix are not tested.
constexpr Label_Row Version_Rows[] = {
    {{0, 0x01, 0x02, 0x02, 0x01, 0x01}, B9_13, "Version 2"},
    {{0, 0x01, 0x02, 0x02, 0x01, 0x02}, B9_13, "Version 2"},
    {{0, 0x01, 0x02, 0x02, 0x01, 0x03}, B9_13, "Version 2"},
    {{0, 0x01, 0x02, 0x02, 0x01, 0x04}, B9_13, "Version 2"},
    {{0, 0x01, 0x02, 0x02, 0x01, 0x11}, B9_13, "Version 1"},
    {{0, 0x02, 0x02, 0x02, 0x03, 0x02, 0x04}, B9_14, "Version 1"},
    {{0, 0x02, 0x02, 0x02, 0x03, 0x02, 0x05}, B9_14, "Version 1"},
    {{0, 0x02, 0x02, 0x02, 0x03, 0x02, 0x06}, B9_14, "Version 2"},
};

// Operational patterns (SMPTE 377M): item complexity (byte 12), package complexity
// (byte 13); 0 in the byte-13 column matches any value.
struct Pattern_Row {
    std::uint8_t Item;
    std::uint8_t Package;
    const char* Name;
};
constexpr Pattern_Row Pattern_Rows[] = {
    {0x01, 0x01, "OP-1a"}, {0x01, 0x02, "OP-1b"}, {0x01, 0x03, "OP-1c"},
    {0x02, 0x01, "OP-2a"}, {0x02, 0x02, "OP-2b"}, {0x02, 0x03, "OP-2c"},
    {0x03, 0x01, "OP-3a"}, {0x03, 0x02, "OP-3b"}, {0x03, 0x03, "OP-3c"},
    {0x10, 0x00, "OP-Atom"},
};

// Wrappings of the generic container mappings: by byte 13, the value of byte 14 or 15.
struct Wrapping_Row {
    std::uint8_t Mapping;  // byte 13
    std::uint8_t Tested;   // 14, 15, or 0 when the mapping has one wrapping
    std::uint8_t Value;
    const char* Name;
};
constexpr Wrapping_Row Wrapping_Rows[] = {
    {0x01, 0, 0, "Frame (D-10)"},
    {0x02, 15, 0x01, "Frame"}, {0x02, 15, 0x02, "Clip"},
    {0x05, 15, 0x01, "Frame"}, {0x05, 15, 0x02, "Clip"}, {0x05, 15, 0x03, "Line"},
    {0x06, 14, 0x01, "Frame (BWF)"}, {0x06, 14, 0x02, "Clip (BWF)"}, {0x06, 14, 0x03, "Frame (AES)"},
    {0x06, 14, 0x04, "Clip (AES)"}, {0x06, 14, 0x08, "Custom (BWF)"}, {0x06, 14, 0x09, "Custom (AES)"},
    {0x0A, 14, 0x01, "Frame"}, {0x0A, 14, 0x02, "Clip"}, {0x0A, 14, 0x03, "?"}, {0x0A, 14, 0x07, "Custom"},
    {0x0C, 14, 0x01, "Frame"}, {0x0C, 14, 0x02, "Clip"},
    {0x11, 14, 0x01, "Frame"}, {0x11, 14, 0x02, "Clip"},
};

// MPEG mappings (byte 13 = 04, 07, 08, 09, 10, 15) share their wrappings, by byte 15.
constexpr std::uint8_t Mpeg_Mappings[] = {0x04, 0x07, 0x08, 0x09, 0x10, 0x15};
struct Value_Name {
    std::uint8_t Value;
    const char* Name;
};
constexpr Value_Name Mpeg_Wrappings[] = {
    {0x01, "Frame"}, {0x02, "Clip"}, {0x03, "Custom: Stripe"}, {0x04, "Custom: PES"},
    {0x05, "Custom: Fixed Audio Size"}, {0x06, "Custom: Splice"}, {0x07, "Custom: Closed GOP"},
    {0x08, "Custom: Slave"}, {0x7F, "Custom"},
};

// Chroma subsampling by horizontal and vertical factor; empty texts empty the info.
struct Subsampling_Row {
    std::uint32_t Horizontal;
    std::uint32_t Vertical; // 0: any other vertical value
    const char* Name;
};
constexpr Subsampling_Row Subsampling_Rows[] = {
    {1, 1, "4:4:4"}, {1, 0, ""}, {2, 1, "4:2:2"}, {2, 2, "4:2:0"}, {2, 0, ""}, {4, 1, "4:1:1"}, {4, 0, ""},
};

} // namespace

const char* Mxf_OperationalPattern_Name(const OrnLib::Unsigned128& label)
{
    const Label_Bytes b = Bytes_Of(label);
    for (const Pattern_Row& row : Pattern_Rows)
        if (b[12] == row.Item && (row.Package == 0 || b[13] == row.Package))
            return row.Name;
    return "";
}

const char* Mxf_EssenceContainer_Name(const OrnLib::Unsigned128& label)
{
    const Label_Bytes b = Bytes_Of(label);
    if (!Has_Smpte_Prefix(b))
        return "";
    return Find_Name(Container_Rows, std::size(Container_Rows), b);
}

const char* Mxf_EssenceContainer_Wrapping(std::uint8_t byte13, std::uint8_t byte14, std::uint8_t byte15)
{
    for (std::uint8_t mapping : Mpeg_Mappings)
        if (byte13 == mapping) {
            for (const Value_Name& wrapping : Mpeg_Wrappings)
                if (byte15 == wrapping.Value)
                    return wrapping.Name;
            return "";
        }
    for (const Wrapping_Row& row : Wrapping_Rows) {
        if (row.Mapping != byte13)
            continue;
        const std::uint8_t tested = row.Tested == 14 ? byte14 : row.Tested == 15 ? byte15 : 0;
        if (row.Tested == 0 || tested == row.Value)
            return row.Name;
    }
    return "";
}

const char* Mxf_EssenceCompression_Name(const OrnLib::Unsigned128& label)
{
    const Label_Bytes b = Bytes_Of(label);
    if (!Has_Smpte_Prefix(b) || (b[8] != 0x04 && b[8] != 0x0E))
        return "";
    return Find_Name(Compression_Rows, std::size(Compression_Rows), b);
}

const char* Mxf_EssenceCompression_Version(const OrnLib::Unsigned128& label)
{
    return Find_Name(Version_Rows, std::size(Version_Rows), Bytes_Of(label));
}

std::uint8_t File_Mxf::Label_Byte(const Unsigned128& label, unsigned index)
{
    return index < 8 ? std::uint8_t(label.High >> (56 - 8 * index)) : std::uint8_t(label.Low >> (56 - 8 * (index - 8)));
}

void File_Mxf::Fill_Chroma_Subsampling(Descriptor& descriptor)
{
    const std::uint32_t horizontal = descriptor.SubSampling_Horizontal;
    const std::uint32_t vertical = descriptor.SubSampling_Vertical;
    if (horizontal == 0xFFFFFFFF || vertical == 0xFFFFFFFF)
        return;
    for (const Subsampling_Row& row : Subsampling_Rows)
        if (row.Horizontal == horizontal && (row.Vertical == vertical || row.Vertical == 0)) {
            descriptor.Infos["ChromaSubsampling"] = WideText::Text_Of_Utf8(row.Name);
            return;
        }
    // Other horizontal factors leave the text as it was.
}

} // namespace QuorvintaLib
