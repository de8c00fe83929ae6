#include "parsers/image_archive/File_Gzip.h"

namespace QuorvintaLib {

bool File_Gzip::Check_File_Header() { return Expect_Signature(2, 0, "\x1F\x8B"); }

void File_Gzip::Read_Probe()
{
    std::uint8_t method;
    Pass_Bytes(2); // identification
    Take_U8(method); // deflate (8) is the only one defined; not tested
    Pass_Bytes(1);   // flags
    Pass_Bytes(4);   // modification time
    Pass_Bytes(1);   // extra flags
    Pass_Bytes(1);   // operating system
    Pass_To_File_End();
    if (Name_Format(u"GZip"))
        Put_Field_Named(Stream_General, 0, "Format_Profile", u"deflate");
}

} // namespace QuorvintaLib
