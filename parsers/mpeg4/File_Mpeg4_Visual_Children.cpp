// File_Mpeg4: the atoms inside a video sample entry: the AVC decoder configuration
// (ISO/IEC 14496-15 5.3.3), bit rates, the clean aperture, pixel aspect and field
// information (ISO/IEC 14496-12 12.1.4, QuickTime "fiel"), the colour description
// ("nclc", "nclx"), the H.263 configuration (3GPP TS 26.244 6.8), a codec's global header
// ("glbl"), and the protection scheme information of protected entries (ISO/IEC 14496-12
// 8.12), which sound entries carry too.
#include "config/Base64.h"
#include "config/Options_PerFile.h"
#include "parsers/mpeg4/File_Mpeg4.h"
#include "parsers/mpeg4/Mpeg4_Codec_Makers.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint8_t Payload_Kind_Frame = 0;
constexpr std::uint8_t Payload_Kind_Init_Data = 2;

struct Code_Name {
    std::uint8_t Code;
    const char16_t* Name;
};

// ISO/IEC 23091-2 (ITU-T H.273) codes as the QuickTime "nclc" atom uses them.
constexpr Code_Name Colour_Primaries[] = {
    {1, u"BT.709"}, {4, u"BT.470 System M"}, {5, u"BT.601 PAL"}, {6, u"BT.601 NTSC"}, {7, u"SMPTE 240M"}, {8, u"Generic film"},
};
constexpr Code_Name Transfer_Characteristics[] = {
    {1, u"BT.709"},
    {4, u"BT.470 System M"},
    {5, u"BT.470 System B, BT.470 System G"},
    {6, u"BT.601"},
    {7, u"SMPTE 240M"},
    {8, u"Linear"},
    {9, u"Logarithmic (100:1)"},
    {10, u"Logarithmic (316.22777:1)"},
    {11, u"IEC 61966-2-4"},
    {12, u"BT.1361 extended colour gamut system"},
};
constexpr Code_Name Matrix_Coefficients[] = {
    {0, u"RGB"}, {1, u"BT.709"}, {4, u"FCC 73.682"}, {5, u"BT.601"}, {6, u"BT.601"}, {7, u"SMPTE 240M"}, {8, u"YCgCo"},
};

template <std::size_t N> const char16_t* Name_Of(const Code_Name (&rows)[N], std::uint16_t code)
{
    for (const Code_Name& row : rows)
        if (row.Code == (code & 0xFF))
            return row.Name;
    return u"";
}

} // namespace

void File_Mpeg4::Read_Avc_Config()
{
    std::uint8_t version;
    Take_U8(version);
    if (!First_Entry_Child() || version != 1 || !Current_Element_Is_Sound()) {
        Pass_Rest_Of_Element();
        return;
    }
    Mpeg4_Track& track = Track_Of_Header();
    Mpeg4_Codec_Settings settings;
    settings.Kind = Stream_Video;
    settings.Whole_Frames = true;
    settings.Avc_Configuration_Next = true;
    track.Parser.reset(Make_Mpeg4_Codec_Parser(Mpeg4_Codec::Avc, settings));
    if (track.Parser)
        Start_Track_Parser(*track.Parser);

    // The decoder needs the whole record, its version byte included.
    if (Config && Config->Read_Demux_InitData()) {
        if (Last_Stream_Is(Stream_Video)) {
            const std::string base64 = Encode_Base64(
                std::string_view(reinterpret_cast<const char*>(Buffer + Parse_Offset), std::size_t(Element_Length)));
            Put_Field_Named_Std_Text(Stream_Video, Last_Stream_Position(), "Demux_InitBytes", base64);
        }
    } else {
        Emit_Track_Event(Payload_Kind_Init_Data);
    }
    if (!track.Parser) {
        Pass_Rest_Of_Element();
        return;
    }
    Feed_Child_Rest_Of_Element(track.Parser.get());
    Set_Mpeg4_Codec_Flag(Mpeg4_Codec::Avc, *track.Parser, Mpeg4_Codec_Flag::Avc_Size_Prefixed_Nal, true);
}

void File_Mpeg4::Read_Bit_Rate()
{
    std::uint32_t average, maximum;
    Take_U32_BE(average);
    Take_U32_BE(maximum);
    if (!First_Entry_Child() || !Current_Element_Is_Sound() || Last_Position < 0)
        return;
    if (average)
        Put_Field_Named_U32(Last_Kind, Last_Stream_Position(), "BitRate", average);
    Put_Maximum_Bit_Rate(maximum);
}

void File_Mpeg4::Put_Maximum_Bit_Rate(std::uint32_t maximum)
{
    // The elementary stream descriptor of the same entry may have given it already: a
    // second write would join the same value twice.
    if (maximum && Read_Field_Named(Last_Kind, Last_Stream_Position(), "BitRate_Maximum").empty())
        Put_Field_Named_U32(Last_Kind, Last_Stream_Position(), "BitRate_Maximum", maximum);
}

void File_Mpeg4::Read_Bit_Rate_Box()
{
    std::uint32_t maximum, average;
    Pass_Bytes(4); // buffer size
    Take_U32_BE(maximum);
    Take_U32_BE(average);
    if (First_Entry_Child() && Current_Element_Is_Sound() && Last_Position >= 0)
        Put_Maximum_Bit_Rate(maximum);
}

