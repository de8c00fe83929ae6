// Helpers of the AVI tests: every field of a run as "Kind N: Name = value" lines, the
// stream records and members of File_Riff as lines, and a run of AVI bytes whole and in
// every split.
#pragma once

#include "parsers/containers/Riff_Test_Support.h"

namespace RiffTest {

inline const char* Kind_Name(std::size_t kind)
{
    static const char* const names[] = {"General", "Video", "Audio", "Text", "Chapters", "Image", "Menu"};
    return kind < 7 ? names[kind] : "None";
}

// Every non-empty field, then the extras, of every stream.
inline std::string All_Fields(const File__Analyze& parser)
{
    std::string out;
    if (!parser.Stream_Values)
        return out;
    for (std::size_t kind = 0; kind < QuorvintaLib::Stream_Kind_Count; ++kind) {
        const auto& streams = parser.Stream_Values->Kinds[kind];
        for (std::size_t position = 0; position < streams.size(); ++position) {
            const std::string head = std::string(Kind_Name(kind)) + " " + std::to_string(position) + ": ";
            for (std::size_t field = 0; field < streams[position].size(); ++field)
                if (!streams[position][field].empty()) {
                    const OrnLib::WideText& name = parser.Field_Info_At(QuorvintaLib::StreamCategory(kind),
                                                                        std::uint32_t(position), std::uint32_t(field), 0);
                    out += head + name.Encode_Utf8() + " = " + streams[position][field].Encode_Utf8() + "\n";
                }
            if (parser.Stream_Extras && position < parser.Stream_Extras->Kinds[kind].size())
                for (const auto& extra : parser.Stream_Extras->Kinds[kind][position])
                    if (extra.size() >= 2)
                        out += head + extra[0].Encode_Utf8() + " = " + extra[1].Encode_Utf8() + "\n";
        }
    }
    return out;
}

inline std::string Id_Text(std::uint64_t id)
{
    std::string text;
    for (int shift = 24; shift >= 16; shift -= 8)
        text += char((id >> shift) & 0xFF);
    return text;
}

// The members the AVI handlers keep, as lines.
inline std::string Riff_State(const File__Analyze& parser)
{
    const auto* riff = dynamic_cast<const File_Riff*>(&parser);
    if (!riff)
        return "";
    std::string out;
    for (const auto& [id, r] : riff->Streams)
        out += "record " + Id_Text(id) + ": count " + std::to_string(r.Index_Chunk_Count) + " size "
               + std::to_string(r.Index_Stream_Size) + " duration " + std::to_string(r.Index_Duration) + " seen "
               + std::to_string(r.Packets_Seen) + " searching " + std::to_string(r.Searching_Payload) + " parsers "
               + std::to_string(r.Parsers.size()) + " kind " + std::to_string(r.Stream_Kind) + "/"
               + std::to_string(r.Stream_Position) + " aligned " + std::to_string(r.Chunks_Aligned) + "\n";
    out += "chunk index " + std::to_string(riff->Chunk_Index.size()) + "\n";
    out += "offsets " + std::to_string(riff->Video_First_Offset) + " " + std::to_string(riff->Video_Later_Offset) + " "
           + std::to_string(riff->Audio_First_Offset) + " " + std::to_string(riff->Audio_Later_Offset) + "\n";
    for (const auto& md5 : riff->Md5_Texts)
        out += "md5 " + md5.Encode_Utf8() + "\n";
    out += "tc " + riff->Time_Code_Ismp.Encode_Utf8() + "|" + riff->Time_Code_A.Encode_Utf8() + "|"
           + riff->Time_Code_O.Encode_Utf8() + "\n";
    out += "dmlh " + std::to_string(riff->Dmlh_Total_Frames) + "\n";
    out += "avih rate " + std::to_string(riff->Avih_Frame_Rate) + " frames " + std::to_string(riff->Avih_Total_Frames)
           + "\n";
    out += "searching " + std::to_string(riff->Streams_Searching) + "\n";
    return out;
}

inline QuorvintaTest::Result_Probe Avi_Probe()
{
    return [](const File__Analyze& parser) { return "described\n" + All_Fields(parser) + Riff_State(parser); };
}

// Runs File_Riff on `input` whole and in every split, checks that all agree, and gives
// every field and the members as lines.
inline std::string Avi_Run(const Bytes& input, const QuorvintaTest::Config_Setup& setup = nullptr)
{
    return Probed(QuorvintaTest::Expect_Same_For_Every_Split(Make_Riff, input, setup, Avi_Probe()));
}

// A small AVI header: avih at 25 frames a second with `frames` frames, then `strls`.
inline Bytes Avi_Header(std::uint32_t frames, const Bytes& strls, std::uint32_t streams = 1)
{
    return Concat({Avih(40000, frames, streams), strls});
}

inline Stream_Header Video_Header(std::uint32_t length = 0, std::uint32_t rate = 25, std::uint32_t scale = 1)
{
    Stream_Header h;
    h.Type = "vids";
    h.Handler = "DIB ";
    h.Rate = rate;
    h.Scale = scale;
    h.Length = length;
    return h;
}

inline Stream_Header Audio_Header(std::uint32_t length, std::uint32_t rate = 48000, std::uint32_t scale = 1,
                                  std::uint32_t sample_size = 4)
{
    Stream_Header h;
    h.Type = "auds";
    h.Handler = std::string("\x01\0\0\0", 4);
    h.Rate = rate;
    h.Scale = scale;
    h.Length = length;
    h.Sample_Size = sample_size;
    return h;
}

} // namespace RiffTest
