// One fuzz input of the audio parsers (fuzz/audio_fuzz.cpp), replayed by the audio fuzz
// regression test too. It leads with the head of Fuzz_Support::Begin; byte 2 chooses
// the generated DTS stream (the writer's core frames in the four word forms, cores with
// XCh, XXCH and X96, a core with an XLL substream, an LBR substream alone, two asset
// descriptors). The target's own bits of byte 0:
//   bit 0: a File_Dts fed directly (else the bytes pushed through an analysis instance
//          with "File_ForceParser" "Dts")
//   bit 4: a budget of 2 and keep-parsing, as the RIFF creator sets (bit 0 set)
//   bit 5: a jump back once half the input is read (bit 0 set)
// Every run ends the input and reads every field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/Fuzz_Support.h"
#include "parsers/audio/File_Dts.h"
#include "tests/parsers/audio/Dts_Writer.h"

namespace Audio_Fuzz {

using namespace QuorvintaLib;

inline const std::vector<std::uint8_t>& Generated(std::uint8_t choice)
{
    static const std::array<std::vector<std::uint8_t>, 10> streams = [] {
        using namespace DtsTest;
        Core plain;
        plain.Frame_Size = 512;
        Core xch = plain;
        xch.Ext_Audio = true;
        xch.Xch_Amode = 2;
        xch.Pcmr = 1;
        Core x96 = plain;
        x96.Ext_Audio = true;
        x96.Ext_Id = 3;
        x96.X96 = true;
        x96.Xch_Amode = 1;
        x96.Crc = true;
        Core xxch = plain;
        xxch.Ext_Audio = true;
        xxch.Ext_Id = 6;
        xxch.Xxch_Value = 1;
        const Bytes core = Repeat(Core_Frame(plain), 3);
        Bytes with_xll = Core_Frame(plain);
        Append(with_xll, Substream_Frame(Substream{}));
        Substream lbr;
        lbr.Assets = {{Lbr_Sync, 60}};
        Substream two;
        two.Index = 1;
        two.Presentation_Masks = {3, 2};
        two.Long_Sizes = true;
        two.Descriptors = {Asset_Descriptor{}, Asset_Descriptor{}};
        two.Assets = {{Xbr_Sync, 30}, {Xll_Sync, 30}, {X96_Sync, 20}, {Xxch_Sync, 20}};
        Bytes core_two = Core_Frame(plain);
        Append(core_two, Substream_Frame(two));
        return std::array<std::vector<std::uint8_t>, 10>{
            core,
            Swap_16(core),
            Repack_14(core, false),
            Repack_14(core, true),
            Repeat(Core_Frame(xch), 3),
            Repeat(Core_Frame(x96), 3),
            Repeat(Core_Frame(xxch), 3),
            Repeat(with_xll, 3),
            Repeat(Substream_Frame(lbr), 3),
            Repeat(core_two, 3),
        };
    }();
    return streams[choice % streams.size()];
}

inline int Run(const std::uint8_t* data, std::size_t size)
{
    Fuzz_Support::Input_Head head;
    if (!Fuzz_Support::Begin(data, size, Generated, head))
        return 0;
    if (!(head.Mode & 0x01)) {
        Fuzz_Support::Push(head.Input, head.Step, false, u"Dts");
        return 0;
    }
    Options_PerFile config;
    Fuzz_Support::Register(config);
    File_Dts parser;
    if (head.Mode & 0x10) {
        parser.Frame_Budget = 2;
        parser.Keep_Parsing = true;
    }
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    parser.Feed_Start(head.Input.size());
    Fuzz_Support::Feed(parser, head.Input, head.Step, (head.Mode & 0x20) != 0);
    Fuzz_Support::Read_Every_Field(parser);
    return 0;
}

} // namespace Audio_Fuzz
