/*
 * Walks an OpenEXR file as a run of elements: the 8-byte file header, the attributes, and the
 * image data from the zero byte that ends the header. For each element, Check_Element_Header
 * measures the name and type, Read_Element_Header turns these lengths into an id and a size, and
 * Read_Element_Body picks the reader from the attribute table. The file header sets File_End,
 * which later sizes the image data, and raises Frame_Count, which lets only the first file of a
 * sequence write its fields.
 */
#include "parsers/image_archive/File_Exr.h"

#include <cstring>

namespace QuorvintaLib {

namespace {

// A whole file may have to be held when its files are delivered as frames.
constexpr std::uint64_t Picture_Hold_Limit = 0x4000000;
constexpr std::uint8_t Magic[4] = {0x76, 0x2F, 0x31, 0x01};
// Four magic bytes, one version byte and three bytes of flags.
constexpr std::uint64_t File_Header_Size = 8;
// Names and types hold at most 30 characters.
constexpr std::uint32_t Longest_Name = 30;
// Version field flag: a single-part tiled file.
constexpr std::uint32_t Flag_Tiled = 1u << 1;

enum Element_Kind : std::uint64_t { File_Header_Id, Attribute_Id, Image_Data_Id };

// The compression attribute's values.
constexpr const char16_t* Compression_Names[] = {u"raw", u"RLZ", u"ZIPS", u"ZIP", u"PIZ", u"PXR24", u"B44", u"B44A"};

// Reads four bytes at p, so callers first check that they are there.
bool Is_Magic(const std::uint8_t* p) { return std::memcmp(p, Magic, sizeof Magic) == 0; }

} // namespace

// A reader runs only when name, type and size all match its row, so the fixed-size readers can
// count on the length of their value.
const File_Exr::Attribute_Row File_Exr::Attributes[] = {
    {"comments", "string", 0, &File_Exr::Read_Comments},
    {"compression", "compression", 1, &File_Exr::Read_Compression},
    {"dataWindow", "box2i", 16, &File_Exr::Read_Data_Window},
    {"displayWindow", "box2i", 16, &File_Exr::Read_Display_Window},
    {"pixelAspectRatio", "float", 4, &File_Exr::Read_Pixel_Aspect_Ratio},
};

File_Exr::File_Exr()
{
    Parser_Name = u"EXR";
    // The image data and the attributes not read are passed by a jump, not held.
    Wait_For_Whole_Element = false;
}

File_Exr::~File_Exr() = default;

void File_Exr::On_Format_Confirmed()
{
    Put_Field_Named(Stream_General, 0, "Format", u"EXR");
    Open_Picture_Stream(Stream_Image, true);
    Maximum_Held_Bytes = Picture_Hold_Limit;
    Frame_Number = 0;
}

// Too few bytes give false without a refusal; only four bytes that differ from the magic number
// refuse the file.
bool File_Exr::Check_File_Header()
{
    if (Parse_Offset > Buffer_Length || Buffer_Length - Parse_Offset < sizeof Magic)
        return false;
    if (!Is_Magic(Buffer + Parse_Offset)) {
        Refuse_Format();
        return false;
    }
    Confirm_Format();
    return true;
}

// Looks at 31 bytes at most, the longest name and its zero byte. "compression" gives 11; 20 bytes
// without a zero give Missing_End, 31 without one give Too_Long.
std::uint32_t File_Exr::Measure_Name(const std::uint8_t* p, std::uint64_t available)
{
    const std::uint64_t looked = std::min<std::uint64_t>(available, Longest_Name + 1);
    const void* zero = std::memchr(p, 0, looked);
    if (zero)
        return std::uint32_t(static_cast<const std::uint8_t*>(zero) - p);
    return looked > Longest_Name ? Too_Long : Missing_End;
}

// Returns false both when more bytes are needed and when the format is refused. On true, the
// lengths that Read_Element_Header relies on are set, unless the element is a file header.
bool File_Exr::Check_Element_Header()
{
    const std::uint64_t available = Element_Length;
    if (available < sizeof Magic)
        return false;
    const std::uint8_t* p = Buffer + Parse_Offset;
    // Tested before the name, since the first magic byte is not zero and would otherwise be
    // measured as the start of an attribute name.
    if (Is_Magic(p))
        return available >= File_Header_Size;
    const std::uint32_t name = Measure_Name(p, available);
    if (name == Missing_End)
        return false;
    if (name == Too_Long) {
        Refuse_Format();
        return false;
    }
    Name_Length = name;
    if (name == 0)
        return true; // the end of the header
    const std::uint64_t type_start = std::uint64_t(name) + 1;
    if (available <= type_start)
        return false;
    const std::uint32_t type = Measure_Name(p + type_start, available - type_start);
    if (type == Missing_End)
        return false;
    if (type == Too_Long) {
        Refuse_Format();
        return false;
    }
    Type_Length = type;
    // The name, the type, their zero bytes and the four-byte value size must all be present. For
    // "compression" of type "compression" that is 12 + 11 + 1 + 4 = 28 bytes.
    return available >= type_start + type + 1 + 4;
}

void File_Exr::Read_Element_Header()
{
    // The cases are tested in the same order as in Check_Element_Header; Name_Length is stale for
    // a file header and must not be looked at first.
    if (Element_Length >= sizeof Magic && Is_Magic(Buffer + Parse_Offset)) {
        Set_Element_Id(File_Header_Id);
        Set_Element_Total_Size(File_Header_Size);
        return;
    }
    if (Name_Length == 0) {
        // From the zero byte that ends the header to the end of the file.
        Set_Element_Id(Image_Data_Id);
        // At least 1, for the zero byte itself, so that the element is not empty even when
        // File_End is not beyond the current position.
        Set_Element_Total_Size(std::max<std::uint64_t>(Sat_Sub(File_End, Input_Position()), 1));
        return;
    }
    Value_Size = 0;
    Take_Bytes_Narrow(Name_Length, Attribute_Name);
    Pass_Bytes(1);
    Take_Bytes_Narrow(Type_Length, Attribute_Type);
    Pass_Bytes(1);
    Take_U32_LE(Value_Size);
    Set_Element_Id(Attribute_Id);
    // The 6 covers two zero bytes and the four-byte size: a one-byte compression value makes 11 +
    // 11 + 1 + 6 = 29. The sum is widened to 64 bits first, so a huge Value_Size cannot wrap it.
    Set_Element_Total_Size(std::uint64_t(Name_Length) + Type_Length + Value_Size + 6);
}

void File_Exr::Read_Element_Body()
{
    switch (Element_Id) {
    case File_Header_Id:
        if (!Current_Element_Is_Whole()) {
            Ask_More_Data();
            return;
        }
        Read_Exr_File_Header();
        return;
    case Image_Data_Id:
        // Passed where it lies, unless each file is delivered as one frame.
        if (Cut_Frames && !Current_Element_Is_Whole())
            Ask_More_Data();
        return;
    default:
        break;
    }
    for (const Attribute_Row& row : Attributes) {
        // A value of another size than the attribute's is passed over.
        if (Attribute_Name != row.Name || Attribute_Type != row.Type || (row.Size && Value_Size != row.Size))
            continue;
        // The constructor turned off waiting for whole elements, so an attribute that is wanted
        // has to wait for its value here.
        if (!Current_Element_Is_Whole()) {
            Ask_More_Data();
            return;
        }
        // The header of a later file of a sequence writes nothing.
        if (Frame_Count == 1)
            (this->*row.Read)();
        return;
    }
}

void File_Exr::Read_Exr_File_Header()
{
    const std::uint64_t file_start = Input_Position();
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    Pass_Bytes(sizeof Magic);
    Take_U8(version);
    Take_U24_LE(flags);
    // Still 0 for the first file only. The count is raised after this block, so the attributes of
    // that file then see 1.
    if (Frame_Count == 0) {
        const WideText text = u"Version " + WideText::Text_Of_U8(version);
        Put_Field_Named(Stream_General, 0, "Format_Version", text);
        StreamCategory kind = Stream_None;
        std::uint32_t position = 0;
        if (Picture_Stream(kind, position)) {
            Put_Field_Named(kind, position, "Format", u"EXR");
            Put_Field_Named(kind, position, "Format_Version", text);
            Put_Field_Named(kind, position, "Format_Profile", (flags & Flag_Tiled) ? u"Tile" : u"Line");
        }
    }
    ++Frame_Count;
    // All_Ones is left as it is; adding to it would wrap to 0.
    if (Frame_Number != All_Ones)
        ++Frame_Number;
    File_End = End_Of_File_At(file_start);
}

void File_Exr::Read_Comments()
{
    WideText comment;
    Take_Text_Local(Element_Length, comment);
    Put_Field_Named(Stream_General, 0, "Comment", comment);
}

// Codes 0 to 7 index the name table, so 3 gives "ZIP"; a larger code writes an empty text.
void File_Exr::Read_Compression()
{
    std::uint8_t code = 0;
    Take_U8(code);
    StreamCategory kind = Stream_None;
    std::uint32_t position = 0;
    if (Picture_Stream(kind, position))
        Put_Field_Named(kind, position, "Format_Compression",
                        code < std::size(Compression_Names) ? Compression_Names[code] : u"");
}

// The values are read but not kept: width and height come from the display window.
void File_Exr::Read_Data_Window()
{
    std::uint32_t box[4] = {};
    for (std::uint32_t& value : box)
        Take_U32_LE(value);
}

void File_Exr::Read_Display_Window()
{
    std::uint32_t box[4] = {}; // xMin, yMin, xMax, yMax, signed
    for (std::uint32_t& value : box)
        Take_U32_LE(value);
    StreamCategory kind = Stream_None;
    std::uint32_t position = 0;
    if (!Picture_Stream(kind, position))
        return;
    // Both corners belong to the window, hence the 1 added: 0 to 1919 gives 1920. The values are
    // signed, so 0xFFFFFFFF counts as -1, and the subtraction is done in 64 bits because the span
    // can exceed 32.
    auto extent = [](std::uint32_t low, std::uint32_t high) {
        return std::int64_t(std::int32_t(high)) - std::int32_t(low) + 1;
    };
    Put_Field_Named(kind, position, "Width", WideText::Text_Of_S64(extent(box[0], box[2])));
    Put_Field_Named(kind, position, "Height", WideText::Text_Of_S64(extent(box[1], box[3])));
}

void File_Exr::Read_Pixel_Aspect_Ratio()
{
    std::uint32_t bits = 0;
    Take_U32_LE(bits);
    float ratio = 0;
    // Copies the bit pattern unchanged, so 0x3F800000 becomes 1.0; a cast would convert the
    // integer's value instead.
    std::memcpy(&ratio, &bits, sizeof ratio);
    StreamCategory kind = Stream_None;
    std::uint32_t position = 0;
    // A stored ratio of 0 is written as 1.0, square pixels.
    if (Picture_Stream(kind, position))
        Put_Field_Named_F32(kind, position, "PixelAspectRatio", ratio == 0 ? 1.0f : ratio, 3);
}

} // namespace QuorvintaLib
