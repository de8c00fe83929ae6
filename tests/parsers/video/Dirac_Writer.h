// Writes Dirac parse units for the Dirac tests: parse info headers and sequence headers
// whose numbers are interleaved exp-Golomb codes (Dirac specification 2.2.1, 5.5.3).
#pragma once

#include <cstdint>
#include <vector>

namespace DiracTest {

using Bytes = std::vector<std::uint8_t>;

class Bit_Writer {
public:
    void Bit(bool b)
    {
        if (Count % 8 == 0)
            Out.push_back(0);
        if (b)
            Out.back() |= std::uint8_t(0x80 >> (Count % 8));
        ++Count;
    }
    // Interleaved exp-Golomb: each bit of value + 1 after its leading 1 behind a 0, then a 1.
    void Number(std::uint64_t value)
    {
        const std::uint64_t v = value + 1;
        int top = 63;
        while (!((v >> top) & 1))
            --top;
        for (int i = top - 1; i >= 0; --i) {
            Bit(false);
            Bit((v >> i) & 1);
        }
        Bit(true);
    }
    Bytes Out;
    std::uint64_t Count = 0;
};

// One parse unit: the 13-byte header and `body`; next_parse_offset is the unit's size
// unless given.
inline Bytes Unit(std::uint8_t parse_code, const Bytes& body, std::int64_t next_parse_offset = -1)
{
    const std::uint32_t next = next_parse_offset < 0 ? std::uint32_t(13 + body.size()) : std::uint32_t(next_parse_offset);
    Bytes out = {0x42, 0x42, 0x43, 0x44, parse_code, std::uint8_t(next >> 24), std::uint8_t(next >> 16),
                 std::uint8_t(next >> 8), std::uint8_t(next), 0, 0, 0, 0};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A sequence header body: version 2.0, profile and level 0, the base video format, then
// what `custom` writes for the custom flags (nothing: every flag clear), and
// picture_coding_mode 0.
template <typename Custom> Bytes Sequence_Header_Body(std::uint32_t base_video_format, Custom custom,
                                                       std::uint32_t version_major = 2)
{
    Bit_Writer w;
    w.Number(version_major);
    w.Number(0);
    w.Number(0);
    w.Number(0);
    w.Number(base_video_format);
    custom(w);
    w.Number(0);
    return w.Out;
}

// The eight custom flags, all clear.
inline void No_Custom(Bit_Writer& w)
{
    for (int i = 0; i < 8; ++i)
        w.Bit(false);
}

inline void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

} // namespace DiracTest
