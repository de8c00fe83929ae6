// Helpers of the ASF tests: a run of File_Wm over bytes whole and in every split with
// the streams and records described as text, the payloads delivered, and codec rows
// that record what the parser made, fed and set.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "parsers/containers/Asf_Writer.h"
#include "parsers/containers/Container_Test_Support.h"
#include "parsers/containers/File_Wm.h"
#include "parsers/containers/Wm_Codec_Makers.h"

namespace WmTest {

using namespace AsfTest;
using ContainerTest::Has_Line;
using QuorvintaLib::File__Analyze;
using QuorvintaLib::File_Wm;
using QuorvintaLib::StreamCategory;
using QuorvintaLib::Wm_Codec;

inline std::unique_ptr<File__Analyze> Make_Wm() { return std::make_unique<File_Wm>(); }

// Every field with a value, "Kind N: Name = Value" as the report program prints them,
// then the records of the parser ("record N: kind K wanted W intervals C"), and the
// packet count.
inline std::string Described(const File__Analyze& parser)
{
    static const char* const kinds[] = {"General", "Video", "Audio", "Text", "Chapters", "Image", "Menu"};
    std::string out;
    for (std::uint32_t k = 0; k < QuorvintaLib::Stream_Kind_Count; ++k)
        for (std::uint32_t s = 0, n = parser.Count_Items(StreamCategory(k)); s < n; ++s)
            for (std::uint32_t f = 0, m = parser.Count_Items(StreamCategory(k), s); f < m; ++f) {
                const std::string value = parser.Field_Info_At(StreamCategory(k), s, f, 1).Encode_Utf8();
                if (!value.empty())
                    out += std::string(kinds[k]) + " " + std::to_string(s) + ": "
                           + parser.Field_Info_At(StreamCategory(k), s, f, 0).Encode_Utf8() + " = " + value + "\n";
            }
    if (const auto* wm = dynamic_cast<const File_Wm*>(&parser)) {
        for (const auto& [number, record] : wm->Streams)
            out += "record " + std::to_string(number) + ": kind " + std::to_string(record.Stream_Kind) + " wanted "
                   + std::to_string(record.Wanted) + " intervals " + std::to_string(record.Interval_Count)
                   + (record.Parser ? " parser" : "") + "\n";
        out += "packets " + std::to_string(wm->Packet_Count) + "\n";
        out += "codec entries " + std::to_string(wm->Codec_Entries.size()) + ", languages "
               + std::to_string(wm->Languages.size()) + "\n";
    }
    return out;
}

// The part of a run's text that Described wrote.
inline std::string Probed(const QuorvintaTest::Feed_Result& run)
{
    const std::size_t at = run.Streams.find("described\n");
    return at == std::string::npos ? std::string() : run.Streams.substr(at + 10);
}

inline QuorvintaTest::Result_Probe Probe()
{
    return [](const File__Analyze& parser) { return "described\n" + Described(parser); };
}

// The input fed whole and in every split, the same each time; what the run described.
inline std::string Run_Wm(const Bytes& input, const QuorvintaTest::Config_Setup& setup = nullptr)
{
    return Probed(QuorvintaTest::Expect_Same_For_Every_Split(Make_Wm, input, setup, Probe()));
}

// The whole run with its events.
inline QuorvintaTest::Feed_Result Run_With_Events(const Bytes& input, const QuorvintaTest::Config_Setup& setup = nullptr)
{
    return QuorvintaTest::Expect_Same_For_Every_Split(Make_Wm, input, setup, Probe());
}

// The lines of `text` that contain `part`.
inline std::vector<std::string> Lines_With(const std::string& text, const std::string& part)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        if (line.find(part) != std::string::npos)
            lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// A file: the header objects given (File Properties first when `properties`), then a
// Data Object of the packets given, then `after`.
inline Bytes File_Of(const std::vector<Bytes>& header_children, const std::vector<Bytes>& packets = {},
                     const Bytes& after = {})
{
    return Cat({Header_Of(header_children), Data_Object(packets), after});
}

// ---- Payloads delivered ------------------------------------------------------------------

struct Payload_Capture {
    struct Unit {
        std::uint32_t Word;
        std::uint64_t Stream;
        std::uint8_t Kind;
        Bytes Data;
    };
    std::vector<Unit> Units;

    static void Receive(const unsigned char* record, std::uint32_t size, void* user)
    {
        std::uint32_t word = 0;
        std::memcpy(&word, record, 4);
        if (QuorvintaLib::Event_Kind(word) != QuorvintaLib::Event_Kind_Payload
            || QuorvintaLib::Event_Layout_Version(word) != 3 || size < sizeof(QuorvintaLib::Payload_Event))
            return;
        QuorvintaLib::Payload_Event event{};
        std::memcpy(&event, record, sizeof event);
        const std::uint64_t stream = event.Level_Count ? event.Level_Ids[event.Level_Count - 1] : 0;
        static_cast<Payload_Capture*>(user)->Units.push_back(
            {word, stream, event.Payload_Kind, Bytes(event.Payload, event.Payload + event.Payload_Length)});
    }

