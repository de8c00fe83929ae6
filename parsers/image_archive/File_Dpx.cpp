#include "parsers/image_archive/File_Dpx.h"

#include "parsers/image_archive/Byte_Order_Readers.h"
#include "parsers/video/VideoColour_Names.h"

namespace QuorvintaLib {

namespace {

// A whole file may have to be held when its files are delivered as frames.
constexpr std::uint64_t Picture_Hold_Limit = 0x4000000;
constexpr std::uint32_t Unset_Length = 0xFFFFFFFF;
// The generic header must be this long before its length can be read.
constexpr std::uint64_t Length_Field_End = 28;
constexpr std::uint32_t Last_Section = 4;
constexpr std::uint32_t Most_Records = 8;
constexpr std::uint64_t Cineon_Channel_Size = 28;
constexpr std::uint64_t Dpx_Element_Size = 72;
constexpr std::uint64_t User_Id_Size = 32;

enum Section : std::uint32_t { Generic_Header, Industry_Header, User_Data, Gap, Image_Data };

struct Magic_Row {
    std::uint32_t Magic;
    std::uint8_t Version;
    bool Little_Endian;
};
constexpr Magic_Row Magics[] = {
    {0x802A5FD7, 1, false},
    {0xD75F2A80, 1, true},
    {0x53445058, 2, false}, // "SDPX"
    {0x58504453, 2, true},  // "XPDS"
};

// A name of our own, or (when `Video_Code` is not 0) the name of that code of the video
// colour tables.
struct Colour_Row {
    const char* Own;
    std::uint8_t Video_Code;
};

// SMPTE 268M table 5A, transfer characteristic 0 to 12.
constexpr Colour_Row Transfers[] = {
    {"", 0},
    {"Printing density", 0},
    {nullptr, 8}, // linear
    {"Logarithmic", 0},
    {"", 0}, // unspecified video
    {nullptr, 1},
    {nullptr, 1},
    {nullptr, 5},
    {nullptr, 4},
    {nullptr, 6},
    {nullptr, 6},
    {"Z (depth) - linear", 0},
    {"Z (depth) - homogeneous", 0},
};

// SMPTE 268M table 5B, colorimetric specification 0 to 10.
constexpr Colour_Row Colorimetrics[] = {
    {"", 0}, {"Printing density", 0}, {"", 0}, {"", 0}, {"", 0}, {nullptr, 1},
    {nullptr, 1}, {nullptr, 5}, {nullptr, 6}, {nullptr, 6}, {nullptr, 5},
};

template <std::size_t N>
const char* Colour_Name(const Colour_Row (&table)[N], std::uint8_t code, const char* (*video)(std::uint8_t))
{
    if (code >= N)
        return "";
    const Colour_Row& row = table[code];
    return row.Video_Code ? video(std::uint8_t(row.Video_Code - 1)) : row.Own;
}

// The industry headers are passed value by value: the sizes of their fields.
// Cineon motion-picture film information, 1024 bytes.
constexpr std::uint16_t Cineon_Film_Fields[] = {1, 1, 1, 1, 4, 4, 32, 4, 4, 32, 200, 740};
// SMPTE 268M motion-picture film header (256 bytes) and television header (128 bytes).
constexpr std::uint16_t Dpx_Film_Fields[] = {2, 2, 2, 6, 4, 32, 4, 4, 4, 4, 4, 32, 100, 56};
constexpr std::uint16_t Dpx_Television_Fields[] = {4, 4, 1, 1, 1, 1, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 76};

} // namespace

File_Dpx::File_Dpx()
{
    Parser_Name = u"DPX";
    // The gap and the image data are passed by a jump, not held.
    Wait_For_Whole_Element = false;
}

File_Dpx::~File_Dpx() = default;

const char* File_Dpx::Transfer_Name(std::uint8_t code) { return Colour_Name(Transfers, code, VideoColour_TransferName); }

const char* File_Dpx::Colorimetric_Name(std::uint8_t code)
{
    return Colour_Name(Colorimetrics, code, VideoColour_PrimariesName);
}

void File_Dpx::On_Format_Confirmed()
{
    Put_Field_Named(Stream_General, 0, "Format", u"DPX");
    Put_Field_Named(Stream_General, 0, "Format_Version", Version == 1 ? u"Version 1" : u"Version 2");
    Open_Picture_Stream(Stream_Image, true);
    Maximum_Held_Bytes = Picture_Hold_Limit;
    Frame_Number = 0;
}

bool File_Dpx::Check_File_Header()
{
    if (Parse_Offset > Buffer_Length || Buffer_Length - Parse_Offset < 4)
        return false;
    const std::uint32_t magic = U32_In_Order(Buffer + Parse_Offset, false);
    const Magic_Row* found = nullptr;
    for (const Magic_Row& row : Magics)
        if (row.Magic == magic)
            found = &row;
    if (!found) {
        Refuse_Format();
        return false;
    }
    if (Buffer_Length - Parse_Offset < Length_Field_End)
        return false;
    Section_Index = Generic_Header;
    Version = found->Version;
    Little_Endian = found->Little_Endian;
    Confirm_Format();
    return true;
}

void File_Dpx::Read_Element_Header()
{
    Set_Element_Id(Section_Index);
    if (!Section_Sizes.empty()) {
        Set_Element_Total_Size(Section_Sizes[Section_Index]);
        return;
    }
    if (Element_Length < Length_Field_End) {
        Ask_More_Data();
        return;
    }
    const std::uint8_t* p = Buffer + Parse_Offset;
    std::uint32_t size = U32_In_Order(p + (Version == 1 ? 8 : 24), Little_Endian);
    if (size == Unset_Length)
        size = U32_In_Order(p + 4, Little_Endian);
    Set_Element_Total_Size(size);
}

void File_Dpx::Read_Element_Body()
{
    // The headers are read whole; the gap and the image data are passed where they lie,
    // unless each file is delivered as one frame.
    const bool held = Element_Id < Gap || (Element_Id == Image_Data && Cut_Frames);
    if (held && !Current_Element_Is_Whole()) {
        Ask_More_Data();
        return;
    }
    switch (Element_Id) {
    case Generic_Header:
        if (Version == 1)
            Read_Cineon_Header();
        else
            Read_Dpx_Header();
        break;
    case Industry_Header:
        if (Version == 1)
            Read_Cineon_Industry();
        else
            Read_Dpx_Industry();
        break;
    case User_Data:
        if (Version == 1)
            Read_Cineon_User();
        else
            Read_Dpx_User();
        break;
    case Gap:
        Read_Gap();
        break;
    default:
        Read_Image_Data();
        break;
    }
    if (!Is_Done())
        Next_Section();
}

void File_Dpx::Read_Cineon_Header()
{
    const std::uint64_t file_start = Input_Position();
    Lengths lengths;
    WideText date, time;
    // File information.
    Pass_Bytes(4);
    Take_U32_In_Order(*this, Little_Endian, lengths.Image_Offset);
    Take_U32_In_Order(*this, Little_Endian, lengths.Generic);
    Take_U32_In_Order(*this, Little_Endian, lengths.Industry);
    Take_U32_In_Order(*this, Little_Endian, lengths.User);
    Take_U32_In_Order(*this, Little_Endian, lengths.File_Size);
    Pass_Bytes(8 + 100); // version, file name
    Take_Text_Utf8(12, date);
    Take_Text_Utf8(12, time);
    Pass_Bytes(36);
    // Image information.
    std::uint8_t channels = 0;
    Pass_Bytes(1); // orientation
    Take_U8(channels);
    if (channels > Most_Records)
        channels = Most_Records;
    Pass_Bytes(2);
    for (std::uint8_t i = 0; i < channels; ++i)
        Read_Cineon_Channel();
    Pass_Bytes((Most_Records - channels) * Cineon_Channel_Size);
    Pass_Bytes(32 + 200 + 28); // white point and primaries, label, reserved
    // Data format information.
    Pass_Bytes(4 + 4 + 4 + 20);
    // Image origination information: its date and time replace those of the file
    // information.
    Pass_Bytes(8 + 100); // x and y offset, file name
    Take_Text_Utf8(12, date);
    Take_Text_Utf8(12, time);
    Pass_Bytes(64 + 32 + 32 + 12 + 40); // device, model, serial number, pitch and gamma, reserved
    if (!Current_Element_Is_Sound() || !Size_Sections(lengths, file_start) || Frame_Count != 0)
        return;
    const WideText encoded = date + u" " + time;
    Put_Field_Named(Stream_General, 0, "Encoded_Date", encoded);
    StreamCategory kind = Stream_None;
    std::uint32_t position = 0;
    if (Picture_Stream(kind, position))
        Put_Field_Named(kind, position, "Encoded_Date", encoded);
}

void File_Dpx::Read_Cineon_Channel()
{
    std::uint32_t pixels = 0, lines = 0;
    Pass_Bytes(4); // designator, bits per pixel and one byte
    Take_U32_In_Order(*this, Little_Endian, pixels);
    Take_U32_In_Order(*this, Little_Endian, lines);
    Pass_Bytes(16); // minimum and maximum data values and quantities
    StreamCategory kind = Stream_None;
    std::uint32_t position = 0;
    if (!Current_Element_Is_Sound() || Frame_Count != 0 || !Picture_Stream(kind, position))
        return;
    Put_Field_Named(kind, position, "Format", u"DPX");
    Put_Field_Named(kind, position, "Format_Version", u"Version 1");
    Put_Field_Named_U32(kind, position, "Width", pixels);
    Put_Field_Named_U32(kind, position, "Height", lines);
}

void File_Dpx::Read_Dpx_Header()
{
    const std::uint64_t file_start = Input_Position();
    Lengths lengths;
    WideText date, creator, project, rights;
    // File information.
    Pass_Bytes(4);
    Take_U32_In_Order(*this, Little_Endian, lengths.Image_Offset);
    Pass_Bytes(8); // version
    Take_U32_In_Order(*this, Little_Endian, lengths.File_Size);
    Pass_Bytes(4); // ditto key
    Take_U32_In_Order(*this, Little_Endian, lengths.Generic);
    Take_U32_In_Order(*this, Little_Endian, lengths.Industry);
    Take_U32_In_Order(*this, Little_Endian, lengths.User);
    Pass_Bytes(100); // image file name
    Take_Text_Utf8(24, date);
    Take_Text_Utf8(100, creator);
    Take_Text_Utf8(200, project);
    Take_Text_Utf8(200, rights);
    Pass_Bytes(4 + 104); // encryption key, reserved
    // Image information.
    std::uint16_t elements = 0;
    std::uint32_t pixels = 0, lines = 0;
    Pass_Bytes(2); // orientation
    Take_U16_In_Order(*this, Little_Endian, elements);
    if (elements > Most_Records)
        elements = Most_Records;
    Take_U32_In_Order(*this, Little_Endian, pixels);
    Take_U32_In_Order(*this, Little_Endian, lines);
    for (std::uint16_t i = 0; i < elements; ++i)
        Read_Dpx_Image_Element();
    Pass_Bytes((Most_Records - elements) * Dpx_Element_Size);
    Pass_Bytes(52);
    // Orientation information: offsets, centre, original size, source file name, date
    // and time, input device name and serial number, border validity.
    std::uint32_t aspect_h = 0, aspect_v = 0;
    Pass_Bytes(24 + 100 + 24 + 32 + 32 + 8);
    Take_U32_In_Order(*this, Little_Endian, aspect_h);
    Take_U32_In_Order(*this, Little_Endian, aspect_v);
    Pass_Bytes(8 + 20);
    if (!Current_Element_Is_Sound())
        return;
    if (lengths.Generic == Unset_Length)
        lengths.Generic = std::uint32_t(std::min<std::uint64_t>(Element_Length, Unset_Length));
    if (lengths.Industry == Unset_Length)
        lengths.Industry = 0;
    if (lengths.User == Unset_Length)
        lengths.User = 0;
    if (!Size_Sections(lengths, file_start) || Frame_Count != 0)
        return;
    Put_Field_Named(Stream_General, 0, "Encoded_Date", date);
    Put_Field_Named(Stream_General, 0, "Encoded_Library", creator);
    Put_Field_Named(Stream_General, 0, "Project", project);
    Put_Field_Named(Stream_General, 0, "Copyright", rights);
    StreamCategory kind = Stream_None;
    std::uint32_t position = 0;
    if (!Picture_Stream(kind, position))
        return;
    Put_Field_Named(kind, position, "Encoded_Date", date);
    Put_Field_Named(kind, position, "Encoded_Library", creator);
    Put_Field_Named_U32(kind, position, "Width", pixels);
    Put_Field_Named_U32(kind, position, "Height", lines);
    const bool known = aspect_v != 0 && aspect_h != Unset_Length && aspect_v != Unset_Length;
    Put_Field_Named_F64(kind, position, "PixelAspectRatio", known ? double(aspect_h) / aspect_v : 1.0, 3);
}

void File_Dpx::Read_Dpx_Image_Element()
{
    std::uint8_t transfer = 0, colorimetric = 0, bit_depth = 0;
    Pass_Bytes(20 + 1); // data sign, reference codes and quantities, descriptor
    Take_U8(transfer);
    Take_U8(colorimetric);
    Take_U8(bit_depth);
    Pass_Bytes(2 + 2 + 4 + 4 + 4 + 32); // packing, encoding, offset, paddings, description
    StreamCategory kind = Stream_None;
    std::uint32_t position = 0;
    if (!Current_Element_Is_Sound() || Frame_Count != 0 || !Picture_Stream(kind, position))
        return;
    Put_Field_Named(kind, position, "Format", u"DPX");
    Put_Field_Named(kind, position, "Format_Version", u"Version 2");
    Put_Field_Named_U8(kind, position, "BitDepth", bit_depth);
    Put_Field_Named_Utf8(kind, position, "transfer_characteristics", Transfer_Name(transfer));
    Put_Field_Named_Utf8(kind, position, "colour_primaries", Colorimetric_Name(colorimetric));
}

bool File_Dpx::Size_Sections(const Lengths& lengths, std::uint64_t file_start)
{
    // In 64 bits: three lengths near 2^32 must not wrap to a small sum.
    const std::uint64_t headers = std::uint64_t(lengths.Generic) + lengths.Industry + lengths.User;
    if (headers > lengths.Image_Offset || lengths.Image_Offset > lengths.File_Size) {
        Refuse_Format();
        return false;
    }
    // The image data ends at the stated file size, or where the file really ends when
    // that comes first (a short member of a sequence), so that the next file of a
    // sequence is read from its first byte.
    const std::uint64_t real_size = Sat_Sub(End_Of_File_At(file_start), file_start);
    const std::uint64_t image_end = std::min<std::uint64_t>(lengths.File_Size, real_size);
    Section_Sizes = {lengths.Image_Offset, lengths.Industry, lengths.User,
                     std::uint32_t(lengths.Image_Offset - headers),
                     std::uint32_t(Sat_Sub(image_end, lengths.Image_Offset))};
    return true;
}

void File_Dpx::Read_Cineon_Industry()
{
    for (std::uint16_t size : Cineon_Film_Fields)
        Pass_Bytes(size);
}

void File_Dpx::Read_Dpx_Industry()
{
    for (std::uint16_t size : Dpx_Film_Fields)
        Pass_Bytes(size);
    for (std::uint16_t size : Dpx_Television_Fields)
        Pass_Bytes(size);
}

void File_Dpx::Read_Cineon_User() { Pass_Whole_Element(); }

void File_Dpx::Read_Dpx_User()
{
    if (Element_Length >= User_Id_Size)
        Pass_Bytes(User_Id_Size); // user identifier
    Pass_Rest_Of_Element();
}

void File_Dpx::Read_Gap() {}

void File_Dpx::Read_Image_Data()
{
    // The pixels are not read: the rest of the element is jumped over.
    ++Frame_Count;
    if (Frame_Number != All_Ones)
        ++Frame_Number;
}

void File_Dpx::Next_Section()
{
    if (Section_Sizes.empty())
        return; // a generic header that could not be read: nothing is known of the file
    do
        ++Section_Index;
    while (Section_Index <= Last_Section && Section_Sizes[Section_Index] == 0);
    if (Section_Index <= Last_Section)
        return;
    Section_Sizes.clear();
    Section_Index = Generic_Header;
    if (!Is_Populated())
        Populate_Streams();
    if (Parse_Speed < 1.0f)
        Enough_Seen();
}

} // namespace QuorvintaLib
