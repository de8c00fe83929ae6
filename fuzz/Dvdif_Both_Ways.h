// The DV parser's whole-frame step against its per-block way, which stays the reference:
// the same input fed the same way to both, and everything compared that a receiver, a
// report or later input could see. The DV fuzz target aborts on any difference; the
// tests run every DV fixture, every generated system and the damaged streams through it.
//
// Compared, one line each: every event the parser delivers (a payload with its position,
// length, marks, times, frame number, stream levels and a hash of its bytes), with the
// parser's state at each frame it delivers (positions, counters, frame clock, the order-
// check state, what the packs left); then the status, every field of every stream, and
// that state again at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/Event_Records.h"
#include "config/Options_Global.h"
#include "config/Options_PerFile.h"
#include "fuzz/Fuzz_Support.h"
#include "parsers/broadcast/File_DvDif.h"
#include "parsers/text/File_Eia608.h"

namespace Dvdif_Both_Ways {

using namespace QuorvintaLib;

// How both ways are fed.
struct Settings {
    bool Cut = true;            // frame delivery with frame cutting, as the tool's second analysis
    bool Child = false;         // a container's sub-parser (the container turns cutting on)
    bool Container_Times = false; // the child fed by its container, with the times of each slice
    bool Next_Packet = false;   // a pause after each frame, the block given again when asked
    bool Ignore_Flags = false;  // "file_dvdif_ignoretransmittingflags"
    bool Jump = false;          // a jump back to a third of the input, half way through
    float Parse_Speed = 1.0f;
    std::uint64_t Frame_Budget = 0; // whole frames before the streams are described, as a
                                    // container sets it; 0: the parser's own
};

inline std::string Describe(const Settings& s)
{
    return std::string(s.Cut ? "cut" : "no cut") + (s.Child ? ", child" : "")
           + (s.Container_Times ? " with its container's times" : "") + (s.Next_Packet ? ", next packet" : "")
           + (s.Ignore_Flags ? ", flags ignored" : "") + (s.Jump ? ", jump" : "")
           + (s.Parse_Speed < 1.0f ? ", parse speed 0.5" : "")
           + (s.Frame_Budget ? ", a budget of " + std::to_string(s.Frame_Budget) + " frames" : "");
}

// Frames of four channels (the 100 Mbit/s layout) from a 50 Mbit/s stream: each pair of
// frames becomes one, the second's channels with FSP clear (ID byte 1 bit 2).
inline std::vector<std::uint8_t> Four_Channel_Frames(const std::vector<std::uint8_t>& fifty, std::size_t frame_bytes)
{
    std::vector<std::uint8_t> out = fifty;
    for (std::size_t frame = 1; (frame + 1) * frame_bytes <= out.size(); frame += 2)
        for (std::size_t block = frame * frame_bytes; block < (frame + 1) * frame_bytes; block += 80)
            out[block + 1] &= 0xFB;
    return out;
}

// Everything of the parser's state that decides what it does with later bytes.
inline std::string State_Of(const File_DvDif& p)
{
    char line[1024];
    std::snprintf(line, sizeof line,
                  "state status=%X sync=%d parsed=%llu start=%llu offset=%llu held=%llu level=%u id=%llX wanted=%llX "
                  "skip=%llX frames=%llu number=%llX span=%llu show=%llX decode=%llX duration=%llX trust=%u "
                  "window=%llu cut=%llu gap=%d/%llu header=%llu",
                  p.Status, int(p.In_Sync), (unsigned long long)p.Bytes_Parsed, (unsigned long long)p.Buffer_Start,
                  (unsigned long long)p.Parse_Offset, (unsigned long long)p.Held_Count, p.Level,
                  (unsigned long long)p.Element_Id, (unsigned long long)p.Wanted_Position,
                  (unsigned long long)p.Skip_Until, (unsigned long long)p.Frame_Count,
                  (unsigned long long)p.Frame_Number, (unsigned long long)p.Frame_Info.Span_End,
                  (unsigned long long)p.Frame_Info.Show_Time, (unsigned long long)p.Frame_Info.Decode_Time,
                  (unsigned long long)p.Frame_Info.Frame_Duration, p.Trust_Budget,
                  (unsigned long long)p.Cut_Window_Start, (unsigned long long)p.Cut_Point, int(p.Cut_Gap),
                  (unsigned long long)p.Cut_Gap_Piece, (unsigned long long)p.Header_Length);
    std::string text = line;
    std::snprintf(line, sizeof line,
                  " sct=%u/%u dseq=%u/%u dbn=%u last=%u,%u,%u,%u,%u,%u,%u,%u fsc=%u id1=%u verified=%llX start=%d "
                  "open=%d whole=%llu channels=%u,%u,%u,%u last_start=%llX dsf=%u seen=%u apt=%u tf=%u%u%u "
                  "stype=%u/%u disp=%u ap3=%u ff=%u fs=%u il=%u 50hz=%u fsc_seen=%u id1_clear=%u control=%u lf=%u "
                  "channel=%llu tc=%llX budget=%llX audio=%zu captions=%zu",
                  p.Current_Sct, p.Previous_Sct, p.Current_Dseq, p.Previous_Dseq, p.Current_Dbn, p.Last_Dbn[0],
                  p.Last_Dbn[1], p.Last_Dbn[2], p.Last_Dbn[3], p.Last_Dbn[4], p.Last_Dbn[5], p.Last_Dbn[6],
                  p.Last_Dbn[7], p.Fsc, p.Id1_Bit2, (unsigned long long)p.Verified_Position, int(p.Frame_Start_Here),
                  int(p.Frame_Open), (unsigned long long)p.Whole_Frames, p.Frame_Channel_Headers[0],
                  p.Frame_Channel_Headers[1], p.Frame_Channel_Headers[2], p.Frame_Channel_Headers[3],
                  (unsigned long long)p.Last_Frame_Start, p.Dsf, p.Header_Seen, p.Apt, p.Tf1, p.Tf2, p.Tf3,
                  p.Video_Stype, p.Audio_Stype, p.Display_Code, p.Subcode_Ap3, p.Field_Flag_Ff, p.Field_Flag_Fs,
                  p.Interlace_Flag, p.Video_50Hz, p.Fsc_Seen, p.Id1_Bit2_Clear_Seen, p.Vaux_Control_Seen,
                  p.Aaux_Lf, (unsigned long long)p.Channel_Frame_Bytes, (unsigned long long)p.First_Time_Code_Ms,
                  (unsigned long long)p.Frame_Budget, p.Audio_Streams.size(), p.Caption_Parsers.size());
    text += line;
    text += " texts=" + p.Recorded_Date_Text.Encode_Utf8() + "|" + p.Recorded_Time_Text.Encode_Utf8() + "|"
            + p.Camera_Text.Encode_Utf8();
    for (const auto& record : p.Audio_Streams)
        for (const auto& [name, value] : record.Fields)
            text += " " + name + "=" + value.Encode_Utf8();
    for (const auto& caption : p.Caption_Parsers) {
        text += " caption=" + std::to_string(caption->Status) + "/" + std::to_string(caption->Bytes_Parsed) + "/"
                + std::to_string(caption->Frame_Count) + "/levels";
        for (std::uint32_t i = 0; i < caption->Level_Count && i < caption->Level_Ids.size(); ++i)
            text += "," + std::to_string(caption->Level_Ids[i]);
    }
    return text + "\n";
}

// Every field of every stream, by name.
inline std::string Fields_Of(const File__Analyze& parser)
{
    std::string text;
    for (std::size_t kind = 0; kind < Stream_Kind_Count; ++kind) {
        const auto k = StreamCategory(kind);
        for (std::uint32_t position = 0, count = parser.Count_Items(k); position < count; ++position)
            for (std::uint32_t field = 0, fields = parser.Count_Items(k, position); field < fields; ++field) {
                const WideText& value = parser.Field_Info_At(k, position, field, 1);
                if (value.empty())
                    continue;
                // Appended piece by piece: the temporaries of a concatenation, a few
                // allocations for each of some hundred fields, cost more than the rest of
                // the listing.
                char place[48];
                std::snprintf(place, sizeof place, "field %zu/%u ", kind, position);
                text += place;
                text += parser.Field_Info_At(k, position, field, 0).Encode_Utf8();
                text += '=';
                text += value.Encode_Utf8();
                text += '\n';
            }
    }
    return text;
}

// The receiver of one way: each event as a line, and at each frame the parser's state.
struct Trace {
    const File_DvDif* Parser = nullptr;
    // The input fed: a payload that holds the input's bytes at its position is written as
    // such, compared in place (a hash of every frame's bytes cost more).
    const std::vector<std::uint8_t>* Input = nullptr;
    std::string Text;
    // The payload of the copy of an event delivered last, and its hash: the copies of one
    // event follow each other (versions 3 to 0) with nothing parsed in between, so the
    // next copy of the same bytes takes the hash made for it.
    const std::uint8_t* Hashed_Payload = nullptr;
    std::uint32_t Hashed_Length = 0;
    std::uint32_t Hashed_Version = 0;
    std::uint64_t Hash = 0;

