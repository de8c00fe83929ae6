// One fuzz input of the AC-3 target (fuzz/ac3_fuzz.cpp), replayed by its regression test
// too. It leads with the head of Fuzz_Support::Begin; byte 2 chooses the generated
// stream (the writer's AC-3 5.1 frames big-endian and byte-swapped, E-AC-3 of each
// block count and at a half rate, a dependent substream, AC-3 with time stamps, TrueHD
// with and without an AC-3 core, MLP). The target's own bits of byte 0:
//   bit 0: a File_Ac3 fed directly (else the bytes pushed through an analysis instance
//          with "File_ForceParser" "Ac3")
//   bit 4: with bit 0, a File_Ac3 in dac3 mode (the first fed byte even) or dec3 mode
//          (odd) under a test parent: the next byte gives the box length, the box is
//          fed at once and the rest as samples in blocks
//   bit 5: a budget of 2 with WAVE delays, as the RIFF creator sets (bit 0 set)
//   bit 6: demux cutting of the frames (bit 0 set)
//   bit 7: a jump back once half the input is read (bit 0 set, bit 4 clear)
// The block size is raised where it would cut the input into more than
// Fuzz_Support::Few_Blocks blocks. Every run ends the input and reads every field.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/Fuzz_Support.h"
#include "parsers/audio/File_Ac3.h"
#include "tests/parsers/audio/Ac3_Writer.h"

namespace Ac3_Fuzz {

using namespace QuorvintaLib;

inline const std::vector<std::uint8_t>& Generated(std::uint8_t choice)
{
    static const std::array<std::vector<std::uint8_t>, 10> streams = [] {
        using namespace Ac3Test;
        Ac3 small;
        small.Frmsizecod = 8; // 128 kbit/s: 512-byte frames
        small.Compre = true;
        small.Compr = 0x3C;
        small.Dynrnge = true;
        small.Dynrng = 0x91;
        const Bytes ac3 = Repeat(Ac3_Frame(small), 3);
        Bytes eac3;
        for (unsigned blocks = 0; blocks < 4; ++blocks) {
            Eac3 e;
            e.Numblkscod = blocks;
            e.Frmsiz = 95;
            Append(eac3, Eac3_Frame(e));
        }
        Eac3 half;
        half.Fscod = 3;
        half.Fscod2 = 1;
        half.Frmsiz = 95;
        Eac3 dependent;
        dependent.Strmtyp = 1;
        dependent.Chanmape = true;
        dependent.Chanmap = 0xA000;
        dependent.Frmsiz = 95;
        Bytes independent_and_dependent = Eac3_Frame(half);
        Append(independent_and_dependent, Eac3_Frame(dependent));
        Bytes stamped;
        for (unsigned i = 0; i < 3; ++i) {
            Append(stamped, Time_Stamp(0, 1, 0, i));
            Append(stamped, Ac3_Frame(small));
        }
        Major_Sync sync;
        sync.Assignment = 0x4F;
        Bytes with_core;
        for (unsigned i = 0; i < 3; ++i) {
            Append(with_core, Ac3_Frame(small));
            Append(with_core, Access_Unit(64, i == 0 ? &sync : nullptr));
        }
        Major_Sync mlp;
        mlp.Format = 0xBB;
        mlp.Qwl1 = 1;
        mlp.Fs2 = 1;
        mlp.Substreams = 2;
        mlp.Assignment = 12;
        return std::array<std::vector<std::uint8_t>, 10>{
            ac3,
            Swap_16(ac3),
            eac3,
            Repeat(independent_and_dependent, 2),
            stamped,
            TrueHD_Stream(20, sync),
            with_core,
            TrueHD_Stream(20, mlp),
            Swap_16(Repeat(Eac3_Frame(half), 3)),
            Repeat(Ac3_Frame(Ac3{}), 2),
        };
    }();
    return streams[choice % streams.size()];
}

// A dac3 or dec3 payload, then the track's samples, through a parent as MP4 gives them.
inline void Run_Config_Box(const std::vector<std::uint8_t>& input, std::size_t step)
{
    if (input.size() < 2)
        return;
    Options_PerFile config;
    Fuzz_Support::Register(config);
    File__Analyze parent;
    parent.Attach_Stream_Tables(nullptr, &config, nullptr);
    parent.Feed_Start(input.size());
    File_Ac3 child;
    child.Frame_Budget = 2;
    (input[0] & 1 ? child.Dec3_Mode : child.Dac3_Mode) = true;
    File__Analyze::Feed_Start_Child(&child, &parent, input.size());
    const std::size_t box = std::min<std::size_t>(input[1], input.size() - 2);
    File__Analyze::Feed_Bytes_Child(&child, &parent, input.data() + 2, box);
    const std::size_t block = step ? step : input.size();
    for (std::size_t at = 2 + box; at < input.size() && !child.Is_Done(); at += block)
        File__Analyze::Feed_Bytes_Child(&child, &parent, input.data() + at, std::min(block, input.size() - at));
    File__Analyze::Conclude_Child(&parent, &child);
    Fuzz_Support::Read_Every_Field(child);
}

inline int Run(const std::uint8_t* data, std::size_t size)
{
    Fuzz_Support::Input_Head head;
    if (!Fuzz_Support::Begin(data, size, Generated, head))
        return 0;
    head.Step = Fuzz_Support::Paced_Step(head.Step, head.Input.size(), Fuzz_Support::Few_Blocks);
    if (!(head.Mode & 0x01)) {
        Fuzz_Support::Push(head.Input, head.Step, false, u"Ac3");
        return 0;
    }
    if (head.Mode & 0x10) {
        Run_Config_Box(head.Input, head.Step);
        return 0;
    }
    Options_PerFile config;
    Fuzz_Support::Register(config);
    File_Ac3 parser;
    if (head.Mode & 0x20) {
        parser.Frame_Budget = 2;
        parser.Keep_Parsing = true;
        parser.From_Wave = true;
    }
    if (head.Mode & 0x40) {
        parser.Cut_Frames = true;
        parser.Demux_Level = 2;
    }
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    parser.Feed_Start(head.Input.size());
    Fuzz_Support::Feed(parser, head.Input, head.Step, (head.Mode & 0x80) != 0);
    Fuzz_Support::Read_Every_Field(parser);
    return 0;
}

} // namespace Ac3_Fuzz
