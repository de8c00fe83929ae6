#include "parsers/image_archive/File_Rar.h"

#include <cstring>
#include <iterator>

namespace QuorvintaLib {

namespace {

constexpr std::uint8_t Marker_Block = 0x72;
constexpr std::uint8_t Archive_Header = 0x73;
constexpr std::uint8_t File_Header = 0x74;
constexpr std::uint16_t Flag_Add_Size = 0x8000;
constexpr std::uint16_t Flag_Large_Sizes = 0x0100;
constexpr std::uint16_t Flag_Unicode_Name = 0x0200;
constexpr std::uint16_t Flag_Salt = 0x0400;
constexpr std::uint16_t Flag_Ext_Time = 0x1000;
constexpr std::uint64_t Fixed_Header_Bytes = 7;

// Block types 0x72 to 0x7B.
constexpr const char16_t* Rar_BlockNames[] = {
    u"marker block",
    u"archive header",
    u"file header",
    u"old style comment header",
    u"old style authenticity information",
    u"old style subblock",
    u"old style recovery record",
    u"old style authenticity informatio",
    u"subblock",
    u"end of file",
};

} // namespace

File_Rar::File_Rar()
{
    // Packed data is passed by jumps: a block is read as soon as its header is held.
    Wait_For_Whole_Element = false;
}

const char16_t* File_Rar::Block_Name(std::uint8_t type)
{
    const unsigned index = unsigned(type) - Marker_Block;
    return type >= Marker_Block && index < std::size(Rar_BlockNames) ? Rar_BlockNames[index] : u"";
}

bool File_Rar::Check_File_Header()
{
    if (Element_Length < 7)
        return false;
    if (std::memcmp(Buffer + Parse_Offset, "Rar!\x1A\x07\x00", 7) != 0) {
        Refuse_Format();
        return false;
    }
    return true;
}

bool File_Rar::Check_Element_Header()
{
    if (Element_Length < Fixed_Header_Bytes)
        return false;
    const std::uint8_t* b = Buffer + Parse_Offset;
    const std::uint16_t header_size = std::uint16_t(b[5] | b[6] << 8);
    return Element_Length >= header_size;
}

void File_Rar::Read_Element_Header()
{
    std::uint16_t header_size;
    Pass_Bytes(2); // header CRC
    Add_Size = 0;
    Take_U8(Head_Type);
    Take_U16_LE(Head_Flags);
    Has_Add_Size = (Head_Flags & Flag_Add_Size) != 0;
    if (Head_Type == File_Header) {
        Large_Sizes = (Head_Flags & Flag_Large_Sizes) != 0;
        Unicode_Name = (Head_Flags & Flag_Unicode_Name) != 0;
        Has_Salt = (Head_Flags & Flag_Salt) != 0;
        Has_Ext_Time = (Head_Flags & Flag_Ext_Time) != 0;
    }
    Take_U16_LE(header_size);

    if (Head_Type == Archive_Header) {
        Pass_Bytes(6); // reserved
    } else if (Head_Type == File_Header) {
        Read_File_Block_Header(header_size);
    } else if (Has_Add_Size) {
        std::uint32_t add_size;
        Take_U32_LE(add_size);
        Add_Size = add_size;
    }

    // A header size smaller than what was read runs the pass past the element.
    if (header_size < Element_Cursor)
        Distrust_Whole_Element();
    else
        Pass_Bytes(header_size - Element_Cursor);
    if (!Current_Element_Is_Sound())
        return;
    Set_Element_Total_Size(Sat_Add(Add_Size, header_size));
    Set_Element_Id(Head_Type);
}

void File_Rar::Read_File_Block_Header(std::uint16_t header_size)
{
    std::uint32_t packed_low, packed_high = 0;
    std::uint8_t host_os, version, method;
    std::uint16_t name_size;
    Take_U32_LE(packed_low);
    Pass_Bytes(4); // unpacked size
    Take_U8(host_os);
    Pass_Bytes(4); // file CRC
    Pass_Bytes(4); // file time
    Take_U8(version);
    Take_U8(method);
    Take_U16_LE(name_size);
    Pass_Bytes(4); // attributes
    if (Large_Sizes) {
        Take_U32_LE(packed_high);
        Pass_Bytes(4); // high unpacked size
    }
    Add_Size = std::uint64_t(packed_high) << 32 | packed_low;
    if (!Current_Element_Is_Sound())
        return;
    const std::uint64_t header_left = Sat_Sub(header_size, Element_Cursor);
    if (Unicode_Name) {
        if (name_size > header_left) {
            // The name runs past the header: the rest of it is passed and the header ends.
            Pass_Bytes(header_left);
            return;
        }
        // The name in the local code page, a zero byte, then its Unicode form.
        const std::uint8_t* name = Buffer + Parse_Offset + Element_Cursor;
        const void* zero = std::memchr(name, 0, name_size);
        if (zero) {
            const std::uint64_t before = std::uint64_t(static_cast<const std::uint8_t*>(zero) - name);
            Pass_Bytes(before);
            Pass_Bytes(1);
            Pass_Bytes(name_size - before - 1);
        } else {
            Pass_Bytes(name_size);
        }
    } else {
        Pass_Bytes(name_size);
    }
    if (Has_Salt)
        Pass_Bytes(8);
}

void File_Rar::Read_Element_Body()
{
    if (Element_Id == Marker_Block && !Is_Recognised()) {
        Confirm_Format();
        Put_Field_Named(Stream_General, 0, "Format", u"RAR");
    }
    // The packed data is passed.
}

} // namespace QuorvintaLib
