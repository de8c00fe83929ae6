// Writes AC-3, E-AC-3 and TrueHD/MLP streams for the tests (ATSC A/52, ETSI TS 102 366):
// AC-3 frames with their syncinfo and bsi fields and the start of the first audio
// block, E-AC-3 frames of any numblkscod, fscod 3 with fscod2 and dependent substreams
// with a channel map, both with correct CRCs; the 16-byte BCD time-stamp headers; and
// TrueHD/MLP access units with or without a major sync. The bit writer, Repeat and
// Swap_16 are those of the DTS writer.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "parsers/audio/Ac3_Tables.h"
#include "tests/parsers/audio/Dts_Writer.h"

namespace Ac3Test {

using DtsTest::Append;
using DtsTest::Bit_Writer;
using DtsTest::Bytes;
using DtsTest::Repeat;
using DtsTest::Swap_16;

struct Ac3 {
    unsigned Fscod = 0;
    unsigned Frmsizecod = 28; // 384 kbit/s
    unsigned Bsid = 8;
    unsigned Bsmod = 0;
    unsigned Acmod = 7;
    unsigned Dsurmod = 0;
    bool Lfeon = true;
    unsigned Dialnorm = 31;
    bool Compre = false;
    unsigned Compr = 0;
    bool Langcode = false;
    bool Audprodie = false;
    bool Timecod1e = false;
    unsigned Addbsil = 0;
    bool Addbsie = false;
    bool Dynrnge = false;
    unsigned Dynrng = 0;
};

struct Eac3 {
    unsigned Strmtyp = 0;
    unsigned Frmsiz = 383;
    unsigned Fscod = 0;
    unsigned Fscod2 = 0;
    unsigned Numblkscod = 3;
    unsigned Acmod = 2;
    bool Lfeon = false;
    unsigned Bsid = 16;
    unsigned Dialnorm = 27;
    bool Compre = false;
    unsigned Compr = 0;
    bool Chanmape = false;
    unsigned Chanmap = 0;
};

// The CRC-16 remainder, polynomial 0x8005, of `n` bytes from `p`.
inline std::uint16_t Crc(const std::uint8_t* p, std::size_t n) { return QuorvintaLib::Ac3_Crc16(0, p, n); }

// crc1 of an AC-3 frame: the two bytes after the sync word that make the remainder of
// the first five eighths 0. The remainder is linear in them: solve over GF(2).
inline void Set_Crc1(Bytes& f)
{
    const std::size_t end = 2 * (f.size() / 16 + f.size() / 4);
    f[2] = f[3] = 0;
    const std::uint16_t target = Crc(f.data() + 2, end - 2);
    std::array<std::uint16_t, 16> image{};
    for (int bit = 0; bit < 16; ++bit) {
        Bytes probe(end - 2, 0);
        probe[0] = std::uint8_t((1u << bit) >> 8);
        probe[1] = std::uint8_t(1u << bit);
        image[std::size_t(bit)] = Crc(probe.data(), probe.size());
    }
    // Elimination: basis[c] has c as its highest bit, made of the input bits in combo[c].
    std::array<std::uint16_t, 16> basis{}, combo{};
    std::array<bool, 16> used{};
    for (int bit = 0; bit < 16; ++bit) {
        std::uint16_t x = image[std::size_t(bit)], c = std::uint16_t(1u << bit);
        for (int column = 15; column >= 0 && x; --column) {
            if (!(x >> column & 1))
                continue;
            if (!used[std::size_t(column)]) {
                used[std::size_t(column)] = true;
                basis[std::size_t(column)] = x;
                combo[std::size_t(column)] = c;
                break;
            }
            x ^= basis[std::size_t(column)];
            c ^= combo[std::size_t(column)];
        }
    }
    std::uint16_t rest = target, value = 0;
    for (int column = 15; column >= 0; --column)
        if ((rest >> column & 1) && used[std::size_t(column)]) {
            rest ^= basis[std::size_t(column)];
            value ^= combo[std::size_t(column)];
        }
    f[2] = std::uint8_t(value >> 8);
    f[3] = std::uint8_t(value);
}

// crc2: the last two bytes, with crcrsv (the lowest bit before them) clear.
inline void Set_Crc2(Bytes& f)
{
    f[f.size() - 3] &= 0xFE;
    const std::uint16_t crc = Crc(f.data() + 2, f.size() - 4);
    f[f.size() - 2] = std::uint8_t(crc >> 8);
    f[f.size() - 1] = std::uint8_t(crc);
}

inline Bytes Ac3_Frame(const Ac3& a)
{
    Bit_Writer w;
    w.Put(0x0B77, 16);
    w.Put(0, 16); // crc1, set below
    w.Put(a.Fscod, 2);
    w.Put(a.Frmsizecod, 6);
    w.Put(a.Bsid, 5);
    w.Put(a.Bsmod, 3);
    w.Put(a.Acmod, 3);
    if ((a.Acmod & 1) && a.Acmod != 1)
        w.Put(1, 2); // cmixlev
    if (a.Acmod & 4)
        w.Put(1, 2); // surmixlev
    if (a.Acmod == 2)
        w.Put(a.Dsurmod, 2);
    w.Put(a.Lfeon, 1);
    w.Put(a.Dialnorm, 5);
    w.Put(a.Compre, 1);
    if (a.Compre)
        w.Put(a.Compr, 8);
    w.Put(a.Langcode, 1);
    if (a.Langcode)
        w.Put(0xFF, 8);
    w.Put(a.Audprodie, 1);
    if (a.Audprodie)
        w.Put(0x7F, 7); // mixlevel, roomtyp: all ones, so that a misread shows
    if (a.Acmod == 0) {
        w.Put(a.Dialnorm, 5);
        w.Put(0, 1);
        w.Put(0, 1);
        w.Put(0, 1);
    }
    w.Put(0, 2); // copyrightb, origbs
    w.Put(a.Timecod1e, 1);
    if (a.Timecod1e)
        w.Put(0x3FFF, 14);
    w.Put(0, 1); // timecod2e
    w.Put(a.Addbsie, 1);
    if (a.Addbsie) {
        w.Put(a.Addbsil, 6);
        for (unsigned i = 0; i <= a.Addbsil; ++i)
            w.Put(0xFF, 8);
    }
    const unsigned nfchans = QuorvintaLib::Ac3_Channel_Count[a.Acmod & 7];
    w.Put(0, 2 * nfchans); // blksw, dithflag
    w.Put(a.Dynrnge, 1);
    if (a.Dynrnge)
        w.Put(a.Dynrng, 8);
    if (a.Acmod == 0)
        w.Put(0, 1);
    Bytes f = w.Out;
    const std::size_t size = QuorvintaLib::Ac3_Frame_Size_Bytes(std::uint8_t(a.Fscod), std::uint8_t(a.Frmsizecod));
    f.resize(size > f.size() + 3 ? size : f.size() + 3, 0);
    Set_Crc1(f);
    Set_Crc2(f);
    return f;
}

inline Bytes Eac3_Frame(const Eac3& e)
{
    Bit_Writer w;
    w.Put(0x0B77, 16);
    w.Put(e.Strmtyp, 2);
    w.Put(0, 3); // substreamid
    w.Put(e.Frmsiz, 11);
    w.Put(e.Fscod, 2);
    w.Put(e.Fscod == 3 ? e.Fscod2 : e.Numblkscod, 2);
    w.Put(e.Acmod, 3);
    w.Put(e.Lfeon, 1);
    w.Put(e.Bsid, 5);
    w.Put(e.Dialnorm, 5);
    w.Put(e.Compre, 1);
    if (e.Compre)
        w.Put(e.Compr, 8);
    if (e.Acmod == 0) {
        w.Put(e.Dialnorm, 5);
        w.Put(0, 1);
    }
    if (e.Strmtyp == 1) {
        w.Put(e.Chanmape, 1);
        if (e.Chanmape)
            w.Put(e.Chanmap, 16);
    }
    Bytes f = w.Out;
    f.resize((e.Frmsiz + 1) * 2, 0);
    Set_Crc2(f);
    return f;
}

// A 16-byte time-stamp header with the BCD time code hh:mm:ss:ff; bytes 0-1 are 0x0110
// so that the detection pattern sees a non-zero byte.
inline Bytes Time_Stamp(unsigned hh, unsigned mm, unsigned ss, unsigned ff)
{
    const auto bcd = [](unsigned v) { return std::uint8_t((v / 10) << 4 | (v % 10)); };
    return Bytes{0x01, 0x10, 0, bcd(hh), 0, bcd(mm), 0, bcd(ss), 0, bcd(ff), 0, 0, 0, 0, 0, 0};
}

struct Major_Sync {
    std::uint8_t Format = 0xBA; // 0xBB: MLP
    unsigned Fs1 = 0;           // 48 kHz
    unsigned Fs2 = 0;           // MLP only
    unsigned Qwl1 = 0, Qwl2 = 0; // MLP only
    unsigned Assignment = 1;    // TrueHD 8-channel assignment, or MLP channel arrangement
    unsigned Peak_Data_Rate = 3199;
    unsigned Substreams = 1;
};

// One access unit of `length` bytes (even, at least 4; 32 more with a major sync).
inline Bytes Access_Unit(std::size_t length, const Major_Sync* sync = nullptr)
{
    Bit_Writer w;
    w.Put(0xF, 4); // check nibble
    w.Put(length / 2, 12);
    w.Put(0, 16); // input_timing
    if (sync) {
        w.Put(0xF8726F, 24);
        w.Put(sync->Format, 8);
        if (sync->Format == 0xBA) {
            w.Put(sync->Fs1, 4);
            w.Put(0, 8);
            w.Put(0, 5);
            w.Put(0, 2);
            w.Put(sync->Assignment, 13);
        } else {
            w.Put(sync->Qwl1, 4);
            w.Put(sync->Qwl2, 4);
            w.Put(sync->Fs1, 4);
            w.Put(sync->Fs2, 4);
            w.Put(0, 11);
            w.Put(sync->Assignment, 5);
        }
        w.Put(0xB752, 16);
        w.Put(0, 32);
        w.Put(1, 1);
        w.Put(sync->Peak_Data_Rate, 15);
        w.Put(sync->Substreams, 4);
        w.Put(0, 4);
    }
    Bytes unit = w.Out;
    unit.resize(length, 0);
    return unit;
}

// A TrueHD stream: `count` access units of 80 bytes, a major sync every 16th.
inline Bytes TrueHD_Stream(unsigned count, const Major_Sync& sync = Major_Sync{})
{
    Bytes out;
    for (unsigned i = 0; i < count; ++i)
        Append(out, Access_Unit(80, i % 16 == 0 ? &sync : nullptr));
    return out;
}

} // namespace Ac3Test
