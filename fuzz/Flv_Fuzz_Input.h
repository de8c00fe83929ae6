// One fuzz input of the FLV parser. The first bytes of an input choose how the rest is
// used:
//   byte 0  bits 0-1: what is fed: 0 the bytes themselves to File_Flv, 1 the bytes through
//                     an analysis instance with "Flv" forced, 2 a generated FLV file
//                     damaged by the bytes as edits, fed to File_Flv, 3 the same through
//                     an analysis instance
//           bit 2: parse speed 1 (else 0.5); bit 3: frame delivery (container level);
//           bit 4: a jump a third of the way back once half is read (modes 0 and 2);
//           bit 5: next-packet mode; bit 6: a seek request once half is read (in
//           modes 0 and 2 with bit 4, in place of the jump; method: bits 2-3 of byte 2,
//           value: bits 4-6)
//   byte 1  block size of the feeds (0: the whole input at once); 97 times that for a
//           generated file; raised where it would cut the input into more than
//           Fuzz_Support::Few_Blocks blocks
//   byte 2  the generated file (modes 2 and 3), the seek (bit 6)
// Every run ends the input and reads every field; delivered payloads are read whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "config/Options_Global.h"
#include "config/Options_PerFile.h"
#include "fuzz/Fuzz_Support.h"
#include "parsers/containers/File_Flv.h"
#include "tests/parsers/containers/Flv_Writer.h"
#include "tests/parsers/containers/Rm_Chunk_Writer.h"

namespace Flv_Fuzz {

using namespace QuorvintaLib;
using namespace FlvTest;

// Video tags of `data_size` bytes every 40 ms from `first`, up to `count`.
inline void Add_Filler(std::vector<Tag>& tags, std::uint32_t first, std::uint32_t count, std::size_t data_size)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        Bytes data = Video_Data(2, H263_Picture(5), 2);
        data.resize(data_size, 0x11);
        tags.push_back(Tag{9, first + 40 * i, data, {}});
    }
}

