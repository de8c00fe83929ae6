// File_Rm: the chunk layer, the file header, the properties, the content description,
// the index and the RJMD metadata tree.
#include "parsers/containers/File_Rm.h"

#include <algorithm>
#include <string>

#include "config/Field_Index.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint32_t Code(const char (&text)[5])
{
    return std::uint32_t(std::uint8_t(text[0])) << 24 | std::uint32_t(std::uint8_t(text[1])) << 16
           | std::uint32_t(std::uint8_t(text[2])) << 8 | std::uint32_t(std::uint8_t(text[3]));
}

constexpr std::int32_t I(std::size_t field) { return std::int32_t(field); }

// An index record: object_version, timestamp, offset, packet_count.
constexpr std::uint64_t Index_Record_Size = 14;
// A metadata property up to its value: size, type, flags, value offset, sub-properties
// offset, num_sub_properties, name_length; then value_length after the name.
constexpr std::uint64_t Property_Fixed_Size = 32;
// Metadata properties nest no deeper than this; deeper ones are passed.
constexpr std::uint32_t Property_Depth_Limit = 8;

} // namespace

File_Rm::File_Rm()
{
    // The header chunks are read whole (the body waits for them); the data chunk, where
    // the parse ends, is not waited for.
    Wait_For_Whole_Element = false;
}

void File_Rm::Pass_If_Present(std::uint64_t n)
{
    if (n <= Bytes_Left())
        Pass_Bytes(n);
}

// ---- Chunk layer ------------------------------------------------------------------------

void File_Rm::Read_Element_Header()
{
    if (Codec_Private_Kind != Stream_None) {
        // One block of type-specific data: the whole input of a top-level parser, the
        // block fed to a child.
        Set_Element_Id(0);
        Set_Element_Total_Size(Is_Child ? Element_Length : Sat_Sub(Element_Stack[Level].End, Input_Position()));
        return;
    }
    std::uint32_t id = 0;
    Take_U32_BE(id);
    if (!Current_Element_Is_Sound())
        return;
    if ((id >> 8) == (Code("TAG ") >> 8)) {
        // An ID3v1 tag at the end of the file: not a chunk. The empty size distrusts the
        // header, and the framework passes what is left.
        Element_Cursor = 0;
        Set_Element_Id(Code("TAG ") & 0xFFFFFF00u);
        Set_Element_Total_Size(0);
        return;
    }
    Set_Element_Id(id);
    std::uint32_t size = 0;
    switch (id) {
    case Code("RMMD"):
        Set_Element_Total_Size(8);
        return;
    case Code("RMJE"):
        Set_Element_Total_Size(12);
        return;
    case Code("RJMD"):
        // The size is that of the metadata property after 4 bytes of version; the body
        // reads both again.
        Pass_Bytes(4);
        Take_U32_BE(size);
        if (!Current_Element_Is_Sound())
            return;
        Element_Cursor = 4;
        Set_Element_Total_Size(std::uint64_t(size) + 8);
        return;
    default:
        Take_U32_BE(size);
        if (!Current_Element_Is_Sound())
            return;
        Set_Element_Total_Size(size);
        return;
    }
}

void File_Rm::Read_Element_Body()
{
    if (Codec_Private_Kind == Stream_Video) {
        Read_Video_Type_Data();
        Enough_Seen();
        return;
    }
    if (Codec_Private_Kind == Stream_Audio) {
        Read_Audio_Type_Data();
        Enough_Seen();
        return;
    }
    if (Codec_Private_Kind != Stream_None) {
        Enough_Seen();
        return;
    }
    if (Level != 1)
        return; // inside the data chunk: nothing is read there

    void (File_Rm::*reader)() = nullptr;
    switch (Element_Id) {
    case Code(".RMF"): reader = &File_Rm::Read_Rmf; break;
    case Code("PROP"): reader = &File_Rm::Read_Prop; break;
    case Code("MDPR"): reader = &File_Rm::Read_Mdpr; break;
    case Code("CONT"): reader = &File_Rm::Read_Cont; break;
    case Code("INDX"): reader = &File_Rm::Read_Indx; break;
    case Code("RJMD"):
    case Code("RMJE"):
    case Code("RMMD"): break;
    case Code("DATA"): {
        // The packets follow: the header chunks have all been seen.
        Stay_In_Element = true;
        std::uint16_t object_version = 0;
        Take_U16_BE(object_version);
        if (Current_Entry().Waiting)
            return; // read again with its first bytes
        Enough_Seen();
        return;
    }
    default:
        return; // passed by its size
    }
    if (!Current_Element_Is_Whole()) {
        Ask_More_Data();
        return;
    }
    if (reader) {
        (this->*reader)();
        return;
    }
    switch (Element_Id) {
    case Code("RMMD"):
        Pass_Bytes(4);
        break;
    case Code("RMJE"):
        Pass_Bytes(8);
        break;
    default: // RJMD
        Pass_Bytes(4);
        Read_Rjmd_Property(std::string(), 0);
        break;
    }
}

// ---- Header chunks ----------------------------------------------------------------------

void File_Rm::Read_Rmf()
{
    std::uint16_t object_version = 0;
    Take_U16_BE(object_version);
    if (object_version >= 2) {
        Pass_Whole_Element();
        return;
    }
    Pass_Bytes(Element_Length == 4 ? 2 : 4); // file_version
    Pass_Bytes(4);                           // num_headers
    if (!Current_Element_Is_Sound())
        return;
    Confirm_Format();
    Put_Field(Stream_General, 0, I(Field_General::Format), u"RealMedia", true);
}