void File_Mpeg4::Read_Clean_Aperture()
{
    std::uint32_t width_n, width_d, height_n, height_d;
    Take_U32_BE(width_n);
    Take_U32_BE(width_d);
    Take_U32_BE(height_n);
    Take_U32_BE(height_d);
    Pass_Bytes(8);        // horizontal offset
    Pass_Bytes_Strict(8); // vertical offset
    // A zero denominator gives no size: the track keeps no clean aperture.
    if (!First_Entry_Child() || !Current_Element_Is_Sound() || width_d == 0 || height_d == 0)
        return;
    Mpeg4_Track& track = Track_Of_Header();
    track.CleanAperture_Width = float(width_n) / float(width_d);
    track.CleanAperture_Height = float(height_n) / float(height_d);
}

void File_Mpeg4::Read_Colour_Info()
{
    std::uint32_t type;
    Take_U32_BE(type);
    // "prof" and "rICC" carry an ICC profile, not the three codes.
    if (type != Code4("nclc") && type != Code4("nclx")) {
        Pass_Rest_Of_Element();
        return;
    }
    std::uint16_t primaries, transfer, matrix;
    Take_U16_BE(primaries);
    Take_U16_BE(transfer);
    Take_U16_BE(matrix);
    if (!Current_Element_Is_Sound() || !Last_Stream_Is(Stream_Video))
        return;
    const std::uint32_t position = Last_Stream_Position();
    Put_Field_Named(Stream_Video, position, "colour_primaries", Name_Of(Colour_Primaries, primaries));
    Put_Field_Named(Stream_Video, position, "transfer_characteristics", Name_Of(Transfer_Characteristics, transfer));
    Put_Field_Named(Stream_Video, position, "matrix_coefficients", Name_Of(Matrix_Coefficients, matrix));
}

void File_Mpeg4::Read_H263_Config()
{
    std::uint32_t vendor;
    std::uint8_t version, level, profile;
    Take_U32_BE(vendor);
    Take_U8(version);
    Take_U8(level);
    Take_U8(profile);
    if (!First_Entry_Child() || !Current_Element_Is_Sound() || Last_Position < 0)
        return;
    const WideText profile_text = profile == 0 ? WideText(u"BaseLine") : WideText::Text_Of_U8(profile);
    Put_Field_Named(Last_Kind, Last_Stream_Position(), "Format_Profile",
                    profile_text + u"@" + WideText::Text_Of_F64(double(level) / 10, 1));
    Put_Encoded_Library(vendor, version);
}

void File_Mpeg4::Read_Field_Info()
{
    std::uint8_t count, ordering;
    Take_U8(count);
    Take_U8(ordering);
    if (!First_Entry_Child() || !Current_Element_Is_Sound() || Last_Position < 0)
        return;
    const std::uint32_t position = Last_Stream_Position();
    if (count == 1) {
        Put_Field_Named(Last_Kind, position, "ScanType", u"Progressive", true);
    } else if (count == 2) {
        Put_Field_Named(Last_Kind, position, "ScanType", u"Interlaced", true);
        if (ordering == 1 || ordering == 9)
            Put_Field_Named(Last_Kind, position, "ScanOrder", u"TFF", true);
        else if (ordering == 6 || ordering == 14)
            Put_Field_Named(Last_Kind, position, "ScanOrder", u"BFF", true);
    }
}

void File_Mpeg4::Read_Global_Header()
{
    Mpeg4_Track& track = Track_Of_Header();
    if (Last_Stream_Is(Stream_Video) && Read_Field_Named(Stream_Video, Last_Stream_Position(), "MuxingMode") == u"MXF") {
        // A global header of MPEG video: the samples are the video itself, not MXF.
        Erase_Field_Named(Stream_Video, Last_Stream_Position(), "MuxingMode");
        track.Parser.reset(Make_Mpeg4_Codec_Parser(Mpeg4_Codec::Mpegv, Stream_Video));
        if (track.Parser)
            Start_Track_Parser(*track.Parser);
    }
    Emit_Track_Event(Payload_Kind_Frame);
    if (track.Parser)
        Feed_Child_Rest_Of_Element(track.Parser.get());
}

void File_Mpeg4::Read_Pixel_Aspect()
{
    std::uint32_t horizontal, vertical;
    Take_U32_BE(horizontal);
    Take_U32_BE(vertical);
    if (!First_Entry_Child() || !Current_Element_Is_Sound() || vertical == 0 || Last_Position < 0)
        return;
    const float ratio = float(horizontal) / float(vertical);
    Erase_Field_Named(Last_Kind, Last_Stream_Position(), "DisplayAspectRatio");
    Put_Field_Named(Last_Kind, Last_Stream_Position(), "PixelAspectRatio", WideText::Text_Of_F32(ratio, 3), true);
    Track_Of_Header().PixelAspectRatio = ratio;
}

void File_Mpeg4::Read_Sinf_Frma()
{
    std::uint32_t code;
    Take_U32_BE(code);
    // A protected entry also carries the codec of what it protects.
    if (Current_Element_Is_Sound() && Last_Position >= 0)
        Expand_Codec_Id(Last_Kind, Last_Stream_Position(), CodecId_Mpeg4, WideText().Format_Code4(code));
}

void File_Mpeg4::Read_Ipmp_Info()
{
    Pass_Bytes_Strict(4); // version, flags
    if (Current_Element_Is_Sound())
        Read_Elementary_Stream_Descriptor();
}

void File_Mpeg4::Read_Scheme_Type()
{
    std::uint32_t version_flags;
    Take_U32_BE(version_flags);
    Pass_Bytes(4);        // scheme type
    Pass_Bytes_Strict(4); // scheme version
    if (version_flags & 1)
        Pass_Rest_Of_Element(); // the scheme location
}

} // namespace QuorvintaLib
