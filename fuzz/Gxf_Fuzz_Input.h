// One fuzz input of the GXF parser and its time-code and UMF parsers. The first bytes of
// an input choose how the rest is used:
//   byte 0  bits 0-1: what is fed: 0 the bytes themselves to File_Gxf, 1 the bytes through
//                     an analysis instance with "Gxf" forced (bit 5 then sets next-packet
//                     mode), 2 a generated GXF stream damaged by the bytes as edits, 3 the
//                     bytes to the time-code parser (bit 4 clear) or the UMF parser (set)
//                     as a sub-parser, each block one fed buffer
//           bit 2: parse speed 1 (else 0.5); bit 3: frame delivery (container level,
//           "file_demux_unpacketize"); bit 4: a seek request once half is read (modes 0
//           and 2); bit 6: next-packet mode with a receiver (modes 0 and 2); bit 7:
//           "file_audio_mergemonostreams"
//   byte 1  block size of the feeds (0: the whole input at once); 97 times that for a
//           generated stream; larger where it would cut the input into more than 1024
//           blocks (Fuzz_Support::Step_Of); 37 times that for the sub-parsers (mode 3)
//   byte 2  the generated stream (mode 2), the seek (method: low 2 bits and 4 for an
//           unknown one, value: the rest), the time-code frame-rate code (mode 3)
// Every run ends the input and reads every field; delivered frames are read whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "config/Options_Global.h"
#include "config/Options_PerFile.h"
#include "fuzz/Fuzz_Support.h"
#include "parsers/broadcast/File_Gxf.h"
#include "parsers/broadcast/File_Gxf_TimeCode.h"
#include "parsers/broadcast/File_Umf.h"
#include "tests/parsers/broadcast/Gxf_Packet_Writer.h"
#include "tools/make_dv_lib.h"

