// File_Wm: the object layer. Objects are read by their GUID and size and handed to their
// handler by nesting level and GUID, from the three tables below; objects no table lists
// are passed over without being read.
#include "parsers/containers/File_Wm.h"

#include <iterator>

#include "config/Field_Index.h"
#include "util/Unsigned128.h"

namespace QuorvintaLib {

namespace {

enum class Object_Action : std::uint8_t {
    Container_At_Once, // its content is read as child objects; the handler runs at once
    When_Whole,        // the handler runs once the whole object is buffered
    Not_Parsed,        // waited for, then passed over
};

struct Object_Row {
    std::uint64_t Key;
    Object_Action Action;
    void (File_Wm::*Handler)();
};

using A = Object_Action;
constexpr std::uint64_t K(std::uint32_t data1, std::uint16_t data2, std::uint16_t data3)
{
    return Wm_Guid_Key(data1, data2, data3);
}

// Top-level objects.
const Object_Row Level_1_Objects[] = {
    {K(0x75B22630, 0x668E, 0x11CF), A::Container_At_Once, &File_Wm::Parse_Header},
    {K(0x75B22636, 0x668E, 0x11CF), A::Container_At_Once, &File_Wm::Parse_Data},
    {K(0x33000890, 0xE5B1, 0x11CF), A::Container_At_Once, &File_Wm::Skip_Index}, // Simple Index
    {K(0xD6E229D3, 0x35DA, 0x11D1), A::Container_At_Once, &File_Wm::Skip_Index}, // Index
    {K(0x3CB73FD0, 0x0C4A, 0x4803), A::Not_Parsed, nullptr},                     // Timecode Index
    {K(0xFEB103F8, 0x12AD, 0x4C64), A::Not_Parsed, nullptr},                     // Media Object Index
};

// Children of the Header Object.
const Object_Row Level_2_Objects[] = {
    {K(0x8CABDCA1, 0xA947, 0x11CF), A::When_Whole, &File_Wm::Parse_File_Properties},
    {K(0xB7DC0791, 0xA9B7, 0x11CF), A::When_Whole, &File_Wm::Parse_Stream_Properties},
    {K(0x5FBF03B5, 0xA92E, 0x11CF), A::Container_At_Once, &File_Wm::Parse_Header_Extension},
    {K(0x86D15240, 0x311D, 0x11D0), A::When_Whole, &File_Wm::Parse_Codec_List},
    {K(0x1EFB1A30, 0x0B62, 0x11D0), A::When_Whole, &File_Wm::Parse_Script_Command},
    {K(0xF487CD01, 0xA951, 0x11CF), A::When_Whole, &File_Wm::Parse_Marker},
    {K(0xD6E229DC, 0x35DA, 0x11D1), A::When_Whole, &File_Wm::Parse_Bitrate_Mutual_Exclusion},
    {K(0x75B22635, 0x668E, 0x11CF), A::Not_Parsed, nullptr}, // Error Correction
    {K(0x75B22633, 0x668E, 0x11CF), A::When_Whole, &File_Wm::Parse_Content_Description},
    {K(0xD2D0A440, 0xE307, 0x11D2), A::When_Whole, &File_Wm::Parse_Extended_Content_Description},
    {K(0x2211B3FA, 0xBD23, 0x11D2), A::When_Whole, &File_Wm::Parse_Content_Branding},
    {K(0x7BF875CE, 0x468D, 0x11D1), A::When_Whole, &File_Wm::Parse_Stream_Bitrate_Properties},
    {K(0x2211B3FB, 0xBD23, 0x11D2), A::When_Whole, &File_Wm::Parse_Content_Encryption},
    {K(0x298AE614, 0x2622, 0x4C17), A::When_Whole, &File_Wm::Parse_Extended_Content_Encryption},
    {K(0x2211B3FC, 0xBD23, 0x11D2), A::When_Whole, &File_Wm::Parse_Digital_Signature},
    {K(0x1806D474, 0xCADF, 0x4509), A::When_Whole, &File_Wm::Pass_Whole_Element}, // Padding
};

// Children of the Header Extension Object.
const Object_Row Level_3_Objects[] = {
    {K(0x14E6A5CB, 0xC672, 0x4332), A::When_Whole, &File_Wm::Parse_Extended_Stream_Properties},
    {K(0xA08649CF, 0x4775, 0x4670), A::When_Whole, &File_Wm::Parse_Advanced_Mutual_Exclusion},
    {K(0xD1465A40, 0x5A79, 0x4338), A::When_Whole, &File_Wm::Pass_Whole_Element}, // Group Mutual Exclusion
    {K(0xD4FED15B, 0x88D3, 0x454F), A::When_Whole, &File_Wm::Parse_Stream_Prioritization},
    {K(0xA69609E6, 0x517B, 0x11D2), A::When_Whole, &File_Wm::Pass_Whole_Element}, // Bandwidth Sharing
    {K(0x7C4346A9, 0xEFE0, 0x4BFC), A::When_Whole, &File_Wm::Parse_Language_List},
    {K(0xC5F8CBEA, 0x5BAF, 0x4877), A::When_Whole, &File_Wm::Parse_Metadata},
    {K(0x44231C94, 0x9498, 0x49D1), A::Not_Parsed, nullptr}, // Metadata Library
    {K(0xD6E229DF, 0x35DA, 0x11D1), A::When_Whole, &File_Wm::Parse_Index_Parameters},
    {K(0x6B203BAD, 0x3F11, 0x48E4), A::Not_Parsed, nullptr}, // Media Object Index Parameters
    {K(0xF55E496D, 0x9797, 0x4B5D), A::Not_Parsed, nullptr}, // Timecode Index Parameters
    {K(0x26F18B5D, 0x4584, 0x47EC), A::When_Whole, &File_Wm::Parse_Compatibility},
    {K(0x43058533, 0x6981, 0x49E6), A::Not_Parsed, nullptr}, // Advanced Content Encryption
    {K(0xD9AADE20, 0x7C17, 0x4F9C), A::Not_Parsed, nullptr}, // Index Placeholder
    {K(0x1806D474, 0xCADF, 0x4509), A::When_Whole, &File_Wm::Pass_Whole_Element}, // Padding
};

template <std::size_t N> const Object_Row* Find_Row(const Object_Row (&rows)[N], std::uint64_t key)
{
    for (const Object_Row& row : rows)
        if (row.Key == key)
            return &row;
    return nullptr;
}

} // namespace

File_Wm::File_Wm()
{
    Parser_Name = u"Wm";
    Level_Source_Ids[0] = 13; // parser id of the demux events
    Level_Id_Digits[0] = 2;   // the stream number, in 2 hexadecimal digits
    Demux_Level = 2;          // container
    // Objects are read as soon as their header is buffered: the Header and Data Objects
    // are containers whose content is read object by object, and the handlers wait for
    // the objects they read whole themselves.
    Wait_For_Whole_Element = false;
}

File_Wm::~File_Wm() = default;

void File_Wm::Read_Element_Header()
{
    if (Level_Closed) {
        // Packet mode: data packets have no header; each is Packet_Size bytes, or the rest
        // of the Data Object while no File Properties Object gave the size.
        Set_Element_Id(0);
        Set_Element_Total_Size(Packet_Size);
        return;
    }
    OrnLib::Unsigned128 guid;
    std::uint64_t size = 0;
    Take_Guid(guid);
    Take_U64_LE(size);
    if (!Current_Element_Is_Sound())
        return;
    Set_Element_Id(guid.High);
    Set_Element_Total_Size(size);
}

void File_Wm::Read_Element_Body()
{
    if (Level == 2 && Level_Closed) {
        if (!Current_Element_Is_Whole()) {
            Ask_More_Data();
            return;
        }
        Parse_Data_Packet();
        return;
    }

    const Object_Row* row = nullptr;
    if (Level == 1)
        row = Find_Row(Level_1_Objects, Element_Id);
    else if (Level == 2)
        row = Find_Row(Level_2_Objects, Element_Id);
    else if (Level == 3)
        row = Find_Row(Level_3_Objects, Element_Id);
    if (Level == 0)
        return;
    if (!row) {
        // Passed over at once, buffered or not.
        Pass_Bytes(Sat_Sub(Element_Stack[Level].End, Input_Position()));
        return;
    }
    switch (row->Action) {
    case Object_Action::Container_At_Once:
        Stay_In_Element = true;
        (this->*row->Handler)();
        return;
    case Object_Action::When_Whole:
    case Object_Action::Not_Parsed:
        if (!Current_Element_Is_Whole()) {
            Ask_More_Data();
            return;
        }
        if (row->Handler)
            (this->*row->Handler)();
        return;
    }
}

void File_Wm::Parse_Header()
{
    Confirm_Format();
    Pass_Bytes(4); // number of header objects
    Pass_Bytes(1); // reserved 1
    Pass_Bytes(1); // reserved 2
    if (!Current_Element_Is_Sound())
        return;
    Put_Field(Stream_General, 0, std::int32_t(Field_General::Format), u"Windows Media");
}

void File_Wm::Parse_Header_Extension()
{
    std::uint32_t data_size = 0;
    Pass_Bytes(16); // reserved GUID
    Pass_Bytes(2);  // reserved
    Take_U32_LE(data_size);
}

void File_Wm::Skip_Index()
{
    Pass_Bytes(Sat_Sub(Element_Stack[Level].End, Input_Position()));
}

void File_Wm::Parse_Compatibility()
{
    std::uint8_t profile = 0;
    std::uint8_t mode = 0;
    Take_U8(profile);
    Take_U8(mode);
}

} // namespace QuorvintaLib
