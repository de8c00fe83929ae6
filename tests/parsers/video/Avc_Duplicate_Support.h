// Helpers of the AVC configuration-record and duplicate-output tests: records built from
// their fields, a child set up as a container sets it for a record, the blocks of a
// duplicate output, and the blocks an Annex B stream should give.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "parsers/video/Avc_Test_Support.h"

namespace AvcTest {

// An AVCDecoderConfigurationRecord (ISO/IEC 14496-15 5.2.4.1).
struct Record_Fields {
    bool Versioned = true; // with configurationVersion, as the length-prefixed form reads it
    std::uint8_t Profile = 100;
    std::uint8_t Level = 30;
    std::uint8_t Length_Size_Minus_One = 3;
    std::vector<Bytes> Sps;
    std::vector<Bytes> Pps;
    Bytes Tail;             // bytes after the entries
    std::size_t Cut = 0;    // bytes taken from the end
};

inline Bytes Record(const Record_Fields& r)
{
    Bytes out;
    if (r.Versioned)
        out.push_back(1);
    out.insert(out.end(), {r.Profile, 0, r.Level, std::uint8_t(0xFC | r.Length_Size_Minus_One),
                           std::uint8_t(0xE0 | r.Sps.size())});
    auto entries = [&out](const std::vector<Bytes>& units) {
        for (const Bytes& unit : units) {
            out.push_back(std::uint8_t(unit.size() >> 8));
            out.push_back(std::uint8_t(unit.size()));
            out.insert(out.end(), unit.begin(), unit.end());
        }
    };
    entries(r.Sps);
    out.push_back(std::uint8_t(r.Pps.size()));
    entries(r.Pps);
    out.insert(out.end(), r.Tail.begin(), r.Tail.end());
    out.resize(out.size() - std::min(r.Cut, out.size()));
    return out;
}

// A File_Avc as a container makes it for a record: the record first, no synchronisation,
// whole units per block; with `versioned` also length-prefixed from the start.
inline Avc_Factory Make_Record_First(bool versioned)
{
    return [versioned] {
        auto avc = std::make_unique<File_Avc>();
        avc->Configuration_Record_First = true;
        avc->Needs_Sync = false;
        avc->Whole_Buffer_Elements = true;
        avc->Length_Prefixed = versioned;
        return avc;
    };
}

// One block of a duplicate output.
struct Duplicate_Block {
    std::uint64_t Show_Time = 0;
    std::uint64_t Decode_Time = 0;
    std::uint8_t Key = 0;
    Bytes Payload;
};

inline std::uint64_t Big_Endian(const std::uint8_t* b, std::size_t n)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i)
        v = v << 8 | b[i];
    return v;
}

// The blocks of an output; a cut or malformed block fails the test.
inline std::vector<Duplicate_Block> Blocks_Of(const Bytes& output)
{
    std::vector<Duplicate_Block> blocks;
    std::size_t p = 0;
    while (p < output.size()) {
        EXPECT_GE(output.size() - p, 32u) << "block header cut at " << p;
        if (output.size() - p < 32)
            break;
        Duplicate_Block block;
        block.Show_Time = Big_Endian(&output[p], 8);
        block.Decode_Time = Big_Endian(&output[p + 8], 8);
        const std::uint64_t size = Big_Endian(&output[p + 16], 8);
        block.Key = output[p + 24];
        for (std::size_t i = 25; i < 32; ++i)
            EXPECT_EQ(output[p + i], 0) << "reserved byte " << i << " of the block at " << p;
        p += 32;
        EXPECT_LE(size, output.size() - p) << "payload cut at " << p;
        if (size > output.size() - p)
            break;
        block.Payload.assign(output.begin() + std::ptrdiff_t(p), output.begin() + std::ptrdiff_t(p + size));
        p += std::size_t(size);
        blocks.push_back(std::move(block));
    }
    return blocks;
}

// The NAL units of an Annex B stream, each from its header byte, trailing zeros dropped.
inline std::vector<Bytes> Nal_Units_Of(const Bytes& stream)
{
    std::vector<Bytes> units;
    std::size_t start = std::string::npos;
    auto close = [&](std::size_t end) {
        if (start == std::string::npos)
            return;
        while (end > start && stream[end - 1] == 0)
            --end;
        units.emplace_back(stream.begin() + std::ptrdiff_t(start), stream.begin() + std::ptrdiff_t(end));
    };
    for (std::size_t i = 0; i + 3 <= stream.size(); ++i)
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
            close(i);
            start = i + 3;
            i += 2;
        }
    close(stream.size());
    return units;
}

inline void Append_Sized(Bytes& out, const Bytes& unit)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(unit.size() >> shift));
    out.insert(out.end(), unit.begin(), unit.end());
}

// What the duplicate of an Annex B stream with one SPS and one PPS holds: the
// configuration payload, then one payload per picture (slices of types 1 and 5, a picture
// opened by first_mb_in_slice 0, whose ue(v) code is the single bit 1).
inline std::vector<Bytes> Expected_Payloads(const Bytes& stream, bool flv = false)
{
    Bytes sps, pps;
    std::vector<Bytes> pictures;
    for (const Bytes& unit : Nal_Units_Of(stream)) {
        const std::uint8_t type = unit[0] & 0x1F;
        if (type == 7 && sps.empty())
            sps = unit;
        else if (type == 8 && pps.empty())
            pps = unit;
        else if ((type == 1 || type == 5) && unit.size() > 1) {
            if ((unit[1] & 0x80) || pictures.empty())
                pictures.emplace_back();
            Append_Sized(pictures.back(), unit);
        }
    }
    Bytes record;
    if (flv)
        record.push_back(1);
    record.insert(record.end(), {sps.at(1), 0, sps.at(3), 0xFF, 0xE1, std::uint8_t(sps.size() >> 8),
                                 std::uint8_t(sps.size())});
    record.insert(record.end(), sps.begin(), sps.end());
    record.insert(record.end(), {1, std::uint8_t(pps.size() >> 8), std::uint8_t(pps.size())});
    record.insert(record.end(), pps.begin(), pps.end());
    std::vector<Bytes> out{record};
    out.insert(out.end(), pictures.begin(), pictures.end());
    return out;
}

// The payloads of the blocks, with their key bytes checked: 1 for the first only.
inline std::vector<Bytes> Payloads_Of(const std::vector<Duplicate_Block>& blocks)
{
    std::vector<Bytes> out;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].Key, i == 0 ? 1 : 0) << "block " << i;
        out.push_back(blocks[i].Payload);
    }
    return out;
}

} // namespace AvcTest
