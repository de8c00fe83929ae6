/*
 * Two leading bytes decide the match; the compressed data is passed over, not decoded.
 */
#include "parsers/image_archive/File_Bzip2.h"

namespace QuorvintaLib {

bool File_Bzip2::Check_File_Header() { return Expect_Signature(2, 0, "BZ"); }

void File_Bzip2::Read_Probe()
{
    Pass_To_File_End();
    Name_Format(u"BZip2");
}

} // namespace QuorvintaLib
