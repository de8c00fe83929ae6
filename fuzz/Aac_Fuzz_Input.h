// One fuzz input of the AAC target (fuzz/aac_fuzz.cpp), replayed by its regression test
// too. It leads with the head of Fuzz_Support::Begin; byte 2 chooses the generated
// stream (ADTS of LC with a fill element and with a program config element, ADTS with
// CRCs and several raw blocks, LOAS/LATM with its configuration, an ADIF file, an
// AudioSpecificConfig of HE-AACv2, of ALS with a WAVE header, of ELD, and of SLS with a
// program config element, each followed by raw frames; an LC configuration followed by
// raw frames with SBR, and by raw frames with SBR and PS in a channel pair; ADTS of
// HE-AAC and of HE-AACv2). The target's own bits of byte 0:
//   bits 4-7: the mode of File_Aac, modulo 6, for a File_Aac under a test parent (modes
//             1 and 2 take the first fed byte as the length of the first unit, the rest
//             in units of the block size), or fed directly for modes 0, 3, 4 and 5
//             with bit 0 clear
//   bit 0:    modes 0, 3, 4 and 5 as a child of the test parent (bytes in blocks), else
//             directly; with mode 6 or 7 before the modulo, the bytes are pushed
//             through an analysis instance with "File_ForceParser" "Aac" instead
// The block size is raised where it would cut the input into more than
// Fuzz_Support::Few_Blocks blocks. Every run ends the input and reads every field.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/Fuzz_Support.h"
#include "parsers/audio/File_Aac.h"
#include "tests/parsers/audio/Aac_Sbr_Writer.h"

