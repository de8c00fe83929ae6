// One fuzz input of the transport-stream parser, in one of two uses:
//
// Stream (fuzz/mpegts_fuzz.cpp): the bytes pushed into an analysis instance with the
// transport-stream parser forced.
//   byte 0  bits 0-1: packet form: 0 188 bytes, 1 192 (BDAV), 2 or 3 204 (188+16)
//           bit 2: parse speed 1 (else 0.5); bit 3: next-packet mode with a receiver;
//           bit 4: "file_mpegts_realtime"; bit 5: "file_filter" 1;
//           bit 6: seeking: the parser fed as a reader feeds it, with the demux on and a
//           seek once half the input is read, taken from the input's last 6 bytes
//           (method, stream: 0 any else PID 256, a 4-byte big-endian value: a time in
//           milliseconds, a frame number, a byte offset or ten-thousandths);
//           bit 7 (with bit 6): PID 256 indexed by 8 entries spread over the input,
//           without continuity, instead of an index measured by a nested analysis
//   byte 1  block size of the pushes (0: the whole input at once)
//
// Sections (fuzz/mpeg_psi_fuzz.cpp): payloads of one PID, each from a section start, to
// a section parser of its own over one fresh stream state.
//   byte 0  bit 0: program_stream_map bodies instead; bit 1: "file_mpegts_realtime";
//           bit 2: "file_filter" 2; bit 3: parse speed 1
//   byte 1  block size of the feeds (0: each payload at once)
//   then    payloads, each a 2-byte big-endian length and that many bytes
//
// Single section (fuzz/mpeg_si_fuzz.cpp): one section of any table to a section parser
// with every handler and descriptor reader in place, over a stream state where the
// carrying PID belongs to two programs with splice information.
//   byte 0  table_id
//   byte 1  bit 0: the short form (no section syntax, no CRC_32 unless table 0xC1);
//           bit 1: the PID carries a channel ETT (MGT table type 4), else EIT-0;
//           bit 2: a program-stream state of 256 PID records
//   then    the section body: table_id_extension to last_section_number first in the
//           long form. section_length and CRC_32 are written by the harness, so that
//           the body reaches the handler.
//
// Output (fuzz/mpegts_output_fuzz.cpp): a "file_duplicate" request whose target is a
// memory area of the harness, then the stream through the transport-stream parser.
//   byte 0  bits 0-1: packet form, as in Stream; bit 2: half way, the items again as
//           removals ("0;"); bit 3: half way, the target removed and then asked for
//           again; bits 4-7: V, an area of 188 x (1 + 3V) + V bytes
//   byte 1  block size of the feeds (0: the whole input at once)
//   then    the selection items of the request, up to a line feed (at most 256 bytes,
//           each byte one character), then the stream
// Bytes are written only inside the area: the harness fails when the guard bytes
// around it changed.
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
#include "fuzz/Fuzz_Support.h"
#include "parsers/mpeg_systems/File_MpegTs.h"
#include "parsers/mpeg_systems/File_Mpeg_Psi.h"
#include "parsers/mpeg_systems/MpegTs_StreamState.h"
#include "parsers/mpeg_systems/Mpeg_Crc32.h"

