#include "parsers/video/File_Vp8.h"

#include "util/BitStream_LE.h"
#include "parsers/video/File_Mpegv.h"

namespace QuorvintaLib {

File_Vp8::File_Vp8()
{
    Parser_Name = u"VP8";
    Is_Elementary = true;
    // The parse speed was read under the global lock when the framework part was built.
    Frame_Budget = Parse_Speed >= 0.3f ? 32 : 4;
}

void File_Vp8::On_Raw_Buffer()
{
    Confirm_Format();

    // frame tag (RFC 6386 9.1), a little-endian bit field: key_frame (0 for a key frame),
    // version, show_frame, first_part_size.
    bool key_frame = true;
    Bits_Start_LE();
    if (Bits_LE->Bits_Left() < 1) {
        Distrust_Current_Element();
    } else {
        bool inter_frame = false;
        Take_Bit_LE(inter_frame);
        key_frame = !inter_frame;
        Pass_Bits_LE(3);
        Pass_Bits_LE(1);
        Pass_Bits_LE(19);
    }
    Bits_Stop_LE();
    if (key_frame)
        Pass_Bytes(7); // start code 9D 01 2A, then the two size words
    if (Element_Cursor < Element_Length)
        Pass_Bytes(Element_Length - Element_Cursor);

    ++Frame_Count;
    if (Frame_Count >= Frame_Budget)
        Enough_Seen();
}

void File_Vp8::On_Format_Confirmed() { File_Mpegv::Create_Video_Stream(*this); }

void File_Vp8::On_Populate_Streams()
{
    Put_Field_Named(Stream_Video, 0, "Format", u"VP8");
    Put_Field_Named(Stream_Video, 0, "Codec", u"VP8");
}

} // namespace QuorvintaLib
