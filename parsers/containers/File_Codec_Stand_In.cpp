/*
 * Confirms the format without testing a byte, then creates at most one stream before populating.
 */
#include "parsers/containers/File_Codec_Stand_In.h"

namespace QuorvintaLib {

void File_Codec_Stand_In::Read_File_Header()
{
    Confirm_Format();
    if (Kind != Stream_None)
        Create_Stream(Kind);
    Populate_Streams();
}

} // namespace QuorvintaLib
