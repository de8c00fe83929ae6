#include "parsers/image_archive/File_Tiff.h"

#include <cstring>

#include "parsers/image_archive/Byte_Order_Readers.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint64_t Ifd_Id = All_Ones;
// An IFD met again where the walk would read one: passed over, the walk is over.
constexpr std::uint64_t Repeated_Ifd_Id = All_Ones - 1;
constexpr std::uint16_t Tag_Bits_Per_Sample = 258;
constexpr std::uint16_t Tag_Compression = 259;
constexpr std::uint16_t Tag_Photometric = 262;
constexpr std::uint16_t Tag_Extra_Samples = 338;
// A list of this many values or more is not kept.
constexpr std::uint32_t Most_Values_Kept = 10;

// Bytes of one value of each field type read (BYTE, SHORT, LONG); 0 for the types whose
// values are not read (ASCII, RATIONAL and the others).
std::uint32_t Type_Size(std::uint16_t type)
{
    switch (type) {
    case 1:
        return 1;
    case 3:
        return 2;
    case 4:
        return 4;
    default:
        return 0;
    }
}

struct Name_Row {
    std::uint32_t Code;
    const char16_t* Name;
};

// TIFF 6.0 section 3: the Compression values, with the JPEG of TIFF Technical Note 2 (7)
// and the Deflate of the Adobe supplement (8) and its older code (32946).
constexpr Name_Row Compression_Names[] = {
    {1, u"Raw"},  {2, u"CCITT Group 3"}, {3, u"CCITT T.4"}, {5, u"LZW"},         {6, u"JPEG"},
    {7, u"JPEG"}, {8, u"Deflate"},       {32773, u"PackBits"}, {32946, u"Deflate"},
};
constexpr std::uint32_t Lossless_Compressions[] = {1, 2, 3, 5, 8, 32773, 32946};

// PhotometricInterpretation 0 to 8 (TIFF 6.0 sections 3, 5, 6, 16, 21, 23).
constexpr const char16_t* Colour_Space_Names[] = {u"Y", u"Y", u"RGB", u"RGB", u"A", u"CMYK", u"YUV", u"", u"CIELAB"};

const char16_t* Compression_Name(std::uint32_t code)
{
    for (const Name_Row& row : Compression_Names)
        if (row.Code == code)
            return row.Name;
    return u"";
}

bool Is_Lossless(std::uint32_t code)
{
    for (std::uint32_t lossless : Lossless_Compressions)
        if (lossless == code)
            return true;
    return false;
}

const char16_t* Colour_Space_Name(std::uint32_t code)
{
    return code < std::size(Colour_Space_Names) ? Colour_Space_Names[code] : u"";
}

// The tags written as they are, with their fields. ImageDescription (270) would give
// "Title", but ASCII values are not read.
struct Field_Row {
    std::uint16_t Tag;
    const char* Field;
};
constexpr Field_Row Value_Fields[] = {
    {256, "Width"}, {257, "Height"}, {Tag_Bits_Per_Sample, "BitDepth"},
};

} // namespace

File_Tiff::File_Tiff() { Parser_Name = u"TIFF"; }

File_Tiff::~File_Tiff() = default;

bool File_Tiff::Check_File_Header()
{
    if (Parse_Offset > Buffer_Length || Buffer_Length - Parse_Offset < 8)
        return false;
    const std::uint8_t* p = Buffer + Parse_Offset;
    if (std::memcmp(p, "II\x2A\x00", 4) == 0) {
        Little_Endian = true;
    } else if (std::memcmp(p, "MM\x00\x2A", 4) == 0) {
        Little_Endian = false;
    } else {
        Refuse_Format();
        return false;
    }
    Confirm_Format();
    Put_Field_Named(Stream_General, 0, "Format", u"TIFF");
    return true;
}

void File_Tiff::Read_File_Header()
{
    std::uint32_t first_ifd = 0;
    Pass_Bytes(4);
    Take_U32_In_Order(*this, Little_Endian, first_ifd);
    if (Current_Element_Is_Sound())
        Jump_To_Offset(first_ifd);
}

void File_Tiff::Read_Element_Header()
{
    const std::uint64_t position = Input_Position();
    if (!Pending_Values.empty()) {
        const auto& [offset, entry] = *Pending_Values.begin();
        if (position == offset) {
            Set_Element_Id(entry.Tag);
            Set_Element_Total_Size(std::uint64_t(entry.Count) * Type_Size(entry.Type));
            return;
        }
        // Not where the values were awaited: they are dropped, and an IFD is read here.
        Pending_Values.clear();
    }
    if (Ifds_Read.count(position) || Ifds_Read.size() >= Maximum_Ifds) {
        // Bytes read again as an IFD (a value block that ends where an IFD was read, say):
        // the walk would go round for ever.
        Set_Element_Id(Repeated_Ifd_Id);
        Set_Element_Total_Size(2);
        End_Walk();
        return;
    }
    std::uint16_t entries = 0;
    Take_U16_In_Order(*this, Little_Endian, entries);
    Set_Element_Id(Ifd_Id);
    Set_Element_Total_Size(12 * std::uint64_t(entries) + 6);
}