namespace Mpegts_Fuzz {

using namespace QuorvintaLib;

inline std::uint64_t Sink = 0;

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

// The parser alone, fed as a reader feeds it, with a seek half way.
inline void Run_Seeking(std::uint8_t mode, std::size_t block, const std::vector<std::uint8_t>& input,
                        const std::uint8_t* seek)
{
    Global_Options().Write_Demux(6); // the events of both levels, held back while a seek is refined
    Options_PerFile config;
    Fuzz_Support::Register(config);
    if (mode & 0x08)
        config.Apply_Option(u"File_NextPacket", u"1");
    if (mode & 0x10)
        config.Apply_Option(u"File_MpegTs_RealTime", u"1");
    std::unique_ptr<File__Analyze> parser(Parser_Registry::Make_Named(Form_Name(mode & 0x03)));
    if (!parser)
        return;
    parser->Attach_Stream_Tables(nullptr, &config, nullptr);
    parser->Feed_Start(input.size());
    if (mode & 0x80) {
        auto& ts = static_cast<File_MpegTs&>(*parser);
        Frame_Index_Stream& stream = ts.Frame_Index.Find_Or_Create(0x100);
        for (std::uint64_t i = 0; i < 8; ++i) {
            Frame_Index_Entry entry;
            entry.StreamOffset = input.size() * i / 8;
            entry.FrameNumber = 12 * i;
            entry.Dts = 500000000 * i;
            stream.Entries.push_back(entry);
        }
        ts.Index_Loaded = true;
    }
    const std::uint64_t method = seek[0] % 5 == 4 ? 7 : seek[0] % 5;
    const std::uint64_t stream_id = seek[1] ? 0x100 : All_Ones;
    const std::uint64_t value = std::uint64_t(seek[2]) << 24 | std::uint64_t(seek[3]) << 16 | seek[4] << 8 | seek[5];
    Fuzz_Support::Feed(*parser, input, block, true, [&](File__Analyze& seeking) {
        seeking.Serve_Seek_Request(method, method == Seek_Time_Ns ? value * 1000000 : value, stream_id);
        if (seeking.Jump_Pending())
            seeking.Discard_Buffer();
    });
    Fuzz_Support::Read_Every_Field(*parser);
    Global_Options().Write_Demux(0);
}

inline void Run_Stream(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return;
    const std::uint8_t mode = data[0];
    const std::size_t block = data[1];
    Global_Options().Fill_Defaults();
    Global_Options().Write_ParseSpeed(mode & 0x04 ? 1.0f : 0.5f);
    if (mode & 0x40) {
        if (size < 8)
            return;
        Run_Seeking(mode, block, std::vector<std::uint8_t>(data + 2, data + size - 6), data + size - 6);
        return;
    }
    const std::vector<std::uint8_t> input(data + 2, data + size);

    Quorvinta_Internal instance;
    instance.Apply_Option(u"File_ForceParser", Form_Name(mode & 0x03));
    if (mode & 0x08) {
        instance.Apply_Option(u"File_Event_CallBackFunction", Fuzz_Support::Receiver_Text());
        instance.Apply_Option(u"File_NextPacket", u"1");
    }
    if (mode & 0x10)
        instance.Apply_Option(u"File_MpegTs_RealTime", u"1");
    if (mode & 0x20)
        instance.Apply_Option(u"File_Filter", u"1");
    Fuzz_Support::Push_Into(instance, input, block);
    Fuzz_Support::Read_Every_Field(instance);
}

// Everything the handlers and readers wrote, read back.
inline void Read_State(const MpegTs_StreamState& state)
{
    const auto texts = [](const std::map<WideText, WideText>& infos) {
        for (const auto& [key, value] : infos)
            Sink += key.size() + value.size();
    };
    Sink += state.Network_Name.size() + state.Orig_Network_Name.size() + state.First_Time.size()
            + state.Last_Time.size();
    texts(state.Time_Zones);
    for (const auto& [tsid, transport] : state.Transports) {
        texts(transport.Infos);
        Sink += transport.Es_Id_Configs.size();
        for (const auto& [number, program] : transport.Programs) {
            Sink += tsid + number + program.Es_Pids.size();
            texts(program.Infos);
            for (const auto& [table_id, events] : program.Dvb_Epg)
                for (const auto& [event_id, event] : events)
                    Sink += event.Start_Time.size() + event.Duration.size() + event.Name.size()
                            + event.Short_Text.size() + event.Genres.size() + event.Running_Status.size();
            if (program.Scte35)
                for (const auto& [event_id, types] : program.Scte35->Entries)
                    for (const auto& [type, value] : types)
                        Sink += event_id + type + value;
        }
    }
    for (const auto& [source, service] : state.Atsc_Epg) {
        for (const auto& [number, text] : service.Channel_Texts)
            Sink += number + text.size();
        for (const auto& [type, events] : service.Events)
            for (const auto& [event_id, event] : events) {
                Sink += event.Start_Time + event.Duration.size() + event.Title.size();
                for (const auto& [key, text] : event.Texts)
                    Sink += key + text.size();
                for (const auto& [key, text] : event.Caption_Languages)
                    Sink += key + text.size();
            }
    }
    for (const auto& record : state.Pids) {
        if (!record)
            continue;
        texts(record->Infos);
        for (const auto& [key, infos] : record->Sub_Stream_Infos)
            texts(infos);
        for (const auto& [key, text] : record->Caption_Languages)
            Sink += key + text.size();
    }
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
    Read_State(state);
}

inline void Run_Single_Section(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return;
    const std::uint8_t table_id = data[0];
    const std::uint8_t mode = data[1];
    const std::size_t body = std::min<std::size_t>(size - 2, 0x0FFF - 4);
    Global_Options().Fill_Defaults();

    Options_PerFile config;
    MpegTs_StreamState state;
    state.Create_Pid_Records(mode & 0x04 ? 256 : MpegTs_StreamState::Pid_Count);
    state.Transport_Stream_Id = 1;
    constexpr std::uint16_t Carrier = 0xFC;
    MpegTs_PidRecord& carrier = state.Pid(Carrier);
    carrier.Program_Numbers = {1, 2};
    carrier.Atsc_Table_Type = mode & 0x02 ? 0x0004 : 0x0100;
    for (std::uint16_t number : {1, 2})
        state.Program(number).Scte35 = std::make_unique<MpegTs_Scte35Record>();

    // pointer_field, the section header, the body and its CRC_32.
    const bool long_form = !(mode & 0x01);
    const bool crc = long_form || table_id == 0xC1;
    const std::size_t section_length = body + (crc ? 4 : 0);
    std::vector<std::uint8_t> payload{0, table_id, std::uint8_t((long_form ? 0xB0 : 0x30) | section_length >> 8),
                                      std::uint8_t(section_length)};
    payload.insert(payload.end(), data + 2, data + 2 + body);
    if (crc) {
        const std::uint32_t value = Mpeg_Crc32(payload.data() + 1, payload.size() - 1);
        for (int shift = 24; shift >= 0; shift -= 8)
            payload.push_back(std::uint8_t(value >> shift));
    }

    File__Analyze container;
    container.Attach_Stream_Tables(nullptr, &config, nullptr);
    container.Feed_Start(0x100000);
    File_Mpeg_Psi sections;
    sections.Stream_State = &state;
    sections.Pid = Carrier;
    File__Analyze::Feed_Start_Child(&sections, &container, 0x100000);
    File__Analyze::Feed_Bytes_Child(&sections, &container, payload.data(), payload.size());
    sections.Conclude_Parsing();
    Read_State(state);
}

// The output use; false when something was written outside the memory area.
inline bool Run_Output(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return true;
    const std::uint8_t mode = data[0];
    const std::size_t block = data[1];
    data += 2;
    size -= 2;
    const std::size_t line_end = std::min<std::size_t>({size, 256, std::size_t(std::find(data, data + size, '\n') - data)});
    WideText items;
    for (std::size_t i = 0; i < line_end; ++i)
        items += char16_t(data[i]);
    const std::vector<std::uint8_t> input(data + std::min(size, line_end + 1), data + size);
    Global_Options().Fill_Defaults();

    constexpr std::size_t Guard = 256;
    constexpr std::uint8_t Guard_Byte = 0x5A;
    const std::size_t v = mode >> 4;
    const std::size_t area_size = 188 * (1 + 3 * v) + v;
    std::vector<std::uint8_t> storage(Guard + area_size + Guard, Guard_Byte);
    const WideText target = WideText::Text_Of_Utf8(
        "memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(storage.data() + Guard)) + ":"
        + std::to_string(area_size));

    Options_PerFile config;
    config.Apply_Option(u"File_Duplicate", target + u";" + items);
    std::unique_ptr<File__Analyze> parser(Parser_Registry::Make_Named(Form_Name(mode & 0x03)));
    if (!parser)
        return true;
    parser->Attach_Stream_Tables(nullptr, &config, nullptr);
    parser->Feed_Start(input.size());
    const bool half_way = (mode & 0x0C) != 0;
    Fuzz_Support::Feed(*parser, input, block, half_way, [&](File__Analyze& parsing) {
        Sink += parsing.Take_Duplicate_Bytes_At(0);
        if (mode & 0x04)
            config.Apply_Option(u"File_Duplicate", target + u";0;" + items);
        if (mode & 0x08) {
            config.Apply_Option(u"File_Duplicate", u"-" + target);
            parsing.Apply_Duplicate_Requests();
            config.Apply_Option(u"File_Duplicate", target + u";" + items);
        }
        parsing.Apply_Duplicate_Requests();
    });
    Sink += parser->Take_Duplicate_Bytes_Named(target) + parser->Take_Duplicate_Bytes_At(0);
    Fuzz_Support::Read_Every_Field(*parser);
    parser.reset();
    for (std::size_t i = 0; i < Guard; ++i)
        if (storage[i] != Guard_Byte || storage[Guard + area_size + i] != Guard_Byte)
            return false;
    return true;
}

} // namespace Mpegts_Fuzz
