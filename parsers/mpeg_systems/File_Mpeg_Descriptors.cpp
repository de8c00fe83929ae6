// File_Mpeg_Descriptors: the descriptor header, the choice of tags by table and the
// dispatch on the tag.
#include "parsers/mpeg_systems/File_Mpeg_Descriptors.h"

#include <algorithm>
#include <iterator>

namespace QuorvintaLib {

namespace {

using Parser = File_Mpeg_Descriptors;

void Pass_One_Byte(Parser& parser) { parser.Pass_Bytes(1); }
void Pass_Four_Bytes(Parser& parser) { parser.Pass_Bytes(4); }
void Drop_U32(Parser& parser)
{
    std::uint32_t value;
    parser.Take_U32_BE(value);
}

constexpr Parser::Reader Pass = &Parser::Pass_Descriptor;

// The tags read in a loop; any other tag is skipped whole. ISO/IEC 13818-1 2.6 (0x02 to
// 0x2F), ETSI EN 300 468 6.2 (0x40 to 0x7C), ATSC A/52 A.4 and A/65 6.9 (0x81 to 0xA3).
constexpr Parser::Tag_Row Descriptor_Rows[] = {
    {0x02, "video_stream", Pass},
    {0x03, "audio_stream", Pass},
    {0x05, "registration", Pass},
    {0x06, "data_stream_alignment", Pass_One_Byte},
    {0x07, "target_background_grid", Pass},
    {0x08, "video_window", Pass},
    {0x09, "CA", Pass},
    {0x0A, "ISO_639_language", Pass},
    {0x0B, "system_clock", Pass},
    {0x0D, "copyright", Pass},
    {0x0E, "maximum_bitrate", Pass},
    {0x0F, "private_data_indicator", Drop_U32},
    {0x10, "smoothing_buffer", Pass},
    {0x11, "STD", Pass},
    {0x1C, "MPEG-4_audio", Pass},
    {0x1D, "IOD", Pass},
    {0x1F, "FMC", Pass},
    {0x28, "AVC_video", Pass},
    {0x2A, "AVC_timing_and_HRD", Pass},
    {0x2F, "auxiliary_video_stream", Pass},
    {0x40, "network_name", Pass},
    {0x41, "service_list", Pass},
    {0x43, "satellite_delivery_system", Pass},
    {0x48, "service", Pass},
    {0x4A, "linkage", Pass},
    {0x4D, "short_event", Pass},
    {0x50, "component", Pass},
    {0x52, "stream_identifier", Pass_One_Byte},
    {0x54, "content", Pass},
    {0x55, "parental_rating", Pass},
    {0x56, "teletext", Pass},
    {0x58, "local_time_offset", Pass},
    {0x59, "subtitling", Pass},
    {0x5A, "terrestrial_delivery_system", Pass},
    {0x5D, "multilingual_service_name", Pass},
    {0x5F, "private_data_specifier", Pass_Four_Bytes},
    {0x63, "partial_transport_stream", Pass},
    {0x66, "data_broadcast_id", Pass},
    {0x6A, "AC-3", Pass},
    {0x7A, "enhanced_AC-3", Pass},
    {0x7B, "DTS", Pass},
    {0x7C, "AAC", Pass},
    {0x81, "ATSC AC-3 audio", Pass},
    {0x86, "caption_service", Pass},
    {0x87, "content_advisory", Pass},
    {0xA0, "extended_channel_name", Pass},
    {0xA1, "service_location", Pass},
    {0xA3, "component_name", Pass},
};

// SCTE 35 10.2: the splice_descriptor tags of a splice information section. The DTMF
// descriptor (0x01) is skipped.
constexpr Parser::Tag_Row Splice_Rows[] = {
    {0x00, "avail_descriptor", Pass},
    {0x02, "segmentation_descriptor", Pass},
};

// The tags a loop reads, by the table_id of its section; tables not listed read none
// (0x00, 0x80 to 0xBF, 0xE0 to 0xFB, 0xFD to 0xFF).
struct Tag_Range {
    std::uint8_t First_Table;
    std::uint8_t Last_Table;
    std::uint8_t First_Tag;
    std::uint8_t Last_Tag;
    bool Splice;
};
constexpr Tag_Range Ranges[] = {
    {0x01, 0x3F, 0x00, 0xAB, false}, // MPEG-2 tables: MPEG, DVB and ATSC tags alike
    {0x40, 0x7F, 0x40, 0x7F, false}, // DVB service information
    {0xC0, 0xDF, 0x80, 0xAB, false}, // ATSC program and system information
    {0xFC, 0xFC, 0x00, 0xFF, true},  // splice information
};

} // namespace

const File_Mpeg_Descriptors::Tag_Table File_Mpeg_Descriptors::Default_Descriptor_Tags{Descriptor_Rows,
                                                                                    std::size(Descriptor_Rows)};
const File_Mpeg_Descriptors::Tag_Table File_Mpeg_Descriptors::Default_Splice_Tags{Splice_Rows, std::size(Splice_Rows)};
File_Mpeg_Descriptors::Tag_Table File_Mpeg_Descriptors::Descriptor_Tags = Default_Descriptor_Tags;
File_Mpeg_Descriptors::Tag_Table File_Mpeg_Descriptors::Splice_Tags = Default_Splice_Tags;

const File_Mpeg_Descriptors::Tag_Row* File_Mpeg_Descriptors::Tag_Table::Find(std::uint8_t tag) const
{
    const Tag_Row* end = Rows + Count;
    const Tag_Row* found = std::lower_bound(Rows, end, tag, [](const Tag_Row& row, std::uint8_t value) {
        return row.Tag < value;
    });
    return found != end && found->Tag == tag ? found : nullptr;
}

void File_Mpeg_Descriptors::Pass_Descriptor(File_Mpeg_Descriptors& parser) { parser.Pass_Whole_Element(); }

void File_Mpeg_Descriptors::Read_Element_Header()
{
    std::uint8_t descriptor_tag;
    std::uint8_t descriptor_length;
    Take_U8(descriptor_tag);
    Take_U8(descriptor_length);
    if (!Current_Element_Is_Sound())
        return;
    // The loop is fed once: a descriptor that reaches past its end ends the loop.
    if (2u + descriptor_length > Element_Length) {
        Ask_More_Data();
        return;
    }
    Set_Element_Id(descriptor_tag);
    Set_Element_Total_Size(2u + descriptor_length);
}

void File_Mpeg_Descriptors::Read_Element_Body()
{
    const std::uint8_t tag = std::uint8_t(Element_Id);
    for (const Tag_Range& range : Ranges) {
        if (Table_Id < range.First_Table || Table_Id > range.Last_Table)
            continue;
        if (tag < range.First_Tag || tag > range.Last_Tag)
            break;
        const Tag_Row* row = (range.Splice ? Splice_Tags : Descriptor_Tags).Find(tag);
        if (row && row->Read)
            row->Read(*this);
        return;
    }
    Pass_Whole_Element();
}

} // namespace QuorvintaLib
