// File_Aes3: what a SMPTE 337M burst carries once its header is read (the data-type
// dispatch to the payload parsers), the repacking of non-native word forms for a nested
// File_Aes3, SMPTE 331M AES3 elements (MXF) and SMPTE 302M payloads turned into PCM.
#include "parsers/audio/File_Aes3.h"

#include <cstring>

#include "parsers/audio/Audio_Frame_Steps.h"
#include "parsers/audio/File_Aac.h"
#include "parsers/audio/File_Ac3.h"
#include "parsers/audio/File_DolbyE.h"
#include "parsers/audio/File_Dts.h"
#include "parsers/audio/File_Mpega.h"

namespace QuorvintaLib {

namespace {

constexpr Aes3_Data_Type Data_Types[32] = {
    {Stream_None, u"", Aes3_Payload::None},                     // 0
    {Stream_Audio, u"AC-3", Aes3_Payload::Ac3},                 // 1
    {Stream_None, u"Time stamp", Aes3_Payload::None},           // 2
    {Stream_None, u"Pause", Aes3_Payload::None},                // 3
    {Stream_Audio, u"MPEG Audio", Aes3_Payload::Mpega},         // 4 MPEG-1 layer 1
    {Stream_Audio, u"MPEG Audio", Aes3_Payload::Mpega},         // 5 MPEG-1 layer 2 or 3
    {Stream_Audio, u"MPEG Audio", Aes3_Payload::Mpega},         // 6 MPEG-2 extension
    {Stream_None, u"AAC", Aes3_Payload::Aac_Adts},              // 7
    {Stream_Audio, u"MPEG Audio", Aes3_Payload::Mpega},         // 8 MPEG-2 layer 1 low rate
    {Stream_Audio, u"MPEG Audio", Aes3_Payload::Mpega},         // 9 MPEG-2 layer 2 or 3 low rate
    {Stream_None, u"AAC", Aes3_Payload::Aac_Default},           // 10
    {Stream_None, u"AAC", Aes3_Payload::Aac_Default},           // 11
    {Stream_None, u"", Aes3_Payload::None},                     // 12
    {Stream_None, u"", Aes3_Payload::None},                     // 13
    {Stream_None, u"", Aes3_Payload::None},                     // 14
    {Stream_None, u"", Aes3_Payload::None},                     // 15
    {Stream_None, u"E-AC-3", Aes3_Payload::Ac3},                // 16
    {Stream_None, u"", Aes3_Payload::None},                     // 17
    {Stream_None, u"", Aes3_Payload::None},                     // 18
    {Stream_None, u"AAC", Aes3_Payload::Aac_Adts},              // 19
    {Stream_None, u"", Aes3_Payload::None},                     // 20
    {Stream_None, u"E-AC-3", Aes3_Payload::Ac3},                // 21
    {Stream_None, u"", Aes3_Payload::None},                     // 22
    {Stream_None, u"", Aes3_Payload::None},                     // 23
    {Stream_None, u"", Aes3_Payload::None},                     // 24
    {Stream_None, u"", Aes3_Payload::None},                     // 25
    {Stream_None, u"Utility", Aes3_Payload::None},              // 26
    {Stream_Menu, u"KLV", Aes3_Payload::None},                  // 27
    {Stream_Audio, u"Dolby E", Aes3_Payload::DolbyE},           // 28
    {Stream_Text, u"Captioning", Aes3_Payload::None},           // 29
    {Stream_None, u"User defined", Aes3_Payload::None},         // 30
    {Stream_None, u"", Aes3_Payload::None},                     // 31
};

// SMPTE 302M sends every byte least significant bit first.
constexpr std::array<std::uint8_t, 256> Make_Bit_Reversal()
{
    std::array<std::uint8_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned r = 0;
        for (unsigned b = 0; b < 8; ++b)
            if (i & (1u << b))
                r |= 0x80u >> b;
        table[i] = std::uint8_t(r);
    }
    return table;
}
constexpr std::array<std::uint8_t, 256> Reversed = Make_Bit_Reversal();

void Put_Le(std::vector<std::uint8_t>& out, std::uint32_t value, unsigned bytes)
{
    for (unsigned i = 0; i < bytes; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

// The two samples of one SMPTE 302M pair of `code` (0 16-bit in 5 bytes, 1 20-bit in 6,
// 2 24-bit in 7), little-endian: 16-bit samples in 2 bytes each, the others in 3 (20-bit
// samples in the upper bits).
void Convert_302m_Pair(const std::uint8_t* b, std::uint8_t code, std::vector<std::uint8_t>& out)
{
    switch (code) {
    case 0:
        Put_Le(out, std::uint32_t(Reversed[b[1]]) << 8 | Reversed[b[0]], 2);
        Put_Le(out, std::uint32_t(Reversed[b[4] & 0xF0]) << 12 | std::uint32_t(Reversed[b[3]]) << 4 | Reversed[b[2]] >> 4,
               2);
        break;
    case 1:
        Put_Le(out,
               std::uint32_t(Reversed[b[2] & 0xF0]) << 20 | std::uint32_t(Reversed[b[1]]) << 12
                   | std::uint32_t(Reversed[b[0]]) << 4,
               3);
        Put_Le(out,
               std::uint32_t(Reversed[b[5] & 0xF0]) << 20 | std::uint32_t(Reversed[b[4]]) << 12
                   | std::uint32_t(Reversed[b[3]]) << 4,
               3);
        break;
    default:
        Put_Le(out, std::uint32_t(Reversed[b[2]]) << 16 | std::uint32_t(Reversed[b[1]]) << 8 | Reversed[b[0]], 3);
        Put_Le(out,
               std::uint32_t(Reversed[b[6] & 0xF0]) << 20 | std::uint32_t(Reversed[b[5]]) << 12
                   | std::uint32_t(Reversed[b[4]]) << 4 | Reversed[b[3] & 0x0F] >> 4,
               3);
        break;
    }
}

// One group of a non-native word form repacked to native big-endian data.
struct Repack_Rule {
    std::uint8_t Container_Bits;
    std::uint8_t Stream_Bits;
    char Endianness;
    std::uint8_t In;  // input bytes per group
    std::uint8_t Out; // output bytes per group
    void (*Convert)(const std::uint8_t* b, std::uint8_t* o);
};
constexpr Repack_Rule Repack_Rules[] = {
    {16, 16, 'L', 4, 4, [](const std::uint8_t* b, std::uint8_t* o) { o[0] = b[1], o[1] = b[0], o[2] = b[3], o[3] = b[2]; }},
    {24, 16, 'L', 6, 4, [](const std::uint8_t* b, std::uint8_t* o) { o[0] = b[2], o[1] = b[1], o[2] = b[5], o[3] = b[4]; }},
    {24, 24, 'L', 6, 6,
     [](const std::uint8_t* b, std::uint8_t* o) {
         o[0] = b[2], o[1] = b[1], o[2] = b[0], o[3] = b[5], o[4] = b[4], o[5] = b[3];
     }},
    {24, 20, 'L', 6, 5,
     [](const std::uint8_t* b, std::uint8_t* o) {
         o[0] = b[2], o[1] = b[1], o[2] = std::uint8_t((b[0] & 0xF0) | (b[5] >> 4));
         o[3] = std::uint8_t(b[5] << 4 | b[4] >> 4), o[4] = std::uint8_t(b[4] << 4 | b[3] >> 4);
     }},
    {32, 16, 'L', 8, 4, [](const std::uint8_t* b, std::uint8_t* o) { o[0] = b[3], o[1] = b[2], o[2] = b[7], o[3] = b[6]; }},
    {32, 20, 'L', 8, 5,
     [](const std::uint8_t* b, std::uint8_t* o) {
         o[0] = b[3], o[1] = b[2], o[2] = std::uint8_t((b[1] & 0xF0) | (b[7] >> 4));
         o[3] = std::uint8_t(b[7] << 4 | b[6] >> 4), o[4] = std::uint8_t(b[6] << 4 | b[5] >> 4);
     }},
    {32, 24, 'L', 8, 6,
     [](const std::uint8_t* b, std::uint8_t* o) {
         o[0] = b[3], o[1] = b[2], o[2] = b[1], o[3] = b[7], o[4] = b[6], o[5] = b[5];
     }},
    {24, 16, 'B', 6, 4, [](const std::uint8_t* b, std::uint8_t* o) { o[0] = b[0], o[1] = b[1], o[2] = b[3], o[3] = b[4]; }},
    {24, 20, 'B', 6, 5,
     [](const std::uint8_t* b, std::uint8_t* o) {
         o[0] = b[0], o[1] = b[1], o[2] = std::uint8_t((b[2] & 0xF0) | (b[3] >> 4));
         o[3] = std::uint8_t(b[3] << 4 | b[4] >> 4), o[4] = std::uint8_t(b[4] << 4 | b[5] >> 4);
     }},
    {32, 16, 'B', 8, 4, [](const std::uint8_t* b, std::uint8_t* o) { o[0] = b[0], o[1] = b[1], o[2] = b[4], o[3] = b[5]; }},
    {32, 20, 'B', 8, 5,
     [](const std::uint8_t* b, std::uint8_t* o) {
         o[0] = b[0], o[1] = b[1], o[2] = std::uint8_t((b[2] & 0xF0) | (b[4] >> 4));
         o[3] = std::uint8_t(b[4] << 4 | b[5] >> 4), o[4] = std::uint8_t(b[5] << 4 | b[6] >> 4);
     }},
    {32, 24, 'B', 8, 6,
     [](const std::uint8_t* b, std::uint8_t* o) {
         o[0] = b[0], o[1] = b[1], o[2] = b[2], o[3] = b[4], o[4] = b[5], o[5] = b[6];
     }},
};

// IEC 61937-5 carries DTS in data types 11 to 13 (512, 1024 and 2048 samples a burst),
// where SMPTE 338M has MPEG-4 AAC (11) and nothing: a payload that begins with a DTS core
// sync word, in any of its word forms (ETSI TS 102 114 5.3), is DTS.
bool Is_Dts_Payload(std::uint8_t data_type, const std::uint8_t* b, std::uint64_t length)
{
    if (data_type < 11 || data_type > 13 || length < 4)
        return false;
    constexpr std::uint8_t Syncs[4][4] = {
        {0x7F, 0xFE, 0x80, 0x01}, {0xFE, 0x7F, 0x01, 0x80}, {0x1F, 0xFF, 0xE8, 0x00}, {0xFF, 0x1F, 0x00, 0xE8}};
    for (const auto& sync : Syncs)
        if (std::memcmp(b, sync, 4) == 0)
            return true;
    return false;
}

// A field holding a number: its value, 0 when empty or not a number.
double Number_Field(const File__Analyze& parser, StreamCategory kind, const char* name)
{
    return parser.Read_Field_Named(kind, 0, name).Parse_F64();
}

} // namespace

const Aes3_Data_Type& Aes3DataType_Table(std::uint8_t data_type) { return Data_Types[data_type & 0x1F]; }

// ---- Payload parser and times ----------------------------------------------------------------

void File_Aes3::Make_Payload_Parser(const std::uint8_t* payload, std::uint64_t length)
{
    if (Is_Dts_Payload(Data_Type, payload, length)) {
        Payload_Parser = std::make_unique<File_Dts>();
        Payload_Parser->Frame_Budget = 2;
        Feed_Start_Child(Payload_Parser.get(), this, Input_Size);
        return;
    }
    switch (Aes3DataType_Table(Data_Type).Parser) {
    case Aes3_Payload::Ac3: {
        auto parser = std::make_unique<File_Ac3>();
        parser->Frame_Budget = 2;
        Payload_Parser = std::move(parser);
        break;
    }
    case Aes3_Payload::Mpega:
        Payload_Parser = std::make_unique<File_Mpega>();
        break;
    case Aes3_Payload::Aac_Adts: {
        auto parser = std::make_unique<File_Aac>();
        parser->Input_Mode = 4;
        Payload_Parser = std::move(parser);
        break;
    }
    case Aes3_Payload::Aac_Default:
        Payload_Parser = std::make_unique<File_Aac>();
        break;
    case Aes3_Payload::DolbyE:
        Payload_Parser = std::make_unique<File_DolbyE>();
        break;
    case Aes3_Payload::None:
        return;
    }
    Feed_Start_Child(Payload_Parser.get(), this, Input_Size);
}

void File_Aes3::Take_Child_Times(const File__Analyze& child)
{
    const std::uint64_t child_duration = child.Frame_Info.Frame_Duration;
    if (child_duration != All_Ones && child_duration != Frame_Info.Frame_Duration)
        Frame_Info.Frame_Duration = child_duration;
    if (Frame_Info.Frame_Duration != All_Ones) {
        if (Frame_Info.Decode_Time != All_Ones)
            Frame_Info.Decode_Time = Sat_Add(Frame_Info.Decode_Time, Frame_Info.Frame_Duration);
    } else if (child.Frame_Info.Decode_Time == All_Ones) {
        Frame_Info.Decode_Time = All_Ones;
    } else {
        Frame_Info = child.Frame_Info;
    }
}

void File_Aes3::Emit_Whole_Payload(const std::uint8_t* bytes, std::uint64_t length)
{
    // The payload is this level's own: its events carry no element id.
    const std::uint64_t id = Element_Id;
    Element_Id = All_Ones;
    Emit_Demux_Event(length, bytes, 0);
    Element_Id = id;
}

// ---- Native bursts --------------------------------------------------------------------------

void File_Aes3::Read_Burst_Payload()
{
    // Pa and Pb, Pc (data stream number 3 bits, data type dependent 5, error flag 1,
    // data mode 2, data type 5, then the extension of 20- and 24-bit words), Pd.
    const std::uint64_t word_bits = Stream_Bits;
    const std::uint64_t preamble = word_bits * 4 / 8;
    if (Element_Length < preamble) {
        Element_Cursor = Element_Length;
        return;
    }
    const std::uint8_t* p = Buffer + Parse_Offset;
    std::uint32_t pc = 0;
    {
        // Pc: the third word, most significant bit first.
        const std::uint64_t bit = word_bits * 2;
        const std::uint64_t byte = bit / 8;
        const std::uint32_t raw = std::uint32_t(p[byte]) << 16 | std::uint32_t(p[byte + 1]) << 8 | p[byte + 2];
        pc = (raw >> (24 - (bit % 8) - 16)) & 0xFFFF; // the first 16 bits of Pc
    }
    const std::uint8_t data_type = std::uint8_t(pc & 0x1F);
    if (Data_Type == 255)
        Data_Type = data_type;
    Element_Cursor = preamble;

    if (!Payload_Parser) {
        Make_Payload_Parser(p + Element_Cursor, Element_Length - Element_Cursor);
        if (!Payload_Parser) {
            Enough_Seen();
            return;
        }
    } else if (dynamic_cast<File_Aes3*>(Payload_Parser.get())) {
        Element_Cursor = Element_Length; // a native burst among repacked ones
        return;
    }

    const std::uint64_t payload = Element_Length - Element_Cursor;
    // A burst of AAC in ADTS holds one frame (IEC 61937-6), its payload made up to whole
    // words: the pad byte after an odd-sized frame (which muxers count in Pd too) is no
    // part of the stream, and would keep the frames from chaining.
    std::uint64_t frame = payload;
    if (Aes3DataType_Table(Data_Type).Parser == Aes3_Payload::Aac_Adts) {
        const std::uint64_t adts = File_Aac::Adts_Frame_Length(p + Element_Cursor, payload);
        if (adts >= 7 && adts < payload && payload - adts < (std::uint64_t(Stream_Bits) + 7) / 8)
            frame = adts;
    }
    if (Sampling_Rate != 0 && Block_Align != 0)
        Frame_Info.Frame_Duration =
            Round_Half_Up(double(payload) * 1e9 / (double(Block_Align) * double(Sampling_Rate)));
    Frame_Info.Show_Time = Frame_Info.Decode_Time;
    Emit_Whole_Payload(p + Element_Cursor, frame);
    Burst_Payload_Bytes = payload;

    File__Analyze& child = *Payload_Parser;
    child.Frame_Info_Next = Frame_Info;
    Feed_Bytes_Child(&child, this, p + Element_Cursor, std::size_t(frame));
    Take_Child_Times(child);
    Count_Audio_Frame(*this);

    if (!Is_Populated() && child.Is_Populated()) {
        Absorb_Parser_Streams(&child);
        const double overall = Number_Field(child, Stream_General, "OverallBitRate");
        const std::uint64_t half_word = word_bits / 2;
        // An empty burst gives no carriage rate: its size is all preamble.
        if (overall > 0 && Element_Length > half_word) {
            const double carriage = overall * double(Element_Length) / double(Element_Length - half_word);
            Put_Field_Named(Stream_General, 0, "OverallBitRate",
                            WideText::Text_Of_U64(Round_Half_Up(overall)) + u" / "
                                + WideText::Text_Of_U64(Round_Half_Up(carriage)));
        }
        Take_Burst_Rate(child);
        Populate_Streams();
    }
    if (child.Is_Done())
        Enough_Seen();
    Element_Cursor = Element_Length;
}

void File_Aes3::Take_Burst_Rate(const File__Analyze& payload_parser)
{
    if (Burst_Rate > 0)
        return;
    if (const auto* nested = dynamic_cast<const File_Aes3*>(&payload_parser)) {
        Burst_Rate = nested->Burst_Rate;
        return;
    }
    const double bit_rate = Number_Field(payload_parser, Stream_Audio, "BitRate");
    if (bit_rate > 0 && Burst_Payload_Bytes > 0)
        Burst_Rate = bit_rate / (double(Burst_Payload_Bytes) * 8);
    else if (Frame_Info.Frame_Duration != All_Ones && Frame_Info.Frame_Duration != 0)
        Burst_Rate = 1e9 / double(Frame_Info.Frame_Duration); // one frame a burst (VBR payloads)
}

// ---- Other word forms ----------------------------------------------------------------------

void File_Aes3::Repack_Burst()
{
    const std::uint64_t size = Element_Length;
    const std::uint8_t* in = Buffer + Parse_Offset;
    Frame_Info.Show_Time = Frame_Info.Decode_Time;
    if (Sampling_Rate != 0 && Block_Align != 0)
        Frame_Info.Frame_Duration = Round_Half_Up(double(size) * 1e9 / (double(Block_Align) * double(Sampling_Rate)));
    Emit_Whole_Payload(in, size);

    const Repack_Rule* rule = nullptr;
    for (const Repack_Rule& r : Repack_Rules)
        if (r.Container_Bits == Container_Bits && r.Stream_Bits == Stream_Bits && r.Endianness == Endianness)
            rule = &r;
    std::uint64_t converted = 0;
    if (rule) {
        Converted.resize(std::size_t(size));
        const std::uint64_t groups = size / rule->In;
        for (std::uint64_t g = 0; g < groups; ++g)
            rule->Convert(in + g * rule->In, Converted.data() + g * rule->Out);
        converted = groups * rule->Out;
        // A trailing word of its own (an odd number of words) is converted with a zero
        // word after it: 16-bit words give its 2 bytes, the others the whole group.
        const std::uint64_t rest = size - groups * rule->In;
        if (rest * 2 >= rule->In) {
            std::uint8_t group[8] = {};
            std::memcpy(group, in + groups * rule->In, std::size_t(rest));
            Converted.resize(std::size_t(converted + rule->Out));
            rule->Convert(group, Converted.data() + converted);
            converted += rule->In == 4 ? 2 : rule->Out;
        }
    }
    if (converted == 0) {
        Element_Cursor = Element_Length;
        Enough_Seen();
        return;
    }
    Feed_Nested(Converted.data(), std::size_t(converted));
}

void File_Aes3::Feed_Nested(const std::uint8_t* bytes, std::size_t count)
{
    if (!Payload_Parser) {
        auto nested = std::make_unique<File_Aes3>();
        nested->Is_Nested = true;
        nested->Nesting_Depth = std::uint8_t(Nesting_Depth + 1);
        if (Sampling_Rate != 0)
            nested->Sampling_Rate = Sampling_Rate;
        if (From_Smpte302)
            Hand_Frame_Cutting_To(*nested);
        // Its positions are those of the converted bytes.
        Feed_Start_Child(nested.get(), this, All_Ones);
        Payload_Parser = std::move(nested);
    }
    auto* const nested_parser = dynamic_cast<File_Aes3*>(Payload_Parser.get());
    if (!nested_parser) {
        Element_Cursor = Element_Length; // a repacked burst among native ones
        return;
    }
    File_Aes3& nested = *nested_parser;
    const std::uint64_t size = Element_Length;
    Element_Cursor = 0;
    nested.Frame_Info_Next = Frame_Info;
    Feed_Bytes_Child(&nested, this, bytes, count, true);
    Take_Child_Times(nested);
    Element_Cursor = Element_Length;
    if (!From_Smpte302) {
        ++Frame_Count_This_Block;
        ++Frame_Count;
        if (Frame_Number != All_Ones)
            ++Frame_Number;
    }
    if (!Is_Populated() && nested.Is_Populated()) {
        Absorb_Parser_Streams(&nested);
        // The first rate of the nested parser's list is that of the repacked bytes:
        // scaled back to the bytes of this parser's words.
        const WideText overall = nested.Read_Field_Named(Stream_General, 0, "OverallBitRate");
        if (!overall.empty() && count != 0) {
            WideText first = overall;
            WideText rest;
            const std::size_t cut = overall.find(u" / ");
            if (cut != WideText::npos) {
                first = overall.substr(0, cut);
                rest = overall.substr(cut);
            }
            const double scaled = first.Parse_F64() * double(size) / double(count);
            Put_Field_Named(Stream_General, 0, "OverallBitRate", WideText::Text_Of_U64(Round_Half_Up(scaled)) + rest,
                            true);
        }
        Take_Burst_Rate(nested);
        Populate_Streams();
        if (!From_Smpte302)
            Enough_Seen();
    }
}

// ---- SMPTE 331M AES3 elements ------------------------------------------------------------------

void File_Aes3::Read_Mxf_Element()
{
    const std::uint64_t size = Element_Length;
    const std::uint8_t* p = Buffer + Parse_Offset;
    Element_Cursor = Element_Length;
    if (size < 4)
        return;
    // Header: validity, reserved and sequence bits; the sample count (16-bit
    // little-endian, not needed: the element's size tells); the channel-valid flags.
    const std::uint8_t channels_valid = p[3];
    const bool out16 = Quantization_Bits == 16;
    Smpte302_Bits_Code = out16 ? 0 : 2;
    Converted.clear();
    for (std::uint64_t at = 4; at + 32 <= size; at += 32)
        for (unsigned c = 0; c < 8; ++c) {
            if (!(channels_valid & (1u << c)))
                continue;
            const std::uint8_t* w = p + at + 4 * c;
            const std::uint32_t word = std::uint32_t(w[0]) | std::uint32_t(w[1]) << 8 | std::uint32_t(w[2]) << 16
                                       | std::uint32_t(w[3]) << 24;
            const std::uint32_t audio = (word >> 4) & 0xFFFFFF; // AES3 subframe bits 4 to 27
            if (out16)
                Put_Le(Converted, audio >> 8, 2);
            else
                Put_Le(Converted, audio, 3);
        }
    std::uint64_t duration = All_Ones;
    if (Sampling_Rate != 0) {
        duration = Round_Half_Up(double((size - 4) / 4) * 1e9 / (double(Sampling_Rate) * 8));
        Frame_Info.Frame_Duration = duration;
    }
    Emit_Whole_Payload(Converted.data(), Converted.size());
    ++Frame_Count_This_Block;
    if (Frame_Number != All_Ones)
        ++Frame_Number;
    if (duration != All_Ones)
        Advance_Frame_Times(*this, duration);

    if (!Is_Recognised()) {
        Confirm_Format();
        Create_Stream(Stream_Audio);
        Put_Field_Named(Stream_Audio, 0, "Format", u"PCM");
        Put_Field_Named_U32(Stream_Audio, 0, "Channel(s)", std::uint32_t(__builtin_popcount(channels_valid)));
    }
}

// ---- SMPTE 302M ---------------------------------------------------------------------------------

// The PCM of one SMPTE 302M payload, as demux delivers it (20-bit samples cut to 16 bits
// on request).
void File_Aes3::Emit_Smpte302_Pcm(std::uint8_t bits_code)
{
    if (bits_code == 1 && Config && Config->Read_Demux_PCM_20bitTo16bit()) {
        // The upper 16 bits of each 20-bit sample, in 2 bytes.
        std::vector<std::uint8_t> shortened;
        shortened.reserve(Converted.size() / 3 * 2);
        for (std::size_t at = 0; at + 3 <= Converted.size(); at += 3) {
            shortened.push_back(Converted[at + 1]);
            shortened.push_back(Converted[at + 2]);
        }
        Emit_Whole_Payload(shortened.data(), shortened.size());
    } else {
        Emit_Whole_Payload(Converted.data(), Converted.size());
    }
}

void File_Aes3::Read_Smpte302()
{
    const std::uint64_t size = Element_Length;
    const std::uint8_t* p = Buffer + Parse_Offset;
    if (size < 4) {
        Ask_More_Data();
        return;
    }
    // audio_packet_size 16, number_channels 2, channel_identification 8,
    // bits_per_sample 2, alignment 4.
    const std::uint32_t header = std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
    const std::uint64_t packet_size = header >> 16;
    const std::uint8_t channels_code = std::uint8_t(header >> 14 & 0x3);
    const std::uint8_t bits_code = std::uint8_t(header >> 4 & 0x3);
    if (size < packet_size + 4) {
        Ask_More_Data();
        return;
    }
    if (size != packet_size + 4) {
        Element_Stack[Level].Whole = true;
        Distrust_Current_Element();
        Element_Cursor = Element_Length;
        return;
    }
    Smpte302_Channels_Code = channels_code;
    Smpte302_Bits_Code = bits_code;
    if (!Is_Recognised()) {
        Confirm_Format();
        Stream_Bits = std::uint8_t(bits_code * 4 + 16);
        Container_Bits = bits_code == 1 ? 24 : Stream_Bits;
        Endianness = 'L';
    }

    Converted.clear();
    if (bits_code != 3) {
        const std::uint64_t pair = 5 + bits_code;
        for (std::uint64_t at = 4; at + pair <= size; at += pair)
            Convert_302m_Pair(p + at, bits_code, Converted);
    }
    Element_Cursor = Element_Length;

    // A burst in the PCM: at its first non-zero byte, the preamble of the sample size.
    static constexpr std::uint8_t Pa_Pb_16[] = {0x72, 0xF8, 0x1F, 0x4E};
    static constexpr std::uint8_t Pa_Pb_20[] = {0x20, 0x87, 0x6F, 0xF0, 0xE1, 0x54};
    static constexpr std::uint8_t Pa_Pb_24[] = {0x72, 0xF8, 0x96, 0x1F, 0x4E, 0xA5};
    std::size_t first = 0;
    while (first < Converted.size() && Converted[first] == 0)
        ++first;
    const auto starts_with = [&](const std::uint8_t* bytes, std::size_t n) {
        return first + n <= Converted.size() && std::memcmp(Converted.data() + first, bytes, n) == 0;
    };
    bool found = false;
    if (first + 16 < Converted.size()) {
        if (bits_code == 0)
            found = starts_with(Pa_Pb_16, sizeof Pa_Pb_16);
        else if (bits_code == 1)
            found = starts_with(Pa_Pb_20, sizeof Pa_Pb_20);
        else if (bits_code == 2)
            found = starts_with(Pa_Pb_24, sizeof Pa_Pb_24) || starts_with(Pa_Pb_20, sizeof Pa_Pb_20);
    }
    Burst_Found = found || (Burst_Found && Payload_Parser != nullptr);
    if (Burst_Found) {
        // The nested parser delivers the bursts; the PCM that holds them is not
        // delivered too, the first payload included.
        Feed_Nested(Converted.data(), Converted.size());
    } else {
        Emit_Smpte302_Pcm(bits_code);
        if (Frame_Info.Frame_Duration != All_Ones)
            Advance_Frame_Times(*this, Frame_Info.Frame_Duration);
    }

    ++Frame_Count;
    if (Frame_Number != All_Ones)
        ++Frame_Number;
    if (Burst_Found && Payload_Parser && !Payload_Parser->Is_Done())
        return;
    if (Frame_Count >= 2)
        Enough_Seen();
}

} // namespace QuorvintaLib
