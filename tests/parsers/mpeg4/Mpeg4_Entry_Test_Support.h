// Helpers of the sample-entry tests: writers of sample entries and of a track around
// them, and makers that put a recording stand-in in every row of the codec table, so
// that a test sees which parser a track got, with what settings and what it was fed.
#pragma once

#include <sstream>
#include <string>
#include <utility>

#include "parsers/containers/File_Codec_Stand_In.h"
#include "parsers/mpeg4/File_Mpeg4_Descriptors.h"
#include "parsers/mpeg4/File_Mpeg4_TimeCode.h"
#include "parsers/mpeg4/Mpeg4_Codec_Makers.h"
#include "parsers/mpeg4/Mpeg4_Test_Support.h"

namespace Mpeg4Test {

using QuorvintaLib::Mpeg4_Codec;
using QuorvintaLib::Mpeg4_Codec_Settings;

inline const char* Codec_Name(Mpeg4_Codec codec)
{
    static const char* const names[] = {"DvDif", "Mxf",  "Avc", "H263",  "Mpegv", "Mpeg4v", "ProRes", "Vc1",
                                        "Vc3",   "Dirac", "Jpeg", "Png",  "Aac",   "Mpega",  "Ac3",    "Dts",
                                        "Amr",   "Adpcm", "Pcm",  "ChannelGrouping", "Cdp", "Ogg"};
    static_assert(std::size(names) == std::size_t(Mpeg4_Codec::Count));
    return names[std::size_t(codec)];
}

// A stand-in that keeps what it was made with and every byte it was fed.
class Recording_Stand_In : public QuorvintaLib::File_Codec_Stand_In {
public:
    Recording_Stand_In(Mpeg4_Codec codec, const Mpeg4_Codec_Settings& settings)
        : File_Codec_Stand_In(settings.Kind), Codec(codec), Settings(settings)
    {
        Made() += std::string(Codec_Name(codec)) + " ";
    }
    // Every class made since the test began, also parsers made and dropped at once.
    static std::string& Made()
    {
        static std::string made;
        return made;
    }
    void On_Raw_Buffer() override
    {
        Fed.insert(Fed.end(), Buffer + Parse_Offset, Buffer + Parse_Offset + Element_Length);
        Pass_Rest_Of_Element();
    }

