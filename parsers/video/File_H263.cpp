// File_H263: synchronisation on the picture start code, one element per picture, the
// picture header (ITU-T H.263 5.1) and the stream description.
#include "parsers/video/File_H263.h"

#include "framework/Start_Code_Search.h"
#include "parsers/video/File_Mpegv.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint64_t First_Sync_Search_Limit = 65536;

// Picture start code: 0000 0000 0000 0000 1000 00, the last two bits of its third byte
// being the temporal reference's first.
bool Is_Picture_Start_Code(const std::uint8_t* b) { return b[0] == 0 && b[1] == 0 && (b[2] & 0xFC) == 0x80; }

constexpr std::uint16_t Source_Format_Sizes[8][2] = {{0, 0},     {128, 96},   {176, 144}, {352, 288},
                                                     {704, 576}, {1408, 1152}, {0, 0},     {0, 0}};

// Pixel aspect ratio by the custom picture format's code (ITU-T H.263 table 5); 0:0 for
// the forbidden and reserved codes, and for 15, whose ratio follows in EPAR.
constexpr std::uint8_t Pixel_Aspect_Ratios[16][2] = {{0, 0},   {1, 1},   {12, 11}, {10, 11}, {16, 11}, {40, 33},
                                                     {0, 0},   {0, 0},   {0, 0},   {0, 0},   {0, 0},   {0, 0},
                                                     {0, 0},   {0, 0},   {0, 0},   {0, 0}};

constexpr std::uint8_t Extended_Par_Code = 15;
constexpr std::uint8_t Custom_Source_Format = 6;
constexpr std::uint8_t Extended_Source_Format = 7;

// Pictures of one run that a stream ending before the budget must hold to be
// recognised: the budget of the fastest parse. One picture start code (22 bits) is too
// weak a sign on its own.
constexpr std::uint64_t Shortest_Run = 2;

} // namespace

std::uint16_t H263SourceFormat_Width(std::uint8_t source_format) { return Source_Format_Sizes[source_format & 7][0]; }
std::uint16_t H263SourceFormat_Height(std::uint8_t source_format) { return Source_Format_Sizes[source_format & 7][1]; }

File_H263::File_H263()
{
    Parser_Name = u"H.263";
    Needs_Sync = true;
    Is_Elementary = true;
    Scan_Limit = First_Sync_Search_Limit;
    // The parse speed was read under the global lock when the framework part was built.
    Frame_Budget = Parse_Speed >= 0.3f ? 8 : 2;
}

void File_H263::On_Position_Reset()
{
    Temporal_Reference_Seen = false;
    Run_Broken = true; // the pictures read are no longer one run
}

void File_H263::On_Format_Confirmed() { File_Mpegv::Create_Video_Stream(*this); }

void File_H263::On_First_Sync()
{
    Par_Width = 12;
    Par_Height = 11;
    Temporal_Reference_Seen = false;
}

bool File_H263::Find_Sync_Point()
{
    const std::uint64_t n = Buffer_Length;
    Parse_Offset = Sync_Position_If(Buffer, Parse_Offset, n, Is_Picture_Start_Code);
    if (n - Parse_Offset < 3)
        return false;
    In_Sync = true;
    return true;
}

bool File_H263::Verify_Sync_Point()
{
    if (Parse_Offset > Buffer_Length || Buffer_Length - Parse_Offset < 4)
        return false;
    if (!Is_Picture_Start_Code(Buffer + Parse_Offset))
        In_Sync = false;
    return true;
}

void File_H263::Read_Element_Header()
{
    if (!Find_Element_End()) {
        Ask_More_Data();
        return;
    }
    Set_Element_Id(0);
}

bool File_H263::Find_Element_End()
{
    const std::uint64_t n = Buffer_Length;
    if (Scan_Offset == 0)
        Scan_Offset = Sat_Add(Parse_Offset, 3);
    std::uint64_t p = Find_Start_Code_If(Buffer, Scan_Offset, n, 3, Is_Picture_Start_Code);
    if (p + 3 > n) {
        const bool buffer_ends_input = Input_Size != All_Ones && Sat_Add(Buffer_Start, n) >= Input_Size;
        if (!Whole_Buffer_Elements && !buffer_ends_input) {
            Scan_Offset = p;
            return false;
        }
        p = n;
    }
    Set_Element_Total_Size(p - Parse_Offset);
    Scan_Offset = 0;
    return true;
}

void File_H263::Read_Element_Body() { Read_Picture_Header(); }

