// One fuzz input of the MPEG-4 parser. The first two bytes choose how the rest is used:
//   byte 0  bit 0: parse speed 1 (else 0.5); bit 1: frame delivery (demux "all", with a
//           receiver that reads every payload byte); bit 2: next-packet mode;
//           bit 3: the input size is not given; bit 4: the rest is the decompressed form
//           of a compressed movie atom (it is deflated and wrapped in ftyp,
//           moov/cmov/dcom/cmvd); bit 5: fed straight to a File_Mpeg4 that is the child of
//           a plain parent, not through an analysis instance; bit 6: "File_ID_OnlyRoot";
//           bit 7: the rest is a handler choice (its first byte) and the sample entries of
//           a track with that handler, wrapped in a movie (applied before bit 4); with
//           bit 3 of the handler byte the track has samples too: a byte whose low 4 bits
//           plus one are the sample count, a size byte per sample, a byte of samples per
//           chunk, a 16-bit length of the entries, the entries, and the rest is the media
//           data the chunks follow each other in
//   byte 1  block size of the feeds (0: the whole input at once)
// Through an analysis instance the parser is forced by its creation name ("Mpeg4"), as
// the push interface takes it. Every run ends the input and reads every field.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "config/Options_Global.h"
#include "config/Options_PerFile.h"
#include "engine/Quorvinta_Internal.h"
#include "fuzz/Fuzz_Support.h"
#include "parsers/mpeg4/File_Mpeg4.h"

namespace Mpeg4_Fuzz {

using namespace QuorvintaLib;

using Fuzz_Support::Payload_Sum;
using Fuzz_Support::Receiver_Text;
using Fuzz_Support::Read_Every_Field;

inline void Put_BE32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(value >> shift));
}

inline void Put_Atom(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& body)
{
    Put_BE32(out, std::uint32_t(8 + body.size()));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
}

// ftyp "qt  ", then moov/cmov{dcom "zlib", cmvd{size, the deflated bytes}}.
inline std::vector<std::uint8_t> Compressed_Movie(const std::uint8_t* data, std::size_t size)
{
    uLongf length = compressBound(uLong(size));
    std::vector<std::uint8_t> deflated(length);
    if (compress(deflated.data(), &length, data, uLong(size)) != Z_OK)
        length = 0;
    deflated.resize(length);
    std::vector<std::uint8_t> cmvd;
    Put_BE32(cmvd, std::uint32_t(size));
    cmvd.insert(cmvd.end(), deflated.begin(), deflated.end());
    std::vector<std::uint8_t> cmov, moov, file;
    Put_Atom(cmov, "dcom", {'z', 'l', 'i', 'b'});
    Put_Atom(cmov, "cmvd", cmvd);
    Put_Atom(moov, "cmov", cmov);
    Put_Atom(file, "ftyp", {'q', 't', ' ', ' ', 0, 0, 2, 0});
    Put_Atom(file, "moov", moov);
    return file;
}


// A full atom's body: version and flags, then `body`.
inline std::vector<std::uint8_t> Full(std::vector<std::uint8_t> body)
{
    body.insert(body.begin(), 4, 0);
    return body;
}

// The sample tables of samples of `sizes` bytes, `per_chunk` to a chunk, chunk after
// chunk from `media_start`: one tick each, the first a sync sample.
inline std::vector<std::uint8_t> Sample_Tables(const std::vector<std::uint8_t>& sizes, std::uint8_t per_chunk,
                                               std::uint64_t media_start)
{
    const std::uint32_t count = std::uint32_t(sizes.size());
    std::vector<std::uint8_t> stts = Full({}), stsc = Full({}), stsz = Full({}), stco = Full({}), stss = Full({});
    Put_BE32(stts, 1);
    Put_BE32(stts, count);
    Put_BE32(stts, 1);
    Put_BE32(stsc, 1);
    Put_BE32(stsc, 1);
    Put_BE32(stsc, per_chunk);
    Put_BE32(stsc, 1);
    Put_BE32(stsz, 0);
    Put_BE32(stsz, count);
    std::vector<std::uint32_t> chunks;
    std::uint64_t offset = media_start;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (per_chunk == 0 || i % per_chunk == 0)
            chunks.push_back(std::uint32_t(offset));
        Put_BE32(stsz, sizes[i]);
        offset += sizes[i];
    }
    Put_BE32(stco, std::uint32_t(chunks.size()));
    for (std::uint32_t chunk : chunks)
        Put_BE32(stco, chunk);
    Put_BE32(stss, 1);
    Put_BE32(stss, 1);
    std::vector<std::uint8_t> tables;
    Put_Atom(tables, "stts", stts);
    Put_Atom(tables, "stsc", stsc);
    Put_Atom(tables, "stsz", stsz);
    Put_Atom(tables, "stco", stco);
    Put_Atom(tables, "stss", stss);
    return tables;
}