void File_Tiff::Read_Element_Body()
{
    if (Element_Id == Repeated_Ifd_Id)
        return;
    const bool is_ifd = Element_Id == Ifd_Id;
    if (is_ifd) {
        // Recorded here, not at the header, which is read again while the IFD waits for
        // its bytes.
        Ifds_Read.insert(Sat_Sub(Input_Position(), Header_Length));
        Tag_Values.clear();
        Tag_Values[Tag_Bits_Per_Sample].push_back(u"1");
        Next_Ifd = 0;
        while (Element_Cursor < Element_Length && Element_Length - Element_Cursor > 4 && Current_Element_Is_Sound())
            Read_Entry();
        Take_U32_In_Order(*this, Little_Endian, Next_Ifd);
        if (!Current_Element_Is_Sound())
            Next_Ifd = 0;
    } else if (!Pending_Values.empty()) {
        const Pending_Entry entry = Pending_Values.begin()->second;
        Pending_Values.erase(Pending_Values.begin());
        Read_Values(entry.Tag, entry.Type, entry.Count);
    }

    if (!Pending_Values.empty()) {
        Jump_To_Offset(Pending_Values.begin()->first);
        return;
    }
    Write_Image_Fields();
    Follow_Next_Ifd();
}

void File_Tiff::Read_Entry()
{
    std::uint16_t tag = 0, type = 0;
    std::uint32_t count = 0;
    Take_U16_In_Order(*this, Little_Endian, tag);
    Take_U16_In_Order(*this, Little_Endian, type);
    Take_U32_In_Order(*this, Little_Endian, count);
    if (!Current_Element_Is_Sound())
        return;
    const std::uint64_t size = std::uint64_t(count) * Type_Size(type);
    if (size <= 4) {
        // The values are in the 4-byte field itself, which is consumed whole.
        const std::uint64_t field_end = Element_Cursor + 4;
        if (Type_Size(type) != 0)
            Read_Values(tag, type, count);
        if (Current_Element_Is_Sound() && Element_Cursor < field_end)
            Pass_Bytes(field_end - Element_Cursor);
        return;
    }
    std::uint32_t offset = 0;
    Take_U32_In_Order(*this, Little_Endian, offset);
    if (Current_Element_Is_Sound())
        Pending_Values[offset] = Pending_Entry{tag, type, count};
}

void File_Tiff::Read_Values(std::uint16_t tag, std::uint16_t type, std::uint32_t count)
{
    OrnLib::TextList& values = Tag_Values[tag];
    values.clear();
    values.Use_Separator(0, u" / ");
    if (count >= Most_Values_Kept) {
        Pass_Whole_Element();
        return;
    }
    for (std::uint32_t i = 0; i < count && Current_Element_Is_Sound(); ++i) {
        std::uint32_t value = 0;
        switch (type) {
        case 1: {
            std::uint8_t byte = 0;
            Take_U8(byte);
            value = byte;
            break;
        }
        case 3: {
            std::uint16_t word = 0;
            Take_U16_In_Order(*this, Little_Endian, word);
            value = word;
            break;
        }
        default:
            Take_U32_In_Order(*this, Little_Endian, value);
            break;
        }
        if (Current_Element_Is_Sound())
            values.push_back(OrnLib::WideText::Text_Of_U32(value));
    }
}

void File_Tiff::Write_Image_Fields()
{
    const std::int32_t created = Create_Stream(Stream_Image);
    if (created < 0)
        return;
    const std::uint32_t position = std::uint32_t(created);
    auto number = [this](std::uint16_t tag) { return std::uint32_t(Tag_Values[tag].Join().Parse_U64()); };
    for (const Field_Row& row : Value_Fields) {
        const auto found = Tag_Values.find(row.Tag);
        if (found != Tag_Values.end())
            Put_Field_Named(Stream_Image, position, row.Field, found->second.Join());
    }
    if (Tag_Values.count(Tag_Compression)) {
        const std::uint32_t code = number(Tag_Compression);
        Put_Field_Named(Stream_Image, position, "Format", Compression_Name(code));
        Put_Field_Named(Stream_Image, position, "Codec", Compression_Name(code));
        Put_Field_Named(Stream_Image, position, "Compression_Mode", Is_Lossless(code) ? u"Lossless" : u"");
    }
    if (Tag_Values.count(Tag_Photometric))
        Put_Field_Named(Stream_Image, position, "ColorSpace", Colour_Space_Name(number(Tag_Photometric)));
    // An extra sample that is associated (1) or unassociated (2) alpha.
    const auto extra = Tag_Values.find(Tag_Extra_Samples);
    const std::uint64_t first_extra = extra != Tag_Values.end() && !extra->second.empty() ? extra->second[0].Parse_U64() : 0;
    if (first_extra == 1 || first_extra == 2)
        Put_Field_Named(Stream_Image, position, "ColorSpace",
                        Read_Field_Named(Stream_Image, position, "ColorSpace") + u"A", true);
}

void File_Tiff::Follow_Next_Ifd()
{
    const std::uint32_t next = Next_Ifd;
    Next_Ifd = 0;
    if (next == 0 || Ifds_Read.count(next) || Ifds_Read.size() >= Maximum_Ifds) {
        End_Walk();
        return;
    }
    Jump_To_Offset(next);
}

void File_Tiff::End_Walk()
{
    Enough_Seen();
    // At full parse speed too: the walk has read all there is to read, and the bytes
    // after its last element are pixels or values, not IFDs.
    if (!Is_Done() && !Keep_Parsing)
        Conclude_Parsing();
}

} // namespace QuorvintaLib
