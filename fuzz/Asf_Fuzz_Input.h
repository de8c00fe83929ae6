// One fuzz input of the ASF parser. The first bytes of an input choose how the rest is
// used:
//   byte 0  bits 0-1: what is fed: 0 the bytes themselves to File_Wm, 1 the bytes through
//                     an analysis instance with "Wm" forced, 2 a generated ASF file
//                     damaged by the bytes as edits, fed to File_Wm, 3 the same through
//                     an analysis instance
//           bit 2: parse speed 1 (else 0.5); bit 3: frame delivery (container level);
//           bit 4: a jump a third of the way back once half is read (modes 0 and 2);
//           bit 5: next-packet mode; bit 6: the VC-1 sequence header as a field
//           ("file_demux_initdata")
//   byte 1  block size of the feeds (0: the whole input at once); 97 times that for a
//           generated file
//   byte 2  the generated file (modes 2 and 3)
// Every run ends the input and reads every field; delivered payloads are read whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "config/Options_Global.h"
#include "config/Options_PerFile.h"
#include "fuzz/Fuzz_Support.h"
#include "parsers/containers/File_Wm.h"
#include "tests/parsers/containers/Asf_Writer.h"

namespace Asf_Fuzz {

using namespace QuorvintaLib;
using namespace AsfTest;

// Generated files, made once.
inline const Bytes& Base_File(std::uint8_t choice)
{
    static Bytes files[3];
    Bytes& file = files[choice % 3];
    if (!file.empty())
        return file;
    File_Properties_Fields properties;
    properties.Packet_Size = 160;
    switch (choice % 3) {
    case 0: { // WMV3 and MP3, descriptors, split objects in multiple payloads, an index
        Extended_Stream_Fields video;
        video.Stream = 1;
        video.Average_Time_Per_Frame = 400000;
        video.Names = {"v"};
        video.Extensions = {{Start_Time_Extension_Guid, 42}};
        Extended_Stream_Fields audio;
        audio.Stream = 2;
        audio.Data_Bitrate = 128000;
        audio.Embedded = Stream_Properties(Audio_Media_Guid, 2, Audio_Data(0x55, 2, 44100, 16000, 0));
        const Bytes header = Header_Of(
            {File_Properties(properties),
             Stream_Properties(Video_Media_Guid, 0x8001, Video_Data("WMV3", 320, -240, 24, {0x4B, 0xF9, 0x0A, 0x01})),
             Header_Extension({Extended_Stream_Properties(video), Extended_Stream_Properties(audio),
                               Language_List({"en", ""}),
                               Metadata({{1, "AspectRatioX", Dword_Value(4)}, {1, "AspectRatioY", Text_Value("3")},
                                         {1, "DeviceConformanceTemplate", Text_Value("MP@ML")}})}),
             Extended_Content_Description({{"WM/Track", Dword_Value(3)}, {"WM/ToolName", Text_Value("T")},
                                           {"WM/ToolVersion", Text_Value("1")},
                                           {"WM/UniqueFileIdentifier", Text_Value("a;b")},
                                           {"WM/EncodingTime", Qword_Value(132224078450000000ull)},
                                           {"IsVBR", Bool_Value(true, 4)}, {"Other", Text_Value("x")}}),
             Codec_List({{1, "WMV3", "", {1, 2, 3, 4}}, {2, "MP3", "128k", {1, 2}}}), Marker(2, {"a", "b"}),
             Stream_Bitrate_Properties({{1, 500000}, {2, 128000}}), Content_Description("T", "A", "C", "D", "R")});
        Packet_Layout layout;
        layout.Size = 160;
        layout.Multiple = true;
        std::vector<Bytes> packets;
        for (std::uint32_t i = 0; i < 6; ++i)
            packets.push_back(Packet(
                layout, {{1, i, 0, Replicated(60, 3100 + 40 * i, Start_Time_Block(1000000)), Bytes(30, std::uint8_t(i))},
                         {2, i, 0, Replicated(20, 3100 + 26 * i), Bytes(20, 0xFF)},
                         {1, i, 30, Replicated(60, 3100 + 40 * i, Start_Time_Block(1000000)), Bytes(30, 0x11)}}));
        file = Cat({header, Data_Object(packets), Simple_Index()});
        break;
    }
    case 1: { // DVR mode, pictures and binary streams, single payloads of every length type
        Extended_Stream_Fields fast;
        fast.Stream = 5;
        fast.Data_Bitrate = 40000;
        const Bytes header =
            Header_Of({File_Properties(properties), Stream_Properties(Video_Media_Guid, 1, Video_Data("DVR ", 720, 576, 16)),
                       Stream_Properties(Jfif_Media_Guid, 2, Jfif_Data(64, 48)),
                       Stream_Properties(Degradable_Jpeg_Media_Guid, 3, Degradable_Jpeg_Data(64, 48, {})),
                       Stream_Properties(Binary_Media_Guid, 4, Binary_Data({1, 2})),
                       Header_Extension({Extended_Stream_Properties(fast)}), Content_Encryption("http://x/")});
        std::vector<Bytes> packets;
        for (std::uint8_t i = 0; i < 8; ++i) {
            Packet_Layout layout;
            layout.Size = 160;
            layout.Error_Correction = (i & 1) != 0;
            layout.Packet_Length_Type = i & 3;
            layout.Sequence_Type = (i >> 1) & 3;
            layout.Padding_Type = 1 + (i % 3);
            layout.Replicated_Type = 1 + (i % 3);
            layout.Offset_Type = 1 + ((i + 1) % 3);
            layout.Object_Number_Type = 1 + ((i + 2) % 3);
            packets.push_back(Packet(layout, {{std::uint8_t(i % 2 ? 1 : 5), i, 0, Replicated(50, 3100 + 40 * i), Bytes(50, i)}}));
        }
        file = Cat({header, Data_Object(packets)});
        break;
    }
    default: { // small packets of WVC1 and WMA with many intervals
        properties.Packet_Size = 64;
        const Bytes header = Header_Of({File_Properties(properties),
                                        Stream_Properties(Video_Media_Guid, 1, Video_Data("WVC1", 320, 240, 24)),
                                        Stream_Properties(Audio_Media_Guid, 2, Audio_Data(0x161, 2, 44100, 16000, 16,
                                                                                          Bytes(10, 0)))});
        Packet_Layout layout;
        layout.Size = 64;
        std::vector<Bytes> packets;
        for (std::uint32_t i = 0; i < 40; ++i)
            packets.push_back(Packet(layout, {{std::uint8_t(1 + i % 2), i, 0, Replicated(10, 3100 + 33 * i + i % 2), Bytes(10, 1)}}));
        file = Cat({header, Data_Object(packets)});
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
    const std::uint8_t mode = head.Mode;
    if (mode & 0x01) {
        Quorvinta_Internal instance;
        instance.Apply_Option(u"File_Event_CallBackFunction", Fuzz_Support::Receiver_Text());
        instance.Apply_Option(u"File_ForceParser", u"Wm");
        if (mode & 0x20)
            instance.Apply_Option(u"File_NextPacket", u"1");
        if (mode & 0x40)
            instance.Apply_Option(u"File_Demux_InitData", u"Field");
        Fuzz_Support::Push_Into(instance, head.Input, head.Step);
        Fuzz_Support::Read_Every_Field(instance);
        return 0;
    }
    Fuzz_Support::Feed_New<File_Wm>(head.Input, head.Step, (mode & 0x10) != 0, [&](Options_PerFile& config) {
        if (mode & 0x20)
            config.Write_NextPacket(true);
        if (mode & 0x40)
            config.Apply_Option(u"file_demux_initdata", u"field");
    });
    return 0;
}

} // namespace Asf_Fuzz
