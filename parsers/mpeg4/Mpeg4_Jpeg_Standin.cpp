/*
 * Reports everything at input start, without looking at a byte, so the buffers that follow are
 * passed over unread.
 */
#include "parsers/mpeg4/Mpeg4_Jpeg_Standin.h"

namespace QuorvintaLib {

Mpeg4_Jpeg_Standin::Mpeg4_Jpeg_Standin() { Parser_Name = u"JPEG 2000"; }

void Mpeg4_Jpeg_Standin::On_Input_Start()
{
    Confirm_Format();
    Create_Stream(Stream_Kind);
    Put_Field_Named(Stream_Kind, 0, "Format", u"JPEG 2000");
}

void Mpeg4_Jpeg_Standin::On_Raw_Buffer() { Pass_Rest_Of_Element(); }

} // namespace QuorvintaLib
