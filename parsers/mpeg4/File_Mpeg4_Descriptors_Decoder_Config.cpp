// File_Mpeg4_Descriptors: the DecoderConfigDescriptor (ISO/IEC 14496-1 7.2.6.6). Its
// objectTypeIndication names the stream's kind, its format and the codec parser that the
// decoder-specific information and the samples go to; its bit rates give the nominal and
// maximum bit rate.
#include <iterator>

#include "parsers/mpeg4/File_Mpeg4_Descriptors.h"
#include "parsers/mpeg4/Mpeg4_Codec_Makers.h"

namespace QuorvintaLib {

namespace {

// Where a field of a row goes: a named kind at the position of the stream created last,
// or (Last) the stream created last, whatever its kind.
enum class Target : std::uint8_t { None, Last, Video, Audio, Text };

// The parser a row makes; Descriptors is a nested descriptor parser (a system stream).
enum class Row_Parser : std::uint8_t { None, Codec, Descriptors };

struct Object_Type_Row {
    std::uint8_t Id;
    StreamCategory Kind;          // the kind of the stream when the creator gave none
    Target Format_Target;
    const char16_t* Format;
    const char16_t* Profile;      // nullptr: none
    const char16_t* Version;
    Target Codec_Target;
    const char16_t* Codec;
    bool Narrowband_Speech;       // "SamplingRate" 8000 and one channel
    Row_Parser Makes;
    Mpeg4_Codec Codec_Class;
    bool Whole_Frames;
    bool Avc_Configuration_Next;
};

constexpr auto V = Target::Video;
constexpr auto A = Target::Audio;
constexpr auto L = Target::Last;
constexpr auto Video = Stream_Video;
constexpr auto Audio = Stream_Audio;
constexpr auto No_Kind = Stream_None;
constexpr auto P = Row_Parser::Codec;
constexpr auto N = Row_Parser::None;
constexpr auto Any_Codec = Mpeg4_Codec::Count;

// objectTypeIndication values (ISO/IEC 14496-1 table 5 and the MP4 registration
// authority); every other value describes nothing.
constexpr Object_Type_Row Object_Types[] = {
    {0x01, No_Kind, L, u"System", nullptr, nullptr, L, u"System", false, Row_Parser::Descriptors, Any_Codec, false, false},
    {0x02, No_Kind, L, u"System Core", nullptr, nullptr, L, u"System Core", false, N, Any_Codec, false, false},
    {0x08, Stream_Text, Target::Text, u"Streaming Text", nullptr, nullptr, Target::None, nullptr, false, N, Any_Codec, false, false},
    {0x20, Video, V, u"MPEG-4 Visual", nullptr, nullptr, V, u"MPEG-4V", false, P, Mpeg4_Codec::Mpeg4v, false, false},
    {0x21, Video, V, u"AVC", nullptr, nullptr, V, u"H264", false, P, Mpeg4_Codec::Avc, false, true},
    {0x40, Audio, A, u"AAC", nullptr, nullptr, A, u"AAC", false, P, Mpeg4_Codec::Aac, false, false},
    {0x60, Video, V, u"MPEG Video", u"Simple", u"Version 2", V, u"MPEG-2V", false, P, Mpeg4_Codec::Mpegv, true, false},
    {0x61, Video, V, u"MPEG Video", u"Main", u"Version 2", V, u"MPEG-2V", false, P, Mpeg4_Codec::Mpegv, true, false},
    {0x62, Video, V, u"MPEG Video", u"SNR", u"Version 2", V, u"MPEG-2V", false, P, Mpeg4_Codec::Mpegv, true, false},
    {0x63, Video, V, u"MPEG Video", u"Spatial", u"Version 2", V, u"MPEG-2V", false, P, Mpeg4_Codec::Mpegv, true, false},
    {0x64, Video, V, u"MPEG Video", u"High", u"Version 2", V, u"MPEG-2V", false, P, Mpeg4_Codec::Mpegv, true, false},
    {0x65, Video, V, u"MPEG Video", u"4:2:2", u"Version 2", V, u"MPEG-2V", false, P, Mpeg4_Codec::Mpegv, true, false},
    {0x66, Audio, A, u"AAC", u"Main", nullptr, A, u"AAC", false, P, Mpeg4_Codec::Aac, false, false},
    {0x67, Audio, A, u"AAC", u"LC", nullptr, A, u"AAC", false, P, Mpeg4_Codec::Aac, false, false},
    {0x68, Audio, A, u"AAC", u"SSR", nullptr, A, u"AAC", false, P, Mpeg4_Codec::Aac, false, false},
    {0x69, Audio, A, u"MPEG Audio", u"Layer 3", u"Version 2", A, u"MPEG-2A L3", false, P, Mpeg4_Codec::Mpega, false, false},
    {0x6A, Video, V, u"MPEG Video", nullptr, u"Version 1", V, u"MPEG-1V", false, P, Mpeg4_Codec::Mpegv, true, false},
    {0x6B, Audio, A, u"MPEG Audio", nullptr, u"Version 1", A, u"MPEG-1A", false, P, Mpeg4_Codec::Mpega, false, false},
    {0x6C, Video, V, u"JPEG", nullptr, nullptr, V, u"JPEG", false, P, Mpeg4_Codec::Jpeg, false, false},
    {0x6D, Video, V, u"PNG", nullptr, nullptr, V, u"PNG", false, P, Mpeg4_Codec::Png, false, false},
    {0x6E, Video, V, u"MPEG Video", nullptr, nullptr, V, u"MPEG-4V", false, N, Any_Codec, false, false},
    {0xA0, Audio, A, u"EVRC", nullptr, nullptr, A, u"EVRC", true, N, Any_Codec, false, false},
    {0xA1, Audio, A, u"SMV", nullptr, nullptr, A, u"SMV", true, N, Any_Codec, false, false},
    {0xA2, No_Kind, L, u"3GPP2", nullptr, nullptr, V, u"MPEG-4V", false, N, Any_Codec, false, false},
    {0xA3, Video, V, u"VC-1", nullptr, nullptr, V, u"VC-1", false, P, Mpeg4_Codec::Vc1, false, false},
    {0xA4, Video, V, u"Dirac", nullptr, nullptr, V, u"Dirac", false, P, Mpeg4_Codec::Dirac, false, false},
    {0xA5, Audio, A, u"AC-3", nullptr, nullptr, A, u"AC3", false, P, Mpeg4_Codec::Ac3, false, false},
    {0xA6, Audio, A, u"E-AC-3", nullptr, nullptr, A, u"AC3+", false, P, Mpeg4_Codec::Ac3, false, false},
    {0xA9, Audio, A, u"DTS", nullptr, nullptr, A, u"DTS", false, P, Mpeg4_Codec::Dts, false, false},
    {0xAA, Audio, A, u"DTS", u"HRA", nullptr, A, u"DTS-HD", false, P, Mpeg4_Codec::Dts, false, false},
    {0xAB, Audio, A, u"DTS", u"MA", nullptr, A, u"DTS-HD", false, P, Mpeg4_Codec::Dts, false, false},
    {0xAC, Audio, A, u"DTS", u"Express", nullptr, A, u"DTS Express", false, P, Mpeg4_Codec::Dts, false, false},
    {0xD1, Audio, A, u"EVRC", nullptr, nullptr, A, u"EVRC", true, N, Any_Codec, false, false},
    {0xD3, Audio, A, u"AC-3", nullptr, nullptr, A, u"AC3", false, P, Mpeg4_Codec::Ac3, false, false},
    {0xD4, Audio, A, u"DTS", nullptr, nullptr, A, u"DTS", false, P, Mpeg4_Codec::Dts, false, false},
    {0xDD, No_Kind, L, u"Ogg", nullptr, nullptr, L, u"Ogg", false, P, Mpeg4_Codec::Ogg, false, false},
    {0xDE, No_Kind, L, u"Ogg", nullptr, nullptr, L, u"Ogg", false, P, Mpeg4_Codec::Ogg, false, false},
    {0xE1, Audio, A, u"QCELP", nullptr, nullptr, A, u"QCELP", true, N, Any_Codec, false, false},
};

const Object_Type_Row* Row_Of(std::uint8_t id)
{
    for (const Object_Type_Row& row : Object_Types)
        if (row.Id == id)
            return &row;
    return nullptr;
}

// "Format" replaces what the stream has for the system and visual object types only.
bool Format_Replaces(std::uint8_t id) { return id == 0x01 || id == 0x02 || id == 0x08 || id == 0x20 || id == 0x21; }

} // namespace

void File_Mpeg4_Descriptors::Read_Decoder_Config()
{
    std::uint8_t object_type, stream_type_and_flags;
    std::uint32_t buffer_size, max_bitrate, avg_bitrate;
    Take_U8(object_type);
    ObjectTypeId = object_type;
    Take_U8(stream_type_and_flags); // streamType 6, upStream 1, reserved 1
    Take_U24_BE(buffer_size);       // bufferSizeDB
    Take_U32_BE(max_bitrate);
    Take_U32_BE(avg_bitrate);
    if (!Current_Element_Is_Sound())
        return;
    const std::uint8_t stream_type = stream_type_and_flags >> 2;
    const Object_Type_Row* row = Row_Of(object_type);

    if (KindOfStream == Stream_None && row)
        KindOfStream = row->Kind;
    if (KindOfStream == Stream_None)
        Create_Stream(Stream_None); // what addresses the stream created last goes nowhere
    else if (Count_Items(KindOfStream) == 0)
        Create_Stream(KindOfStream);

    // A field goes to the stream created last, or to the stream of the named kind at the
    // same position; a kind that has no such stream here takes nothing.
    auto put = [this](Target target, const char* name, const WideText& value, bool replace) {
        StreamCategory kind = Last_Kind;
        if (target == Target::Video)
            kind = Stream_Video;
        else if (target == Target::Audio)
            kind = Stream_Audio;
        else if (target == Target::Text)
            kind = Stream_Text;
        if (target == Target::None || kind >= Stream_None || Last_Position < 0
            || Count_Items(kind) <= std::uint32_t(Last_Position))
            return;
        Put_Field_Named(kind, std::uint32_t(Last_Position), name, value, replace);
    };

    if (row) {
        put(row->Format_Target, "Format", row->Format, Format_Replaces(object_type));
        if (row->Version)
            put(row->Format_Target, "Format_Version", row->Version, false);
        if (row->Profile)
            put(row->Format_Target, "Format_Profile", row->Profile, false);
        if (row->Narrowband_Speech) {
            put(row->Format_Target, "SamplingRate", u"8000", true);
            put(row->Format_Target, "Channel(s)", u"1", true);
        }
        if (row->Codec)
            put(row->Codec_Target, "Codec", row->Codec, false);
    }
    const WideText id_text = WideText::Text_Of_U8(object_type, 16);
    put(Target::Last, "CodecID", id_text, true);
    put(Target::Last, "Codec/CC", id_text, true);

    // Some writers put 4096 in all three fields: no bit rate is known.
    if (avg_bitrate != 0 && !(buffer_size == 4096 && max_bitrate == 4096 && avg_bitrate == 4096)) {
        put(Target::Last, "BitRate_Nominal", WideText::Text_Of_U32(avg_bitrate), false);
        if (double(max_bitrate) > double(avg_bitrate) * 1.005) {
            put(Target::Last, "BitRate_Mode", u"VBR", false);
            put(Target::Last, "BitRate_Maximum", WideText::Text_Of_U32(max_bitrate), false);
        } else {
            put(Target::Last, "BitRate_Mode", u"CBR", false);
        }
    }

    delete Parser;
    Parser = nullptr;
    if (row && row->Makes == Row_Parser::Codec) {
        Mpeg4_Codec_Settings settings;
        settings.Kind = KindOfStream;
        settings.Whole_Frames = row->Whole_Frames;
        settings.Avc_Configuration_Next = row->Avc_Configuration_Next;
        // The decoder-specific information is the whole record, its version byte included.
        settings.Avc_Record_Versioned = row->Avc_Configuration_Next;
        Parser = Make_Mpeg4_Codec_Parser(row->Codec_Class, settings);
    } else if (row && row->Makes == Row_Parser::Descriptors && stream_type == 1 && Nesting_Depth < Nesting_Limit) {
        // An object descriptor stream, described by its own descriptors; a crafted one
        // that nests again and again stops at the limit.
        auto* nested = new File_Mpeg4_Descriptors;
        nested->Nesting_Depth = std::uint8_t(Nesting_Depth + 1);
        Parser = nested;
    }
    if (Parser)
        Start_Parser();
    else
        Element_Id = All_Ones;
    Stay_In_Element = true;
}

} // namespace QuorvintaLib
