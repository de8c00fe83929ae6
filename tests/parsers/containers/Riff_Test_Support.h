// Helpers of the RIFF tests: running File_Riff on bytes, a receiver that keeps the
// payload units it is handed, and codec makers that record what the audio format made
// and fed.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "parsers/containers/Container_Test_Support.h"
#include "parsers/containers/File_Riff.h"
#include "parsers/containers/Riff_Chunk_Writer.h"
#include "parsers/containers/Riff_Codec_Makers.h"

namespace RiffTest {

using ContainerTest::Field;
using QuorvintaLib::File__Analyze;
using QuorvintaLib::File_Riff;
using QuorvintaLib::Riff_Codec;
using QuorvintaLib::StreamCategory;
using QuorvintaLib::Stream_Audio;
using QuorvintaLib::Stream_General;

inline std::unique_ptr<File__Analyze> Make_Riff() { return std::make_unique<File_Riff>(); }

// The fields of a run's streams that the RIFF handlers write, "Kind N: Name = value".
inline std::string Described(const File__Analyze& parser)
{
    std::string out;
    static const char* const general[] = {"Format", "Format_Profile", "Duration", "Title", "Performer", "Copyright",
                                          "Comment", "Description", "Producer", "Producer_Reference", "Encoded_Date",
                                          "Encoded_Library_Settings"};
    static const char* const audio[] = {"Format", "Format_Profile", "CodecID", "Codec", "Codec/CC", "Channel(s)",
                                        "ChannelPositions", "ChannelPositions/String2", "SamplingRate", "BitRate",
                                        "BitRate_Mode", "BitDepth", "Duration", "Delay", "Delay_Source", "StreamSize",
                                        "Format_Settings_Endianness"};
    for (const char* name : general) {
        const std::string value = Field(parser, Stream_General, 0, name);
        if (!value.empty())
            out += std::string("General 0: ") + name + " = " + value + "\n";
    }
    for (std::uint32_t s = 0, n = parser.Count_Items(Stream_Audio); s < n; ++s)
        for (const char* name : audio) {
            const std::string value = Field(parser, Stream_Audio, s, name);
            if (!value.empty())
                out += "Audio " + std::to_string(s) + ": " + name + " = " + value + "\n";
        }
    return out;
}

inline QuorvintaTest::Result_Probe Described_Probe()
{
    return [](const File__Analyze& parser) { return "described\n" + Described(parser); };
}

// What the probe of a run found.
inline std::string Probed(const QuorvintaTest::Feed_Result& run)
{
    const std::size_t at = run.Streams.find("described\n");
    return at == std::string::npos ? std::string() : run.Streams.substr(at + 10);
}

// Runs File_Riff on `input` whole and in every split, checks that all agree, and gives
// the described fields.
inline std::string Describe(const Bytes& input, const QuorvintaTest::Config_Setup& setup = nullptr)
{
    return Probed(QuorvintaTest::Expect_Same_For_Every_Split(Make_Riff, input, setup, Described_Probe()));
}

inline bool Has(const std::string& text, const std::string& line)
{
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// ---- Payload units ----------------------------------------------------------------------

struct Unit {
    std::uint32_t Word = 0;
    std::uint64_t Position = 0;
    std::uint64_t Ordinal = 0;
    std::uint64_t Decode = 0;
    std::uint8_t Marks = 0;
    std::uint64_t Stream = 0; // the parser's own stream id
    Bytes Payload;
};

// Keeps the version-3 payload events it is handed.
struct Unit_Log {
    std::vector<Unit> Units;

    static void Receive(const unsigned char* record, std::uint32_t size, void* user)
    {
        std::uint32_t word = 0;
        std::memcpy(&word, record, 4);
        if (QuorvintaLib::Event_Kind(word) != QuorvintaLib::Event_Kind_Payload
            || QuorvintaLib::Event_Layout_Version(word) != 3 || size < sizeof(QuorvintaLib::Payload_Event))
            return;
        QuorvintaLib::Payload_Event e{};
        std::memcpy(&e, record, sizeof e);
        Unit unit;
        unit.Word = word;
        unit.Position = e.Position;
        unit.Ordinal = e.Frame_Ordinal;
        unit.Decode = e.Decode_Time;
        unit.Marks = e.Marks;
        unit.Stream = e.Level_Count ? e.Level_Ids[e.Level_Count - 1] : 0;
        unit.Payload.assign(e.Payload, e.Payload + e.Payload_Length);
        static_cast<Unit_Log*>(user)->Units.push_back(std::move(unit));
    }

    void Register(QuorvintaLib::Options_PerFile& config)
    {
        const std::string text = "CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Receive))
                                 + ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
        config.Register_Receiver(OrnLib::WideText::Text_Of_Utf8(text));
    }
};

// ---- Recording codec makers ---------------------------------------------------------------

// What the recording parsers saw, in order: "<codec> made <settings>", "<codec> fed N".
inline std::vector<std::string>& Made()
{
    static std::vector<std::string> lines;
    return lines;
}

inline std::string Made_Text()
{
    std::string all;
    for (const std::string& line : Made())
        all += line + "\n";
    return all;
}

inline const char* Codec_Name(Riff_Codec codec)
{
    static const char* const names[] = {"Mpega", "Ac3", "Dts", "Aes3", "Aac", "Pcm", "Adpcm", "Id3v2", "Ogg", "Ogg_Packets",
                                        "Mpegv", "Mpeg4v", "Avc", "Jpeg", "Fraps", "Lagarith", "DvDif", "OtherText", "Id3"};
    return names[std::size_t(codec)];
}

// A parser that takes each block it is fed as one element and notes its size; it
// recognises nothing unless told to, so that its creator keeps feeding it.
class Riff_Recorder : public File__Analyze {
public:
    Riff_Recorder(std::string name, bool recognise) : Name(std::move(name)), Recognise(recognise) {}
    void Read_File_Header() override
    {
        if (Recognise)
            Confirm_Format();
    }
    bool Check_File_Header() override { return true; }
    void Read_Element_Header() override { Set_Element_Total_Size(Element_Length); }
    void Read_Element_Body() override
    {
        Made().push_back(Name + " fed " + std::to_string(Element_Length));
        Pass_Rest_Of_Element();
    }
    std::string Name;
    bool Recognise;
};

// Replaces the RIFF codec makers with recorders for the length of a scope (the Ogg rows
// too unless `keep_ogg`); those of `recognising` recognise their first block.
class Recording_Riff_Makers {
public:
    explicit Recording_Riff_Makers(std::vector<Riff_Codec> recognising = {}, bool keep_ogg = false)
    {
        Made().clear();
        Recognising() = std::move(recognising);
        for (std::size_t i = 0; i < std::size_t(Riff_Codec::Count); ++i)
            Saved[i] = QuorvintaLib::Riff_Codec_Maker_Slot(Riff_Codec(i));
        Install<0>();
        if (keep_ogg)
            for (Riff_Codec codec : {Riff_Codec::Ogg, Riff_Codec::Ogg_Packets})
                QuorvintaLib::Riff_Codec_Maker_Slot(codec) = Saved[std::size_t(codec)];
    }
    ~Recording_Riff_Makers()
    {
        for (std::size_t i = 0; i < std::size_t(Riff_Codec::Count); ++i)
            QuorvintaLib::Riff_Codec_Maker_Slot(Riff_Codec(i)) = Saved[i];
        Made().clear();
    }
    Recording_Riff_Makers(const Recording_Riff_Makers&) = delete;
    Recording_Riff_Makers& operator=(const Recording_Riff_Makers&) = delete;

private:
    static std::vector<Riff_Codec>& Recognising()
    {
        static std::vector<Riff_Codec> codecs;
        return codecs;
    }
    template <Riff_Codec Codec> static File__Analyze* Make(const QuorvintaLib::Riff_Codec_Settings& s)
    {
        std::string line = std::string(Codec_Name(Codec)) + " made";
        if (s.Delay_From_Leading_Bytes)
            line += " delay";
        if (s.Aac_Mode)
            line += " mode " + std::to_string(s.Aac_Mode);
        if (s.Container_Sampling_Rate)
            line += " rate " + std::to_string(s.Container_Sampling_Rate) + " frame " + std::to_string(s.Container_Frame_Size)
                    + " bits " + std::to_string(s.Container_Bits_Per_Sample);
        if (!s.Codec_Id.empty())
            line += " codec " + s.Codec_Id.Encode_Utf8() + " depth " + std::to_string(s.Bit_Depth);
        Made().push_back(line);
        bool recognise = false;
        for (Riff_Codec c : Recognising())
            recognise = recognise || c == Codec;
        return new Riff_Recorder(Codec_Name(Codec), recognise);
    }
    template <std::size_t I> void Install()
    {
        if constexpr (I < std::size_t(Riff_Codec::Count)) {
            QuorvintaLib::Riff_Codec_Maker_Slot(Riff_Codec(I)) = &Make<Riff_Codec(I)>;
            Install<I + 1>();
        }
    }
    std::array<QuorvintaLib::Riff_Codec_Maker, std::size_t(Riff_Codec::Count)> Saved{};
};

} // namespace RiffTest
