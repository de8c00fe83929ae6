// File_Id3v2: the tag header, the frame headers with padding and unsynchronisation, the
// frame bodies and the composition of the recording date.
#include "parsers/audio/File_Id3v2.h"

#include <algorithm>

#include "util/BitCursor.h"

namespace QuorvintaLib {

namespace {

// Four 7-bit groups, the top bit of each byte ignored (ID3v2.4.0 section 6.2).
std::uint32_t Syncsafe(std::uint32_t value)
{
    return (value & 0x7F) | (value >> 1 & 0x3F80) | (value >> 2 & 0x1FC000) | (value >> 3 & 0xFE00000);
}

// ID3v2.3.0 section 3.3.1 and ID3v2.4.0 section 4.1 frame format flags.
constexpr std::uint16_t V3_Compression = 0x0080;
constexpr std::uint16_t V3_Encryption = 0x0040;
constexpr std::uint16_t V4_Compression = 0x0008;
constexpr std::uint16_t V4_Encryption = 0x0004;
constexpr std::uint16_t V4_Unsynchronisation = 0x0002;
constexpr std::uint16_t V4_Data_Length = 0x0001;

} // namespace

File_Id3v2::File_Id3v2()
{
    Parser_Name = u"Id3v2";
    Maximum_Held_Bytes = Held_Back_Limit;
}

// ---- Tag header --------------------------------------------------------------------------

void File_Id3v2::Read_File_Header()
{
    std::uint8_t flags = 0;
    std::uint32_t size = 0;
    Pass_Bytes(3);
    Take_U8(Major_Version);
    Pass_Bytes(1);
    Take_U8(flags);
    Take_U32_BE(size);
    if (!Current_Element_Is_Sound()) {
        Element_Stack[Level].Untrusted = false;
        Ask_More_Data();
        return;
    }
    Tag_Size_Left = Syncsafe(size);
    Unsynchronisation = (flags & 0x80) != 0;

    const bool known_version = Major_Version >= 2 && Major_Version <= 4;
    bool extended_too_long = false;
    if (known_version && (flags & 0x40)) {
        if (Tag_Size_Left < 4) {
            extended_too_long = true;
        } else {
            std::uint32_t extended_size = 0;
            Take_U32_BE(extended_size);
            if (!Current_Element_Is_Sound()) {
                Element_Stack[Level].Untrusted = false;
                Ask_More_Data();
                return;
            }
            // Version 4 counts the whole extended header; version 3 the bytes after
            // the size field.
            const std::uint64_t whole =
                Major_Version == 4 ? std::max<std::uint64_t>(Syncsafe(extended_size), 4) : Sat_Add(extended_size, 4);
            if (whole > Tag_Size_Left) {
                extended_too_long = true;
            } else {
                if (Sat_Sub(Element_Length, Element_Cursor) < whole - 4) {
                    Ask_More_Data();
                    return;
                }
                Pass_Bytes(whole - 4);
                Tag_Size_Left -= whole;
            }
        }
    }

    if (!known_version) {
        // A version this parser does not know: the tag leaves no field.
        Refuse_Format();
        return;
    }
    Confirm_Format();
    Create_Stream(Stream_Audio);
    // An extended header longer than the rest of the tag leaves nothing to read: the
    // tag ends here rather than taking what follows it for frames.
    if (extended_too_long) {
        Tag_Size_Left = 0;
        Pass_Rest_Of_Element();
    }
    if (Tag_Size_Left == 0)
        Enough_Seen();
}

// ---- Frame header ------------------------------------------------------------------------

void File_Id3v2::Open_Padding()
{
    Set_Element_Id(Padding_Id);
    Frame_Header_Size = 0;
    Frame_Body_Size = Tag_Size_Left;
    // Padding is never read: it need not be held whole.
    Wait_For_Whole_Element = false;
    Set_Element_Total_Size(Tag_Size_Left);
}

void File_Id3v2::Read_Element_Header()
{
    Frame_Unsynchronisation = false;
    Frame_Data_Length = false;
    Frame_Unreadable = false;
    Wait_For_Whole_Element = true;
    // Less than a frame header left: padding. A version 2 frame header is 6 bytes, so a
    // small frame at the end of a version 2 tag is still a frame.
    const std::uint64_t header_size = Major_Version == 2 ? 6 : 10;
    if (Tag_Size_Left < header_size) {
        Open_Padding();
        return;
    }
    if (Element_Length < header_size) {
        Ask_More_Data();
        return;
    }
    std::uint8_t first = 0;
    Look_U8(first);
    if (first == 0) {
        Open_Padding();
        return;
    }

    std::uint32_t id = 0;
    std::uint32_t size = 0;
    std::uint16_t flags = 0;
    if (Major_Version == 2) {
        Take_U24_BE(id);
        Take_U24_BE(size);
    } else {
        Take_U32_BE(id);
        Take_U32_BE(size);
        Take_U16_BE(flags);
        if (Major_Version == 4) {
            size = Syncsafe(size);
            Frame_Unsynchronisation = (flags & V4_Unsynchronisation) != 0;
            Frame_Data_Length = (flags & V4_Data_Length) != 0;
            Frame_Unreadable = (flags & (V4_Compression | V4_Encryption)) != 0;
        } else {
            Frame_Unreadable = (flags & (V3_Compression | V3_Encryption)) != 0;
        }
    }
    Frame_Header_Size = Element_Cursor;
    // A frame that claims more than the tag has left is the last one, cut at the tag's
    // end: what follows the tag is not a frame.
    const std::uint64_t room = Tag_Size_Left - Frame_Header_Size;
    std::uint64_t body = std::min<std::uint64_t>(size, room);

    if (Unsynchronisation || Frame_Unsynchronisation) {
        // The size counts the bytes before unsynchronisation: every FF 00 pair stored
        // adds one byte (ID3v2.3.0 section 5), up to the tag's end.
        std::uint64_t end = Frame_Header_Size + body;
        if (Element_Length < end) {
            Ask_More_Data();
            return;
        }
        const std::uint8_t* frame = Buffer + Parse_Offset;
        for (std::uint64_t i = 0; i + 2 < end && body < room; ++i) {
            if (frame[i] == 0xFF && frame[i + 1] == 0x00) {
                ++body;
                ++end;
                if (Element_Length < end) {
                    Ask_More_Data();
                    return;
                }
            }
        }
    }
    Frame_Body_Size = body;
    Set_Element_Id(id);
    Set_Element_Total_Size(Frame_Header_Size + body);
}

// ---- Frame body --------------------------------------------------------------------------

void File_Id3v2::Read_Element_Body()
{
    Tag_Size_Left = Sat_Sub(Tag_Size_Left, Frame_Header_Size + Frame_Body_Size);
    if (Element_Id != Padding_Id && !Frame_Unreadable)
        Read_Frame_Content();
    if (Tag_Size_Left == 0)
        Enough_Seen();
}

void File_Id3v2::Read_Frame_Content()
{
    std::uint32_t data_length = 0;
    if (Frame_Data_Length) {
        Take_U32_BE(data_length);
        data_length = Syncsafe(data_length);
    }
    if (!(Unsynchronisation || Frame_Unsynchronisation)) {
        Frame_Text.clear();
        Frame_Texts.clear();
        if (const Frame_Row* row = Find_Frame(Major_Version, Element_Id))
            (this->*row->Reader)();
        return;
    }

    // The 00 of every FF 00 pair is an unsynchronisation byte, not content.
    const std::uint8_t* body = Buffer + Parse_Offset;
    std::vector<std::uint64_t> removed;
    for (std::uint64_t i = Element_Cursor; i + 2 < Element_Length; ++i)
        if (body[i] == 0xFF && body[i + 1] == 0x00)
            removed.push_back(i + 1);
    if (Frame_Data_Length && std::uint64_t(data_length) + 4 != Element_Length - removed.size()) {
        Pass_Rest_Of_Element();
        return;
    }
    Frame_Text.clear();
    Frame_Texts.clear();
    const Frame_Row* row = Find_Frame(Major_Version, Element_Id);
    if (!row) {
        Pass_Rest_Of_Element();
        return;
    }
    if (removed.empty()) {
        (this->*row->Reader)();
        return;
    }

    Copy_Without(body, Element_Cursor, Element_Length, removed, Clean_Body);

    // The readers read the copy as if it were the buffer, then the parser returns to
    // its input past the whole body.
    const std::uint64_t position = Sat_Add(Buffer_Start, Sat_Add(Parse_Offset, Element_Cursor));
    Read_Copy_As_Element(Clean_Body, position, Element_Cursor, [&] { (this->*row->Reader)(); });
    Element_Cursor = Element_Length;
}

// ---- Recorded date -------------------------------------------------------------------------

void File_Id3v2::On_Populate_Streams()
{
    if (Count_Items(Stream_General) == 0 || Year.empty())
        return;
    if (!Read_Field_Named(Stream_General, 0, "Recorded_Date").empty())
        return;
    WideText date = Year;
    if (!Month.empty()) {
        date += u'-';
        date += Month;
        if (!Day.empty()) {
            date += u'-';
            date += Day;
            if (!Hour.empty()) {
                date += u' ';
                date += Hour;
                if (!Minute.empty()) {
                    date += u':';
                    date += Minute;
                }
            }
        }
    }
    Put_Field_Named(Stream_General, 0, "Recorded_Date", date);
}

} // namespace QuorvintaLib
