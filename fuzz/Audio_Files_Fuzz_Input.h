// One fuzz input of the small audio file parsers and the disc LPCM reader
// (fuzz/audio_files_fuzz.cpp), replayed by the regression test too. It leads with the
// head of Fuzz_Support::Begin; byte 2 chooses the parser and the writer's file that a
// damaged input starts from: 0 AMR, 1 AU, 2 Impulse Tracker, 3 Module, 4 Scream Tracker 3,
// 5 Extended Module, 6 TwinVQ (each forced on an analysis instance), 7 to 9 a File_Pcm
// of codec "VOB", "EVOB" or "M2TS" as a program stream's child, each block one packet.
// The target's own bits of byte 0:
//   bit 0: for the file parsers, no input size announced; for PCM, 20-bit samples
//          shortened to 16 bits
//   bit 4: next-packet mode
// Every run ends the input and reads every field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/Fuzz_Support.h"
#include "parsers/audio/File_Pcm.h"
#include "tests/parsers/audio/Audio_File_Writer.h"

namespace Audio_Files_Fuzz {

using namespace QuorvintaLib;

constexpr std::size_t Choices = 10;

inline const std::vector<std::uint8_t>& Generated(std::uint8_t choice)
{
    static const std::array<std::vector<std::uint8_t>, Choices> files = [] {
        using namespace AudioFileTest;
        std::vector<std::uint8_t> au = {'.', 's', 'n', 'd', 0, 0, 0, 32, 0, 0, 0, 64, 0, 0, 0, 3,
                                        0, 0, 0xAC, 0x44, 0, 0, 0, 2, 'n', 'o', 't', 'e', 0, 0, 0, 0};
        au.insert(au.end(), 64, 0x10);
        std::vector<std::uint8_t> vob;
        for (int i = 0; i < 3; ++i)
            for (std::uint8_t b : Vob_Lpcm(std::uint8_t(i % 3), 0, 2, 200))
                vob.push_back(b);
        return std::array<std::vector<std::uint8_t>, Choices>{
            Amr_File("#!AMR\n", {7, 7, 5, 15, 7, 12}),
            au,
            Impulse_Tracker({}),
            Module("M.K."),
            Scream_Tracker_3({}),
            Extended_Module({}),
            Twin_Standard(),
            vob,
            Vob_Lpcm(1, 1, 6, 300),
            Bd_Lpcm(9, 1, 1, 480, 480),
        };
    }();
    return files[choice % Choices];
}

inline void Feed_Lpcm(const std::vector<std::uint8_t>& input, std::size_t step, std::uint8_t choice,
                      bool twenty_to_sixteen)
{
    Options_PerFile config;
    Fuzz_Support::Register(config);
    config.Write_Demux_PCM_20bitTo16bit(twenty_to_sixteen);
    File__Analyze parent;
    parent.Attach_Stream_Tables(nullptr, &config, nullptr);
    parent.Feed_Start(input.size());
    File_Pcm pcm;
    pcm.Codec_Id = choice == 7 ? u"VOB" : choice == 8 ? u"EVOB" : u"M2TS";
    pcm.Finish_At_Once = false;
    pcm.Keep_Parsing = true;
    pcm.Cut_Frames = true;
    pcm.Demux_Level = 2;
    pcm.Demux_Mask = 2;
    File__Analyze::Feed_Start_Child(&pcm, &parent, input.size());
    const std::size_t block = step ? step : std::max<std::size_t>(input.size(), 1);
    for (std::size_t at = 0; at < input.size() && !pcm.Is_Done(); at += block)
        File__Analyze::Feed_Bytes_Child(&pcm, &parent, input.data() + at, std::min(block, input.size() - at));
    pcm.Feed_End();
    Fuzz_Support::Read_Every_Field(pcm);
}

inline int Run(const std::uint8_t* data, std::size_t size)
{
    Fuzz_Support::Input_Head head;
    if (!Fuzz_Support::Begin(data, size, Generated, head))
        return 0;
    const std::uint8_t choice = head.Choice % Choices;
    if (choice >= 7) {
        Feed_Lpcm(head.Input, head.Step, choice, (head.Mode & 0x01) != 0);
        return 0;
    }
    static const char16_t* const names[] = {u"Amr", u"Au", u"It", u"Mod", u"S3m", u"Xm", u"TwinVQ"};
    Quorvinta_Internal instance;
    instance.Apply_Option(u"File_Event_CallBackFunction", Fuzz_Support::Receiver_Text());
    instance.Apply_Option(u"File_ForceParser", names[choice]);
    if (head.Mode & 0x10)
        instance.Apply_Option(u"File_NextPacket", u"1");
    Fuzz_Support::Push_Into(instance, head.Input, head.Step, (head.Mode & 0x01) == 0);
    Fuzz_Support::Read_Every_Field(instance);
    return 0;
}

} // namespace Audio_Files_Fuzz
