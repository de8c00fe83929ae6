/*
 * Describes a video stream from the header of one frame. The first byte selects the branch, and
 * the frame body is passed over undecoded. Confirmation and the colour format depend on a
 * described version and a sound element, but parsing stops after this frame either way.
 */
#include "parsers/video/File_Fraps.h"

#include "parsers/video/Raw_Colour_Format.h"

namespace QuorvintaLib {

namespace {

// By version; versions 3, 5 and above are not described.
constexpr Raw_Colour_Format Colour_Formats[] = {
    {u"YUV", u"4:2:0", 8}, // 0
    {u"RGB", nullptr, 8},  // 1
    {u"YUV", nullptr, 8},  // 2
    {nullptr, nullptr, 0}, // 3
    {u"YUV", nullptr, 8},  // 4
};

} // namespace

File_Fraps::File_Fraps() { Parser_Name = u"Fraps"; }

void File_Fraps::On_Raw_Buffer()
{
    Take_U8(Version);
    Pass_Bytes(2);
    std::uint8_t flags = 0;
    Take_U8(flags);
    // Bit 0x40 lengthens the header from 4 bytes to 8.
    if (flags & 0x40)
        Pass_Bytes(4);

    bool described = true;
    switch (Version) {
    case 0:
        Read_Version0_Frame();
        break;
    case 1:
        Read_Version1_Frame();
        break;
    case 2:
    case 4:
        Read_Version2_Frame();
        break;
    default:
        Pass_Rest_Of_Element();
        described = false;
        break;
    }

    // The described flag also bounds the table index: version 5 or above would read past its five
    // entries.
    if (described && Current_Element_Is_Sound()) {
        Confirm_Format();
        Populate_Streams();
        Put_Raw_Colour_Format(*this, Colour_Formats[Version]);
    }
    Enough_Seen();
}

void File_Fraps::Read_Version0_Frame() { Pass_Rest_Of_Element(); }

void File_Fraps::Read_Version1_Frame() { Pass_Rest_Of_Element(); }

void File_Fraps::Read_Version2_Frame()
{
    // A short frame (8 bytes or less) holds its header only.
    if (Element_Length > 8) {
        Pass_Bytes(4);
        Pass_Bytes(12);
    }
    if (Element_Cursor < Element_Length)
        Pass_Rest_Of_Element();
}

void File_Fraps::On_Populate_Streams()
{
    // A video stream that already exists is reused, so no second one is added.
    if (Count_Items(Stream_Video) == 0)
        Create_Stream(Stream_Video);
    Put_Field_Named(Stream_Video, 0, "Format", u"Fraps");
}

} // namespace QuorvintaLib