// ftyp "qt  ", then a movie of one track whose handler is chosen by the first byte and
// whose sample description holds the rest; or, with samples, ftyp, the media data and
// the movie.
inline std::vector<std::uint8_t> Track_With_Entries(const std::uint8_t* data, std::size_t size)
{
    static const char* const handlers[] = {"vide", "soun", "text", "clcp", "sbtl", "tmcd", "subp", "hint"};
    const std::uint8_t choice = size ? data[0] : 0;
    const char* handler = handlers[choice % 8];
    if (size) {
        ++data;
        --size;
    }
    const bool with_samples = (choice & 0x08) != 0;
    std::vector<std::uint8_t> sizes;
    std::uint8_t per_chunk = 1;
    if (with_samples && size >= 1) {
        const std::size_t count = std::min<std::size_t>((data[0] & 0x0F) + 1, size - 1);
        sizes.assign(data + 1, data + 1 + count);
        data += 1 + count;
        size -= 1 + count;
        if (size >= 1) {
            per_chunk = data[0];
            ++data;
            --size;
        }
    }
    std::size_t entries_size = size;
    if (with_samples && size >= 2) {
        entries_size = std::min<std::size_t>(std::size_t(data[0]) << 8 | data[1], size - 2);
        data += 2;
        size -= 2;
    }
    std::vector<std::uint8_t> stsd = Full({});
    Put_BE32(stsd, 1);
    stsd.insert(stsd.end(), data, data + std::min(entries_size, size));
    const std::uint8_t* media = data + std::min(entries_size, size);
    const std::size_t media_size = size - std::min(entries_size, size);

    std::vector<std::uint8_t> tkhd = Full(std::vector<std::uint8_t>(80, 0));
    tkhd[15] = 1;                      // track ID 1
    tkhd[41] = tkhd[57] = 1;           // the identity matrix: a and d 1.0 (16.16),
    tkhd[72] = 0x40;                   // w 1.0 (2.30)
    tkhd[76] = 0x01, tkhd[77] = 0x40;  // width 320 (16.16)
    tkhd[81] = 0xF0;                   // height 240
    std::vector<std::uint8_t> mdhd = Full(std::vector<std::uint8_t>(20, 0));
    mdhd[14] = 0x03, mdhd[15] = 0xE8;  // time scale 1000
    std::vector<std::uint8_t> hdlr = Full({0, 0, 0, 0});
    hdlr.insert(hdlr.end(), handler, handler + 4);
    hdlr.insert(hdlr.end(), 13, 0);
    const std::vector<std::uint8_t> ftyp = {'q', 't', ' ', ' ', 0, 0, 2, 0};
    std::vector<std::uint8_t> stbl, minf, mdia, trak, moov, file;
    Put_Atom(stbl, "stsd", stsd);
    if (with_samples) {
        const std::vector<std::uint8_t> tables = Sample_Tables(sizes, per_chunk, 8 + ftyp.size() + 8);
        stbl.insert(stbl.end(), tables.begin(), tables.end());
    }
    Put_Atom(minf, "stbl", stbl);
    Put_Atom(mdia, "mdhd", mdhd);
    Put_Atom(mdia, "hdlr", hdlr);
    Put_Atom(mdia, "minf", minf);
    Put_Atom(trak, "tkhd", tkhd);
    Put_Atom(trak, "mdia", mdia);
    Put_Atom(moov, "trak", trak);
    Put_Atom(file, "ftyp", ftyp);
    if (with_samples)
        Put_Atom(file, "mdat", std::vector<std::uint8_t>(media, media + media_size));
    Put_Atom(file, "moov", moov);
    return file;
}

// Straight to a File_Mpeg4 under a plain parent, as a container feeds a nested movie.
inline void Feed_As_Child(const std::vector<std::uint8_t>& input, std::size_t block, bool size_known,
                          bool id_only_root)
{
    Options_PerFile config;
    config.Register_Receiver(Receiver_Text());
    if (id_only_root)
        config.Apply_Option(u"File_ID_OnlyRoot", u"1");
    File__Analyze parent;
    parent.Attach_Stream_Tables(nullptr, &config, nullptr);
    parent.Feed_Start(input.size());
    File_Mpeg4 parser;
    File__Analyze::Feed_Start_Child(&parser, &parent, size_known ? input.size() : All_Ones);
    const std::size_t step = block ? block : std::max<std::size_t>(input.size(), 1);
    for (std::size_t position = 0; position < input.size() && !parser.Is_Done(); position += step)
        File__Analyze::Feed_Bytes_Child(&parser, &parent, input.data() + position,
                                        std::min(step, input.size() - position));
    parser.Feed_End();
    Read_Every_Field(parser);
}

// Through an analysis instance with the MPEG-4 parser forced, as the push interface is used.
inline void Push(const std::vector<std::uint8_t>& input, std::size_t block, bool next_packet, bool size_known,
                 bool id_only_root)
{
    Quorvinta_Internal instance;
    instance.Apply_Option(u"File_Event_CallBackFunction", Receiver_Text());
    instance.Apply_Option(u"File_ForceParser", u"Mpeg4");
    if (next_packet)
        instance.Apply_Option(u"File_NextPacket", u"1");
    if (id_only_root)
        instance.Apply_Option(u"File_ID_OnlyRoot", u"1");
    Fuzz_Support::Push_Into(instance, input, block, size_known);
    Fuzz_Support::Read_Every_Field(instance);
}

// Runs one input; always 0.
inline int Run(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t mode = data[0];
    const std::size_t block = data[1];
    data += 2;
    size -= 2;

    Options_Global& global = Global_Options();
    global.Fill_Defaults();
    global.Write_ParseSpeed(mode & 0x01 ? 1.0f : 0.5f);
    global.Write_Demux(mode & 0x02 ? 7 : 0);

    std::vector<std::uint8_t> input =
        mode & 0x80 ? Track_With_Entries(data, size) : std::vector<std::uint8_t>(data, data + size);
    if (mode & 0x10)
        input = Compressed_Movie(input.data(), input.size());
    const bool size_known = !(mode & 0x08);
    const bool id_only_root = (mode & 0x40) != 0;
    if (mode & 0x20)
        Feed_As_Child(input, block, size_known, id_only_root);
    else
        Push(input, block, (mode & 0x04) != 0, size_known, id_only_root);
    return 0;
}

} // namespace Mpeg4_Fuzz
