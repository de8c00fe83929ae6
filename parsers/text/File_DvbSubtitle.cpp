/*
 * Walks DVB subtitling PES data fields segment by segment and reports the regions they name as one
 * Text stream. Verify_Sync_Point consumes the field header; after it, each element is a segment or
 * the end marker, and the marker makes the next header due again. Page and region composition
 * segments fill the same record in Regions, found through the stream id and page id last read, so
 * an element's header has to be read before its body. Cut_Demux_Frame follows the same segment
 * lengths separately, with Cut_Point as its place, to cut one frame per data field.
 */
#include "parsers/text/File_DvbSubtitle.h"

#include "config/Options_Global.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint8_t Data_Identifier = 0x20;
constexpr std::uint8_t Sync_Byte = 0x0F;
constexpr std::uint8_t End_Marker = 0xFF; // end_of_PES_data_field_marker
constexpr std::uint8_t Page_Composition = 0x10;
constexpr std::uint8_t Region_Composition = 0x11;
constexpr std::uint64_t Segment_Header_Size = 6;

// Writes one value of a region to an extra field of Text 0, joined to the values of the
// regions before it, and keeps the field out of the normal report.
void Put_Region_Value(File__Analyze& parser, const char* name, const WideText& value)
{
    parser.Put_Field_Named(Stream_Text, 0, name, value);
    // Without extras for a Text stream there is no row to mark; the value itself has already been
    // handed over.
    if (!parser.Stream_Extras || parser.Stream_Extras->Kinds[Stream_Text].empty())
        return;
    for (auto& row : parser.Stream_Extras->Kinds[Stream_Text][0])
        if (row.size() > 3 && row[0] == WideText::Text_Of_Utf8(name))
            row[3] = u"N NI";
}

} // namespace

std::uint8_t Dvb_DepthBits(std::uint8_t depth_code)
{
    // The mask keeps the index inside the table whatever the caller passes: 2 gives 4 bits, 5
    // gives 0.
    constexpr std::uint8_t Bits[8] = {0, 2, 4, 8, 0, 0, 0, 0};
    return Bits[depth_code & 7];
}

File_DvbSubtitle::File_DvbSubtitle()
{
    Parser_Name = u"DVB Subtitle";
    Level_Source_Ids[0] = 0xF6;
    Takes_Container_Times = 1;
    Is_Elementary = true;
    Needs_Sync = true;
    // Number of data fields to count before the streams are described; a low parse speed settles
    // for far fewer.
    Frame_Budget = Global_Options().Read_ParseSpeed() >= 0.3f ? 32 : 2;
}

void File_DvbSubtitle::On_Position_Reset()
{
    // After a jump the parse may land inside a segment, so it has to find a whole field header
    // again. The regions gathered so far are kept.
    Header_Pending = true;
    In_Sync = false;
    Awaiting_Pes_Header = true;
}

bool File_DvbSubtitle::Find_Sync_Point()
{
    std::uint64_t p = Parse_Offset;
    if (Awaiting_Pes_Header) {
        // The header is matched together with the first sync byte after it. When nothing matches,
        // p stops two bytes before the end, so a header split across two buffers is still found.
        while (p + 3 <= Buffer_Length
               && !(Buffer[p] == Data_Identifier && Buffer[p + 1] == 0x00 && Buffer[p + 2] == Sync_Byte))
            ++p;
        Parse_Offset = p;
        if (p + 3 > Buffer_Length)
            return false;
        Confirm_Format();
        return true;
    }
    // Inside a data field, one byte that can start an element is enough to resume; the header
    // already read still gives the stream id.
    while (p < Buffer_Length && Buffer[p] != Sync_Byte && Buffer[p] != End_Marker)
        ++p;
    Parse_Offset = p;
    return p < Buffer_Length;
}

