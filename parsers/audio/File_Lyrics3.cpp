/*
 * Waits until the whole tag is in the buffer, steps over it and creates a Text stream for it.
 */
#include "parsers/audio/File_Lyrics3.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint64_t Begin_Size = 11; // "LYRICSBEGIN"
constexpr std::uint64_t End_Size = 9;    // "LYRICSEND"

} // namespace

File_Lyrics3::File_Lyrics3() { Parser_Name = u"Lyrics3"; }

void File_Lyrics3::On_Raw_Buffer()
{
    if (Is_Done())
        return;
    if (Tag_Size == All_Ones)
        Tag_Size = Element_Length;
    // A tag shorter than its two markers, 20 bytes, is refused; this also keeps the subtraction
    // for the lyrics' length below from wrapping.
    if (Tag_Size < Begin_Size + End_Size) {
        Refuse_Format();
        Remove_All_Streams();
        return;
    }
    if (Element_Length < Tag_Size) {
        Ask_More_Data();
        return;
    }
    Pass_Bytes(Begin_Size);
    Pass_Bytes(Tag_Size - Begin_Size - End_Size); // the lyrics
    Pass_Bytes(End_Size);
    Confirm_Format();
    const auto text = std::uint32_t(Create_Stream(Stream_Text));
    Put_Field_Named(Stream_Text, text, "Codec", u"Lyrics3");
    Enough_Seen();
}

} // namespace QuorvintaLib
