// One fuzz input of the program-stream parser. The first bytes choose how the rest is
// used:
//   byte 0  bits 0-1: 0 the bytes through an analysis instance with the program-stream
//                     parser forced, pushed in blocks; 1 a PES parser as the transport-
//                     stream parser makes one, fed as a child; 2 the same fed as a
//                     top-level parser in blocks with a jump back; 3 the payloads (each a
//                     2-byte big-endian length and that many bytes) fed one by one to a
//                     PS2 audio parser
//           bit 2: parse speed 1 (else 0.5); bit 3: next-packet mode; bit 4:
//                  "file_demux_unpacketize" (use 0: with the demux); bit 5: demux
//                  "container"; bit 6 (use 0): seeking instead: the program-stream
//                  parser fed as a reader feeds it, with a seek once half the input is
//                  read, taken from the input's last 6 bytes (method, stream: 0 any
//                  else 0xE0, a 4-byte big-endian value: a time in milliseconds, a
//                  frame number, a byte offset or ten-thousandths); bit 7 (with bit 6):
//                  stream 0xE0 indexed by 8 entries spread over the input, without
//                  continuity, instead of an index measured by a nested analysis
//   byte 1  block size of the feeds (0: the whole input at once)
//   uses 1 and 2, then: byte 2 the PID's stream_type; byte 3 the descriptor tag naming
//           its format; byte 4 bits 0-2 a registration pair from Registrations, bit 3 an
//           SL configuration (bytes 5-7: its timeStampLength, OCRLength, AU_Length, all
//           flags on), bit 4 a shared MVC list
// Every run ends its input and reads every field, and the receiver reads every byte of
// every delivered payload, so that one outside a buffer is seen by the sanitizer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "config/Options_Global.h"
#include "config/Options_PerFile.h"
#include "engine/Quorvinta_Internal.h"
#include "fuzz/Fuzz_Support.h"
#include "parsers/mpeg_systems/File_MpegPs.h"
#include "parsers/mpeg_systems/File_Ps2Audio.h"