bool File_DvbSubtitle::Verify_Sync_Point()
{
    if (Awaiting_Pes_Header) {
        if (Sat_Sub(Buffer_Length, Parse_Offset) < 2)
            return false;
        if (Buffer[Parse_Offset] != Data_Identifier || Buffer[Parse_Offset + 1] != 0x00) {
            // Returning true with In_Sync cleared means the bytes were sufficient but wrong.
            // Awaiting_Pes_Header stays set, so the search looks for a header again.
            In_Sync = false;
            return true;
        }
        Subtitle_Stream_Id = Buffer[Parse_Offset + 1];
        Parse_Offset += 2;
        // Cleared before the next length check: if the buffer ends right after the header, the
        // next call must not expect the same header twice.
        Awaiting_Pes_Header = false;
    }
    if (Parse_Offset >= Buffer_Length)
        return false;
    if (Buffer[Parse_Offset] != Sync_Byte && Buffer[Parse_Offset] != End_Marker)
        In_Sync = false;
    return true;
}

void File_DvbSubtitle::Read_Element_Header()
{
    std::uint8_t sync;
    Take_U8(sync);
    // The end marker is a lone byte with no type, page or length after it, so it becomes an
    // element of size 1 with the marker as its id.
    if (sync == End_Marker) {
        Awaiting_Pes_Header = true;
        Set_Element_Id(End_Marker);
        Set_Element_Total_Size(1);
        return;
    }
    std::uint8_t type;
    std::uint16_t length;
    Take_U8(type);
    Take_U16_BE(Page_Id);
    Take_U16_BE(length);
    Set_Element_Id(type);
    // The length field counts only what follows the 6 header bytes: a length of 10 makes an
    // element of 16 bytes.
    Set_Element_Total_Size(Segment_Header_Size + length);
}

void File_DvbSubtitle::Read_Element_Body()
{
    switch (Element_Id) {
    case Page_Composition:
        Read_Page_Composition();
        break;
    case Region_Composition:
        Read_Region_Composition();
        break;
    case End_Marker:
        ++Frame_Count;
        // The test is strictly greater, so with a budget of 32 the streams are described at the
        // 33rd end marker.
        if (!Is_Populated() && Frame_Count > Frame_Budget) {
            Populate_Streams();
            Enough_Seen();
        }
        break;
    default:
        Pass_Whole_Element();
        break;
    }
}

Dvb_Region* File_DvbSubtitle::Region_Of(std::uint8_t region_id)
{
    // Stream 0, page 1, region 2 gives key 0x000102. On_Populate_Streams takes the key apart
    // again, so both must keep the same layout.
    const std::uint32_t key = std::uint32_t(Subtitle_Stream_Id) << 24 | std::uint32_t(Page_Id) << 8 | region_id;
    const auto found = Regions.find(key);
    if (found != Regions.end())
        return &found->second;
    // Checked only for a new key: once the map is full, known regions still get updates and
    // callers must handle null.
    if (Regions.size() >= Most_Regions)
        return nullptr;
    return &Regions[key];
}

void File_DvbSubtitle::Read_Page_Composition()
{
    Pass_Bytes(1); // page_time_out
    Pass_Bytes(1); // page_version_number, page_state, reserved
    while (Element_Cursor < Element_Length) {
        std::uint8_t region_id;
        std::uint16_t horizontal, vertical;
        Take_U8(region_id);
        Pass_Bytes(1);
        Take_U16_BE(horizontal);
        Take_U16_BE(vertical);
        // Tested before storing, so an entry cut short by the end of the segment changes no
        // region.
        if (!Current_Element_Is_Sound())
            return;
        if (Dvb_Region* region = Region_Of(region_id)) {
            region->Page_Seen = true;
            region->Horizontal_Address = horizontal;
            region->Vertical_Address = vertical;
        }
    }
}