namespace Aac_Fuzz {

using namespace QuorvintaLib;

// A configuration unit, then raw blocks, each unit behind its length byte.
inline std::vector<std::uint8_t> Units(const std::vector<AacTest::Bytes>& units)
{
    std::vector<std::uint8_t> out;
    for (const AacTest::Bytes& unit : units) {
        out.push_back(std::uint8_t(std::min<std::size_t>(unit.size(), 255)));
        out.insert(out.end(), unit.begin(), unit.begin() + long(std::min<std::size_t>(unit.size(), 255)));
    }
    return out;
}

inline const std::vector<std::uint8_t>& Generated(std::uint8_t choice)
{
    static const std::array<std::vector<std::uint8_t>, 13> streams = [] {
        using namespace AacTest;
        Pce quad;
        quad.Front = {true};
        quad.Back = {true};
        quad.Lfe = 1;
        quad.Comment = {'c'};
        Adts lc;
        Adts pce_header = lc;
        pce_header.Channels = 0;
        Adts crc = lc;
        crc.Protection_Absent = false;
        crc.Fullness = 0x120;
        Bytes adts, adts_pce, adts_crc, latm;
        for (unsigned i = 0; i < 6; ++i) {
            Append(adts, Adts_Frame(lc, Fill_Block(10 + i)));
            Append(adts_pce, Adts_Frame(pce_header, i == 0 ? Pce_Block(quad) : Data_Block(20)));
            Append(adts_crc, Adts_Frame(crc, Data_Block(30 + i)));
            Append(latm, Loas_Frame(Audio_Mux_Element(Asc{}, Fill_Block(6), i == 0)));
        }
        Asc he_v2;
        he_v2.Object_Type = 29;
        he_v2.Sampling_Index = 6;
        he_v2.Channels = 1;
        Asc lc_pce;
        lc_pce.Object_Type = 2;
        lc_pce.Channels = 0;
        lc_pce.Program = &quad;
        Bit_Writer eld;
        Put_Object_Type(eld, 39);
        Put_Rate(eld, 3, 0);
        eld.Put(2, 4);
        eld.Put(1 << 2, 7);
        eld.Put(1, 4);
        eld.Put(3, 4);
        eld.Put(0x123456, 24);
        eld.Put(0, 4);
        eld.Put(0, 2);
        eld.Pad_To_Byte();
        Asc lc_22k;
        lc_22k.Sampling_Index = 7;
        lc_22k.Channels = 1;
        Asc lc_22k_pair = lc_22k;
        lc_22k_pair.Channels = 2;
        Sbr_Payload sbr;
        Sbr_Payload no_header = sbr;
        no_header.Header = false;
        Sbr_Payload pair_ps;
        pair_ps.Pair = true;
        pair_ps.Coupling = true;
        pair_ps.Ps = true;
        pair_ps.Crc = true;
        pair_ps.Grid[0].Tmp = 3;
        pair_ps.Grid[1].Df_Env = 1;
        Sbr_Payload ps = sbr;
        ps.Ps = true;
        ps.Grid[0].Class = 3;
        ps.Grid[0].Rel_0 = 2;
        ps.Grid[0].Rel_1 = 1;
        Bytes he_aac, he_aac_v2;
        for (unsigned i = 0; i < 4; ++i) {
            Append(he_aac, Sbr_Adts_Stream(Sbr_Block(i == 1 ? no_header : sbr), 1));
            Append(he_aac_v2, Sbr_Adts_Stream(Sbr_Block(ps), 1));
        }
        return std::array<std::vector<std::uint8_t>, 13>{
            adts,
            adts_pce,
            adts_crc,
            latm,
            Adif_File(true, 128000, quad, {Fill_Block(5), Fill_Block(6)}),
            Units({Audio_Specific_Config(he_v2), Fill_Block(4), Pce_Block(quad)}),
            Units({Als_Config(2, 48000, Wave_Header(2, 48000), 3, 100000, 1, 2), Fill_Block(3)}),
            Units({eld.Out, Data_Block(12)}),
            Units({Audio_Specific_Config(lc_pce), Data_Block(9), Pce_Block(quad)}),
            Units({Audio_Specific_Config(lc_22k), Sbr_Block(sbr), Sbr_Block(no_header), Sbr_Block(ps)}),
            Units({Audio_Specific_Config(lc_22k_pair), Sbr_Block(pair_ps), Sbr_Block(pair_ps)}),
            he_aac,
            he_aac_v2,
        };
    }();
    return streams[choice % streams.size()];
}

// Through a parent as containers do: units for modes 1 and 2, else blocks.
inline void Run_Child(std::uint32_t mode, const std::vector<std::uint8_t>& input, std::size_t step)
{
    Options_PerFile config;
    Fuzz_Support::Register(config);
    File__Analyze parent;
    parent.Attach_Stream_Tables(nullptr, &config, nullptr);
    parent.Feed_Start(input.size());
    File_Aac child;
    child.Input_Mode = mode;
    File__Analyze::Feed_Start_Child(&child, &parent, input.size());
    std::size_t at = 0;
    const std::size_t block = step ? step : std::max<std::size_t>(input.size(), 1);
    while (at < input.size() && !child.Is_Done()) {
        std::size_t length = std::min(block, input.size() - at);
        if (mode == 1 || mode == 2) {
            // Each unit behind its length byte.
            length = std::min<std::size_t>(input[at], input.size() - at - 1);
            ++at;
        }
        File__Analyze::Feed_Bytes_Child(&child, &parent, input.data() + at, length);
        at += length;
    }
    File__Analyze::Conclude_Child(&parent, &child);
    Fuzz_Support::Read_Every_Field(child);
}

inline int Run(const std::uint8_t* data, std::size_t size)
{
    Fuzz_Support::Input_Head head;
    if (!Fuzz_Support::Begin(data, size, Generated, head))
        return 0;
    head.Step = Fuzz_Support::Paced_Step(head.Step, head.Input.size(), Fuzz_Support::Few_Blocks);
    const std::uint32_t road = head.Mode >> 4;
    if (road == 6 || road == 7) {
        Fuzz_Support::Push(head.Input, head.Step, false, u"Aac");
        return 0;
    }
    const std::uint32_t mode = road % 6;
    if (mode == 1 || mode == 2 || (head.Mode & 0x01)) {
        Run_Child(mode, head.Input, head.Step);
        return 0;
    }
    Options_PerFile config;
    Fuzz_Support::Register(config);
    File_Aac parser;
    parser.Input_Mode = mode;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    parser.Feed_Start(head.Input.size());
    Fuzz_Support::Feed(parser, head.Input, head.Step, false);
    Fuzz_Support::Read_Every_Field(parser);
    return 0;
}

} // namespace Aac_Fuzz
