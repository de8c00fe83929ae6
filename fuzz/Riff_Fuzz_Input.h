// One fuzz input of the RIFF parser, shared with the test that replays the inputs the
// fuzzer found (tests/parsers/containers). The first three bytes choose how the rest is
// used:
//   byte 0  road: 0 the analysis engine with "Riff" forced; 1 fed straight to a File_Riff
//           (with a jump back half-way); 2 a File_Riff that is the child of a container
//           handed the whole input; 3 the rest damaged by 5-byte edits
//           (Fuzz_Support::Damaged) of a good WAVE file (4: of a good AIFF file); 5 fed
//           straight, with a seek (method and value from the next bytes) after the first
//           block; 6 the rest damaged by 5-byte edits of a good AVI file (hdrl with
//           MPEG-4 Visual, PCM, iavs and text streams, INFO, JUNK, movi with a "rec " list,
//           idx1), 7 of a good OpenDML file (super indexes, ix00 chunks, an AVIX form)
//   byte 1  block size of the feeds (Container_Fuzz::Block_Size, raised to cut what is
//           fed into at most Fuzz_Support::Few_Blocks blocks)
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

inline Bytes List(const char* id, const char* type, const Bytes& chunks)
{
    Bytes body(type, type + 4);
    body.insert(body.end(), chunks.begin(), chunks.end());
    Bytes out;
    Chunk(out, id, body);
    return out;
}

inline Bytes Strh(const char* type, const char* handler, std::uint32_t scale, std::uint32_t rate,
                  std::uint32_t length, std::uint32_t sample_size)
{
    Bytes body(type, type + 4);
    body.insert(body.end(), handler, handler + 4);
    body.resize(20, 0);
    for (std::uint32_t v : {scale, rate, 0u, length, 0u, 0u, sample_size})
        Le(body, v, 4);
    for (std::uint32_t v : {0u, 0u, 320u, 240u})
        Le(body, v, 2);
    Bytes out;
    Chunk(out, "strh", body);
    return out;
}

inline Bytes Bitmap(const char* code, std::uint16_t bits)
{
    Bytes body;
    for (std::uint32_t v : {40u, 320u, 0xFFFFFF10u})
        Le(body, v, 4);
    Le(body, 1, 2);
    Le(body, bits, 2);
    body.insert(body.end(), code, code + 4);
    body.resize(40, 0);
    return body;
}

inline Bytes Avih(std::uint32_t frames, std::uint32_t streams)
{
    Bytes body;
    for (std::uint32_t v : {40000u, 0u, 0u, 0x10u, frames, 0u, streams, 0u, 320u, 240u})
        Le(body, v, 4);
    body.resize(56, 0);
    Bytes out;
    Chunk(out, "avih", body);
    return out;
}

inline void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// A small AVI file: four streams, INFO and JUNK, movi with a "rec " list, idx1.
inline Bytes Good_Avi()
{
    Bytes strls;
    Bytes video = Strh("vids", "FMP4", 1, 25, 3, 0);
    Chunk(video, "strf", Bitmap("FMP4", 24));
    Chunk(video, "strn", {'v', 0});
    Append(strls, List("LIST", "strl", video));
    Bytes audio = Strh("auds", "\1\0\0\0", 1, 8000, 1500, 4);
    Bytes format;
    for (std::uint64_t v : {1, 2}) Le(format, v, 2);
    Le(format, 8000, 4);
    Le(format, 32000, 4);
    Le(format, 4, 2);
    Le(format, 16, 2);
    Chunk(audio, "strf", format);
    Append(strls, List("LIST", "strl", audio));
    Bytes dv = Strh("iavs", "dvsd", 1, 25, 3, 0);
    Chunk(dv, "strf", Bytes(32, 0));
    Append(strls, List("LIST", "strl", dv));
    Bytes text = Strh("txts", "    ", 1, 25, 3, 0);
    Chunk(text, "strf", {});
    Append(strls, List("LIST", "strl", text));
    Bytes info;
    Chunk(info, "ISFT", {'x', 0});
    Chunk(info, "IGNR", {'g', 0});
    Bytes hdrl = Avih(3, 4);
    Append(hdrl, strls);
    Append(hdrl, List("LIST", "INFO", info));

    Bytes chunks;
    std::vector<std::pair<const char*, std::size_t>> entries = {{"00dc", 40}, {"01wb", 400}, {"02__", 30},
                                                                {"03tx", 20}, {"00dc", 0},   {"01wb", 400}};
    Bytes index;
    std::uint32_t offset = 4;
    for (const auto& [id, size] : entries) {
        Bytes body(size);
        for (std::size_t i = 0; i < size; ++i)
            body[i] = std::uint8_t(i * 3);
        Bytes chunk;
        Chunk(chunk, id, body);
        index.insert(index.end(), id, id + 4);
        Le(index, 0x10, 4);
        Le(index, offset, 4);
        Le(index, size, 4);
        offset += std::uint32_t(chunk.size());
        Append(chunks, chunk);
    }
    Bytes junk = {'J', 'U', 'N', 'K'};
    Le(junk, 4, 4);
    Le(junk, 0, 4);
    Append(chunks, junk);
    Bytes rec;
    Chunk(rec, "00dc", {1, 2, 3, 4});
    Append(chunks, List("LIST", "rec ", rec));
    Bytes body = List("LIST", "hdrl", hdrl);
    Append(body, List("LIST", "movi", chunks));
    Chunk(body, "idx1", index);
    Bytes junk_signature = {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 3, 0, 0, 0, 'a', 'b', 'c'};
    Chunk(body, "JUNK", junk_signature);
    Chunk(body, "MD5 ", Bytes(16, 7));
    return List("RIFF", "AVI ", body);
}

