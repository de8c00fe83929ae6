/*
 * Reads a whole ID3v1 tag in one call, along with the "TAG+" block that may stand before it, and
 * writes the result to General stream 0. Until enough bytes are there, On_Raw_Buffer returns
 * without moving the cursor, so the next call starts again from the first byte. The fields have
 * fixed widths and no markers, so they must be taken in exactly this order. The longer title,
 * artist and album wait in the *_more texts and are joined to the short ones at the end, when the
 * element has proved sound.
 */
#include "parsers/audio/File_Id3.h"

#include "config/Options_Global.h"

namespace QuorvintaLib {

File_Id3::File_Id3() { Parser_Name = u"Id3"; }

void File_Id3::On_Raw_Buffer()
{
    if (Is_Done())
        return;
    if (Element_Length < Block_Size) {
        Ask_More_Data();
        return;
    }
    std::uint32_t signature = 0;
    Look_U32_BE(signature);
    WideText title_more, artist_more, album_more, genre_text;
    if (signature == 0x5441472B) { // "TAG+"
        // The tag is read straight after the extension, so both must be there: 227 + 128 = 355
        // bytes.
        if (Element_Length < Extended_Block_Size + Block_Size) {
            Ask_More_Data();
            return;
        }
        Pass_Bytes(4);
        Take_Text_Local(60, title_more);
        Take_Text_Local(60, artist_more);
        Take_Text_Local(60, album_more);
        Pass_Bytes(1); // speed
        Take_Text_Local(30, genre_text);
        Pass_Bytes(6 + 6); // start and end time
        title_more.Strip_Trailing(u' ');
        artist_more.Strip_Trailing(u' ');
        album_more.Strip_Trailing(u' ');
        genre_text.Strip_Trailing(u' ');
    }

    WideText title, artist, album, year, comment;
    std::uint8_t track = 0, genre = 0;
    Pass_Bytes(3); // "TAG"
    Take_Text_Local(30, title);
    Take_Text_Local(30, artist);
    Take_Text_Local(30, album);
    Take_Text_Local(4, year);
    Take_Text_Local(30, comment);
    // ID3v1.1: a zero at the comment's 29th byte makes its 30th the track number.
    if (comment.size() < 29) {
        // The cursor is at offset 127 of the tag, so two back is offset 125, the comment's 29th
        // byte. The two one-byte passes return it to 127, where the genre stands, whether or not a
        // track number is found.
        Element_Cursor -= 2;
        std::uint8_t zero = 1;
        Look_U8(zero);
        Pass_Bytes(1);
        if (zero == 0)
            Look_U8(track);
        Pass_Bytes(1);
    }
    Take_U8(genre);
    if (Current_Element_Is_Sound()) {
        // A continued field keeps its trailing spaces: the continuation follows them.
        if (title_more.empty())
            title.Strip_Trailing(u' ');
        if (artist_more.empty())
            artist.Strip_Trailing(u' ');
        if (album_more.empty())
            album.Strip_Trailing(u' ');
        year.Strip_Trailing(u' ');
        comment.Strip_Trailing(u' ');
        Confirm_Format();
        Put_Field_Named(Stream_General, 0, "Album", album + album_more);
        Put_Field_Named(Stream_General, 0, "Track", title + title_more);
        Put_Field_Named(Stream_General, 0, "Performer", artist + artist_more);
        Put_Field_Named(Stream_General, 0, "Comment", comment);
        Put_Field_Named(Stream_General, 0, "Recorded_Date", year);
        Put_Field_Named(Stream_General, 0, "Genre", genre_text);
        if (genre != 0 && genre != 255)
            Put_Field_Named_U8(Stream_General, 0, "Genre", genre);
        // 0 stands for no track number: it is also the value left when the tag has none.
        if (track != 0)
            Put_Field_Named_U8(Stream_General, 0, "Track/Position", track);
    }
    // Also reached when the tag was not sound; it then ends without a field.
    Enough_Seen();
}

} // namespace QuorvintaLib
