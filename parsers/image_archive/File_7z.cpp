/*
 * Matches six leading bytes, then passes over the content and reports a format name.
 */
#include "parsers/image_archive/File_7z.h"

namespace QuorvintaLib {

bool File_7z::Check_File_Header() { return Expect_Signature(6, 0, std::string_view("7z\xBC\xAF\x27\x1C", 6)); }

void File_7z::Read_Probe()
{
    Pass_To_File_End();
    Name_Format(u"7-Zip");
}

} // namespace QuorvintaLib
