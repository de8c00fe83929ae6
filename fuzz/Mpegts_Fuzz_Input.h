// One fuzz input of the transport-stream parser, in one of two uses:
//
// Stream (fuzz/mpegts_fuzz.cpp): the bytes pushed into an analysis instance with the
// transport-stream parser forced.
//   byte 0  bits 0-1: packet form: 0 188 bytes, 1 192 (BDAV), 2 or 3 204 (188+16)
//           bit 2: parse speed 1 (else 0.5); bit 3: next-packet mode with a receiver;
//           bit 4: "file_mpegts_realtime"; bit 5: "file_filter" 1
//   byte 1  block size of the pushes (0: the whole input at once)
//
// Sections (fuzz/mpeg_psi_fuzz.cpp): payloads of one PID, each from a section start, to
// a section parser of its own over one fresh stream state.
//   byte 0  bit 0: program_stream_map bodies instead; bit 1: "file_mpegts_realtime";
//           bit 2: "file_filter" 2; bit 3: parse speed 1
//   byte 1  block size of the feeds (0: each payload at once)
//   then    payloads, each a 2-byte big-endian length and that many bytes
//
// Every run ends its input and reads every field, so that a value written from outside
// a buffer is seen by the sanitizer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/Options_Global.h"
#include "config/Options_PerFile.h"
#include "engine/Parser_Registry.h"
#include "engine/Quorvinta_Internal.h"
#include "parsers/mpeg_systems/File_MpegTs.h"
#include "parsers/mpeg_systems/File_Mpeg_Psi.h"
#include "parsers/mpeg_systems/MpegTs_StreamState.h"

namespace Mpegts_Fuzz {

using namespace QuorvintaLib;

inline std::uint64_t Sink = 0;

inline void Receive(const unsigned char* record, std::uint32_t size, void*)
{
    for (std::uint32_t i = 0; i < size; ++i)
        Sink += record[i];
}

inline File__Analyze* Make_188_16()
{
    auto* parser = new File_MpegTs;
    parser->Packet_Suffix_Size = 16;
    return parser;
}

// The 188+16 form has no creation name: a row of its own for the fuzzer.
inline const char16_t* Form_Name(std::uint8_t form)
{
    static const bool registered = (Parser_Registry::Register({"File_MpegTs", {u"MpegTs_Fuzz_204"}, &Make_188_16, 0, 0}), true);
    (void)registered;
    return form == 0 ? u"MpegTs" : form == 1 ? u"Bdav" : u"MpegTs_Fuzz_204";
}

inline void Read_Every_Field(Quorvinta_Internal& instance)
{
    for (std::size_t kind = 0; kind < Stream_Kind_Count; ++kind) {
        const auto k = StreamCategory(kind);
        for (std::uint32_t stream = 0, count = instance.Tally(k); stream < count; ++stream)
            for (std::uint32_t field = 0, fields = instance.Tally(k, stream); field < fields; ++field)
                Sink += instance.Field_By_Index(k, stream, field, 1).size();
    }
}

inline void Run_Stream(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return;
    const std::uint8_t mode = data[0];
    const std::size_t block = data[1];
    const std::vector<std::uint8_t> input(data + 2, data + size);
    Global_Options().Fill_Defaults();
    Global_Options().Write_ParseSpeed(mode & 0x04 ? 1.0f : 0.5f);

    Quorvinta_Internal instance;
    instance.Apply_Option(u"File_ForceParser", Form_Name(mode & 0x03));
    if (mode & 0x08) {
        const std::string text = "CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Receive));
        instance.Apply_Option(u"File_Event_CallBackFunction", WideText::Text_Of_Utf8(text));
        instance.Apply_Option(u"File_NextPacket", u"1");
    }
    if (mode & 0x10)
        instance.Apply_Option(u"File_MpegTs_RealTime", u"1");
    if (mode & 0x20)
        instance.Apply_Option(u"File_Filter", u"1");
    instance.Input_Start(input.size(), WideText());

    const std::size_t step = block ? block : std::max<std::size_t>(input.size(), 1);
    auto resume = [&](const std::uint8_t* bytes, std::size_t length) {
        for (int pauses = 0; instance.Config.Frame_Pending && pauses < 10000; ++pauses) {
            instance.Config.Frame_Pending = false;
            const bool again = instance.Config.Refeed_Buffer;
            instance.Config.Refeed_Buffer = false;
            instance.Input_Bytes(again ? bytes : nullptr, again ? length : 0);
        }
    };
    std::size_t position = 0;
    for (std::size_t calls = 0; position < input.size() && calls < input.size() + 100; ++calls) {
        const std::uint64_t wanted = instance.Input_Wanted_Position();
        if (wanted != All_Ones) {
            position = std::size_t(std::min<std::uint64_t>(wanted, input.size()));
            instance.Input_Position_Note(position);
            continue;
        }
        const std::size_t length = std::min(step, input.size() - position);
        instance.Input_Bytes(input.data() + position, length);
        resume(input.data() + position, length);
        position += length;
    }
    for (int ends = 0; instance.Input_End() == 0 && instance.Config.Frame_Pending && ends < 10000; ++ends)
        resume(nullptr, 0);
    Read_Every_Field(instance);
}

inline void Run_Sections(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return;
    const std::uint8_t mode = data[0];
    const std::size_t block = data[1];
    data += 2;
    size -= 2;
    Global_Options().Fill_Defaults();
    Global_Options().Write_ParseSpeed(mode & 0x08 ? 1.0f : 0.5f);

    Options_PerFile config;
    if (mode & 0x02)
        config.Apply_Option(u"file_mpegts_realtime", u"1");
    if (mode & 0x04)
        config.Add_Filter(2);
    MpegTs_StreamState state;
    if (mode & 0x01)
        state.Create_Pid_Records(256); // as the program-stream parser builds it
    File__Analyze container; // the PID's parser, as a plain parent
    container.Attach_Stream_Tables(nullptr, &config, nullptr);
    container.Feed_Start(0x100000);

    while (size >= 2) {
        const std::size_t length = std::min<std::size_t>(std::size_t(data[0]) << 8 | data[1], size - 2);
        const std::uint8_t* payload = data + 2;
        data += 2 + length;
        size -= 2 + length;
        auto sections = std::make_unique<File_Mpeg_Psi>();
        sections->Stream_State = &state;
        sections->Pid = 0x100;
        sections->From_Transport_Stream = !(mode & 0x01);
        File__Analyze::Feed_Start_Child(sections.get(), &container, 0x100000);
        const std::size_t step = block ? block : std::max<std::size_t>(length, 1);
        for (std::size_t at = 0; at < length && !sections->Is_Done(); at += step)
            File__Analyze::Feed_Bytes_Child(sections.get(), &container, payload + at, std::min(step, length - at));
        sections->Conclude_Parsing();
    }
    // Everything the handlers wrote, read back.
    for (const auto& [tsid, transport] : state.Transports)
        for (const auto& [number, program] : transport.Programs) {
            Sink += tsid + number + program.Es_Pids.size();
            for (const auto& [key, value] : program.Infos)
                Sink += key.size() + value.size();
        }
    for (const auto& record : state.Pids)
        for (const auto& [key, value] : record->Infos)
            Sink += key.size() + value.size();
}

} // namespace Mpegts_Fuzz
