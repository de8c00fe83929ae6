#include "parsers/image_archive/File_Bmp.h"

#include <iterator>

namespace QuorvintaLib {

namespace {

// BI_RGB to BI_PNG.
constexpr const char16_t* Compression_Names[] = {u"RGB", u"RLE", u"RLE", u"Bit field", u"JPEG", u"PNG"};

constexpr std::uint32_t Info_Header_40 = 40;

} // namespace

bool File_Bmp::Check_File_Header() { return Expect_Signature(2, 0, "BM"); }

void File_Bmp::Read_Probe()
{
    std::uint32_t file_size, pixel_offset;
    Pass_Bytes(2); // "BM"
    Take_U32_LE(file_size);
    Pass_Bytes(2);
    Pass_Bytes(2);
    Take_U32_LE(pixel_offset);
    if (!Current_Element_Is_Sound())
        return;
    if (Input_Size != All_Ones && file_size != Input_Size) {
        Refuse_Format();
        return;
    }
    // The information header is read whole before anything is written, so that a file
    // cut inside it is read again from the start with more bytes.
    // A size the rest of the file cannot hold is no header to read.
    std::uint32_t size;
    Look_U32_LE(size);
    if (!Current_Element_Is_Sound())
        return;
    const bool readable = size >= Info_Header_40 && size <= Bytes_After_Cursor();
    if (readable && Element_Length - Element_Cursor < size) {
        Ask_More_Data();
        return;
    }
    Confirm_Format();
    Put_Field_Named(Stream_General, 0, "Format", u"Bitmap");
    Add_Image();
    if (readable && size == Info_Header_40)
        Read_Info_Header_40();
    else if (readable)
        Read_Info_Header_108(size);
    // Any smaller header (the 12-byte OS/2 one) is passed over with the pixels.
    Finish();
}

void File_Bmp::Read_Info_Header_40()
{
    Read_Info_Fields();
    Pass_Bytes(20); // image size, resolutions, colours used and important
}

void File_Bmp::Read_Info_Header_108(std::uint32_t size)
{
    Read_Info_Fields();
    Pass_Bytes(size - 20);
}

void File_Bmp::Read_Info_Fields()
{
    std::uint32_t width, height, compression;
    std::uint16_t bit_count;
    Pass_Bytes(4); // size
    Take_U32_LE(width);
    Take_U32_LE(height);
    Pass_Bytes(2); // planes
    Take_U16_LE(bit_count);
    Take_U32_LE(compression);
    if (!Current_Element_Is_Sound())
        return;
    // A negative height is a top-down bitmap of that many lines.
    const std::int32_t signed_height = static_cast<std::int32_t>(height);
    const std::uint32_t lines = signed_height < 0 ? 0u - height : height;
    Put_Field_Named(Stream_Image, 0, "Width", WideText::Text_Of_U32(width));
    Put_Field_Named(Stream_Image, 0, "Height", WideText::Text_Of_U32(lines));
    Put_Field_Named(Stream_Image, 0, "BitDepth", WideText::Text_Of_U16(bit_count));
    const char16_t* name = compression < std::size(Compression_Names) ? Compression_Names[compression] : u"";
    Put_Field_Named(Stream_Image, 0, "Format", name);
    Put_Field_Named(Stream_Image, 0, "Codec", name);
}

} // namespace QuorvintaLib
