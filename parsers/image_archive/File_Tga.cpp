#include "parsers/image_archive/File_Tga.h"

#include <cstring>

namespace QuorvintaLib {

namespace {

constexpr std::uint64_t Hold_Limit = 0x4000000; // 64 MiB: a whole picture, when the size is not known
constexpr std::uint64_t Four_GiB = 0x100000000ull;
constexpr std::uint64_t Header_Bytes = 18;
constexpr std::uint64_t Footer_Bytes = 26;
constexpr char Footer_Signature[] = "TRUEVISION-XFILE."; // and its terminating zero: 18 bytes

struct Image_Type_Row {
    std::uint8_t Type;
    const char16_t* Format;
    const char16_t* Color_Space;
    std::uint8_t Color_Map_Type; // what a version 1 header must say; 0xFF: refused
};

constexpr Image_Type_Row Image_Types[] = {
    {1, u"Color-mapped", u"RGB", 1},
    {2, u"Raw", u"RGB", 0},
    {3, u"Raw", u"Y", 0},
    {9, u"Color-mapped + RLE", u"RGB", 1},
    {10, u"RLE", u"RGB", 0},
    {11, u"RLE", u"Y", 0},
    {32, u"Huffman", u"RGB", 0xFF},
    {33, u"Huffman", u"RGB", 0xFF},
};

const Image_Type_Row* Row_Of(std::uint8_t type)
{
    for (const Image_Type_Row& row : Image_Types)
        if (row.Type == type)
            return &row;
    return nullptr;
}

bool Depth_Is(std::uint8_t depth, std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    return depth == a || depth == b || depth == c || depth == d;
}

} // namespace

File_Tga::File_Tga()
{
    Parser_Name = u"TGA";
    Maximum_Held_Bytes = Hold_Limit;
}

bool File_Tga::Check_File_Header()
{
    // An input of unknown size is held whole before it is looked at; with a known size
    // the header is read and the footer jumped to.
    if (Input_Size == All_Ones) {
        return false;
    }
    return Input_Size < Four_GiB && Element_Length >= Header_Bytes;
}

void File_Tga::Read_Probe()
{
    if (!Footer_Next) {
        Read_Header();
        Read_Body();
        if (!Current_Element_Is_Sound() || !Footer_Next)
            return;
        // In the same buffer the footer is read at once, and a footer that begins in
        // the buffer is waited for with the header, so that the header is read in one
        // piece whatever the blocks; else the pass beyond the buffer brings the reader
        // there.
        if (Element_Cursor > Element_Length)
            return;
        if (Element_Length - Element_Cursor < Footer_Bytes) {
            Footer_Next = false;
            Ask_More_Data();
            return;
        }
    }
    if (Element_Length - Element_Cursor < Footer_Bytes) {
        Ask_More_Data();
        return;
    }
    Read_Footer();
    if (Current_Element_Is_Sound())
        Decide();
}

void File_Tga::Read_Header()
{
    Take_U8(Id_Length);
    Take_U8(Color_Map_Type);
    Take_U8(Image_Type);
    Take_U16_LE(Color_Map_First_Entry);
    Take_U16_LE(Color_Map_Length);
    Take_U8(Color_Map_Entry_Size);
    Pass_Bytes(2); // x origin
    Pass_Bytes(2); // y origin
    Take_U16_LE(Width);
    Take_U16_LE(Height);
    Take_U8(Pixel_Depth);
    Take_U8(Image_Descriptor);
}

void File_Tga::Read_Body()
{
    Take_Text_Local(Id_Length, Image_Id);
    if (!Current_Element_Is_Sound())
        return;
    // The colour map and the image data are passed together, without being held.
    const std::uint64_t map_bytes = std::uint64_t(Color_Map_Length) * ((Color_Map_Entry_Size + 7u) / 8u);
    const std::uint64_t after_id = Bytes_After_Cursor();
    if (map_bytes > after_id) {
        // A colour map longer than the file: no TGA file (and nothing to wait for).
        Refuse_Format();
        return;
    }
    const std::uint64_t left = after_id - map_bytes;
    if (left <= Footer_Bytes) {
        Version = 1;
        Pass_To_File_End();
        Decide();
        return;
    }
    // Up to the footer's place.
    Push_Element();
    Current_Entry().End = Input_Size - Footer_Bytes;
    Pass_Bytes(after_id - Footer_Bytes);
    Pop_Element();
    Footer_Next = true;
}

void File_Tga::Read_Footer()
{
    Pass_Bytes(4); // extension area offset
    Pass_Bytes(4); // developer directory offset
    Version = std::memcmp(Buffer + Parse_Offset + Element_Cursor, Footer_Signature, sizeof Footer_Signature) == 0 ? 2 : 1;
    Pass_Bytes(sizeof Footer_Signature);
}

void File_Tga::Decide()
{
    if (Version == 1) {
        const Image_Type_Row* row = Row_Of(Image_Type);
        bool plausible = row && row->Color_Map_Type == Color_Map_Type;
        if (Color_Map_Type)
            plausible = plausible && Depth_Is(Color_Map_Entry_Size, 15, 16, 24, 32);
        else
            plausible = plausible && Color_Map_First_Entry == 0 && Color_Map_Length == 0 && Color_Map_Entry_Size == 0;
        plausible = plausible && Depth_Is(Pixel_Depth, 8, 16, 24, 32);
        if (!plausible) {
            Refuse_Format();
            return;
        }
    }
    Confirm_Format();
    Populate_Streams();
    Probe_Read = true;
    Enough_Seen();
}

void File_Tga::On_Populate_Streams()
{
    Put_Field_Named(Stream_General, 0, "Format", u"TGA");
    Put_Field_Named(Stream_General, 0, "Format_Version", Version == 2 ? u"Version 2" : u"Version 1");
    Put_Field_Named(Stream_General, 0, "Title", Image_Id);
    const std::uint32_t image = Add_Image();
    const Image_Type_Row* row = Row_Of(Image_Type);
    Put_Field_Named(Stream_Image, image, "Format", row ? row->Format : u"");
    Put_Field_Named(Stream_Image, image, "ColorSpace", row ? row->Color_Space : u"");
    Put_Field_Named(Stream_Image, image, "CodecID", WideText::Text_Of_U8(Image_Type));
    Put_Field_Named(Stream_Image, image, "Width", WideText::Text_Of_U16(Width));
    Put_Field_Named(Stream_Image, image, "Height", WideText::Text_Of_U16(Height));
    Put_Field_Named(Stream_Image, image, "BitDepth", WideText::Text_Of_U8(Pixel_Depth));
}

} // namespace QuorvintaLib
