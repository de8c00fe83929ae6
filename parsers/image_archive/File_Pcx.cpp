/*
 * Recognises a PCX picture from its first four bytes, then turns the little-endian header into the
 * fields of one image stream. Check_File_Header looks at the buffer directly; Read_Probe takes the
 * fields in file order and confirms the format only once the window and line length agree.
 */
#include "parsers/image_archive/File_Pcx.h"

#include <iterator>

namespace QuorvintaLib {

namespace {

// Indexed by the version byte, so the empty entry for 1 keeps the later names in place.
constexpr const char16_t* Version_Names[] = {
    u"Paintbrush v2.5",
    u"",
    u"Paintbrush v2.8 with palette information",
    u"Paintbrush v2.8 without palette information",
    u"Paintbrush/Windows",
    u"Paintbrush v3.0+",
};

constexpr std::uint64_t Header_Bytes = 130;

} // namespace

const char16_t* File_Pcx::Version_Name(std::uint8_t version)
{
    return version < std::size(Version_Names) ? Version_Names[version] : u"";
}

bool File_Pcx::Check_File_Header()
{
    // Too few bytes give no verdict: false is returned without refusing the format, unlike a
    // mismatch below.
    if (Element_Length < Header_Bytes)
        return false;
    const std::uint8_t* b = Buffer + Parse_Offset;
    const std::uint8_t bits = b[3];
    if (b[0] != 10 || b[1] > 5 || b[2] != 1 || (bits != 1 && bits != 4 && bits != 8 && bits != 24)) {
        Refuse_Format();
        return false;
    }
    return true;
}

void File_Pcx::Read_Probe()
{
    std::uint8_t manufacturer, version, encoding, bits, planes;
    std::uint16_t x_min, y_min, x_max, y_max, dpi_x, dpi_y, bytes_per_line, palette_info, screen_x, screen_y;
    Take_U8(manufacturer);
    Take_U8(version);
    Take_U8(encoding);
    Take_U8(bits);
    Take_U16_LE(x_min);
    Take_U16_LE(y_min);
    Take_U16_LE(x_max);
    Take_U16_LE(y_max);
    Take_U16_LE(dpi_x);
    Take_U16_LE(dpi_y);
    Pass_Bytes(48); // the 16-colour palette
    Pass_Bytes(1);  // reserved
    Take_U8(planes);
    Take_U16_LE(bytes_per_line);
    Take_U16_LE(palette_info);
    Take_U16_LE(screen_x);
    Take_U16_LE(screen_y);
    Pass_Bytes(56);
    if (!Current_Element_Is_Sound())
        return;
    // A line holds at least the window's pixels at the header's depth, per plane; lines
    // of 1 and 4 bits pack several pixels into a byte.
    const std::uint64_t width = x_max >= x_min ? std::uint64_t(x_max - x_min) + 1 : 0;
    // For example, 640 pixels at 1 bit need 80 bytes per line; 79 hold only 632 bits and are
    // refused. Equal bounds are refused too, so an accepted window spans at least 2 pixels each
    // way.
    if (x_max <= x_min || y_max <= y_min || std::uint64_t(bytes_per_line) * 8 < width * bits) {
        Refuse_Format();
        return;
    }
    Confirm_Format();
    const std::uint32_t image = Add_Image();
    Put_Field_Named(Stream_Image, image, "Format", u"PCX");
    Put_Field_Named(Stream_Image, image, "Format_Version", Version_Name(version));
    Put_Field_Named(Stream_Image, image, "Width", WideText::Text_Of_U64(width));
    // The bounds are inclusive: 0 to 479 gives 480. The test above ensures y_max exceeds y_min, so
    // the difference is positive.
    Put_Field_Named(Stream_Image, image, "Height", WideText::Text_Of_U32(std::uint32_t(y_max - y_min) + 1));
    Put_Field_Named(Stream_Image, image, "BitDepth", WideText::Text_Of_U8(bits));
    Put_Field_Named(Stream_Image, image, "DPI",
                    WideText::Text_Of_U16(dpi_x) + WideText(u" x ") + WideText::Text_Of_U16(dpi_y));
    Finish();
}

} // namespace QuorvintaLib
