/*
 * Passes over each buffer unread and confirms the format only on the first; the Text stream is
 * described in On_Populate_Streams.
 */
#include "parsers/text/File_Pgs.h"

namespace QuorvintaLib {

void File_Pgs::On_Raw_Buffer()
{
    Pass_Rest_Of_Element();
    if (Is_Recognised())
        return;
    Confirm_Format();
    Enough_Seen();
}

void File_Pgs::On_Populate_Streams()
{
    const auto text = std::uint32_t(Create_Stream(Stream_Text));
    Put_Field_Named(Stream_Text, text, "Format", u"PGS");
    Put_Field_Named(Stream_Text, text, "Codec", u"PGS");
}

} // namespace QuorvintaLib
