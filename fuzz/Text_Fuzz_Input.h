// Fuzz inputs of the caption and subtitle parsers, shared with the test that replays the
// inputs the fuzzers found (tests/parsers/text).
//
// Files (text_files_fuzz): the first two bytes choose how the rest is used:
//   byte 0  the parser forced on the analysis engine: SCC, N19, OtherText (modulo 3)
//   byte 1  bits 0-2: block size of the pushes (Block_Size); bit 3: next-packet mode;
//           bit 5: parse speed 1 (else 0.5)
// Streams (subtitle_streams_fuzz): byte 0 chooses the parser, byte 1 the settings, and
// the rest is a list of payloads, each behind its 2-byte big-endian length, fed one per
// block as a container feeds its stream parser:
//   byte 0  File_DvbSubtitle, File_Kate, File_Cmml (modulo 3)
//   byte 1  bit 0: a sound identification header first (Kate, CMML); bit 1: frames
//           cut by the parser; bit 5: parse speed 1 (else 0.5); bit 6: size not given
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "config/Options_Global.h"
#include "fuzz/Fuzz_Support.h"
#include "parsers/text/File_Cmml.h"
#include "parsers/text/File_DvbSubtitle.h"
#include "parsers/text/File_Kate.h"

namespace Text_Fuzz {

inline constexpr const char16_t* File_Parsers[] = {u"SCC", u"N19", u"OtherText"};

inline std::size_t Block_Size(std::uint8_t code)
{
    static constexpr std::size_t sizes[] = {0, 1, 3, 7, 13, 64, 1000, 4097};
    return sizes[code & 7];
}

inline void Settle_Globals(std::uint8_t flags)
{
    auto& global = QuorvintaLib::Global_Options();
    global.Fill_Defaults();
    global.Write_Demux((flags & 0x02) ? 2 : 0);
    global.Write_ParseSpeed((flags & 0x20) ? 1.0f : 0.5f);
}

inline void Restore_Globals()
{
    auto& global = QuorvintaLib::Global_Options();
    global.Write_Demux(0);
    global.Write_ParseSpeed(0.5f);
}

inline int Run_Files(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t flags = data[1];
    Settle_Globals(flags & 0x20);
    const std::vector<std::uint8_t> input(data + 2, data + size);
    Fuzz_Support::Push(input, Block_Size(flags), (flags & 0x08) != 0, File_Parsers[data[0] % 3]);
    Restore_Globals();
    return 0;
}

// The identification headers a stream parser is given first when byte 1 asks for one.
inline std::vector<std::uint8_t> Identification(std::uint8_t parser)
{
    if (parser == 1) {
        std::vector<std::uint8_t> kate = {0x80, 'k', 'a', 't', 'e', 0, 0, 0};
        kate.resize(64, 0);
        kate[32] = 'e';
        kate[33] = 'n';
        kate[48] = 'S';
        kate[49] = 'U';
        kate[50] = 'B';
        return kate;
    }
    if (parser == 2) {
        std::vector<std::uint8_t> cmml = {'C', 'M', 'M', 'L', 0, 0, 0, 0, 3};
        cmml.resize(29, 0);
        return cmml;
    }
    return {};
}

template <typename Parser> void Feed_Payloads(const std::vector<std::vector<std::uint8_t>>& payloads, std::uint8_t flags)
{
    QuorvintaLib::Options_PerFile config;
    Fuzz_Support::Register(config);
    if (flags & 0x02)
        config.Apply_Option(u"File_Demux_Unpacketize", u"1");
    Parser parser;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    std::uint64_t total = 0;
    for (const auto& payload : payloads)
        total += payload.size();
    parser.Feed_Start((flags & 0x40) ? QuorvintaLib::All_Ones : total);
    for (const auto& payload : payloads) {
        if (parser.Is_Done())
            break;
        parser.Feed_Bytes(payload.data(), payload.size());
        for (int pauses = 0; config.Frame_Pending && pauses < 1000; ++pauses) {
            config.Frame_Pending = false;
            parser.Feed_Bytes(nullptr, 0);
        }
    }
    parser.Feed_End();
    Fuzz_Support::Read_Every_Field(parser);
}

inline int Run_Streams(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t parser = data[0] % 3;
    const std::uint8_t flags = data[1];
    Settle_Globals(flags);
    std::vector<std::vector<std::uint8_t>> payloads;
    if (flags & 0x01) {
        std::vector<std::uint8_t> header = Identification(parser);
        if (!header.empty())
            payloads.push_back(std::move(header));
    }
    for (std::size_t at = 2; at + 2 <= size;) {
        const std::size_t length = std::size_t(data[at]) << 8 | data[at + 1];
        at += 2;
        const std::size_t end = length < size - at ? at + length : size;
        payloads.emplace_back(data + at, data + end);
        at = end;
    }
    if (parser == 0)
        Feed_Payloads<QuorvintaLib::File_DvbSubtitle>(payloads, flags);
    else if (parser == 1)
        Feed_Payloads<QuorvintaLib::File_Kate>(payloads, flags);
    else
        Feed_Payloads<QuorvintaLib::File_Cmml>(payloads, flags);
    Restore_Globals();
    return 0;
}

} // namespace Text_Fuzz
