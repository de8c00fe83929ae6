// Writes H.263 picture headers (ITU-T H.263 5.1) for the tests that no fixture reaches:
// plain PTYPE pictures of a source format, and PLUSPTYPE pictures with their UFEP,
// OPPTYPE, MPPTYPE and custom picture format, each padded to a chosen size with bytes
// that hold no picture start code.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/parsers/video/Nal_Writer.h"

namespace H263Test {

using NalTest::Bit_Writer;
using NalTest::Bytes;

struct Picture {
    std::uint8_t Temporal_Reference = 0;
    std::uint8_t Source_Format = 2; // QCIF; 7 PLUSPTYPE
    // PLUSPTYPE
    std::uint8_t Ufep = 1;
    std::uint8_t Extended_Format = 2; // OPPTYPE's source format; 6 custom
    std::uint8_t Par_Code = 2;
    std::uint8_t Epar_Width = 0, Epar_Height = 0;
    std::uint16_t Picture_Width_Indication = 43, Picture_Height_Indication = 36; // CPFMT: 176 x 144
    std::size_t Size = 24;
};

inline Bytes Picture_Bytes(const Picture& p)
{
    Bit_Writer w;
    w.Bits(0x20, 22).Bits(p.Temporal_Reference, 8);
    w.Bit(true).Bit(false).Bits(0, 3).Bits(p.Source_Format, 3);
    if (p.Source_Format != 7) {
        w.Bits(0, 5);
    } else {
        w.Bits(p.Ufep, 3);
        if (p.Ufep == 1)
            w.Bits(p.Extended_Format, 3).Bits(0, 11).Bit(true).Bits(0, 3);
        w.Bits(0, 3).Bits(0, 3).Bit(false).Bit(false).Bit(true); // MPPTYPE
        w.Bit(false);                                            // CPM
        if (p.Ufep == 1 && p.Extended_Format == 6) {
            w.Bits(p.Par_Code, 4).Bits(p.Picture_Width_Indication, 9).Bit(true).Bits(p.Picture_Height_Indication, 9);
            if (p.Par_Code == 15)
                w.Bits(p.Epar_Width, 8).Bits(p.Epar_Height, 8);
        }
    }
    w.Bits(0x1F, 5); // PQUANT
    while ((w.Bit_Count() + 7) / 8 < p.Size)
        w.Bits(0xB7, 8);
    return w.Take();
}

// Pictures of QCIF with the listed temporal references.
inline Bytes Stream(const std::vector<int>& references, std::size_t size = 24)
{
    Bytes out;
    for (int tr : references) {
        Picture p;
        p.Temporal_Reference = std::uint8_t(tr);
        p.Size = size;
        const Bytes picture = Picture_Bytes(p);
        out.insert(out.end(), picture.begin(), picture.end());
    }
    return out;
}

} // namespace H263Test
