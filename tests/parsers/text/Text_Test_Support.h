// Helpers of the caption and subtitle tests: fixtures, fields by name, an EBU N19 file
// writer, a cutter of the PES payloads of one PID of a transport stream, and a builder
// of Kate and CMML packets (which tests/parsers/containers/Ogg_Page_Writer.h puts into
// Ogg pages).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/Feed_Helper.h"
#include "parsers/containers/Ogg_Page_Writer.h"

namespace TextTest {

using Bytes = std::vector<std::uint8_t>;
using QuorvintaLib::File__Analyze;
using QuorvintaLib::StreamCategory;

inline std::string Fixture_Path(const std::string& name) { return std::string(QUORVINTA_FIXTURES) + "/text/" + name; }

inline Bytes Read_Fixture(const std::string& name)
{
    std::ifstream in(Fixture_Path(name), std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Bytes Text_Bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline std::string Field(const File__Analyze& parser, StreamCategory kind, std::uint32_t position, const char* name)
{
    return parser.Read_Field_Named(kind, position, name).Encode_Utf8();
}

// A probe for Feed_In_Blocks: the named fields of the kind, "Name = value" each.
inline QuorvintaTest::Result_Probe Fields_Probe(StreamCategory kind, std::vector<const char*> names)
{
    return [kind, names](const File__Analyze& parser) {
        std::string out;
        for (const char* name : names)
            out += std::string(name) + " = " + Field(parser, kind, 0, name) + "\n";
        return out;
    };
}

// ---- EBU N19 (EBU Tech 3264) ------------------------------------------------------------

// A GSI block of spaces with the disk format code and the fields named, then TTI
// blocks with their time codes in and out (hours, minutes, seconds, frames).
struct N19_Writer {
    struct Time_Code {
        std::uint8_t Hours = 0, Minutes = 0, Seconds = 0, Frames = 0;
    };
    struct Tti {
        Time_Code In, Out;
    };

    std::string Disk_Format_Code = "STL25.01";
    std::map<std::string, std::string> Gsi; // by field name: "Language", "Title", ...
    std::vector<Tti> Blocks;

    static std::pair<std::size_t, std::size_t> Place(const std::string& name)
    {
        static const std::map<std::string, std::pair<std::size_t, std::size_t>> places = {
            {"CodePage", {0, 3}},       {"Language", {14, 2}},     {"Title", {16, 32}},
            {"RevisionDate", {230, 6}}, {"MaxCharacters", {251, 2}}, {"MaxRows", {253, 2}},
            {"Country", {274, 3}},      {"Editor", {309, 32}},
        };
        const auto found = places.find(name);
        EXPECT_NE(found, places.end()) << name;
        return found == places.end() ? std::pair<std::size_t, std::size_t>{0, 0} : found->second;
    }

    Bytes Write() const
    {
        Bytes out(1024, ' ');
        std::memcpy(out.data() + 3, Disk_Format_Code.data(), std::min<std::size_t>(8, Disk_Format_Code.size()));
        for (const auto& [name, value] : Gsi) {
            const auto [offset, size] = Place(name);
            std::memcpy(out.data() + offset, value.data(), std::min(size, value.size()));
        }
        for (const Tti& block : Blocks) {
            Bytes tti(128, 0x8F); // text field filled with unused space
            tti[0] = 0;
            tti[1] = tti[2] = tti[3] = tti[4] = 0;
            const Time_Code* codes[2] = {&block.In, &block.Out};
            for (int i = 0; i < 2; ++i) {
                tti[5 + 4 * i] = codes[i]->Hours;
                tti[6 + 4 * i] = codes[i]->Minutes;
                tti[7 + 4 * i] = codes[i]->Seconds;
                tti[8 + 4 * i] = codes[i]->Frames;
            }
            tti[13] = 20;
            tti[14] = 2;
            tti[15] = 0;
            out.insert(out.end(), tti.begin(), tti.end());
        }
        return out;
    }
};

// ---- Transport streams -------------------------------------------------------------------

// The payload of every PES packet of `pid` (ISO/IEC 13818-1 2.4.3 and 2.4.3.6): the
// packets' bytes from each payload unit start on, less the PES header.
inline std::vector<Bytes> Cut_Pes_Payloads(const Bytes& ts, std::uint16_t pid)
{
    std::vector<Bytes> pes;
    for (std::size_t at = 0; at + 188 <= ts.size(); at += 188) {
        const std::uint8_t* p = ts.data() + at;
        if (p[0] != 0x47 || ((p[1] & 0x1F) << 8 | p[2]) != pid || !(p[3] & 0x10))
            continue;
        std::size_t offset = 4;
        if (p[3] & 0x20)
            offset += 1 + p[4];
        if (offset >= 188)
            continue;
        if (p[1] & 0x40)
            pes.emplace_back();
        if (!pes.empty())
            pes.back().insert(pes.back().end(), p + offset, p + 188);
    }
    std::vector<Bytes> payloads;
    for (const Bytes& packet : pes) {
        if (packet.size() < 9)
            continue;
        const std::size_t length = std::size_t(packet[4]) << 8 | packet[5];
        const std::size_t begin = 9 + packet[8];
        const std::size_t end = length ? std::min(packet.size(), 6 + length) : packet.size();
        if (begin <= end)
            payloads.emplace_back(packet.begin() + std::ptrdiff_t(begin), packet.begin() + std::ptrdiff_t(end));
    }
    return payloads;
}

// ---- Kate and CMML packets ---------------------------------------------------------------

// The Kate identification header (64 bytes): the language and category zero-filled.
inline Bytes Kate_Identification(const std::string& language, const std::string& category)
{
    Bytes out = {0x80, 'k', 'a', 't', 'e', 0, 0, 0, 0, 0, 5, 3, 0, 0, 0, 0};
    out.resize(24, 0);
    const std::uint8_t rate[8] = {1, 0, 0, 0, 1, 0, 0, 0}; // granule rate 1/1
    out.insert(out.end(), rate, rate + 8);
    for (const std::string* text : {&language, &category}) {
        Bytes field(16, 0);
        std::memcpy(field.data(), text->data(), std::min<std::size_t>(16, text->size()));
        out.insert(out.end(), field.begin(), field.end());
    }
    return out;
}

// The CMML identification header (29 bytes), version 3.0, granule rate 1000/1.
inline Bytes Cmml_Identification()
{
    Bytes out = {'C', 'M', 'M', 'L', 0, 0, 0, 0, 3, 0, 0, 0};
    const std::uint8_t rate[16] = {0xE8, 3, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    out.insert(out.end(), rate, rate + 16);
    out.push_back(0);
    return out;
}

// The packets of one logical stream in Ogg pages, one packet per page: the first page
// begins the stream, the last ends it.
inline Bytes In_Ogg_Pages(const std::vector<Bytes>& packets, std::uint32_t serial = 0x1234)
{
    std::vector<OggTest::Page> pages;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        OggTest::Page page;
        page.Serial = serial;
        page.Sequence = std::uint32_t(i);
        page.Granule = i;
        page.Header_Type = std::uint8_t((i == 0 ? OggTest::Beginning_Of_Stream : 0)
                                        | (i + 1 == packets.size() ? OggTest::End_Of_Stream : 0));
        page.Packets = {packets[i]};
        pages.push_back(page);
    }
    return OggTest::Write_Pages(pages);
}

// Feeds each packet as one block, as a container hands its codec parser one packet at
// a time; the parser stops taking packets once done.
inline void Feed_Packets(File__Analyze& parser, QuorvintaLib::Options_PerFile& config, const std::vector<Bytes>& packets)
{
    QuorvintaTest::Ensure_Global_Defaults();
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    std::uint64_t total = 0;
    for (const Bytes& packet : packets)
        total += packet.size();
    parser.Feed_Start(total);
    for (const Bytes& packet : packets) {
        if (parser.Is_Done())
            break;
        parser.Feed_Bytes(packet.data(), packet.size());
    }
    parser.Feed_End();
}

} // namespace TextTest