void File_H263::Read_Picture_Header()
{
    ++Pictures_Read;
    std::uint8_t temporal_reference = 0;
    Bits_Start();
    Pass_Bits_Long(22); // picture start code
    Take_Bits_U8(8, temporal_reference);

    // The run of pictures: each reference a forward step of at most one second after the
    // last (a step of 0, or backwards, breaks it).
    const bool continues = !Temporal_Reference_Seen
                           || std::uint8_t(temporal_reference - Expected_Temporal_Reference) < Longest_Step;
    if (!continues) {
        Distrust_Current_Element();
        // The next picture starts a new run.
        Frame_Count = 0;
        On_Position_Reset();
        return;
    }
    Expected_Temporal_Reference = std::uint8_t(temporal_reference + 1);
    Temporal_Reference_Seen = true;

    // PTYPE
    Expect_Bit_One();
    Expect_Bit_Zero();
    Pass_Bits(3); // split screen, document camera, freeze picture release
    Take_Bits_U8(3, Source_Format);
    if (Source_Format != Extended_Source_Format)
        Pass_Bits(5); // picture coding type, UMV, SAC, AP, PB-frames

    if (Source_Format == Extended_Source_Format) {
        // PLUSPTYPE
        std::uint8_t ufep = 0;
        Take_Bits_U8(3, ufep);
        if (ufep == 1) {
            // OPPTYPE
            Take_Bits_U8(3, Source_Format);
            Updated_Source_Format = Source_Format;
            Pass_Bits(11); // custom PCF, UMV, SAC, AP, AIC, DF, SS, RPS, ISD, AIV, MQ
            Expect_Bit_One();
            Expect_Bit_Zero();
            Expect_Bit_Zero();
            Expect_Bit_Zero();
        } else if (ufep != 0) {
            Bits_Stop();
            Pass_Rest_Of_Element();
            return;
        } else if (Updated_Source_Format != 0) {
            // Without OPPTYPE the picture keeps the format of the last one that had it
            // (ITU-T H.263 5.1.4.1).
            Source_Format = Updated_Source_Format;
        }
        // MPPTYPE
        Pass_Bits(3); // picture type code
        Pass_Bits(3); // RPR, RRU, rounding type
        Expect_Bit_Zero();
        Expect_Bit_Zero();
        Expect_Bit_One();
        bool cpm = false;
        Take_Bit(cpm);
        if (cpm)
            Pass_Bits(2); // PSBI
        if (ufep == 1 && Source_Format == Custom_Source_Format) {
            // CPFMT (ITU-T H.263 5.1.5): (PWI + 1) x 4 pixels a line, PHI x 4 lines.
            std::uint8_t code = 0;
            std::uint16_t picture_width_indication = 0, picture_height_indication = 0;
            Take_Bits_U8(4, code);
            Take_Bits_U16(9, picture_width_indication);
            Expect_Bit_One();
            Take_Bits_U16(9, picture_height_indication);
            Custom_Width = std::uint16_t((picture_width_indication + 1) * 4);
            Custom_Height = std::uint16_t(picture_height_indication * 4);
            if (code == Extended_Par_Code) {
                // EPAR
                Take_Bits_U8(8, Par_Width);
                Take_Bits_U8(8, Par_Height);
            } else {
                Par_Width = Pixel_Aspect_Ratios[code & 15][0];
                Par_Height = Pixel_Aspect_Ratios[code & 15][1];
            }
        }
    }
    Bits_Stop();
    Pass_Rest_Of_Element();

    if (!Current_Element_Is_Sound())
        return;
    ++Frame_Count;
    if (!Is_Populated() && Frame_Count >= Frame_Budget) {
        Confirm_Format();
        Enough_Seen();
    }
}

void File_H263::On_Input_End()
{
    // A stream shorter than the budget: recognised when it begins with a picture and
    // every picture in it was read soundly, in one run.
    if (First_Sync_Position == 0 && !Run_Broken && Frame_Count >= Shortest_Run && Frame_Count == Pictures_Read)
        Confirm_Format();
}

void File_H263::On_Populate_Streams()
{
    Put_Field_Named(Stream_General, 0, "Format_Version", u"H.263");
    Put_Field_Named(Stream_Video, 0, "Format", u"H.263");
    Put_Field_Named(Stream_Video, 0, "Codec", u"H.263");
    // The custom format gives its size in CPFMT; a size of 0 (PHI 0 is forbidden) says
    // nothing.
    const bool custom = Source_Format == Custom_Source_Format;
    if (const std::uint16_t width = custom ? Custom_Width : H263SourceFormat_Width(Source_Format))
        Put_Field_Named_U32(Stream_Video, 0, "Width", width);
    if (const std::uint16_t height = custom ? Custom_Height : H263SourceFormat_Height(Source_Format))
        Put_Field_Named_U32(Stream_Video, 0, "Height", height);
    Put_Field_Named(Stream_Video, 0, "ColorSpace", u"YUV");
    Put_Field_Named(Stream_Video, 0, "Colorimetry", u"4:2:0");
    Put_Field_Named(Stream_Video, 0, "BitDepth", u"8");
    // A ratio of the forbidden or reserved codes, or with a height of 0, is undefined.
    if (Par_Width != 0 && Par_Height != 0)
        Put_Field_Named_F32(Stream_Video, 0, "PixelAspectRatio", float(Par_Width) / float(Par_Height), 3);
}

} // namespace QuorvintaLib