namespace Mpegps_Fuzz {

using namespace QuorvintaLib;

// (program registration, elementary-stream registration) pairs a PID may have.
struct Registration_Pair {
    std::uint32_t Program;
    std::uint32_t Es;
};
inline constexpr Registration_Pair Registrations[8] = {
    {0, 0},
    {0x48444D56, 0},          // "HDMV"
    {0, 0x42535344},          // "BSSD"
    {0x54534856, 0},          // "TSHV"
    {0, 0x56432D31},          // "VC-1"
    {0, 0x44545331},          // "DTS1"
    {0, 0x64726163},          // "drac"
    {0x48444D56, 0x41432D33}, // "HDMV", "AC-3"
};

inline std::unique_ptr<File_MpegPs> Make_Pes_Parser(const std::uint8_t* settings)
{
    auto parser = std::make_unique<File_MpegPs>();
    parser->From_Ts = true;
    parser->Mpeg_Version = 2;
    parser->Ts_Stream_Type = settings[0];
    parser->Ts_Format_Descriptor = settings[1];
    parser->Ts_Program_Registration = Registrations[settings[2] & 0x07].Program;
    parser->Ts_Es_Registration = Registrations[settings[2] & 0x07].Es;
    if (settings[2] & 0x08) {
        auto sl = std::make_unique<Mpeg4_SLConfig>();
        sl->useAccessUnitStartFlag = sl->useAccessUnitEndFlag = sl->useRandomAccessPointFlag = true;
        sl->usePaddingFlag = sl->useTimeStampsFlag = sl->useIdleFlag = true;
        sl->timeStampLength = settings[3];
        sl->OCRLength = settings[4];
        sl->AU_Length = settings[5];
        sl->instantBitrateLength = std::uint8_t(settings[3] ^ settings[5]);
        sl->degradationPriorityLength = std::uint8_t(settings[4] & 0x0F);
        sl->AU_seqNumLength = std::uint8_t(settings[5] & 0x1F);
        sl->packetSeqNumLength = std::uint8_t(settings[3] & 0x1F);
        parser->Sl_Config = std::move(sl);
    }
    if (settings[2] & 0x10)
        parser->Mvc_Pending = std::make_shared<Mpeg_Mvc_Pending>();
    return parser;
}

inline void Configure(Options_PerFile& config, std::uint8_t mode)
{
    Fuzz_Support::Register(config);
    if (mode & 0x08)
        config.Apply_Option(u"File_NextPacket", u"1");
    if (mode & 0x10)
        config.Apply_Option(u"File_Demux_Unpacketize", u"1");
}

// The PES parser of a PID, fed by a plain parent as the transport-stream parser feeds it.
inline void Feed_As_Child(std::unique_ptr<File_MpegPs> parser, const std::vector<std::uint8_t>& input,
                          std::size_t block, std::uint8_t mode)
{
    Options_PerFile config;
    Configure(config, mode);
    File__Analyze container;
    container.Attach_Stream_Tables(nullptr, &config, nullptr);
    container.Feed_Start(input.size());
    parser->Keep_Parsing = true;
    File__Analyze::Feed_Start_Child(parser.get(), &container, input.size());
    // Paced as the reader-like feeds are: a large input in blocks of a few bytes is
    // thousands of passes of the parser and of every candidate it feeds.
    const std::size_t step = Fuzz_Support::Step_Of(block, input.size());
    for (std::size_t at = 0; at < input.size() && !parser->Is_Done(); at += step) {
        container.Buffer_Start = at; // where the block lies in the input
        File__Analyze::Feed_Bytes_Child(parser.get(), &container, input.data() + at, std::min(step, input.size() - at));
        for (int pauses = 0; config.Frame_Pending && pauses < 10000; ++pauses) {
            config.Frame_Pending = false;
            File__Analyze::Feed_Bytes_Child(parser.get(), &container, nullptr, 0);
        }
    }
    File__Analyze::Conclude_Child(&container, parser.get());
    Fuzz_Support::Read_Every_Field(*parser);
}

inline void Feed_Ps2_Payloads(const std::uint8_t* data, std::size_t size)
{
    Options_PerFile config;
    File_Ps2Audio parser;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    parser.Feed_Start(All_Ones);
    while (size >= 2 && !parser.Is_Done()) {
        const std::size_t length = std::min<std::size_t>(std::size_t(data[0]) << 8 | data[1], size - 2);
        parser.Feed_Bytes(data + 2, length);
        data += 2 + length;
        size -= 2 + length;
    }
    parser.Feed_End();
    Fuzz_Support::Read_Every_Field(parser);
}

// The program-stream parser alone, fed as a reader feeds it, with a seek half way.
inline void Run_Seeking(std::uint8_t mode, std::size_t block, const std::vector<std::uint8_t>& input,
                        const std::uint8_t* seek)
{
    Options_PerFile config;
    Configure(config, mode);
    File_MpegPs parser;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    parser.Feed_Start(input.size());
    if (mode & 0x80) {
        Frame_Index_Stream& stream = parser.Frame_Index.Find_Or_Create(0xE0);
        for (std::uint64_t i = 0; i < 8; ++i) {
            Frame_Index_Entry entry;
            entry.StreamOffset = input.size() * i / 8;
            entry.FrameNumber = 12 * i;
            entry.Dts = 500000000 * i;
            stream.Entries.push_back(entry);
        }
        parser.Index_Loaded = true;
    }
    const std::uint64_t method = seek[0] % 5 == 4 ? 7 : seek[0] % 5;
    const std::uint64_t stream_id = seek[1] ? 0xE0 : All_Ones;
    const std::uint64_t value = std::uint64_t(seek[2]) << 24 | std::uint64_t(seek[3]) << 16 | seek[4] << 8 | seek[5];
    Fuzz_Support::Feed(parser, input, block, true, [&](File__Analyze& seeking) {
        seeking.Serve_Seek_Request(method, method == Seek_Time_Ns ? value * 1000000 : value, stream_id);
        if (seeking.Jump_Pending())
            seeking.Discard_Buffer();
    });
    Fuzz_Support::Read_Every_Field(parser);
}

inline int Run(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t mode = data[0];
    const std::size_t block = data[1];
    Global_Options().Fill_Defaults();
    Global_Options().Write_ParseSpeed(mode & 0x04 ? 1.0f : 0.5f);
    Global_Options().Write_Demux(mode & 0x20 ? 2 : 0);
    switch (mode & 0x03) {
    case 0:
        if (mode & 0x40) {
            if (size >= 8)
                Run_Seeking(mode, block, std::vector<std::uint8_t>(data + 2, data + size - 6), data + size - 6);
            break;
        }
        Fuzz_Support::Push(std::vector<std::uint8_t>(data + 2, data + size), block, mode & 0x08, u"MpegPs");
        break;
    case 1:
    case 2: {
        if (size < 8)
            break;
        const std::vector<std::uint8_t> input(data + 8, data + size);
        std::unique_ptr<File_MpegPs> parser = Make_Pes_Parser(data + 2);
        if ((mode & 0x03) == 1) {
            Feed_As_Child(std::move(parser), input, block, mode);
        } else {
            Options_PerFile config;
            Configure(config, mode);
            parser->Attach_Stream_Tables(nullptr, &config, nullptr);
            parser->Feed_Start(input.size());
            Fuzz_Support::Feed(*parser, input, block, true);
            Fuzz_Support::Read_Every_Field(*parser);
        }
        break;
    }
    default:
        Feed_Ps2_Payloads(data + 2, size - 2);
        break;
    }
    Global_Options().Write_Demux(0);
    return 0;
}

} // namespace Mpegps_Fuzz