    static void Receive(const unsigned char* record, std::uint32_t size, void* user)
    {
        static_cast<Trace*>(user)->Add(record, size);
    }

    void Add(const unsigned char* record, std::uint32_t size)
    {
        std::uint32_t word = 0;
        std::memcpy(&word, record, 4);
        char line[512];
        const std::uint32_t version = Event_Layout_Version(word);
        const std::uint8_t* const hashed = Hashed_Payload;
        Hashed_Payload = nullptr;
        if (Event_Kind(word) != Event_Kind_Payload) {
            // The other records of a parser hold no addresses: their bytes tell all.
            std::snprintf(line, sizeof line, "event %08X size=%u", word, size);
            Text += line;
            if (Event_Kind(word) != Event_Kind_Log && Event_Kind(word) != Event_Kind_Picture)
                for (std::uint32_t i = 4; i < size; ++i) {
                    std::snprintf(line, sizeof line, "%s%02X", i == 4 ? " " : "", record[i]);
                    Text += line;
                }
            Text += "\n";
            return;
        }
        Payload_Event e{};
        std::memcpy(&e, record, std::min<std::size_t>(size, sizeof e));
        if (!(hashed && hashed == e.Payload && Hashed_Length == e.Payload_Length && version + 1 == Hashed_Version)) {
            const bool in_input = Input && e.Position <= Input->size() && e.Payload_Length <= Input->size() - e.Position
                                  && std::memcmp(e.Payload, Input->data() + e.Position, e.Payload_Length) == 0;
            Hash = in_input ? 0 : Fuzz_Support::Hash_Bytes(e.Payload, e.Payload_Length); // 0: the input's bytes
        }
        Hashed_Payload = e.Payload;
        Hashed_Length = e.Payload_Length;
        Hashed_Version = version;
        const std::uint64_t hash = Hash;
        std::snprintf(line, sizeof line,
                      "payload %08X size=%u pos=%llu clock=%llX show=%llX decode=%llX kind=%u length=%u data=%016llX "
                      "duration=%llX marks=%llX ordinal=%llX levels=",
                      word, size, (unsigned long long)e.Position, (unsigned long long)e.Clock_Time,
                      (unsigned long long)e.Show_Time, (unsigned long long)e.Decode_Time, e.Payload_Kind,
                      e.Payload_Length, (unsigned long long)hash,
                      (unsigned long long)(size >= Payload_Event_Size_V1 ? e.Frame_Duration : 0),
                      (unsigned long long)(size >= Payload_Event_Size_V2 ? e.Marks : 0),
                      (unsigned long long)(size >= Payload_Event_Size_V3 ? e.Frame_Ordinal : 0));
        Text += line;
        for (std::uint32_t i = 0; i < e.Level_Count && i < 16; ++i) {
            std::snprintf(line, sizeof line, "%llX/%u/%u,", (unsigned long long)e.Level_Ids[i], e.Level_Id_Digits[i],
                          e.Level_Source_Ids[i]);
            Text += line;
        }
        Text += "\n";
        if (version == 3 && Parser)
            Text += State_Of(*Parser);
    }
};

// One way: the input fed in blocks of Fuzz_Support::Step_Of(block) bytes with the
// settings given.
// `steps` receives the frames taken as one step.
inline std::string Run_One_Way(const std::vector<std::uint8_t>& input, std::size_t block, const Settings& s,
                               bool frame_steps, std::uint64_t* steps = nullptr)
{
    Options_Global& global = Global_Options();
    global.Fill_Defaults();
    global.Write_ParseSpeed(s.Parse_Speed);
    global.Write_Demux(s.Cut ? 2 : 0);
    File_DvDif::Use_Frame_Steps(frame_steps);

    Options_PerFile config;
    Trace trace;
    config.Register_Receiver(WideText::Text_Of_Utf8(
        "CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Trace::Receive))
        + ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&trace))));
    if (s.Cut && !s.Child)
        config.Write_Demux_Unpacketize(true);
    if (s.Next_Packet) {
        config.Write_NextPacket(true);
        config.Buffer_Refeedable = true;
    }
    if (s.Ignore_Flags)
        config.Apply_Option(u"file_dvdif_ignoretransmittingflags", u"1");

    File_DvDif parser;
    trace.Parser = &parser;
    trace.Input = &input;
    if (s.Frame_Budget)
        parser.Frame_Budget = s.Frame_Budget;
    File__Analyze container;
    if (s.Child) {
        container.Attach_Stream_Tables(nullptr, &config, nullptr);
        container.Feed_Start(input.size());
        File__Analyze::Feed_Start_Child(&parser, &container, input.size());
        if (s.Cut) {
            parser.Demux_Level = 2;
            parser.Cut_Frames = true;
        }
    } else {
        parser.Attach_Stream_Tables(nullptr, &config, nullptr);
        parser.Feed_Start(input.size());
    }
    if (s.Child && s.Container_Times) {
        // Slices of `block` bytes, each with its time, as a container gives its essence.
        const std::size_t step = Fuzz_Support::Step_Of(block, input.size());
        for (std::size_t position = 0, slice = 0; position < input.size() && !parser.Is_Done();
             position += step, ++slice) {
            parser.Frame_Info_Next.Show_Time = parser.Frame_Info_Next.Decode_Time = slice * 40000000;
            File__Analyze::Feed_Bytes_Child(&parser, &container, input.data() + position,
                                            std::min(step, input.size() - position));
        }
        File__Analyze::Conclude_Child(&container, &parser);
    } else {
        Fuzz_Support::Feed(parser, input, block, s.Jump);
    }
    File_DvDif::Use_Frame_Steps(true);
    if (steps)
        *steps = parser.Frame_Steps_Taken;
    return trace.Text + State_Of(parser) + Fields_Of(parser);
}

