#include "parsers/broadcast/File_Umf.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint64_t Material_Description_Size = 56;
constexpr std::uint64_t Track_Entry_Size = 4;
constexpr std::uint64_t Media_Type_Offset = 112;  // in a media description
constexpr std::uint64_t Specific_Part_Size = 32;  // walked for the types without a GOP

} // namespace

bool File_Umf::Check_File_Header()
{
    if (Element_Length < 2)
        return false;
    const std::uint8_t* p = Buffer + Parse_Offset;
    if (Element_Length < std::uint64_t(p[0] | p[1] << 8))
        return false;
    Confirm_Format();
    return true;
}

void File_Umf::On_Raw_Buffer()
{
    // The fed buffer is the whole unit: a read past its end ends the walk instead of
    // waiting for more bytes, and the next buffer starts clean.
    Current_Entry().Whole = true;
    Current_Entry().Untrusted = false;

    std::uint32_t track_count = 0, description_count = 0;
    Pass_Bytes_Strict(8);
    Take_U32_LE(track_count);
    Pass_Bytes_Strict(8);
    Take_U32_LE(description_count);
    Pass_Bytes_Strict(24);
    Pass_Bytes_Strict(Material_Description_Size);
    for (std::uint32_t i = 0; i < track_count && Element_Cursor < Element_Length; ++i)
        Pass_Bytes_Strict(Track_Entry_Size);
    for (std::uint32_t i = 0; i < description_count && Element_Cursor < Element_Length; ++i)
        Walk_Media_Description();

    // User data: records of N bytes (length, 12 bytes, N - 18 bytes, 2 bytes).
    while (Element_Cursor < Element_Length) {
        std::uint32_t record_size = 0;
        Take_U32_LE(record_size);
        Pass_Bytes_Strict(12);
        if (!Current_Element_Is_Sound())
            break;
        if (record_size <= 18)
            Element_Cursor = Element_Length >= 2 ? Element_Length - 2 : 0;
        else
            Pass_Bytes_Strict(record_size - 18);
        Pass_Bytes_Strict(2);
    }
    Pass_Rest_Of_Element();
}

void File_Umf::Walk_Media_Description()
{
    const std::uint64_t start = Element_Cursor;
    std::uint16_t length = 0;
    std::uint32_t media_type = 0;
    Take_U16_LE(length);
    Pass_Bytes_Strict(Media_Type_Offset - 2);
    Take_U32_LE(media_type);
    Pass_Bytes_Strict(12);
    switch (media_type) {
    case 4: // the MPEG video types give their GOP structure
    case 7:
    case 9: {
        std::uint32_t first = 0, second = 0;
        Pass_Bytes_Strict(16);
        Take_U32_LE(first);
        Take_U32_LE(second);
        Pass_Bytes_Strict(4);
        std::uint64_t gop = 0;
        if (Current_Element_Is_Sound()
            && !__builtin_mul_overflow(std::uint64_t(first) + 1, std::uint64_t(second) + 1, &gop))
            Gop_Length = gop;
        break;
    }
    case 5: // coded frame by frame: every frame starts a group
    case 6:
        Pass_Bytes_Strict(Specific_Part_Size);
        if (Current_Element_Is_Sound())
            Gop_Length = 1;
        break;
    default:
        Pass_Bytes_Strict(Specific_Part_Size);
        break;
    }
    if (!Current_Element_Is_Sound())
        return;
    // A description longer than what was walked ends at its length; one shorter leaves
    // the next one to be read from where the walk stopped.
    const std::uint64_t end = start + length;
    if (Element_Cursor < end)
        Element_Cursor = end < Element_Length ? end : Element_Length;
}

} // namespace QuorvintaLib