// A small OpenDML file: a super index naming two ix00 chunks, one in each movi, the
// second in an AVIX form.
inline Bytes Good_Opendml()
{
    const auto build = [](std::uint64_t ix_1, std::uint64_t ix_2, std::uint64_t& at_1, std::uint64_t& at_2) {
        Bytes super = {4, 0, 0, 0, 2, 0, 0, 0, '0', '0', 'd', 'c'};
        super.resize(24, 0);
        for (std::uint64_t position : {ix_1, ix_2}) {
            Le(super, position, 8);
            Le(super, 32, 4);
            Le(super, 2, 4);
        }
        Bytes strl = Strh("vids", "MJPG", 1, 25, 4, 0);
        Chunk(strl, "strf", Bitmap("MJPG", 24));
        Chunk(strl, "indx", super);
        Bytes hdrl = Avih(4, 1);
        Append(hdrl, List("LIST", "strl", strl));
        Bytes dmlh;
        Le(dmlh, 4, 4);
        Bytes odml;
        Chunk(odml, "dmlh", dmlh);
        Append(hdrl, List("LIST", "odml", odml));
        const Bytes head = List("LIST", "hdrl", hdrl);
        const std::uint64_t movi_1 = 12 + head.size() + 12;
        const auto part = [](std::uint64_t first, std::uint64_t& at) {
            Bytes chunks;
            Chunk(chunks, "00dc", Bytes(50, 0x21));
            Chunk(chunks, "00dc", Bytes(50, 0x22));
            at = first + chunks.size();
            Bytes ix = {2, 0, 0, 1, 2, 0, 0, 0, '0', '0', 'd', 'c'};
            Le(ix, 0, 8);
            Le(ix, 0, 4);
            for (std::uint64_t data : {first + 8, first + 58 + 8}) {
                Le(ix, data, 4);
                Le(ix, 50, 4);
            }
            Chunk(chunks, "ix00", ix);
            return List("LIST", "movi", chunks);
        };
        Bytes body = head;
        Append(body, part(movi_1, at_1));
        Bytes file = List("RIFF", "AVI ", body);
        Append(file, List("RIFF", "AVIX", part(file.size() + 24, at_2)));
        return file;
    };
    std::uint64_t at_1 = 0, at_2 = 0;
    build(0, 0, at_1, at_2);
    return build(at_1, at_2, at_1, at_2);
}

inline void Feed_Straight(const Bytes& input, std::size_t block, bool jump)
{
    Options_PerFile config;
    Fuzz_Support::Register(config);
    File_Riff parser;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    parser.Feed_Start(input.size());
    Fuzz_Support::Feed(parser, input, Fuzz_Support::Paced_Step(block, input.size(), Fuzz_Support::Few_Blocks), jump);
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
    const std::size_t paced = Fuzz_Support::Paced_Step(block, rest.size(), Fuzz_Support::Few_Blocks);
    const std::size_t step = paced ? paced : std::max<std::size_t>(rest.size(), 1);
    for (std::size_t at = 0; at < rest.size() && !parser.Is_Done() && parser.Wanted_Position == All_Ones; at += step)
        parser.Feed_Bytes(rest.data() + at, std::min(step, rest.size() - at));
    parser.Feed_End();
    Fuzz_Support::Read_Every_Field(parser);
}

inline int Run(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::uint8_t road = data[0] % 8;
    const std::uint8_t flags = data[2];
    const Bytes input(data + 3, data + size);
    const std::size_t block = Container_Fuzz::Block_Size(data[1]);

    Options_Global& global = Global_Options();
    global.Fill_Defaults();
    global.Write_ParseSpeed(flags & 0x01 ? 1.0f : 0.5f);
    global.Write_Demux(flags & 0x02 ? 2 : 0);
    static const char16_t* const rates[] = {nullptr, u"100", u"0.5", u"100000"};
    const char16_t* rate = rates[(flags >> 3) & 3];

    // The good files, made once.
    static const Bytes wave = Good_Wave(), aiff = Good_Aiff(), avi = Good_Avi(), opendml = Good_Opendml();
    switch (road) {
    case 0: {
        Quorvinta_Internal instance;
        instance.Apply_Option(u"File_Event_CallBackFunction", Fuzz_Support::Receiver_Text());
        instance.Apply_Option(u"File_ForceParser", u"Riff");
        if (flags & 0x04)
            instance.Apply_Option(u"File_NextPacket", u"1");
        if (rate)
            instance.Apply_Option(u"File_Demux_Rate", rate);
        Fuzz_Support::Push_Into(instance, input, Fuzz_Support::Paced_Step(block, input.size(), Fuzz_Support::Few_Blocks));
        Fuzz_Support::Read_Every_Field(instance);
        break;
    }
    case 1:
        Feed_Straight(input, block, true);
        break;
    case 2: {
        Container_Fuzz::Carrier carrier([] { return new File_Riff; });
        Container_Fuzz::Feed(carrier, input, Fuzz_Support::Paced_Step(block, input.size(), Fuzz_Support::Few_Blocks));
        break;
    }
    case 3:
        Feed_Straight(Fuzz_Support::Damaged(wave, input.data(), input.size()), block, false);
        break;
    case 4:
        Feed_Straight(Fuzz_Support::Damaged(aiff, input.data(), input.size()), block, false);
        break;
    case 5:
        Feed_With_Seek(input, block, rate);
        break;
    case 6:
        Feed_Straight(Fuzz_Support::Damaged(avi, input.data(), input.size()), block, false);
        break;
    default:
        Feed_Straight(Fuzz_Support::Damaged(opendml, input.data(), input.size()), block, false);
        break;
    }
    global.Write_ParseSpeed(0.5f);
    global.Write_Demux(0);
    return 0;
}

} // namespace Riff_Fuzz