void File_DvbSubtitle::Read_Region_Composition()
{
    std::uint8_t region_id, depth_byte;
    std::uint16_t width, height;
    Take_U8(region_id);
    Pass_Bytes(1); // region_version_number, region_fill_flag, reserved
    Take_U16_BE(width);
    Take_U16_BE(height);
    Take_U8(depth_byte); // region_level_of_compatibility, region_depth, reserved
    Pass_Bytes(1);       // CLUT_id
    Pass_Bytes(1);       // region_8-bit_pixel_code
    Pass_Bytes(1);       // region_4-bit_pixel_code, region_2-bit_pixel_code, reserved
    while (Element_Cursor < Element_Length && Current_Element_Is_Sound()) {
        std::uint16_t object_id, type_and_position;
        Take_U16_BE(object_id);
        Take_U16_BE(type_and_position); // object_type, provider flag, horizontal position
        Pass_Bytes(2);                  // reserved, vertical position
        const std::uint8_t object_type = std::uint8_t(type_and_position >> 14);
        if (object_type == 1 || object_type == 2) {
            Pass_Bytes(2); // foreground_pixel_code, background_pixel_code
            Pass_Bytes(2);
        }
    }
    // The record is looked up only after the whole segment has been walked, so a damaged one
    // neither adds a region nor alters its size.
    if (!Current_Element_Is_Sound())
        return;
    if (Dvb_Region* region = Region_Of(region_id)) {
        region->Region_Seen = true;
        region->Width = width;
        region->Height = height;
        // The depth sits in bits 2 to 4: byte 0x68 gives code 2, which is 4 bits per pixel.
        region->Depth_Code = std::uint8_t(depth_byte >> 2 & 7);
    }
}

bool File_DvbSubtitle::Cut_Demux_Frame()
{
    // Resumes where the last call ran out of data, unless the parse has already moved beyond that
    // place.
    std::uint64_t p = Cut_Point > Parse_Offset ? Cut_Point : Parse_Offset;
    for (;;) {
        if (p >= Buffer_Length) {
            Cut_Point = p;
            return false;
        }
        if (Buffer[p] == End_Marker)
            break;
        if (Buffer[p] != Sync_Byte) {
            // Not a segment: the parse resynchronises, and the cut starts again there.
            Cut_Point = 0;
            return true;
        }
        // The length is in the last two header bytes, so the whole header must be present before
        // it can be read.
        if (Buffer_Length - p < Segment_Header_Size) {
            Cut_Point = p;
            return false;
        }
        // This may land beyond the buffer. Cut_Point then remembers that place, and the walk goes
        // on from there once more data has come.
        p += Segment_Header_Size + (std::uint64_t(Buffer[p + 4]) << 8 | Buffer[p + 5]);
    }
    // The PES data field's segments with their end marker, one frame.
    Cut_Point = p + 1;
    Emit_Cut_Frame(1);
    return true;
}

void File_DvbSubtitle::On_Populate_Streams()
{
    Create_Stream(Stream_Text);
    Put_Field_Named(Stream_Text, 0, "Format", u"DVB Subtitle");
    // The map is ordered by key, so regions come out by stream, then page, then region id, and
    // every field is written in that same order. A value whose segment was not seen is passed as
    // an empty text.
    for (const auto& [key, region] : Regions) {
        const auto number = [](std::uint64_t value) { return WideText::Text_Of_U64(value); };
        Put_Region_Value(*this, "subtitle_stream_id", number(key >> 24));
        Put_Region_Value(*this, "page_id", number(key >> 8 & 0xFFFF));
        Put_Region_Value(*this, "region_id", number(key & 0xFF));
        Put_Region_Value(*this, "region_horizontal_address",
                         region.Page_Seen ? number(region.Horizontal_Address) : WideText());
        Put_Region_Value(*this, "region_vertical_address",
                         region.Page_Seen ? number(region.Vertical_Address) : WideText());
        Put_Region_Value(*this, "region_width", region.Region_Seen ? number(region.Width) : WideText());
        Put_Region_Value(*this, "region_height", region.Region_Seen ? number(region.Height) : WideText());
        Put_Region_Value(*this, "region_depth",
                         region.Region_Seen ? number(Dvb_DepthBits(region.Depth_Code)) : WideText());
    }
}

} // namespace QuorvintaLib
