#include "parsers/image_archive/File_Png.h"

#include <cstring>

namespace QuorvintaLib {

namespace {

constexpr std::uint32_t Chunk_Ihdr = 0x49484452; // "IHDR"
constexpr std::uint32_t Chunk_Iend = 0x49454E44; // "IEND"
constexpr std::uint64_t Crc_Size = 4;

struct Signature_Row {
    std::uint8_t Bytes[4];
    const char16_t* Format;
};
constexpr Signature_Row Signatures[] = {
    {{0x89, 'P', 'N', 'G'}, u"PNG"},
    {{0x8A, 'M', 'N', 'G'}, u"MNG"},
    {{0x8B, 'J', 'N', 'G'}, u"JNG"},
};
constexpr std::uint8_t Signature_Tail[4] = {0x0D, 0x0A, 0x1A, 0x0A};

// Samples per pixel of each colour type; 0 for the types ISO/IEC 15948 does not define.
std::uint8_t Channels_Of(std::uint8_t colour_type)
{
    static constexpr std::uint8_t channels[7] = {1, 0, 3, 1, 2, 0, 4};
    return colour_type < sizeof channels ? channels[colour_type] : 0;
}

} // namespace

File_Png::File_Png()
{
    Parser_Name = u"PNG";
    // IDAT chunks are passed over without being held whole.
    Wait_For_Whole_Element = false;
}

void File_Png::On_Format_Confirmed()
{
    Open_Picture_Stream(Stream_Image, true);
    Frame_Number = 0;
}

void File_Png::On_Position_Reset()
{
    In_Chunks = false;
    File__Picture_Sequence::On_Position_Reset();
}

bool File_Png::Check_File_Header()
{
    if (Parse_Offset > Buffer_Length || Buffer_Length - Parse_Offset < 8)
        return false;
    const std::uint8_t* p = Buffer + Parse_Offset;
    if (std::memcmp(p + 4, Signature_Tail, 4) != 0) {
        Refuse_Format();
        return false;
    }
    for (const Signature_Row& row : Signatures) {
        if (std::memcmp(p, row.Bytes, 4) != 0)
            continue;
        Confirm_Format();
        Put_Field_Named(Stream_General, 0, "Format", row.Format);
        if (Last_Kind != Stream_General && Last_Kind < Stream_None && Last_Position >= 0) {
            Put_Field_Named(Last_Kind, std::uint32_t(Last_Position), "Format", row.Format);
            Put_Field_Named(Last_Kind, std::uint32_t(Last_Position), "Codec", row.Format);
        }
        // Nothing of an MNG or JNG file is read.
        if (row.Bytes[1] != 'P')
            Enough_Seen();
        return true;
    }
    Refuse_Format();
    return false;
}

void File_Png::Read_Element_Header()
{
    if (!In_Chunks) {
        Set_Element_Id(0);
        Set_Element_Total_Size(8);
        return;
    }
    std::uint32_t length = 0, type = 0;
    Take_U32_BE(length);
    Take_U32_BE(type);
    Set_Element_Id(type);
    Set_Element_Total_Size(std::uint64_t(length) + 12);
}

void File_Png::Read_Element_Body()
{
    if (!In_Chunks) {
        if (!Current_Element_Is_Whole()) {
            Ask_More_Data();
            return;
        }
        Read_Signature();
        return;
    }
    switch (Element_Id) {
    case Chunk_Ihdr: {
        if (!Current_Element_Is_Whole()) {
            Ask_More_Data();
            return;
        }
        // The CRC is not part of the data; it is passed over, not verified.
        const std::uint64_t whole = Element_Length;
        Element_Length = Sat_Sub(Element_Length, Crc_Size);
        Read_Ihdr();
        Element_Length = whole;
        break;
    }
    case Chunk_Iend:
        In_Chunks = false;
        break;
    default:
        break; // IDAT, PLTE and the others: passed over by their length
    }
    Pass_Whole_Element();
}

void File_Png::Read_Signature()
{
    Pass_Bytes(8);
    In_Chunks = true;
    ++Frame_Count;
    if (Frame_Number != All_Ones)
        ++Frame_Number;
}

void File_Png::Read_Ihdr()
{
    std::uint32_t width = 0, height = 0;
    std::uint8_t depth = 0, colour_type = 0, compression = 0;
    [[maybe_unused]] std::uint8_t interlace = 0;
    Take_U32_BE(width);
    Take_U32_BE(height);
    Take_U8(depth);
    Take_U8(colour_type);
    Take_U8(compression);
    Pass_Bytes(1); // filter method
    Take_U8(interlace); // not used
    if (Current_Element_Is_Sound() && Element_Cursor != Element_Length)
        Distrust_Current_Element();
    // A later picture of a sequence, or a later frame of a track, writes nothing.
    if (!Current_Element_Is_Sound() || Frame_Count > 1)
        return;
    StreamCategory kind = Stream_None;
    std::uint32_t position = 0;
    if (!Picture_Stream(kind, position))
        return;
    Put_Field_Named_U32(kind, position, "Width", width);
    Put_Field_Named_U32(kind, position, "Height", height);
    // Computed in 8 bits, as the field holds.
    const std::uint8_t bits = std::uint8_t(depth * Channels_Of(colour_type));
    if (bits != 0)
        Put_Field_Named_U8(kind, position, "BitDepth", bits);
    if (compression == 0)
        Put_Field_Named(kind, position, "Format_Compression", u"LZ77");
    if (!Is_Populated())
        Populate_Streams();
    if (Parse_Speed < 1.0f)
        Enough_Seen();
}

} // namespace QuorvintaLib
