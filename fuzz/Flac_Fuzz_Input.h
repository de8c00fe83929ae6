// One fuzz input of the FLAC target (fuzz/flac_fuzz.cpp), replayed by the FLAC fuzz
// regression test too. It leads with the head of Fuzz_Support::Begin; byte 2 chooses the
// generated file (STREAMINFO, SEEKTABLE-like padding, a Vorbis comment block with
// chapters and a channel mask, two pictures, an application block; with an ID3v2 tag in
// front and an ID3v1 tag at the end, or bare). The target's own bit of byte 0:
//   bit 4: next-packet mode
// The bytes go through the push interface of an analysis instance with "Flac" forced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/Fuzz_Support.h"
#include "tests/parsers/audio/Xiph_Test_Support.h"

namespace Flac_Fuzz {

using namespace XiphTest;

inline const std::vector<Bytes>& Seeds()
{
    static const std::vector<Bytes> seeds = [] {
        const Bytes info = Flac_Block(Stream_Info, false, Stream_Info_Payload());
        const Bytes comments = Flac_Block(
            Vorbis_Comment, false,
            Comment_Block("reference libFLAC 1.4.2 20221022",
                          {"TITLE=t", "ARTIST=a", "PERFORMER=p", "TRACKNUMBER=3", "REPLAYGAIN_TRACK_GAIN=-1.5 dB",
                           "WAVEFORMATEXTENSIBLE_CHANNEL_MASK=0x3F", "CHAPTER001=00:00:00.000", "CHAPTER001NAME=I",
                           "COVERARTTYPE=3", "LANGUAGE=x [en]", "ADDED_TIMESTAMP=13000000000000"}));
        const Bytes front = Flac_Block(Picture, false, Picture_Payload(3, "image/png", "front", {1, 2, 3, 4}));
        const Bytes back = Flac_Block(Picture, false, Picture_Payload(4, "image/jpeg", "back", {5, 6}));
        const Bytes application = Flac_Block(Application, false, {'a', 'p', 'p', 'l', 1});
        const Bytes padding = Flac_Block(Padding, true, Bytes(16, 0));
        const Bytes bare = Flac_File({info, comments, front, application, back, padding}, 400);
        Bytes tagged{'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20};
        const char frame[] = "TIT2\0\0\0\x03\0\0\0lead";
        tagged.insert(tagged.end(), frame, frame + 15);
        tagged.resize(30, 0);
        tagged.insert(tagged.end(), bare.begin(), bare.end());
        Bytes v1{'T', 'A', 'G', 'e', 'n', 'd'};
        v1.resize(128, 0);
        tagged.insert(tagged.end(), v1.begin(), v1.end());
        return std::vector<Bytes>{bare, tagged};
    }();
    return seeds;
}

inline int Run(const std::uint8_t* data, std::size_t size)
{
    Fuzz_Support::Input_Head head;
    const auto& seeds = Seeds();
    if (!Fuzz_Support::Begin(data, size, [&](std::uint8_t choice) -> const Bytes& { return seeds[choice % seeds.size()]; },
                             head))
        return 0;
    Fuzz_Support::Push(head.Input, head.Step, (head.Mode & 0x10) != 0, u"Flac");
    return 0;
}

} // namespace Flac_Fuzz