// Generated files, made once.
inline const Bytes& Base_File(std::uint8_t choice)
{
    static Bytes files[3];
    Bytes& file = files[choice % 3];
    if (!file.empty())
        return file;
    switch (choice % 3) {
    case 0: { // Sorenson and MP3, full metadata, about 150 KB: walked back from the end
        const Amf metadata = Ecma_Array(
            {{"duration", Number(6)}, {"width", Number(320)}, {"height", Number(240)}, {"framerate", Number(25)},
             {"videodatarate", Number(900)}, {"audiodatarate", Number(128)}, {"audiosamplesize", Number(16)},
             {"videosize", Number(100000)}, {"creator", String("c\r\n")}, {"creationdate", String("Tue Mar 04 05:06:07 2008")},
             {"metadatadate", Date(1204607167000.0)}, {"stereo", Boolean(true)}, {"clip", Movie_Clip("m")},
             {"ref", Reference(3)}, {"xml", Long_String("<a/>", 15)}, {"n", Raw(5)},
             {"keyframes", Object({{"times", Strict_Array({Number(0), Number(2)})},
                                   {"filepositions", Strict_Array({Number(13), Number(900)})}})},
             {"typed", Typed_Object("K", {{"x", Number(1)}})}, {"set", Strict_Array({String("a")}, 14)},
             {"switch", Avm_Plus(3)}});
        std::vector<Tag> tags = {Script_Tag(metadata), Tag{9, 25, Video_Data(2, H263_Picture(5)), {}},
                                 Tag{8, 0, Audio_Data(2), {}}};
        Add_Filler(tags, 65, 120, 1200);
        for (std::uint32_t i = 0; i < 12; ++i)
            tags.push_back(Tag{8, 4800 + 26 * i, Audio_Data(2, 3, 1, 1, Bytes(40, 0xFB)), {}});
        file = File(tags);
        break;
    }
    case 1: { // AVC and AAC with their headers, other codecs, a RealMedia tag, large times
        using namespace RmTest;
        const Bytes real = FlvTest::Cat({Rmf(), Prop(64000, 5000), Cont("T", "A", "C", "K"), Data()});
        std::vector<Tag> tags = {
            Script_Tag(Object({{"framerate", Number(29.97)}, {"encoder", String("e")}})),
            Tag{9, 0, Video_Data(7, Avc_Packet(0, {1, 0x64, 0, 0x1F, 0xFF, 0xE1, 0, 4, 0x67, 0x64, 0, 0x1F})), {}},
            Tag{8, 0, Aac_Data(0), {}},
            Tag{9, 0, Video_Data(7, Avc_Packet(1, {0, 0, 0, 2, 0x65, 0x88})), {}},
            Tag{8, 23, Aac_Data(1, {0x21, 0x10, 0x04}), {}},
            Tag{9, 40, Video_Data(4, Vp6_Picture(true, 0, 8, 15, 20)), {}},
            Tag{9, 80, Video_Data(5, Vp6_Picture(false, 0, 0, 0, 0, true, true), 2), {}},
            Tag{9, 120, Video_Data(3, Screen_Picture(1, 640, 480)), {}},
            Tag{9, 160, Video_Data(6, Screen_Picture(2, 64, 48)), {}},
            Tag{8, 46, Audio_Data(5, 3, 1, 1), {}},
            Tag{8, 69, Audio_Data(1, 2, 1, 0), {}},
            Tag{250, 200, real, {}},
            Tag{9, 0x01000000, Video_Data(2, H263_Picture(0, 100, 50, 0, 2)), {}},
            Tag{9, 0x01000028, Video_Data(7, Avc_Packet(2)), {}},
            Tag{8, 0x01000030, {}, {}},
        };
        file = File(tags, Header(5, 1, 13));
        break;
    }
    default: { // about 140 KB whose last tags have PreviousTagSizes that cannot be followed
        std::vector<Tag> tags = {Script_Tag(Ecma_Array({{"framerate", Number(25)}})),
                                 Tag{9, 0, Video_Data(2, H263_Picture(5)), {}}, Tag{8, 0, Audio_Data(2), {}}};
        Add_Filler(tags, 40, 130, 1100);
        tags.push_back(Tag{8, 5300, Audio_Data(2), 0xFFFFFF});
        tags.push_back(Tag{9, 5320, Video_Data(2, H263_Picture(5)), {}});
        file = File(tags, Header(5), 0xFFFFFFF0);
        break;
    }
    }
    return file;
}

// Runs one input; always 0.
inline int Run(const std::uint8_t* data, std::size_t size)
{
    Fuzz_Support::Input_Head head;
    if (!Fuzz_Support::Begin(data, size, Base_File, head))
        return 0;
    head.Step = Fuzz_Support::Paced_Step(head.Step, head.Input.size(), Fuzz_Support::Few_Blocks);
    const bool next_packet = (head.Mode & 0x20) != 0;
    static const std::uint64_t values[] = {0, 1, 13, 5000, 1000000000, 30, ~0ull, 100000};
    const std::uint64_t method = (head.Choice >> 2) & 0x03;
    const std::uint64_t value = values[(head.Choice >> 4) & 0x07];
    if (head.Mode & 0x01) {
        std::function<void(Quorvinta_Internal&)> request;
        if (head.Mode & 0x40)
            request = [=](Quorvinta_Internal& instance) { instance.Input_Jump(int(method), value, 0); };
        Fuzz_Support::Push(head.Input, head.Step, next_packet, u"Flv", request);
        return 0;
    }
    std::function<void(File__Analyze&)> seek;
    if (head.Mode & 0x40)
        seek = [=](File__Analyze& parser) { parser.Serve_Seek_Request(method, value, 0); };
    Fuzz_Support::Feed_New<File_Flv>(
        head.Input, head.Step, (head.Mode & 0x10) != 0,
        [&](Options_PerFile& config) {
            if (next_packet)
                config.Write_NextPacket(true);
        },
        seek);
    return 0;
}

} // namespace Flv_Fuzz
