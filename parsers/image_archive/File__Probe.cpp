/*
 * Hands each raw buffer to the derived Read_Probe until Probe_Read is set or the parse is done. A
 * reading ends through Name_Format or Finish, which both set that flag. Later buffers are then
 * passed over unread.
 */
#include "parsers/image_archive/File__Probe.h"

#include <cstring>

namespace QuorvintaLib {

void File__Probe::On_Raw_Buffer()
{
    // Once described, the rest of the file is of no interest (at parse speed 1 the
    // framework keeps handing it over).
    if (Probe_Read || Is_Done()) {
        Pass_Rest_Of_Element();
        return;
    }
    Read_Probe();
}

bool File__Probe::Expect_Signature(std::uint64_t needed, std::uint64_t offset, std::string_view signature)
{
    // The second test keeps the comparison inside the held bytes when `needed` is too small:
    // offset 8 with a 4-byte signature waits for 12.
    if (Element_Length < needed || Element_Length < offset + signature.size())
        return false;
    if (std::memcmp(Buffer + Parse_Offset + offset, signature.data(), signature.size()) != 0) {
        Refuse_Format();
        return false;
    }
    return true;
}

std::uint64_t File__Probe::Bytes_After_Cursor() const
{
    if (Input_Size == All_Ones)
        return All_Ones;
    // Size 1000, position 100 and cursor 20 leave 880; a cursor past the end gives 0.
    return Sat_Sub(Input_Size, Sat_Add(Input_Position(), Element_Cursor));
}

void File__Probe::Pass_To_File_End()
{
    const std::uint64_t left = Bytes_After_Cursor();
    if (left == All_Ones)
        Pass_Rest_Of_Element();
    else
        Pass_Bytes(left);
}

bool File__Probe::Name_Format(const char16_t* format)
{
    // An unsound read leaves Probe_Read unset, so Read_Probe can run again.
    if (!Current_Element_Is_Sound())
        return false;
    Confirm_Format();
    Put_Field_Named(Stream_General, 0, "Format", format);
    Probe_Read = true;
    Enough_Seen();
    return true;
}

void File__Probe::Finish()
{
    Pass_To_File_End();
    Probe_Read = true;
    Enough_Seen();
}

std::uint32_t File__Probe::Add_Image()
{
    // A negative position becomes 0 instead of wrapping to a huge index.
    const std::int32_t position = Create_Stream(Stream_Image);
    return position < 0 ? 0 : std::uint32_t(position);
}

} // namespace QuorvintaLib
