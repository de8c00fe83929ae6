// CD-XA files for the tests: the 44-byte RIFF "CDXA" header, then mode-2 form-2 sectors
// of 2352 bytes (sync pattern, header, subheader, 2324 user bytes, 4 error-detection
// bytes) around any byte stream.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "parsers/containers/Riff_Chunk_Writer.h"

namespace CdxaTest {

using RiffTest::Bytes;

constexpr std::size_t Sector_Size = 2352;
constexpr std::size_t User_Size = 2324;

// The header of a CD-XA file with `data_size` bytes of sectors; `riff_size` is the RIFF
// size (data size + 36 in a sound file).
inline Bytes Header(std::uint32_t data_size, std::uint32_t riff_size)
{
    Bytes out;
    RiffTest::Text(out, "RIFF");
    RiffTest::Le(out, riff_size, 4);
    RiffTest::Text(out, "CDXAfmt ");
    RiffTest::Le(out, 16, 4);
    RiffTest::Le(out, 0, 6); // owner, group, attributes
    RiffTest::Text(out, "XA");
    RiffTest::Le(out, 1, 8); // file number, reserved
    RiffTest::Text(out, "data");
    RiffTest::Le(out, data_size, 4);
    return out;
}

// One sector carrying `user` (at most 2324 bytes, padded with zeros), at address `lba`.
inline Bytes Sector(const std::uint8_t* user, std::size_t count, std::uint32_t lba)
{
    Bytes out = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    const std::uint32_t frames = lba + 150;
    out.push_back(std::uint8_t(frames / 4500));
    out.push_back(std::uint8_t(frames / 75 % 60));
    out.push_back(std::uint8_t(frames % 75));
    out.push_back(2); // mode 2
    for (int copy = 0; copy < 2; ++copy)
        for (std::uint8_t b : {1, 1, 0x64, 0}) // file, channel, submode (form 2, real time, data), coding
            out.push_back(b);
    out.insert(out.end(), user, user + count);
    out.resize(Sector_Size - 4, 0);
    RiffTest::Le(out, 0, 4); // no error-detection code in form 2
    return out;
}

// `payload` cut into sectors behind a sound header.
inline Bytes Wrap(const Bytes& payload)
{
    Bytes sectors;
    std::uint32_t lba = 0;
    for (std::size_t at = 0; at < payload.size(); at += User_Size)
        RiffTest::Append(sectors, Sector(payload.data() + at, std::min(User_Size, payload.size() - at), lba++));
    Bytes out = Header(std::uint32_t(sectors.size()), std::uint32_t(sectors.size() + 36));
    RiffTest::Append(out, sectors);
    return out;
}

} // namespace CdxaTest