// The first line where the two ways differ, both shown; empty when they agree.
// `steps` receives the frames the fast way took as one step.
inline std::string Compare(const std::vector<std::uint8_t>& input, std::size_t block, const Settings& s,
                           std::uint64_t* steps = nullptr)
{
    // The fast way first: when it took no frame as one step, it went the per-block way
    // all along (the step is only ever asked about, never prepared), so the reference
    // would repeat it exactly.
    std::uint64_t taken = 0;
    const std::string fast = Run_One_Way(input, block, s, true, &taken);
    if (steps)
        *steps = taken;
    if (taken == 0)
        return std::string();
    const std::string reference = Run_One_Way(input, block, s, false);
    if (reference == fast)
        return std::string();
    std::size_t a = 0;
    std::size_t b = 0;
    for (std::size_t line = 1;; ++line) {
        const std::size_t a_end = a < reference.size() ? std::min(reference.find('\n', a), reference.size()) : a;
        const std::size_t b_end = b < fast.size() ? std::min(fast.find('\n', b), fast.size()) : b;
        const std::string left = a < reference.size() ? reference.substr(a, a_end - a) : "(end)";
        const std::string right = b < fast.size() ? fast.substr(b, b_end - b) : "(end)";
        if (left != right)
            return Describe(s) + ", blocks of " + std::to_string(block) + ", line " + std::to_string(line)
                   + ":\n  per block: " + left + "\n  frame step: " + right;
        a = a_end + 1;
        b = b_end + 1;
    }
}

} // namespace Dvdif_Both_Ways