    QuorvintaTest::Config_Setup Setup(const QuorvintaTest::Config_Setup& more = nullptr)
    {
        return [this, more](QuorvintaLib::Options_PerFile& config) {
            const std::string text = "CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Receive))
                                     + ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
            config.Register_Receiver(OrnLib::WideText::Text_Of_Utf8(text));
            if (more)
                more(config);
        };
    }
};

// ---- Recording codec rows ------------------------------------------------------------------

inline std::vector<std::string>& Seen()
{
    static std::vector<std::string> lines;
    return lines;
}

inline std::string Seen_Text()
{
    std::string all;
    for (const std::string& line : Seen())
        all += line + "\n";
    return all;
}

// A codec parser that takes every block it is fed as one element and notes its size; it
// describes one stream of its kind with the format "<name> stream", and finishes itself
// after `done_after` blocks (never when 0).
class Codec_Recorder : public File__Analyze {
public:
    Codec_Recorder(std::string name, StreamCategory kind, std::uint32_t done_after)
        : Name(std::move(name)), Kind(kind), Done_After(done_after)
    {
    }
    void Read_File_Header() override
    {
        Confirm_Format();
        Create_Stream(Kind);
        Put_Field_Named(Kind, 0, "Format", OrnLib::WideText::Text_Of_Utf8(Name + " stream"));
    }
    void Read_Element_Body() override
    {
        Seen().push_back(Name + " fed " + std::to_string(Element_Length));
        if (Done_After != 0 && ++Blocks == Done_After)
            Conclude_Parsing();
    }
    std::string Name;
    StreamCategory Kind;
    std::uint32_t Done_After;
    std::uint32_t Blocks = 0;
};

// Replaces the three codec rows with recorders for the length of a scope; the VC-1
// recorder finishes after `vc1_done_after` blocks, the MPEG audio one after
// `mpega_done_after`.
class Recording_Rows {
public:
    explicit Recording_Rows(std::uint32_t vc1_done_after = 0, std::uint32_t mpega_done_after = 0)
    {
        Seen().clear();
        for (std::size_t i = 0; i < std::size_t(Wm_Codec::Count); ++i)
            Saved[i] = QuorvintaLib::Wm_Codec_Row_Slot(Wm_Codec(i));
        Vc1_Done_After() = vc1_done_after;
        Mpega_Done_After() = mpega_done_after;
        QuorvintaLib::Wm_Codec_Row_Slot(Wm_Codec::Mpega).Make = [](const QuorvintaLib::Wm_Codec_Settings&) -> File__Analyze* {
            Seen().push_back("mpega made");
            return new Codec_Recorder("mpega", QuorvintaLib::Stream_Audio, Mpega_Done_After());
        };
        QuorvintaLib::Wm_Codec_Row_Slot(Wm_Codec::Mpegv).Make = [](const QuorvintaLib::Wm_Codec_Settings&) -> File__Analyze* {
            Seen().push_back("mpegv made");
            return new Codec_Recorder("mpegv", QuorvintaLib::Stream_Video, 0);
        };
        auto& vc1 = QuorvintaLib::Wm_Codec_Row_Slot(Wm_Codec::Vc1);
        vc1.Make = [](const QuorvintaLib::Wm_Codec_Settings& s) -> File__Analyze* {
            Seen().push_back("vc1 made wmv3 " + std::to_string(s.Wmv3_Mode) + " frame per block "
                             + std::to_string(s.Frame_Per_Block));
            return new Codec_Recorder("vc1", QuorvintaLib::Stream_Video, Vc1_Done_After());
        };
        vc1.Set_Frame_Per_Block = [](File__Analyze&, bool value) {
            Seen().push_back("vc1 frame per block " + std::to_string(value));
        };
        vc1.Set_Raw_Frames = [](File__Analyze& parser) {
            Seen().push_back("vc1 raw frames, must synchronise " + std::to_string(parser.Needs_Sync));
        };
    }
    ~Recording_Rows()
    {
        for (std::size_t i = 0; i < std::size_t(Wm_Codec::Count); ++i)
            QuorvintaLib::Wm_Codec_Row_Slot(Wm_Codec(i)) = Saved[i];
        Seen().clear();
    }
    Recording_Rows(const Recording_Rows&) = delete;
    Recording_Rows& operator=(const Recording_Rows&) = delete;

private:
    static std::uint32_t& Vc1_Done_After()
    {
        static std::uint32_t n = 0;
        return n;
    }
    static std::uint32_t& Mpega_Done_After()
    {
        static std::uint32_t n = 0;
        return n;
    }
    QuorvintaLib::Wm_Codec_Row Saved[std::size_t(Wm_Codec::Count)];
};

} // namespace WmTest

namespace WmTest {

// What the recording rows saw over a whole run; every split sees the same.
inline std::string Seen_In_Every_Split(const Bytes& input, const QuorvintaTest::Config_Setup& setup = nullptr)
{
    Seen().clear();
    QuorvintaTest::Feed_In_Blocks(Make_Wm, input, 0, setup);
    const std::string whole = Seen_Text();
    for (std::size_t block : QuorvintaTest::Split_Sizes(input.size())) {
        if (block == 0 || block >= input.size())
            continue;
        Seen().clear();
        QuorvintaTest::Feed_In_Blocks(Make_Wm, input, block, setup);
        EXPECT_EQ(QuorvintaTest::First_Difference(whole, Seen_Text()), "") << "blocks of " << block << " bytes";
    }
    return whole;
}

} // namespace WmTest
