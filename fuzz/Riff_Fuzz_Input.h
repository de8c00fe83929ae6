// One fuzz input of the RIFF parser, shared with the test that replays the inputs the
// fuzzer found (tests/parsers/containers). The first three bytes choose how the rest is
// used:
//   byte 0  road: 0 the analysis engine with "Riff" forced; 1 fed straight to a File_Riff
//           (with a jump back half-way); 2 a File_Riff that is the child of a container
//           handed the whole input; 3 the rest damaged by 5-byte edits
//           (Fuzz_Support::Damaged) of a good WAVE file (4: of a good AIFF file); 5 fed
//           straight, with a seek (method and value from the next bytes) after the first
//           block
//   byte 1  block size of the feeds (Container_Fuzz::Block_Size)
//   byte 2  bit 0: parse speed 1 (else 0.5); bit 1: frame delivery; bit 2: next-packet
//           mode (road 0); bits 3-4: "file_demux_rate" 0, 100, 0.5 or 100000
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "config/Options_Global.h"
#include "config/Options_PerFile.h"
#include "fuzz/Container_Fuzz_Input.h"
#include "fuzz/Fuzz_Support.h"
#include "parsers/containers/File_Riff.h"

namespace Riff_Fuzz {

using namespace QuorvintaLib;
using Bytes = std::vector<std::uint8_t>;

inline void Le(Bytes& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}
inline void Be(Bytes& out, std::uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}
inline void Chunk(Bytes& out, const char* id, const Bytes& body, bool big_endian = false)
{
    out.insert(out.end(), id, id + 4);
    if (big_endian)
        Be(out, body.size(), 4);
    else
        Le(out, body.size(), 4);
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1)
        out.push_back(0);
}

// A small PCM WAVE file: fmt, fact, bext, LIST INFO, data.
inline Bytes Good_Wave()
{
    Bytes fmt;
    for (std::uint64_t v : {1, 2}) Le(fmt, v, 2);
    Le(fmt, 8000, 4);
    Le(fmt, 32000, 4);
    Le(fmt, 4, 2);
    Le(fmt, 16, 2);
    Bytes fact;
    Le(fact, 500, 4);
    Bytes bext(602, 0);
    bext[0] = 'D';
    bext[338] = 0x40;
    Bytes isft = {'x', 'y', 'z'};
    Bytes info = {'I', 'N', 'F', 'O'};
    Chunk(info, "ISFT", isft);
    Bytes data(2000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = std::uint8_t(i);
    Bytes body = {'W', 'A', 'V', 'E'};
    Chunk(body, "fmt ", fmt);
    Chunk(body, "fact", fact);
    Chunk(body, "bext", bext);
    Chunk(body, "LIST", info);
    Chunk(body, "data", data);
    Bytes file;
    Chunk(file, "RIFF", body);
    return file;
}

// A small AIFF file: COMM (2 channels, 16 bits, 8000 Hz), NAME, SSND with an offset.
inline Bytes Good_Aiff()
{
    Bytes comm;
    Be(comm, 2, 2);
    Be(comm, 500, 4);
    Be(comm, 16, 2);
    for (std::uint8_t b : {0x40, 0x0B, 0xFA, 0x00, 0, 0, 0, 0, 0, 0})
        comm.push_back(b);
    Bytes ssnd;
    Be(ssnd, 4, 4);
    Be(ssnd, 0, 4);
    ssnd.resize(8 + 4 + 2000, 0x11);
    Bytes body = {'A', 'I', 'F', 'F'};
    Chunk(body, "COMM", comm, true);
    Chunk(body, "NAME", {'n'}, true);
    Chunk(body, "SSND", ssnd, true);
    Bytes file;
    Chunk(file, "FORM", body, true);
    return file;
}

inline void Feed_Straight(const Bytes& input, std::size_t block, bool jump)
{
    Options_PerFile config;
    Fuzz_Support::Register(config);
    File_Riff parser;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    parser.Feed_Start(input.size());
    Fuzz_Support::Feed(parser, input, block, jump);
    Fuzz_Support::Read_Every_Field(parser);
}

// Feeds the first block, asks for a seek, and feeds from where the parser wants to be.
inline void Feed_With_Seek(const Bytes& input, std::size_t block, const char16_t* rate)
{
    if (input.size() < 9)
        return;
    const std::uint64_t method = input[0] % 5;
    std::uint64_t value = 0;
    for (int i = 1; i <= 8; ++i)
        value = value << 8 | input[i];
    const Bytes file(input.begin() + 9, input.end());
    Options_PerFile config;
    Fuzz_Support::Register(config);
    if (rate)
        config.Apply_Option(u"File_Demux_Rate", rate);
    File_Riff parser;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    parser.Feed_Start(file.size());
    const std::size_t first = std::min<std::size_t>(file.size(), block ? block * 64 : file.size());
    parser.Feed_Bytes(file.data(), first);
    parser.Serve_Seek_Request(method, value, 0);
    std::uint64_t position = parser.Wanted_Position != All_Ones ? parser.Wanted_Position : first;
    position = std::min<std::uint64_t>(position, file.size());
    parser.Discard_Buffer();
    parser.Buffer_Start = position;
    parser.Wanted_Position = All_Ones;
    const Bytes rest(file.begin() + std::ptrdiff_t(position), file.end());
    const std::size_t step = block ? block : std::max<std::size_t>(rest.size(), 1);
    for (std::size_t at = 0; at < rest.size() && !parser.Is_Done() && parser.Wanted_Position == All_Ones; at += step)
        parser.Feed_Bytes(rest.data() + at, std::min(step, rest.size() - at));
    parser.Feed_End();
    Fuzz_Support::Read_Every_Field(parser);
}

inline int Run(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::uint8_t road = data[0] % 6;
    const std::size_t block = Container_Fuzz::Block_Size(data[1]);
    const std::uint8_t flags = data[2];
    const Bytes input(data + 3, data + size);

    Options_Global& global = Global_Options();
    global.Fill_Defaults();
    global.Write_ParseSpeed(flags & 0x01 ? 1.0f : 0.5f);
    global.Write_Demux(flags & 0x02 ? 2 : 0);
    static const char16_t* const rates[] = {nullptr, u"100", u"0.5", u"100000"};
    const char16_t* rate = rates[(flags >> 3) & 3];

    switch (road) {
    case 0: {
        Quorvinta_Internal instance;
        instance.Apply_Option(u"File_Event_CallBackFunction", Fuzz_Support::Receiver_Text());
        instance.Apply_Option(u"File_ForceParser", u"Riff");
        if (flags & 0x04)
            instance.Apply_Option(u"File_NextPacket", u"1");
        if (rate)
            instance.Apply_Option(u"File_Demux_Rate", rate);
        Fuzz_Support::Push_Into(instance, input, block);
        Fuzz_Support::Read_Every_Field(instance);
        break;
    }
    case 1:
        Feed_Straight(input, block, true);
        break;
    case 2: {
        Container_Fuzz::Carrier carrier([] { return new File_Riff; });
        Container_Fuzz::Feed(carrier, input, block);
        break;
    }
    case 3:
        Feed_Straight(Fuzz_Support::Damaged(Good_Wave(), input.data(), input.size()), block, false);
        break;
    case 4:
        Feed_Straight(Fuzz_Support::Damaged(Good_Aiff(), input.data(), input.size()), block, false);
        break;
    default:
        Feed_With_Seek(input, block, rate);
        break;
    }
    global.Write_ParseSpeed(0.5f);
    global.Write_Demux(0);
    return 0;
}

} // namespace Riff_Fuzz
