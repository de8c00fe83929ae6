// One fuzz input of the DVD-Video information-file parser, shared with the test that
// replays the inputs kept (tests/parsers/disc/Dvdv_Fuzz_Replay_test.cpp). The first two
// bytes choose how the rest is used:
//   byte 0     bit 0: the input size is not given; bit 1: next-packet mode; bit 2: fed
//              straight to a File_Dvdv with a file name, with a jump back half-way
//   byte 1     block size of the feeds (0: the whole input at once)
// Through an analysis instance the parser is forced by its creation name ("Dvdv"). Every
// run ends the input and reads every field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "config/Options_Global.h"
#include "config/Options_PerFile.h"
#include "engine/Quorvinta_Internal.h"
#include "fuzz/Fuzz_Support.h"
#include "parsers/disc/File_Dvdv.h"

namespace Dvdv_Fuzz {

using namespace QuorvintaLib;

// Runs one input; always 0.
inline int Run(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t mode = data[0];
    const std::size_t block = data[1];
    const std::vector<std::uint8_t> input(data + 2, data + size);
    Global_Options().Fill_Defaults();

    if (mode & 0x04) {
        Options_PerFile config;
        Fuzz_Support::Register(config);
        File_Dvdv parser;
        parser.File_Name = u"VTS_01_0.IFO";
        parser.Attach_Stream_Tables(nullptr, &config, nullptr);
        parser.Feed_Start(mode & 0x01 ? All_Ones : input.size());
        Fuzz_Support::Feed(parser, input, block, true);
        Fuzz_Support::Read_Every_Field(parser);
        return 0;
    }

    Quorvinta_Internal instance;
    instance.Apply_Option(u"File_Event_CallBackFunction", Fuzz_Support::Receiver_Text());
    instance.Apply_Option(u"File_ForceParser", u"Dvdv");
    if (mode & 0x02)
        instance.Apply_Option(u"File_NextPacket", u"1");
    Fuzz_Support::Push_Into(instance, input, block, !(mode & 0x01));
    Fuzz_Support::Read_Every_Field(instance);
    return 0;
}

} // namespace Dvdv_Fuzz