    Mpeg4_Codec Codec;
    Mpeg4_Codec_Settings Settings;
    Bytes Fed;
};

// Every row of the codec table makes a Recording_Stand_In for the length of a scope.
class Recording_Makers {
public:
    Recording_Makers() { Install(std::make_index_sequence<std::size_t(Mpeg4_Codec::Count)>()); }
    ~Recording_Makers()
    {
        for (std::size_t i = 0; i < Saved.size(); ++i)
            QuorvintaLib::Mpeg4_Codec_Maker_Slot(Mpeg4_Codec(i)) = Saved[i];
    }
    Recording_Makers(const Recording_Makers&) = delete;
    Recording_Makers& operator=(const Recording_Makers&) = delete;

private:
    template <std::size_t I> static File__Analyze* Make(const Mpeg4_Codec_Settings& settings)
    {
        return new Recording_Stand_In(Mpeg4_Codec(I), settings);
    }
    template <std::size_t... I> void Install(std::index_sequence<I...>)
    {
        ((Saved[I] = QuorvintaLib::Mpeg4_Codec_Maker_Slot(Mpeg4_Codec(I)),
          QuorvintaLib::Mpeg4_Codec_Maker_Slot(Mpeg4_Codec(I)) = &Make<I>),
         ...);
    }
    std::array<QuorvintaLib::Mpeg4_Codec_Maker, std::size_t(Mpeg4_Codec::Count)> Saved{};
};

inline std::string Hex(const Bytes& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// What a parser is: "Aac fed=1190", "Mpeg4 depth=1", "TimeCode rate=25", "plain", ...
inline std::string Parser_Text(const File__Analyze* parser)
{
    if (!parser)
        return "none";
    std::ostringstream o;
    if (const auto* r = dynamic_cast<const Recording_Stand_In*>(parser)) {
        o << Codec_Name(r->Codec) << " fed=" << Hex(r->Fed) << (r->Is_Done() ? " done" : "");
        const Mpeg4_Codec_Settings& s = r->Settings;
        o << " kind=" << s.Kind << (s.Whole_Frames ? " whole" : "") << (s.Avc_Configuration_Next ? " avcC" : "");
        if (s.Aac_Mode)
            o << " aac=" << int(s.Aac_Mode) << "/" << int(s.Aac_Object_Type) << "/" << s.Aac_Sampling_Rate
              << (s.Aac_Pass_After_Raw_Data ? "/pass" : "");
        if (s.Ac3_Dac3_Next || s.Ac3_Dec3_Next)
            o << (s.Ac3_Dac3_Next ? " dac3" : " dec3") << " budget=" << s.Frame_Budget;
        if (s.Group_Channel_Count)
            o << " group=" << int(s.Group_Channel_Position) << "/" << int(s.Group_Channel_Count) << "/"
              << int(s.Group_Bytes_Per_Sample) << "/" << s.Group_Sampling_Rate << "/"
              << (s.Group_First_Stream_Id == QuorvintaLib::All_Ones ? std::string("-")
                                                                     : std::to_string(s.Group_First_Stream_Id))
              << (s.Group_First ? "/shared" : "");
        if (s.Cdp_Final_Cut)
            o << " finalcut dar=" << s.Cdp_Display_Aspect_Ratio;
        return o.str();
    }
    if (const auto* m = dynamic_cast<const QuorvintaLib::File_Mpeg4*>(parser))
        return "Mpeg4 depth=" + std::to_string(m->Nesting_Depth);
    if (const auto* t = dynamic_cast<const QuorvintaLib::File_Mpeg4_TimeCode*>(parser)) {
        o << "TimeCode rate=" << t->FrameRate << (t->NegativeTimes ? " negative" : "");
        return o.str();
    }
    if (dynamic_cast<const QuorvintaLib::File_Mpeg4_Descriptors*>(parser))
        return "Descriptors";
    return parser->Is_Done() ? "plain done" : "plain";
}

// Every word of `expected` is a word of `actual`: "Ac3 dac3" matches "Ac3 fed=103DC0
// kind=2 dac3".
inline ::testing::AssertionResult Has_Words(const std::string& actual, const std::string& expected)
{
    std::istringstream want(expected);
    std::string word;
    const std::string padded = " " + actual + " ";
    while (want >> word)
        if (padded.find(" " + word + " ") == std::string::npos)
            return ::testing::AssertionFailure() << "\"" << word << "\" not in \"" << actual << "\"";
    return ::testing::AssertionSuccess();
}

// The parser of every track and the time-code records, for the comparison of the splits.
inline std::string Track_Parsers(const File__Analyze& parser)
{
    const auto& mpeg4 = dynamic_cast<const QuorvintaLib::File_Mpeg4&>(parser);
    std::ostringstream o;
    for (const auto& [id, track] : mpeg4.Tracks) {
        o << "parser " << id << ": " << Parser_Text(track.Parser.get());
        if (track.TimeCode)
            o << " timecode=" << track.TimeCode->TimeScale << "/" << track.TimeCode->FrameDuration << "/"
              << track.TimeCode->DropFrame << track.TimeCode->H24_Max << track.TimeCode->NegativeTimes;
        o << " demux=" << int(track.Demux_Level) << " multiplier=" << track.stsz_Sample_Multiplier
          << " clap=" << track.CleanAperture_Width << "x" << track.CleanAperture_Height
          << " par=" << track.PixelAspectRatio << " visual=" << track.TimeCode_IsVisual
          << " tc=" << track.IsTimeCode << " file=" << track.File_Name.Encode_Utf8() << "\n";
    }
    o << "must_parse=" << mpeg4.mdat_MustParse << " priority=";
    for (std::uint32_t id : mpeg4.Priority_TrackIDs)
        o << id << ' ';
    o << "\n";
    return o.str();
}

// The parser line of a track in what Track_Parsers gave.
inline std::string Parser_Of(const Mpeg4_Result& r, std::uint32_t id)
{
    const std::string key = "parser " + std::to_string(id) + ": ";
    const std::size_t at = r.Extra.find(key);
    if (at == std::string::npos)
        return "";
    const std::size_t end = r.Extra.find('\n', at);
    return r.Extra.substr(at + key.size(), end - at - key.size());
}

// ---- Writers ----------------------------------------------------------------------------

// A QuickTime sound description of version 0 or 1 (its 16 more bytes zero).
inline Bytes Sound_Entry(const char* code, std::uint16_t channels, std::uint16_t bits, std::uint32_t rate,
                         const Bytes& children = {}, std::uint16_t version = 0)
{
    Bytes body = Cat({Bytes(6, 0), U16(1), U16(version), U16(0), U32(0), U16(channels), U16(bits), U16(0), U16(0),
                      U32(std::uint64_t(rate) << 16)});
    if (version == 1)
        body.resize(body.size() + 16);
    return Atom(code, Cat({body, children}));
}

// Version 2: the rate as a 64-bit float.
inline Bytes Sound_Entry_V2(const char* code, double rate, std::uint32_t channels, std::uint32_t bits,
                            const Bytes& children = {})
{
    std::uint64_t rate_bits;
    std::memcpy(&rate_bits, &rate, 8);
    Bytes body = Cat({Bytes(6, 0), U16(1), U16(2), U16(0), U32(0), U16(3), U16(16), U16(0xFFFE), U16(0),
                      U32(0x10000), U32(72), U64(rate_bits), U32(channels), U32(0x7F000000), U32(bits), U32(0), U32(0),
                      U32(0)});
    return Atom(code, Cat({body, children}));
}

// A QuickTime image description; `tail` follows the fixed part.
inline Bytes Visual_Entry(const char* code, std::uint16_t width, std::uint16_t height, const Bytes& tail = {},
                          std::uint8_t name_length = 0, std::uint16_t colour_table_id = 0xFFFF)
{
    Bytes name(32, 'x');
    name[0] = name_length;
    Bytes body = Cat({Bytes(6, 0), U16(1), U16(0), U16(0), U32(0), U32(0), U32(0), U16(width), U16(height),
                      U32(0x480000), U32(0x480000), U32(0), U16(1), name, U16(24), U16(colour_table_id)});
    return Atom(code, Cat({body, tail}));
}

inline Bytes Stsd(std::initializer_list<Bytes> entries)
{
    Bytes body = U32(entries.size());
    for (const Bytes& e : entries)
        body = Cat({body, e});
    return Full_Atom("stsd", 0, 0, body);
}

// A "tmcd" entry: reserved, flags, time scale, frame duration, frame count, then `tail`
// (the reserved bytes and the children).
inline Bytes Tmcd_Entry(std::uint32_t flags, std::uint32_t scale, std::uint32_t duration, const Bytes& tail)
{
    return Atom("tmcd", Cat({Bytes(6, 0), U16(1), U32(0), U32(flags), U32(scale), U32(duration), U8(25), tail}));
}

// gmhd/tmcd/tcmi of a time-code track, with the tcmi flags.
inline Bytes TimeCode_Media_Header(std::uint32_t flags)
{
    return Atom("gmhd", Atom("tmcd", Full_Atom("tcmi", 0, flags, Cat({Bytes(18, 0), U8(0)}))));
}

// dinf/dref holding one QuickTime alias record of version 2 naming `name` in `directory`
// (none when empty). The file name field starts 50 bytes into the record, the extra data
// 99 bytes after the name's first character.
inline Bytes Alias_Data_Information(std::uint32_t flags, const std::string& name, const std::string& directory)
{
    Bytes record = Cat({Text("appl"), U16(0), U16(2), U16(0), U8(5), Text("Macin"), Bytes(22, 0), U32(0), U16(0),
                        U16(0), U32(0), U8(name.size()), Text(name)});
    record.resize(record.size() + 99 - std::min<std::size_t>(name.size(), 99));
    if (!directory.empty())
        record = Cat({record, U16(0), U16(directory.size()), Text(directory), Bytes(directory.size() % 2, 0)});
    record = Cat({record, U16(2), U16(3), Text("abc"), U8(0), U16(0xFFFF), U16(0)});
    record[4] = std::uint8_t(record.size() >> 8);
    record[5] = std::uint8_t(record.size());
    return Atom("dinf", Full_Atom("dref", 0, 0, Cat({U32(1), Full_Atom("alis", 0, flags, record)})));
}

// A movie of one track (ID 1, or `id`) whose handler is `handler`, with `minf_children`
// before its sample table, which holds `stbl_children`.
inline Bytes Movie_Of_Track(const char* handler, const Bytes& stbl_children, const Bytes& minf_children = {},
                            const Bytes& tkhd = {}, std::uint32_t id = 1, std::uint32_t media_scale = 1000)
{
    const Bytes header = tkhd.empty() ? Tkhd(id, 1000) : tkhd;
    const Bytes track =
        Atom("trak", Cat({header, Atom("mdia", Cat({Mdhd(media_scale, 1000), Hdlr(handler, "Handler"),
                                                   Atom("minf", Cat({minf_children, Atom("stbl", stbl_children)}))}))}));
    return Cat({Ftyp("qt  "), Atom("moov", Cat({Mvhd(1000, 1000), track}))});
}

// Parses with recording makers and the track parsers in the result's Extra.
inline Mpeg4_Result Parse_Recorded(const Bytes& input, const QuorvintaTest::Config_Setup& setup = nullptr,
                                   const Parser_Maker& make = Make_Mpeg4())
{
    Recording_Makers makers;
    return Parse(input, setup, make, Track_Parsers);
}

} // namespace Mpeg4Test