void File_Rm::Read_Prop()
{
    std::uint16_t object_version = 0;
    Take_U16_BE(object_version);
    if (object_version != 0) {
        Pass_Whole_Element();
        return;
    }
    std::uint32_t avg_bit_rate = 0;
    std::uint32_t duration = 0;
    Pass_Bytes(4); // max_bit_rate
    Take_U32_BE(avg_bit_rate);
    Pass_Bytes(4 + 4 + 4); // max_packet_size, avg_packet_size, num_packets
    Take_U32_BE(duration);
    Pass_Bytes(4 + 4 + 4 + 2 + 2); // preroll, index_offset, data_offset, num_streams, flags
    if (!Current_Element_Is_Sound())
        return;
    Put_Field_U32(Stream_General, 0, I(Field_General::OverallBitRate), avg_bit_rate);
    Put_Field_U32(Stream_General, 0, I(Field_General::Duration), duration);
}

void File_Rm::Read_Cont()
{
    std::uint16_t object_version = 0;
    Take_U16_BE(object_version);
    if (object_version != 0) {
        Pass_Whole_Element();
        return;
    }
    WideText texts[4]; // title, author, copyright, comment
    for (WideText& text : texts) {
        std::uint16_t length = 0;
        Take_U16_BE(length);
        Take_Text_Local(length, text);
    }
    if (!Current_Element_Is_Sound())
        return;
    Put_Field(Stream_General, 0, I(Field_General::Title), texts[0]);
    Put_Field(Stream_General, 0, I(Field_General::Performer), texts[1]);
    Put_Field(Stream_General, 0, I(Field_General::Copyright), texts[2]);
    Put_Field(Stream_General, 0, I(Field_General::Comment), texts[3]);
}

void File_Rm::Read_Indx()
{
    std::uint16_t object_version = 0;
    std::uint32_t num_indices = 0;
    Take_U16_BE(object_version);
    Take_U32_BE(num_indices);
    Pass_Bytes(2 + 4); // stream_number, next_index_header
    // The count comes from the file: records are read only as far as the chunk holds
    // them.
    for (std::uint32_t i = 0; i < num_indices && Current_Element_Is_Sound() && Bytes_Left() >= Index_Record_Size; ++i) {
        std::uint16_t record_version = 0;
        Take_U16_BE(record_version);
        if (record_version != 0) {
            Pass_Rest_Of_Element();
            return;
        }
        Pass_Bytes(4 + 4 + 4); // timestamp, offset, packet_count
    }
}

void File_Rm::Read_Rjmd_Property(const std::string& parent_path, std::uint32_t depth)
{
    const std::uint64_t start = Element_Cursor;
    std::uint32_t size = 0;
    std::uint32_t type = 0;
    std::uint32_t num_sub_properties = 0;
    std::uint32_t name_length = 0;
    std::uint32_t value_length = 0;
    std::string name;
    WideText value;
    Take_U32_BE(size);
    Take_U32_BE(type);
    Pass_Bytes(4 + 4 + 4); // flags, value offset, sub-properties offset
    Take_U32_BE(num_sub_properties);
    Take_U32_BE(name_length);
    Take_Bytes_Narrow(name_length, name);
    Take_U32_BE(value_length);
    switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
    case 8: // texts
        Take_Text_Local(value_length, value);
        break;
    case 3: // a number of 1 or 4 bytes
        if (value_length == 1) {
            std::uint8_t number = 0;
            Take_U8(number);
            value = WideText::Text_Of_U8(number);
        } else if (value_length == 4) {
            std::uint32_t number = 0;
            Take_U32_LE(number);
            value = WideText::Text_Of_U32(number);
        } else {
            Pass_Bytes(value_length);
        }
        break;
    case 4: {
        std::uint32_t number = 0;
        Take_U32_LE(number);
        value = WideText::Text_Of_U32(number);
        break;
    }
    default:
        Pass_Bytes(value_length);
        break;
    }
    if (!Current_Element_Is_Sound())
        return;

    std::string path = parent_path;
    if (!path.empty())
        path += '/';
    path += name;
    // Field names are 8-bit texts, read as ISO-8859-1.
    if (path != "Track/Comments/DataSize" && path != "Track/Comments/MimeType")
        Put_Field_Named(Stream_General, 0, path.c_str(), value);

    // The property's bytes end at its size; a size smaller than what was read gives it
    // no room for sub-properties. Counts from the file stop at the first entry that
    // does not fit.
    const std::uint64_t declared_end = Sat_Add(start, size);
    const std::uint64_t end = std::min(Element_Length, std::max(declared_end, Element_Cursor));
    auto left = [&] { return Element_Cursor < end ? end - Element_Cursor : 0; };
    for (std::uint32_t i = 0; i < num_sub_properties && left() >= 8; ++i)
        Pass_Bytes(8); // offset and name count of one sub-property
    if (depth + 1 >= Property_Depth_Limit) {
        Element_Cursor = std::max(Element_Cursor, end);
        return;
    }
    for (std::uint32_t i = 0; i < num_sub_properties && left() >= Property_Fixed_Size && Current_Element_Is_Sound(); ++i)
        Read_Rjmd_Property(path, depth + 1);
}

} // namespace QuorvintaLib
