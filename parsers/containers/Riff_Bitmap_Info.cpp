/*
 * Turns the bitmap header of a video stream into report fields and, where a table row matches, a
 * sub-parser for the frames. Riff_Read_Bitmap_Info drives the rest: it takes the header in file
 * order, derives the codec text, table key and format name, creates the stream and only then
 * writes fields, since they need its position. The format name or the code then picks at most one
 * row of Video_Parsers, whose flags become the settings of the new parser.
 */
#include "parsers/containers/Riff_Bitmap_Info.h"

#include <cstdlib>

#include "config/Options_Global.h"
#include "parsers/containers/File_Riff.h"
#include "parsers/containers/Riff_Codec_Makers.h"

namespace QuorvintaLib {

namespace {

// Compared with the top byte of the code: the header value is little-endian but read big-endian,
// so a stored 3 arrives as 0x03000000.
constexpr std::uint32_t Last_Uncompressed_Code = 3;

// True when all four bytes lie in 0x20 to 0x7E. The uncompressed codes 0 to 3 fail this, so the
// caller tests for them separately.
bool Is_Printable(std::uint32_t code)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t c = (code >> shift) & 0xFF;
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

// The sub-parser of a stream, by format name (or by code where the name is null).
struct Video_Parser_Row {
    // When set, this alone decides the match and Code is ignored.
    const char16_t* Format;
    std::uint32_t Code;
    // Riff_Codec::Count marks a row that has no parser and gets its fields from Huffyuv_Pictures.
    Riff_Codec Codec;
    bool Whole_Frames;
    bool Duration_From_Frame_Count;
    // Takes effect only when the parse speed is 0.5 or more.
    bool Keep_Parsing_At_Half_Speed;
    bool Video_Kind;
    bool Ignore_Audio;
};

constexpr Video_Parser_Row Video_Parsers[] = {
    {u"MPEG Video", 0, Riff_Codec::Mpegv, true, true, false, false, false},
    {u"MPEG-4 Visual", 0, Riff_Codec::Mpeg4v, true, false, true, false, false},
    {u"AVC", 0, Riff_Codec::Avc, true, false, false, false, false},
    {u"JPEG", 0, Riff_Codec::Jpeg, false, false, false, true, false},
    {u"DV", 0, Riff_Codec::DvDif, false, false, false, false, true},
    {nullptr, Riff_Code("FPS1"), Riff_Codec::Fraps, false, false, false, false, false},
    {nullptr, Riff_Code("HFYU"), Riff_Codec::Count, false, false, false, false, false},
    {nullptr, Riff_Code("LAGS"), Riff_Codec::Lagarith, false, false, false, false, false},
};

// Huffyuv: what its bit count says of the picture.
constexpr struct {
    std::uint16_t Bit_Count;
    const char16_t* Color_Space;
    const char16_t* Chroma_Subsampling;
} Huffyuv_Pictures[] = {
    {16, u"YUV", u"4:2:2"},
    {24, u"RGB", nullptr},
    {32, u"RGBA", nullptr},
};

} // namespace

static void Put_Bit_Depth(File__Analyze& parser, const Riff_Bitmap_Info& info, std::uint32_t depth)
{
    parser.Put_Field_Named(info.Kind, info.Position, "BitDepth", WideText::Text_Of_U32(depth));
}

// The first matching branch wins, so exact codes come before the colour space text. The header
// counts bits per pixel and most branches divide by the number of components: 32-bit RGBA gives 32
// / 4 = 8.
void Riff_Describe_Bit_Depth(File__Analyze& parser, const Riff_Bitmap_Info& info)
{
    const std::uint32_t code = info.Compression;
    const std::uint16_t bits = info.Bit_Count;
    const WideText color_space =
        Global_Options().Lookup_CodecId(CodecId_Riff, info.Kind, info.Key.empty() ? info.Codec : info.Key, 7);
    const auto has = [&color_space](const char16_t* text) {
        return color_space.find(text) != std::u16string::npos;
    };
    if (bits == 32 && code == Riff_Code("tscc")) {
        Put_Bit_Depth(parser, info, 8);
    } else if (code == Riff_Code("DIV3")) {
        Put_Bit_Depth(parser, info, 8);
    } else if (code == Riff_Code("DXSB")) {
        // The bit count is written undivided for this code.
        Put_Bit_Depth(parser, info, bits);
    } else if (has(u"RGBA")) {
        // Must be tested before "RGB", which is a substring of "RGBA" and would match too.
        Put_Bit_Depth(parser, info, bits / 4);
    } else if (code == 0 || has(u"RGB")) {
        if (bits == 32) {
            parser.Put_Field_Named(info.Kind, info.Position, "Format", u"RGBA", true);
            Put_Bit_Depth(parser, info, 8);
        } else {
            // 24 bits give 24 / 3 = 8 and 48 give 16; 16 bits or fewer are reported as 8, where a
            // division would give 5 for 16.
            Put_Bit_Depth(parser, info, bits > 16 ? bits / 3 : 8);
        }
    } else if (code == Riff_Code("VP62") || info.Format == u"H.263" || info.Format == u"VC-1") {
        Put_Bit_Depth(parser, info, bits / 3);
    }
}

WideText Riff_Video_Codec_Text(std::uint32_t compression)
{
    // Only 0, 0x01000000, 0x02000000 and 0x03000000 pass both tests; 0x03000000 becomes
    // "0x00000003". Other codes are formatted as four characters.
    if (compression <= (Last_Uncompressed_Code << 24) && (compression & 0x00FFFFFF) == 0)
        return WideText(u"0x0000000") + WideText::Text_Of_U32(compression >> 24);
    WideText text;
    text.Format_Code4(compression);
    return text;
}

// An exact match is returned before any case folding. Otherwise the whole table is scanned,
// comparing upper-case copies: "xvid" finds "XVID" if that is the only spelling there.
WideText Riff_Codec_Key(StreamCategory kind, const WideText& code)
{
    const std::shared_ptr<const OrnLib::RowMap> table = Global_Options().CodecId_Table(CodecId_Riff, kind);
    if (!table || code.empty() || table->find(code) != table->end())
        return code;
    WideText folded = code;
    folded.Uppercase_In_Place();
    const WideText* found = nullptr;
    // Stepping with upper_bound visits each distinct key once; a key with several rows would
    // otherwise be found twice and look ambiguous.
    for (auto row = table->begin(); row != table->end(); row = table->upper_bound(row->first)) {
        if (row->first.size() != code.size())
            continue;
        WideText key = row->first;
        if (key.Uppercase_In_Place() != folded)
            continue;
        if (found)
            return code; // "divx" and "DIVX" are two codecs: a third spelling is neither
        found = &row->first;
    }
    return found ? *found : code;
}

WideText Riff_Expand_Codec_Id(File__Analyze& parser, StreamCategory kind, std::uint32_t position, const WideText& code)
{
    const WideText key = Riff_Codec_Key(kind, code);
    parser.Expand_Codec_Id(kind, position, CodecId_Riff, key);
    // The expansion ran with the table's key, so the spelling from the file has to be put back
    // afterwards.
    if (key != code)
        parser.Put_Field_Named(kind, position, "CodecID", code, true);
    return key;
}

// The reads and skips add up to 40 bytes (4 + 4 + 4 + 2 + 2 + 4 + 20) and must stay in this order.
Riff_Bitmap_Info Riff_Read_Bitmap_Info(File__Analyze& parser, std::vector<std::unique_ptr<File__Analyze>>& parsers)
{
    Riff_Bitmap_Info info;
    std::uint32_t width_bits, height_bits;
    parser.Pass_Bytes(4); // header size
    parser.Take_U32_LE(width_bits);
    parser.Take_U32_LE(height_bits);
    parser.Pass_Bytes(2); // planes
    parser.Take_U16_LE(info.Bit_Count);
    // Big-endian, so that the characters keep their file order and the value can be compared with
    // Riff_Code constants.
    parser.Take_U32_BE(info.Compression);
    parser.Pass_Bytes(20); // image size, resolutions, colours used and important
    info.Codec = Riff_Video_Codec_Text(info.Compression);
    info.Key = Riff_Codec_Key(Stream_Video, info.Codec);
    info.Format = Global_Options().Lookup_CodecId(CodecId_Riff, Stream_Video, info.Key, 1);
    const std::uint32_t code = info.Compression;
    const bool uncompressed = (code & 0x00FFFFFF) == 0 && (code >> 24) <= Last_Uncompressed_Code;

    // Such a code still gets a stream, so Position is valid for the caller, and the search for a
    // sub-parser below still runs.
    if (!Is_Printable(code) && !uncompressed) {
        // A code no writer gives: a row without fields.
        info.Kind = Stream_Video;
        info.Position = std::uint32_t(parser.Create_Stream(Stream_Video));
    } else {
        // The kind has to change before the stream is created, because it decides which kind of
        // row the later fields go to.
        if (code == Riff_Code("DXSB")) {
            parser.Put_Field_Named(Stream_General, 0, "Format", u"DivX", true);
            info.Kind = Stream_Text;
        }
        info.Position = std::uint32_t(parser.Create_Stream(info.Kind));
        Riff_Expand_Codec_Id(parser, info.Kind, info.Position, info.Codec);
        parser.Put_Field_Named(info.Kind, info.Position, "Codec", info.Codec);
        parser.Put_Field_Named(info.Kind, info.Position, "Codec/CC", info.Codec);
        // Widths and heights are signed: a negative height is a top-down bitmap of that
        // many lines; a width of 0 or less says nothing.
        const std::int64_t width = std::int32_t(width_bits);
        // Widened to 64 bits before taking the magnitude, so the lowest 32-bit value does not
        // overflow. Stored bits 0xFFFFFE20 mean -480 and give 480.
        const std::int64_t height = std::llabs(std::int64_t(std::int32_t(height_bits)));
        if (width > 0)
            parser.Put_Field_Named(info.Kind, info.Position, "Width", WideText::Text_Of_S64(width), true);
        if (height > 0)
            parser.Put_Field_Named(info.Kind, info.Position, "Height", WideText::Text_Of_S64(height), true);
        Riff_Describe_Bit_Depth(parser, info);
    }

    for (const Video_Parser_Row& row : Video_Parsers) {
        // A row with a format name is matched by that name, one without by the code.
        if (row.Format ? info.Format != row.Format : code != row.Code)
            continue;
        if (row.Codec == Riff_Codec::Count) {
            // Bit counts other than 16, 24 and 32 write nothing. Stream_Video is right here, since
            // only the "DXSB" code changes the kind.
            for (const auto& picture : Huffyuv_Pictures)
                if (picture.Bit_Count == info.Bit_Count) {
                    parser.Put_Field_Named(Stream_Video, info.Position, "ColorSpace", picture.Color_Space);
                    if (picture.Chroma_Subsampling)
                        parser.Put_Field_Named(Stream_Video, info.Position, "ChromaSubsampling",
                                               picture.Chroma_Subsampling);
                    parser.Put_Field_Named(Stream_Video, info.Position, "BitDepth", u"8");
                }
            break;
        }
        Riff_Codec_Settings settings;
        settings.Whole_Frames = row.Whole_Frames;
        settings.Duration_From_Frame_Count = row.Duration_From_Frame_Count;
        settings.Video_Kind = row.Video_Kind;
        settings.Ignore_Audio = row.Ignore_Audio;
        // A null maker leaves `parsers` unchanged; the stream's fields stay as written.
        if (File__Analyze* sub = Make_Riff_Codec_Parser(row.Codec, settings)) {
            if (row.Keep_Parsing_At_Half_Speed && parser.Parse_Speed >= 0.5f)
                sub->Keep_Parsing = true;
            // The vector takes ownership of the parser.
            parsers.emplace_back(sub);
        }
        break;
    }
    return info;
}

} // namespace QuorvintaLib
