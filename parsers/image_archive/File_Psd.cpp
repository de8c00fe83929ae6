/*
 * Recognises a Photoshop document by its four-byte signature and copies its big-endian header into
 * one image stream. The reads follow file order, height before width, and no field is written
 * unless they succeed.
 */
#include "parsers/image_archive/File_Psd.h"

#include <iterator>

namespace QuorvintaLib {

namespace {

// Colour modes; the missing ones (5, 6) have no name.
constexpr const char16_t* Color_Mode_Names[] = {
    u"Bitmap", u"Grayscale", u"Indexed", u"RGB", u"CMYK", u"", u"", u"Multichannel", u"Duotone", u"Lab",
};

} // namespace

bool File_Psd::Check_File_Header() { return Expect_Signature(4, 0, "8BPS"); }

void File_Psd::Read_Probe()
{
    std::uint16_t version, channels, depth, mode;
    std::uint32_t height, width;
    Pass_Bytes(4); // "8BPS"
    Take_U16_BE(version);
    Pass_Bytes(6); // reserved
    Take_U16_BE(channels);
    Take_U32_BE(height);
    Take_U32_BE(width);
    Take_U16_BE(depth);
    Take_U16_BE(mode);
    if (!Current_Element_Is_Sound())
        return;
    Confirm_Format();
    const std::uint32_t image = Add_Image();
    // Any version other than 1 is named PSB; the number itself goes to Format_Version.
    Put_Field_Named(Stream_Image, image, "Format", version == 1 ? u"PSD" : u"PSB");
    Put_Field_Named(Stream_Image, image, "Format_Version", WideText::Text_Of_U16(version));
    // Mode 3 gives RGB; 5, 6 and anything from 10 up give an empty name, as the size test keeps
    // the index inside the table.
    Put_Field_Named(Stream_Image, image, "ColorSpace", mode < std::size(Color_Mode_Names) ? Color_Mode_Names[mode] : u"");
    Put_Field_Named(Stream_Image, image, "Width", WideText::Text_Of_U32(width));
    Put_Field_Named(Stream_Image, image, "Height", WideText::Text_Of_U32(height));
    Put_Field_Named(Stream_Image, image, "BitDepth", WideText::Text_Of_U16(depth));
    Finish();
}

} // namespace QuorvintaLib
