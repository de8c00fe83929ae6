/*
 * Confirms the format without reading the buffer, then names it in General and Text.
 */
#include "parsers/text/File_Rle.h"

namespace QuorvintaLib {

void File_Rle::On_Raw_Buffer()
{
    Confirm_Format();
    Enough_Seen();
}

void File_Rle::On_Populate_Streams()
{
    // The Format field below is written to General stream 0, so one must exist.
    if (Count_Items(Stream_General) == 0)
        Create_Stream(Stream_General);
    Put_Field_Named(Stream_General, 0, "Format", u"RLE");
    const auto text = std::uint32_t(Create_Stream(Stream_Text));
    Put_Field_Named(Stream_Text, text, "Format", u"RLE");
    Put_Field_Named(Stream_Text, text, "Codec", u"RLE");
}

} // namespace QuorvintaLib