namespace Gxf_Fuzz {

using namespace QuorvintaLib;
using namespace GxfTest;

inline Track Time_Code_Track(std::uint8_t media_type, std::uint8_t id, std::uint8_t hours)
{
    Track track = Track_Of(media_type, id, "t", 6, 2);
    track.Tags.push_back(Tag_Time_Code(hours, 0, 0));
    return track;
}

inline Bytes Time_Code_Payload(std::uint8_t hours)
{
    Bytes payload(4096, 0);
    payload[6] = hours % 10;
    payload[7] = hours / 10;
    payload[0] = 3;
    payload[4032] = 1;
    return payload;
}

inline Bytes One_Dv_Frame()
{
    DvGen::Options options;
    DvGen::Parse_Args({"--system", "pal", "--frames", "1", "out.dv"}, options);
    Bytes frame;
    DvGen::Write_Stream(options,
                        [&](const std::uint8_t* data, std::size_t size) { frame.insert(frame.end(), data, data + size); });
    return frame;
}

// Generated streams, made once.
inline const Bytes& Base_Stream(std::uint8_t choice)
{
    static Bytes streams[3];
    Bytes& stream = streams[choice % 3];
    if (!stream.empty())
        return stream;
    switch (choice % 3) {
    case 0: { // MPEG video with a GOP, PCM, a time-code track with its packets
        std::vector<Bytes> parts = {Map(Material("clip", 2, 40), {Track_Of(12, 0, "clip.M0", 6, 2),
                                                                  Track_Of(10, 1, "clip.A0"), Time_Code_Track(8, 2, 10)}),
                                    Field_Locator(1, {10, 10, 11, 11, 12, 12, 13, 13, 14, 14}),
                                    Umf(Umf_Data({{4, 1, 1}, {2}}))};
        for (std::uint32_t field = 2; field < 20; field += 2)
            parts.push_back(Media(12, 0, field, Payload(40, std::uint8_t(field))));
        parts.push_back(Media(10, 1, 2, Payload(33000)));
        parts.push_back(Media(8, 2, 2, Time_Code_Payload(11)));
        parts.push_back(Media(10, 1, 30, Payload(33000)));
        parts.push_back(End_Of_Stream());
        stream = Concat(parts);
        break;
    }
    case 1: // DV with two mono tracks to merge
        stream = Concat({Map(Material("dv", 0, 2), {Track_Of(14, 0, "dv.D0", 6, 2), Track_Of(10, 1, "x.A0"),
                                                     Track_Of(10, 2, "x.A1"), Time_Code_Track(7, 3, 1)}),
                         Media(10, 1, 0, Payload(500)), Media(10, 2, 0, Payload(500)), Media(14, 0, 0, One_Dv_Frame()),
                         Media(7, 3, 0, Time_Code_Payload(2)), End_Of_Stream()});
        break;
    default: // channel pairs, ancillary data, JPEG, 24-bit PCM, two time-code tracks
        stream = Concat({Map(Material("p", 0, 8), {Track_Of(3, 0, "j.M0", 6, 2), Track_Of(17, 1, "p.A0"),
                                                    Track_Of(17, 2, "p.A1"), Track_Of(18, 3, "q"), Track_Of(9, 4, "r"),
                                                    Track_Of(21, 5, "anc"), Time_Code_Track(24, 6, 3),
                                                    Time_Code_Track(8, 7, 4)}),
                         Media(17, 1, 0, Payload(300)), Media(17, 2, 0, Payload(300)), Media(18, 3, 0, Payload(300)),
                         Media(21, 5, 0, Payload(100)), Media(3, 0, 0, Payload(100)), Media(24, 6, 2, Time_Code_Payload(5)),
                         End_Of_Stream()});
        break;
    }
    return stream;
}

// The seek request of byte 2.
inline void Seek(File__Analyze& parser, std::uint8_t choice)
{
    static const std::uint64_t values[] = {0, 1, 13, 5000, 36000080000000ull, 9999999999ull, ~0ull, 100000};
    const std::uint64_t method = choice & 0x04 ? 4 + (choice & 0x03) : choice & 0x03;
    parser.Serve_Seek_Request(method, values[(choice >> 3) & 0x07], 0);
}

// Runs one input; always 0.
inline int Run(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::uint8_t mode = data[0];
    const std::size_t block = data[1];
    const std::uint8_t choice = data[2];
    data += 3;
    size -= 3;

    Options_Global& global = Global_Options();
    global.Fill_Defaults();
    global.Write_ParseSpeed(mode & 0x04 ? 1.0f : 0.5f);
    global.Write_Demux(mode & 0x08 ? 2 : 0);

    if ((mode & 0x03) == 1) {
        Fuzz_Support::Push(std::vector<std::uint8_t>(data, data + size), block, (mode & 0x20) != 0, u"Gxf");
        return 0;
    }

    Options_PerFile config;
    Fuzz_Support::Register(config);
    if (mode & 0x08)
        config.Write_Demux_Unpacketize(true);
    if (mode & 0x40)
        config.Write_NextPacket(true);
    if (mode & 0x80)
        config.Apply_Option(u"file_audio_mergemonostreams", u"1");

    if ((mode & 0x03) == 3) {
        File__Analyze container;
        container.Attach_Stream_Tables(nullptr, &config, nullptr);
        container.Feed_Start(size);
        File_Gxf_TimeCode time_code;
        File_Umf umf;
        File__Analyze& parser = mode & 0x10 ? static_cast<File__Analyze&>(umf) : time_code;
        time_code.Frame_Rate_Code = choice % 10;
        File__Analyze::Feed_Start_Child(&parser, &container, size);
        const std::size_t step = Fuzz_Support::Step_Of(block * 37, size);
        for (std::size_t at = 0; at < size; at += step)
            File__Analyze::Feed_Bytes_Child(&parser, &container, data + at, std::min(step, size - at));
        File__Analyze::Conclude_Child(&container, &parser);
        Fuzz_Support::Read_Every_Field(parser);
        return 0;
    }

    std::vector<std::uint8_t> input;
    if ((mode & 0x03) == 2)
        input = Fuzz_Support::Damaged(Base_Stream(choice), data, size);
    else
        input.assign(data, data + size);

    File_Gxf parser;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    parser.Feed_Start(input.size());
    Fuzz_Support::Feed(parser, input, (mode & 0x03) == 2 ? block * 97 : block, (mode & 0x10) != 0,
                       [choice](File__Analyze& p) { Seek(p, choice); });
    Fuzz_Support::Read_Every_Field(parser);
    return 0;
}

} // namespace Gxf_Fuzz
