// File_Mpeg4: the atoms of a track's minf (ISO/IEC 14496-12 8.4.4, 8.4.5 and 8.7): the
// media headers of each kind, the QuickTime base media header with its time-code
// information, and the data references, among them the QuickTime alias record that
// names the file holding a track's media.
#include "parsers/mpeg4/File_Mpeg4.h"

#include <algorithm>

namespace QuorvintaLib {

void File_Mpeg4::Read_Video_Media_Header()
{
    Pass_Bytes(4);  // version, flags
    Pass_Bytes(2);  // graphics mode
    Pass_Bytes_Strict(6); // opcolor
    if (!Current_Element_Is_Sound() || Last_Stream_Is(Stream_Video))
        return;
    Create_Stream(Stream_Video);
    Mpeg4_Track& track = Track_Of_Header();
    track.StreamKind = Stream_Video;
    track.StreamPos = Last_Stream_Position();
}

void File_Mpeg4::Read_Sound_Media_Header()
{
    Pass_Bytes(4);        // version, flags
    Pass_Bytes(2);        // balance
    Pass_Bytes_Strict(2); // reserved
    if (Current_Element_Is_Sound() && !Last_Stream_Is(Stream_Audio))
        Create_Stream(Stream_Audio);
}

void File_Mpeg4::Read_Hint_Media_Header()
{
    Pass_Bytes(4);         // version, flags
    Pass_Bytes(4);         // maximum and average PDU sizes
    Pass_Bytes(8);         // maximum and average bit rates
    Pass_Bytes_Strict(4);  // reserved
}

void File_Mpeg4::Read_Null_Media_Header() { Pass_Bytes_Strict(4); }

void File_Mpeg4::Read_Base_Media_Info()
{
    Pass_Bytes(4);        // version, flags
    Pass_Bytes(8);        // graphics mode, opcolor
    Pass_Bytes(2);        // balance
    Pass_Bytes_Strict(2); // reserved
}

void File_Mpeg4::Read_TimeCode_Media_Header()
{
    Create_Stream(Stream_Menu);
    Put_Field_Named(Stream_Menu, Last_Stream_Position(), "Format", u"TimeCode");
}

void File_Mpeg4::Read_TimeCode_Media_Info()
{
    // The text size is 32-bit in the writers whose atom is exactly that much longer:
    // then the font name's length byte stands at content offset 24.
    bool wide_size = false;
    if (Element_Length >= 25) {
        std::uint8_t at_24 = Buffer[Parse_Offset + 24];
        wide_size = Element_Length == std::uint64_t(at_24) + 25;
    }
    std::uint32_t version_flags;
    Take_U32_BE(version_flags);
    Pass_Bytes(4); // text font, text face
    Pass_Bytes(wide_size ? 4 : 2); // text size
    Pass_Bytes(12); // text and background colours
    std::uint8_t name_length;
    Take_U8(name_length);
    Pass_Bytes_Strict(name_length);
    if (Current_Element_Is_Sound())
        Track_Of_Header().TimeCode_IsVisual = (version_flags & 1) != 0;
}

void File_Mpeg4::Read_Data_Reference_Url()
{
    Pass_Bytes_Strict(4); // version, flags
    Pass_Rest_Of_Element(); // the location, not used
}

void File_Mpeg4::Read_Version_Flags_Value()
{
    Pass_Bytes(4);        // version, flags
    Pass_Bytes_Strict(4); // a count or a number
}

void File_Mpeg4::Read_Data_Reference_Alias()
{
    std::uint32_t version_flags;
    Take_U32_BE(version_flags);
    if (version_flags & 1)
        return; // the media is in this same file
    const std::uint64_t record_start = Element_Cursor;
    Pass_Bytes(4); // creator code
    std::uint16_t record_size, version;
    Take_U16_BE(record_size); // counted from the creator code
    Take_U16_BE(version);
    if (version != 2 || !Current_Element_Is_Sound()) {
        Pass_Rest_Of_Element();
        return;
    }
    const std::uint64_t record_end = std::min<std::uint64_t>(record_start + record_size, Element_Length);

    // Alias record version 2 (Inside Macintosh: Files, Alias Manager).
    Pass_Bytes(2); // alias kind
    std::uint8_t volume_name_length;
    Take_U8(volume_name_length);
    Pass_Bytes(27); // volume name field, whatever its length byte says
    Pass_Bytes(4);  // volume creation date
    Pass_Bytes(2);  // file system type
    Pass_Bytes(2);  // disk type
    Pass_Bytes(4);  // parent directory id
    std::uint8_t file_name_length;
    Take_U8(file_name_length);
    file_name_length = std::min<std::uint8_t>(file_name_length, 99);
    const std::uint64_t file_name_start = Element_Cursor;
    WideText file_name;
    Take_Text_Local(file_name_length, file_name);
    // The extra data follows the 63-byte name field and 36 bytes of file number,
    // dates, types, levels and volume attributes.
    Pass_Bytes(Sat_Sub(file_name_start + 99, Element_Cursor));

    WideText directory;
    bool has_directory = false;
    while (Current_Element_Is_Sound() && Element_Cursor + 4 <= record_end) {
        std::uint16_t type, length;
        Take_U16_BE(type);
        Take_U16_BE(length);
        if (Trust_Budget != 0xFFFFFFFF)
            ++Trust_Budget;
        if (type == 0xFFFF) { // the end of the list
            Element_Cursor = std::max(Element_Cursor, record_end);
            break;
        }
        const std::uint64_t padded = std::uint64_t(length) + (length & 1);
        if (Element_Cursor + padded > record_end) {
            Distrust_Current_Element();
            break;
        }
        if (type == 0) {
            Take_Text_Local(length, directory);
            has_directory = true;
            Pass_Bytes(length & 1);
        } else {
            Pass_Bytes(padded);
        }
    }
    Pass_Rest_Of_Element();

    if (!Current_Element_Is_Sound())
        return;
    Mpeg4_Track& track = Track_Of_Header();
    if (!track.File_Name.empty())
        return;
    if (has_directory && !directory.empty())
        track.File_Name = directory + u"/";
    track.File_Name += file_name;
}

} // namespace QuorvintaLib
