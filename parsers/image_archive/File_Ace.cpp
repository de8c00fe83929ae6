/*
 * Names an archive by its mark, unpacking nothing.
 */
#include "parsers/image_archive/File_Ace.h"

namespace QuorvintaLib {

// 14 is the 7 bytes before the mark plus its own 7.
bool File_Ace::Check_File_Header() { return Expect_Signature(14, 7, "**ACE**"); }

void File_Ace::Read_Probe()
{
    Pass_To_File_End();
    Name_Format(u"ACE");
}

} // namespace QuorvintaLib
