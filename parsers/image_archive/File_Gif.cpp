/*
 * Reads the GIF signature, version and screen descriptor, and creates the image stream only once
 * these reads and the global colour table prove sound.
 */
#include "parsers/image_archive/File_Gif.h"

namespace QuorvintaLib {

bool File_Gif::Check_File_Header() { return Expect_Signature(3, 0, "GIF"); }

void File_Gif::Read_Probe()
{
    WideText version;
    std::uint16_t width, height;
    std::uint8_t packed, background, aspect;
    Pass_Bytes(3); // "GIF"
    Take_Text_Local(3, version);
    Take_U16_LE(width);
    Take_U16_LE(height);
    Take_U8(packed);
    Take_U8(background);
    Take_U8(aspect);
    // The low three bits give the table size: 7 means 3 << 8 = 768 bytes, 256 colours of three
    // bytes.
    if (packed & 0x80)
        Pass_Bytes(3u << ((packed & 0x07) + 1)); // the global colour table
    if (!Current_Element_Is_Sound())
        return;
    Confirm_Format();
    const std::uint32_t image = Add_Image();
    Put_Field_Named(Stream_Image, image, "Width", WideText::Text_Of_U16(width));
    Put_Field_Named(Stream_Image, image, "Height", WideText::Text_Of_U16(height));
    Put_Field_Named(Stream_Image, image, "Format", u"GIF");
    Put_Field_Named(Stream_Image, image, "Format_Profile", version);
    Put_Field_Named(Stream_Image, image, "Codec", WideText(u"GIF") + version);
    // A stored 49 gives (49 + 15) / 64 = 1.0; 0 means no ratio is given.
    if (aspect != 0)
        Put_Field_Named(Stream_Image, image, "PixelAspectRatio", WideText::Text_Of_F64((aspect + 15) / 64.0, 3));
    Finish();
}

} // namespace QuorvintaLib
