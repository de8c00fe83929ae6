/*
 * Routes element bodies to the identification reader until the first such call has returned, then
 * to the comment reader, and walks length-prefixed comment records.
 */
#include "parsers/audio/Xiph_Header_Packet.h"

#include "parsers/audio/File__Xiph_Header.h"

namespace QuorvintaLib {

void Read_Comment_Records(File__Analyze& parser, const std::function<bool(const WideText&)>& special)
{
    while (parser.Element_Cursor < parser.Element_Length && parser.Current_Element_Is_Sound()) {
        std::uint32_t length = 0;
        parser.Take_U32_LE(length);
        // Going back to the loop test skips an empty record but ends the walk after a failed read.
        if (length == 0 || !parser.Current_Element_Is_Sound())
            continue;
        WideText text;
        parser.Take_Text_Local(length, text);
        // Soundness is tested first, so the callback never sees text from a failed read.
        if (!parser.Current_Element_Is_Sound() || (special && special(text)) || text.empty())
            continue;
        parser.Put_Field_Named(Stream_Audio, 0, "Comment", text);
    }
}

void File__Xiph_Header::Read_Element_Header() { Open_Whole_Packet(*this); }

void File__Xiph_Header::Read_Element_Body()
{
    if (Identification_Done) {
        Read_Comment_Header();
        return;
    }
    Read_Identification_Header();
    Identification_Done = true;
}

} // namespace QuorvintaLib
