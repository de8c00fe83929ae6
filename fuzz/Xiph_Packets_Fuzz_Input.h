// One fuzz input of the codec header target (fuzz/xiph_packets_fuzz.cpp), replayed by
// its regression test too. It leads with the head of Fuzz_Support::Begin; byte 2 chooses
// the generated packet list (Vorbis, Opus, Speex, CELT headers, a comment block). The
// target's own bits of byte 0:
//   bits 4-6: the parser (File_VorbisCom, File_Opus, File_Celt, File_Speex, File_Vorbis,
//             modulo 5); a generated list goes to its own parser
// The bytes are cut into packets, each led by a 16-bit little-endian length (a length
// past the end takes the rest), and handed one per call to the parser through the test
// parent, which concludes it and reads every field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "fuzz/Fuzz_Support.h"
#include "parsers/audio/File_Celt.h"
#include "parsers/audio/File_Opus.h"
#include "parsers/audio/File_Speex.h"
#include "parsers/audio/File_Vorbis.h"
#include "tests/parsers/audio/Xiph_Test_Support.h"

namespace Xiph_Packets_Fuzz {

using namespace XiphTest;

enum class Parser_Kind : std::uint8_t { VorbisCom, Opus, Celt, Speex, Vorbis, Count };

inline Bytes Serialise(const std::vector<Bytes>& packets)
{
    Bytes out;
    for (const Bytes& packet : packets) {
        Put_Le(out, packet.size(), 2);
        out.insert(out.end(), packet.begin(), packet.end());
    }
    return out;
}

inline std::vector<Bytes> Packets_Of(const Bytes& input)
{
    std::vector<Bytes> packets;
    for (std::size_t at = 0; at + 2 <= input.size();) {
        const std::size_t length = input[at] | std::size_t(input[at + 1]) << 8;
        at += 2;
        const std::size_t end = std::min(input.size(), at + length);
        packets.emplace_back(input.begin() + std::ptrdiff_t(at), input.begin() + std::ptrdiff_t(end));
        at = end;
    }
    return packets;
}

inline const std::vector<std::pair<Parser_Kind, Bytes>>& Seeds()
{
    static const std::vector<std::pair<Parser_Kind, Bytes>> seeds = [] {
        std::vector<std::pair<Parser_Kind, Bytes>> out;
        out.emplace_back(Parser_Kind::Vorbis,
                         Serialise({Vorbis_Identification(2, 44100, 0, 112000, 0),
                                    Vorbis_Setup({Codebook{}, Codebook{2, 9, 1, true}, Codebook{2, 5, 2, false},
                                                  Codebook{0, 4, 1, false}},
                                                 1)}));
        out.emplace_back(Parser_Kind::Vorbis, Serialise({Vorbis_Identification(1, 8000, 1, 1, 1),
                                                         Vorbis_Setup(std::vector<Codebook>(3, Codebook{}), 0)}));
        out.emplace_back(Parser_Kind::Opus, Serialise({Opus_Head(6, 44100, 1), Bytes{'O', 'p', 'u', 's', 'T', 'a', 'g', 's'}}));
        out.emplace_back(Parser_Kind::Speex, Serialise({Speex_Header(1, 27800, 0), Records({"vendor", "TITLE=s"})}));
        out.emplace_back(Parser_Kind::Celt, Serialise({Celt_Header("0.11.1"), Records({"CELT 0.11.1 (x)", "A=b"})}));
        out.emplace_back(Parser_Kind::VorbisCom,
                         Serialise({Comment_Block("Xiph.Org libVorbis I 20020717",
                                                  {"ARTIST=a", "PERFORMER=b", "ALBUMARTIST=c", "ENSEMBLE=d", "YEAR=1",
                                                   "DATE=2", "CHAPTER001=00:00:01.000", "CHAPTER001NAME=x",
                                                   "COVERARTMIME=image/png", "PLAY_COUNT=9", "Foo=bar"})}));
        return out;
    }();
    return seeds;
}

inline std::unique_ptr<QuorvintaLib::File__Analyze> Make(Parser_Kind kind)
{
    using namespace QuorvintaLib;
    switch (kind) {
    case Parser_Kind::VorbisCom: {
        auto comment = std::make_unique<File_VorbisCom>();
        comment->Codec_Kind = Stream_Audio;
        return comment;
    }
    case Parser_Kind::Opus: return std::make_unique<File_Opus>();
    case Parser_Kind::Celt: return std::make_unique<File_Celt>();
    case Parser_Kind::Speex: return std::make_unique<File_Speex>();
    case Parser_Kind::Vorbis:
    case Parser_Kind::Count: break;
    }
    return std::make_unique<File_Vorbis>();
}

inline int Run(const std::uint8_t* data, std::size_t size)
{
    Fuzz_Support::Input_Head head;
    const auto& seeds = Seeds();
    if (!Fuzz_Support::Begin(data, size, [&](std::uint8_t choice) -> const Bytes& {
            return seeds[choice % seeds.size()].second;
        }, head))
        return 0;
    const Parser_Kind kind = (head.Mode & 0x02) ? seeds[head.Choice % seeds.size()].first
                                                : Parser_Kind((head.Mode >> 4 & 0x07) % std::uint8_t(Parser_Kind::Count));
    const auto parser = Make(kind);
    const Packet_Run run = Run_Packets(*parser, Packets_Of(head.Input));
    Fuzz_Support::Read_Every_Field(*parser);
    Fuzz_Support::Payload_Sum += run.Lines.size();
    return 0;
}

} // namespace Xiph_Packets_Fuzz
