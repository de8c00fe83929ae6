// Writers of JPEG segments, JPEG 2000 codestreams and PNG chunks, for the tests and the
// fuzz target's generated inputs.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace ImageTest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

inline void Put_Be(Bytes& out, std::uint64_t value, unsigned bytes)
{
    for (unsigned i = bytes; i > 0; --i)
        out.push_back(std::uint8_t(value >> (8 * (i - 1))));
}

// A marker segment: the marker, the length (counting itself) and the payload.
inline Bytes Segment(std::uint16_t marker, const Bytes& payload)
{
    Bytes out;
    Put_Be(out, marker, 2);
    Put_Be(out, payload.size() + 2, 2);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

inline Bytes Marker(std::uint16_t marker) { return {std::uint8_t(marker >> 8), std::uint8_t(marker)}; }

// A JPEG frame header (SOF0) with the sampling factors of each component (0xHV).
inline Bytes Sof(std::uint16_t width, std::uint16_t lines, std::initializer_list<std::uint8_t> factors,
                 std::uint8_t precision = 8)
{
    Bytes payload{precision};
    Put_Be(payload, lines, 2);
    Put_Be(payload, width, 2);
    payload.push_back(std::uint8_t(factors.size()));
    std::uint8_t id = 1;
    for (std::uint8_t hv : factors)
        payload.insert(payload.end(), {id++, hv, 0});
    return Segment(0xFFC0, payload);
}

// A one-component scan header.
inline Bytes Sos() { return Segment(0xFFDA, {1, 1, 0, 0, 63, 0}); }

// A whole JPEG picture: SOI, the segments given, a scan with `data` and EOI.
inline Bytes Jpeg(const Bytes& segments, const Bytes& data = Bytes(40, 0x55))
{
    return Cat({Marker(0xFFD8), segments, Sos(), data, Marker(0xFFD9)});
}

struct J2k_Component {
    std::uint8_t Depth;
    std::uint8_t X_Ratio;
    std::uint8_t Y_Ratio;
};

// A JPEG 2000 image and tile size segment.
inline Bytes Siz(std::uint32_t width, std::uint32_t height, std::initializer_list<J2k_Component> components,
                 std::uint32_t x_offset = 0, std::uint32_t y_offset = 0)
{
    Bytes payload;
    Put_Be(payload, 0, 2);
    for (std::uint32_t v : {width, height, x_offset, y_offset, width, height, 0u, 0u})
        Put_Be(payload, v, 4);
    Put_Be(payload, components.size(), 2);
    for (const J2k_Component& c : components)
        payload.insert(payload.end(), {std::uint8_t(c.Depth - 1), c.X_Ratio, c.Y_Ratio});
    return Segment(0xFF51, payload);
}

// A codestream: SOC, SIZ, a COD with the transformation given, one tile and EOC.
inline Bytes J2k(const Bytes& siz, std::uint8_t transformation = 0)
{
    const Bytes cod = Segment(0xFF52, {0, 0, 0, 1, 0, 5, 4, 4, 0, transformation});
    const Bytes sot = Segment(0xFF90, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    return Cat({Marker(0xFF4F), siz, cod, sot, Marker(0xFF93), Bytes(30, 0x33), Marker(0xFFD9)});
}

// A PNG chunk; its CRC is not checked by the parser and left 0 unless given.
inline Bytes Chunk(const char* type, const Bytes& data, std::uint32_t crc = 0)
{
    Bytes out;
    Put_Be(out, data.size(), 4);
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Put_Be(out, crc, 4);
    return out;
}

inline Bytes Png_Signature() { return {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}; }

inline Bytes Ihdr_Data(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colour_type)
{
    Bytes data;
    Put_Be(data, width, 4);
    Put_Be(data, height, 4);
    data.insert(data.end(), {depth, colour_type, 0, 0, 0});
    return data;
}

inline Bytes Png(const Bytes& ihdr_data)
{
    return Cat({Png_Signature(), Chunk("IHDR", ihdr_data), Chunk("IDAT", Bytes(20, 0x78)), Chunk("IEND", {})});
}

} // namespace ImageTest
