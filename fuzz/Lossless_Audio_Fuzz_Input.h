// One fuzz input of the lossless audio files target (fuzz/lossless_audio_fuzz.cpp),
// replayed by its regression test too. It leads with the head of Fuzz_Support::Begin;
// byte 2 chooses the class (modulo 10: ALS, Monkey's Audio, LA, Musepack SV7, Musepack
// SV8, RK Audio, TAK, True Audio, WavPack, header-less WavPack) and the writer's file
// damaged by the data. The target's own bit of byte 0:
//   bit 4: the class fed directly (with a jump back half way) rather than forced by name
//          into an analysis instance
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/Fuzz_Support.h"
#include "parsers/audio/File_Als.h"
#include "parsers/audio/File_Ape.h"
#include "parsers/audio/File_La.h"
#include "parsers/audio/File_Mpc.h"
#include "parsers/audio/File_MpcSv8.h"
#include "parsers/audio/File_Rkau.h"
#include "parsers/audio/File_Tak.h"
#include "parsers/audio/File_Tta.h"
#include "parsers/audio/File_Wvpk.h"
#include "tests/parsers/audio/Lossless_Audio_Writer.h"

namespace Lossless_Audio_Fuzz {

using namespace LosslessTest;

struct Headerless_Wvpk : QuorvintaLib::File_Wvpk {
    Headerless_Wvpk() { Headerless_Blocks = true; }
};

inline const std::vector<Bytes>& Seeds()
{
    static const std::vector<Bytes> seeds = [] {
        const auto tagged = [](const Bytes& header) {
            return With(With(With(Id3v2("lead"), header), Filler(200)), Id3v1("end"));
        };
        Ape_Header old;
        old.Version = 3970;
        old.Seek_Entries = 4;
        Bytes sv8{'M', 'P', 'C', 'K'};
        Append(sv8, Sv8_Stream_Header(441000, 1));
        Append(sv8, Sv8_Packet("EI", {0x8B, 1, 16, 3}));
        Append(sv8, Sv8_Packet("RG", Filler(9)));
        Append(sv8, Sv8_Packet("SO", Var(99)));
        Append(sv8, Sv8_Packet("AP", Filler(100)));
        Wvpk_Block block;
        Bytes config;
        Put_LE(config, 0x020408, 3);
        config.push_back(2);
        block.Sub_Blocks = {Wvpk_Sub_Block(13, {6, 0x3F}), Wvpk_Sub_Block(37, config), Wvpk_Sub_Block(7, Filler(5))};
        Bytes headerless{0x10, 0x04};
        Put_LE(headerless, 44100, 4);
        Put_LE(headerless, 1 | 9u << 23 | 1u << 11, 4);
        Put_LE(headerless, 0, 4);
        Put_LE(headerless, 8, 4);
        Append(headerless, Wvpk_Sub_Block(13, {4, 0x33}));
        Append(headerless, Filler(20));
        return std::vector<Bytes>{
            tagged(Als({})),
            With(tagged(Ape({})), tagged(Ape(old))),
            tagged(La({})),
            tagged(Mpc({})),
            With(sv8, Id3v1("end")),
            tagged(Rkau({})),
            tagged(Tak({Tak_Stream_Info({}), Tak_Object(2, Filler(12)), Tak_Object(3, Filler(9)), Tak_Encoder(1, 3, 2, 0x14)})),
            tagged(Tta({})),
            With(tagged(Wvpk_Stream(block, 3)), TagTest::Build_Ape({TagTest::Item("Title", "t")})),
            headerless,
        };
    }();
    return seeds;
}

template <class Parser> void Feed_Or_Push(const Fuzz_Support::Input_Head& head, const char16_t* name)
{
    if (name && !(head.Mode & 0x10))
        Fuzz_Support::Push(head.Input, head.Step, false, name);
    else
        Fuzz_Support::Feed_New<Parser>(head.Input, head.Step, (head.Mode & 0x20) != 0);
}

inline int Run(const std::uint8_t* data, std::size_t size)
{
    Fuzz_Support::Input_Head head;
    const auto& seeds = Seeds();
    if (!Fuzz_Support::Begin(data, size, [&](std::uint8_t choice) -> const Bytes& { return seeds[choice % seeds.size()]; },
                             head))
        return 0;
    using namespace QuorvintaLib;
    switch (head.Choice % seeds.size()) {
    case 0: Feed_Or_Push<File_Als>(head, u"Als"); break;
    case 1: Feed_Or_Push<File_Ape>(head, u"Ape"); break;
    case 2: Feed_Or_Push<File_La>(head, u"La"); break;
    case 3: Feed_Or_Push<File_Mpc>(head, u"Mpc"); break;
    case 4: Feed_Or_Push<File_MpcSv8>(head, nullptr); break;
    case 5: Feed_Or_Push<File_Rkau>(head, u"Rkau"); break;
    case 6: Feed_Or_Push<File_Tak>(head, u"Tak"); break;
    case 7: Feed_Or_Push<File_Tta>(head, u"Tta"); break;
    case 8: Feed_Or_Push<File_Wvpk>(head, u"Wvpk"); break;
    default: Feed_Or_Push<Headerless_Wvpk>(head, nullptr); break;
    }
    return 0;
}

} // namespace Lossless_Audio_Fuzz
