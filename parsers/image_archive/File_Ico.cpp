/*
 * Reads the icon or cursor header, then one 16-byte directory entry per element, counting
 * Entries_Left down to 0. Each entry is stored in Entries and its size added to Images_Size. The
 * format is confirmed after the last entry, if the sizes add up to the file's length;
 * On_Populate_Streams then describes the images from the stored entries.
 */
#include "parsers/image_archive/File_Ico.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint64_t Entry_Size = 16;
constexpr std::uint64_t Id_Directory = 1;
constexpr std::uint64_t Id_Images = 2;

} // namespace

bool File_Ico::Check_File_Header()
{
    // The whole header is waited for here: a file header read short is not read again.
    if (Element_Length < 6)
        return false;
    const std::uint8_t* b = Buffer + Parse_Offset;
    const std::uint16_t type = std::uint16_t(b[2] | b[3] << 8);
    if (b[0] != 0 || b[1] != 0 || (type != 1 && type != 2)) {
        Refuse_Format();
        return false;
    }
    return true;
}

void File_Ico::Read_File_Header()
{
    Pass_Bytes(2); // reserved
    Take_U16_LE(Type);
    Take_U16_LE(Entries_Left);
    // No entry: nothing to describe (a countdown from 0 would read 65535 entries).
    if (Current_Element_Is_Sound() && Entries_Left == 0)
        Refuse_Format();
}

void File_Ico::Read_Element_Header()
{
    if (Entries_Left == 0) {
        // After the directory: the images, which are not read.
        Set_Element_Id(Id_Images);
        // One element takes all that remains of the input.
        Set_Element_Total_Size(Sat_Sub(Input_Size, Input_Position()));
        return;
    }
    Set_Element_Id(Id_Directory);
    Set_Element_Total_Size(Entry_Size);
}

void File_Ico::Read_Element_Body()
{
    if (Element_Id == Id_Directory)
        Read_Directory_Entry();
}

void File_Ico::Read_Directory_Entry()
{
    Ico_Entry entry;
    std::uint8_t colours, reserved;
    std::uint16_t planes;
    Take_U8(entry.Width);
    Take_U8(entry.Height);
    Take_U8(colours);
    Take_U8(reserved);
    Take_U16_LE(planes); // hotspot x for cursors
    Take_U16_LE(entry.Bit_Count); // hotspot y for cursors
    Take_U32_LE(entry.Size);
    Take_U32_LE(entry.Offset);
    // The fields must use up the entry exactly: 4 + 4 + 8 = 16 bytes.
    if (Element_Cursor != Element_Length)
        Distrust_Current_Element();
    if (!Current_Element_Is_Sound())
        return;

    Entries.push_back(entry);
    Images_Size += entry.Size;
    const std::uint64_t directory_end = Sat_Add(Input_Position(), Element_Cursor);
    // Refuses as soon as the running sum passes the end of the input, without waiting for the
    // remaining entries.
    if (entry.Offset > Input_Size || Sat_Add(directory_end, Images_Size) > Input_Size) {
        Refuse_Format();
        return;
    }
    --Entries_Left;
    if (Entries_Left != 0)
        return;
    // With one entry of 1000 bytes, the file must have 6 + 16 + 1000 = 1022 bytes.
    if (Sat_Add(directory_end, Images_Size) != Input_Size) {
        Refuse_Format();
        return;
    }
    Confirm_Format();
    Enough_Seen();
}

void File_Ico::On_Populate_Streams()
{
    Put_Field_Named(Stream_General, 0, "Format", Type == 1 ? u"ICO" : u"CUR");
    for (const Ico_Entry& entry : Entries) {
        const std::int32_t created = Create_Stream(Stream_Image);
        // A negative result means that no stream was created, so there is no position to write to.
        if (created < 0)
            return;
        const std::uint32_t image = std::uint32_t(created);
        Put_Field_Named(Stream_Image, image, "Width", WideText::Text_Of_U32(entry.Width ? entry.Width : 256u));
        Put_Field_Named(Stream_Image, image, "Height", WideText::Text_Of_U32(entry.Height ? entry.Height : 256u));
        // In a cursor this value is the hotspot's y, not a bit depth.
        if (Type == 1)
            Put_Field_Named(Stream_Image, image, "BitDepth", WideText::Text_Of_U16(entry.Bit_Count));
        Put_Field_Named(Stream_Image, image, "StreamSize", WideText::Text_Of_U32(entry.Size));
    }
}

} // namespace QuorvintaLib
