// One fuzz input of the LXF parser, shared with the test that replays the inputs kept
// (tests/parsers/broadcast/Lxf_Fuzz_Replay_test.cpp). The first six bytes choose how the
// rest is used:
//   byte 0     bit 0: parse speed 1 (else 0.5); bit 1: frame delivery (demux "all", with a
//              receiver that reads every payload byte); bit 2: next-packet mode; bit 3:
//              the input size is not given; bit 4: "file_demux_forceids",
//              "file_demux_pcm_20bitto16bit" and "file_audio_mergemonostreams"; bit 5: fed
//              straight to a File_Lxf, then a seek over the time index it made (bits 6-7:
//              the method) and the input fed again from where the seek goes
//   byte 1     block size of the feeds (0: the whole input at once); larger where it
//              would cut the input into more than 1024 blocks (Fuzz_Support::Step_Of)
//   bytes 2-5  the seek's value, little-endian (milliseconds for a time)
// Through an analysis instance the parser is forced by its creation name ("Lxf"), as the
// push interface takes it. Every run ends the input and reads every field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "config/Options_Global.h"
#include "config/Options_PerFile.h"
#include "engine/Quorvinta_Internal.h"
#include "fuzz/Fuzz_Support.h"
#include "parsers/broadcast/File_Lxf.h"

namespace Lxf_Fuzz {

using namespace QuorvintaLib;

inline void Apply_Stream_Options(Options_PerFile& config)
{
    config.Apply_Option(u"File_Demux_ForceIds", u"1");
    config.Apply_Option(u"File_Demux_PCM_20bitTo16bit", u"1");
    config.Apply_Option(u"File_Audio_MergeMonoStreams", u"1");
}

// Straight to a File_Lxf: parsed once, which fills its time index; the index taken as
// complete up to the end of the input; then a seek, and the input again from there.
inline void Feed_And_Seek(const std::vector<std::uint8_t>& input, std::size_t block, bool options,
                          std::uint64_t method, std::uint64_t value)
{
    Options_PerFile config;
    Fuzz_Support::Register(config);
    if (options)
        Apply_Stream_Options(config);
    File_Lxf parser;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    parser.Feed_Start(input.size());
    Fuzz_Support::Feed(parser, input, block, false);
    if (!parser.Is_Recognised())
        return;
    const std::uint64_t end = File_Lxf::Round_Half_Up(double(parser.Frame_Count) * parser.Time_Base / 25);
    parser.Time_Index[input.size()] = {end, end, 0, 0xFF};
    parser.Index_Ready = true;
    parser.Reset_Position();
    if (method == Seek_Time_Ns)
        value *= 1000000;
    parser.Serve_Seek_Request(method, value, 0);
    Fuzz_Support::Feed(parser, input, block, false);
    Fuzz_Support::Read_Every_Field(parser);
}

inline void Push(const std::vector<std::uint8_t>& input, std::size_t block, bool next_packet, bool size_known,
                 bool options)
{
    Quorvinta_Internal instance;
    instance.Apply_Option(u"File_Event_CallBackFunction", Fuzz_Support::Receiver_Text());
    instance.Apply_Option(u"File_ForceParser", u"Lxf");
    if (next_packet)
        instance.Apply_Option(u"File_NextPacket", u"1");
    if (options)
        Apply_Stream_Options(instance.Config);
    Fuzz_Support::Push_Into(instance, input, block, size_known);
    Fuzz_Support::Read_Every_Field(instance);
}

// Runs one input; always 0.
inline int Run(const std::uint8_t* data, std::size_t size)
{
    if (size < 6)
        return 0;
    const std::uint8_t mode = data[0];
    const std::size_t block = data[1];
    const std::uint64_t value = std::uint64_t(data[2]) | std::uint64_t(data[3]) << 8 | std::uint64_t(data[4]) << 16
                                | std::uint64_t(data[5]) << 24;
    const std::vector<std::uint8_t> input(data + 6, data + size);

    Options_Global& global = Global_Options();
    global.Fill_Defaults();
    global.Write_ParseSpeed(mode & 0x01 ? 1.0f : 0.5f);
    global.Write_Demux(mode & 0x02 ? 7 : 0);
    const bool options = (mode & 0x10) != 0;
    if (mode & 0x20)
        Feed_And_Seek(input, block, options, mode >> 6, value);
    else
        Push(input, block, (mode & 0x04) != 0, !(mode & 0x08), options);
    return 0;
}

} // namespace Lxf_Fuzz
