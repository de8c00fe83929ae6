// Helpers of the DVD-Video information-file tests: the fixtures, information files built
// from their first sector with tables of the test's own, and the streams of a run as
// "Kind N: Name = value" lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "framework/Feed_Helper.h"
#include "parsers/disc/File_Dvdv.h"

namespace DvdvTest {

using Bytes = std::vector<std::uint8_t>;
using QuorvintaLib::File__Analyze;
using QuorvintaLib::File_Dvdv;

constexpr std::size_t Sector = 2048;

inline std::string Fixture_Path(const std::string& name)
{
    return std::string(QUORVINTA_FIXTURES) + "/disc/dvd/" + name;
}

inline Bytes Read_Fixture(const std::string& name)
{
    std::ifstream in(Fixture_Path(name), std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void Put_U16(Bytes& b, std::size_t at, std::uint16_t v)
{
    b[at] = std::uint8_t(v >> 8);
    b[at + 1] = std::uint8_t(v);
}

inline void Put_U32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = std::uint8_t(v >> (24 - 8 * i));
}

inline std::unique_ptr<File__Analyze> Make_Dvdv() { return std::make_unique<File_Dvdv>(); }

// "Kind N: Name = value", one line per field of every stream of a run's dump.
inline std::string Lines_Of(const std::string& dump)
{
    static const char* const kinds[] = {"General", "Video", "Audio", "Text", "Other", "Image", "Menu"};
    std::string out, prefix;
    std::size_t at = 0;
    while (at < dump.size()) {
        const std::size_t end = std::min(dump.find('\n', at), dump.size());
        const std::string line = dump.substr(at, end - at);
        at = end + 1;
        if (line.rfind("stream ", 0) == 0) {
            const std::size_t slash = line.find('/');
            const std::size_t kind = std::stoul(line.substr(7, slash - 7));
            prefix = std::string(kind < 7 ? kinds[kind] : "?") + " " + line.substr(slash + 1) + ": ";
        } else if (line.rfind("  ", 0) == 0) {
            out += prefix + line.substr(2) + "\n";
        }
    }
    return out;
}

inline bool Has(const std::string& lines, const std::string& line)
{
    return ("\n" + lines).find("\n" + line + "\n") != std::string::npos;
}

// The first sector of the title-set fixture (two audio streams, AC-3 "en" and MPEG audio
// "fr", one sub-picture stream "en"), with no table named, and `last_sector` set.
inline Bytes Vts_Header(std::uint32_t last_sector)
{
    Bytes header = Read_Fixture("VTS_01_0.IFO");
    header.resize(Sector);
    Put_U32(header, 0x1C, last_sector);
    for (std::size_t at = 0xC8; at <= 0xE4; at += 4)
        Put_U32(header, at, 0);
    return header;
}

// An information file of `header` followed by `tables`, each table padded to whole
// sectors and named in the header at `pointer` (its sector in the VTS table).
struct Table {
    std::size_t Pointer;
    Bytes Data;
};

inline Bytes Vts_File(Bytes header, const std::vector<Table>& tables)
{
    std::uint32_t sector = 1;
    Bytes file = header;
    for (const Table& t : tables) {
        Put_U32(file, t.Pointer, sector);
        Bytes data = t.Data;
        data.resize((data.size() + Sector - 1) / Sector * Sector);
        file.insert(file.end(), data.begin(), data.end());
        sector += std::uint32_t(data.size() / Sector);
    }
    Put_U32(file, 0x1C, sector - 1);
    return file;
}

// A playback time of whole seconds at 25 frames per second.
inline Bytes Playback_Time(std::uint32_t h, std::uint32_t m, std::uint32_t s)
{
    auto bcd = [](std::uint32_t v) { return std::uint8_t((v / 10) << 4 | v % 10); };
    return {bcd(h), bcd(m), bcd(s), 0x40};
}

// One program chain: the programs' entry cells, each cell's duration in seconds, the
// audio control words (bit 15 available, bits 14-8 the number) and the sub-picture ones
// (byte 0 bit 7 available and 4:3 number, then wide, letterbox, pan-and-scan).
struct Chain {
    std::vector<std::uint8_t> Entry_Cells;
    std::vector<std::uint32_t> Cell_Seconds;
    std::vector<std::uint16_t> Audio;
    std::vector<std::uint32_t> Subpicture;
    Bytes Duration = {0, 0, 0x50, 0x40}; // 50 s
    bool With_Program_Map = true;
    std::uint16_t Command_Table = 0;     // offset of a command table, 0: none
};

inline Bytes Chain_Bytes(const Chain& c)
{
    Bytes b(0xEC, 0);
    b[2] = std::uint8_t(c.Entry_Cells.size());
    b[3] = std::uint8_t(c.Cell_Seconds.size());
    std::copy(c.Duration.begin(), c.Duration.end(), b.begin() + 4);
    for (std::size_t i = 0; i < c.Audio.size() && i < 8; ++i)
        Put_U16(b, 0x0C + 2 * i, c.Audio[i]);
    for (std::size_t j = 0; j < c.Subpicture.size() && j < 32; ++j)
        Put_U32(b, 0x1C + 4 * j, c.Subpicture[j]);
    Put_U16(b, 0xE4, c.Command_Table);
    if (c.With_Program_Map && !c.Entry_Cells.empty()) {
        Put_U16(b, 0xE6, std::uint16_t(b.size()));
        b.insert(b.end(), c.Entry_Cells.begin(), c.Entry_Cells.end());
        if (b.size() % 2)
            b.push_back(0);
    }
    if (!c.Cell_Seconds.empty()) {
        Put_U16(b, 0xE8, std::uint16_t(b.size()));
        for (std::uint32_t seconds : c.Cell_Seconds) {
            Bytes cell(24, 0);
            const Bytes time = Playback_Time(seconds / 3600, seconds / 60 % 60, seconds % 60);
            std::copy(time.begin(), time.end(), cell.begin() + 4);
            b.insert(b.end(), cell.begin(), cell.end());
        }
        Put_U16(b, 0xEA, std::uint16_t(b.size()));
        b.insert(b.end(), 4 * c.Cell_Seconds.size(), 0);
    }
    return b;
}

// A title program chain table (VTS_PGCI) of the chains, one after the other from the
// offset given (16 when the first chain follows the search pointer).
inline Bytes Pgci(const std::vector<Chain>& chains, std::uint32_t first_offset = 16)
{
    Bytes b(16, 0);
    Put_U16(b, 0, std::uint16_t(chains.size()));
    b[8] = 0x81; // entry chain of title 1
    Put_U32(b, 12, first_offset);
    for (const Chain& c : chains) {
        const Bytes chain = Chain_Bytes(c);
        b.insert(b.end(), chain.begin(), chain.end());
    }
    Put_U32(b, 4, std::uint32_t(b.size() - 1));
    return b;
}

// A menu program chain unit table (VTSM_PGCI_UT) of one language unit with the chains.
inline Bytes Pgci_Ut(const std::vector<Chain>& chains)
{
    Bytes b(16, 0);
    Put_U16(b, 0, 1);
    b[8] = 'e';
    b[9] = 'n';
    Put_U32(b, 12, 16);
    Bytes unit(16, 0);
    Put_U16(unit, 0, std::uint16_t(chains.size()));
    unit[8] = 0x83;
    Put_U32(unit, 12, 16);
    for (const Chain& c : chains) {
        const Bytes chain = Chain_Bytes(c);
        unit.insert(unit.end(), chain.begin(), chain.end());
    }
    b.insert(b.end(), unit.begin(), unit.end());
    Put_U32(b, 4, std::uint32_t(b.size() - 1));
    return b;
}

// Sector pointers of the VTS table, by the type of the table.
constexpr std::size_t Ptt_Pointer = 0xC8;
constexpr std::size_t Pgci_Pointer = 0xCC;
constexpr std::size_t Pgci_Ut_Pointer = 0xD0;
constexpr std::size_t Tmapti_Pointer = 0xD4;

// The run's streams as lines, the same for every split of the input.
inline std::string Described(const Bytes& file)
{
    return Lines_Of(QuorvintaTest::Expect_Same_For_Every_Split(Make_Dvdv, file).Streams);
}

} // namespace DvdvTest
