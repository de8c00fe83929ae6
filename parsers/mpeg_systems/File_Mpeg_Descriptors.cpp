// File_Mpeg_Descriptors: the descriptor header, the choice of tags by table and the
// dispatch on the tag.
#include "parsers/mpeg_systems/File_Mpeg_Descriptors.h"

#include <algorithm>
#include <iterator>

#include "config/Options_Global.h"
#include "parsers/mpeg_systems/MpegTs_StreamState.h"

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

// The tags read in a loop; any other tag is skipped whole. ISO/IEC 13818-1 2.6 (0x02 to
// 0x2F), ETSI EN 300 468 6.2 (0x40 to 0x7C), ATSC A/52 A.4 and A/65 6.9 (0x81 to 0xA3).
constexpr Parser::Tag_Row Descriptor_Rows[] = {
    {0x02, "video_stream", &Parser::Read_Video_Stream},
    {0x03, "audio_stream", &Parser::Read_Audio_Stream},
    {0x05, "registration", &Parser::Read_Registration},
    {0x06, "data_stream_alignment", Pass_One_Byte},
    {0x07, "target_background_grid", &Parser::Read_Grid_Or_Window},
    {0x08, "video_window", &Parser::Read_Grid_Or_Window},
    {0x09, "CA", &Parser::Read_Ca},
    {0x0A, "ISO_639_language", &Parser::Read_Iso639_Language},
    {0x0B, "system_clock", &Parser::Read_System_Clock},
    {0x0D, "copyright", &Parser::Read_Copyright},
    {0x0E, "maximum_bitrate", &Parser::Read_Maximum_Bitrate},
    {0x0F, "private_data_indicator", Drop_U32},
    {0x10, "smoothing_buffer", &Parser::Read_Smoothing_Buffer},
    {0x11, "STD", &Parser::Read_Std},
    {0x1C, "MPEG-4_audio", &Parser::Read_Mpeg4_Audio},
    {0x1D, "IOD", &Parser::Read_Iod},
    {0x1F, "FMC", &Parser::Read_Fmc},
    {0x28, "AVC_video", &Parser::Read_Avc_Video},
    {0x2A, "AVC_timing_and_HRD", &Parser::Read_Avc_Timing_Hrd},
    {0x2F, "auxiliary_video_stream", &Parser::Read_Auxiliary_Video},
    {0x40, "network_name", &Parser::Read_Network_Name},
    {0x41, "service_list", &Parser::Read_Service_List},
    {0x43, "satellite_delivery_system", &Parser::Read_Satellite_Delivery},
    {0x48, "service", &Parser::Read_Service},
    {0x4A, "linkage", &Parser::Read_Linkage},
    {0x4D, "short_event", &Parser::Read_Short_Event},
    {0x50, "component", &Parser::Read_Component},
    {0x52, "stream_identifier", Pass_One_Byte},
    {0x54, "content", &Parser::Read_Content},
    {0x55, "parental_rating", &Parser::Read_Parental_Rating},
    {0x56, "teletext", &Parser::Read_Teletext},
    {0x58, "local_time_offset", &Parser::Read_Local_Time_Offset},
    {0x59, "subtitling", &Parser::Read_Subtitling},
    {0x5A, "terrestrial_delivery_system", &Parser::Read_Terrestrial_Delivery},
    {0x5D, "multilingual_service_name", &Parser::Read_Multilingual_Service_Name},
    {0x5F, "private_data_specifier", Pass_Four_Bytes},
    {0x63, "partial_transport_stream", &Parser::Read_Partial_Transport_Stream},
    {0x66, "data_broadcast_id", &Parser::Read_Data_Broadcast},
    {0x6A, "AC-3", &Parser::Read_Ac3},
    {0x7A, "enhanced_AC-3", &Parser::Read_Enhanced_Ac3},
    {0x7B, "DTS", &Parser::Read_Dts},
    {0x7C, "AAC", &Parser::Read_Aac},
    {0x81, "ATSC AC-3 audio", &Parser::Read_Atsc_Ac3_Audio},
    {0x86, "caption_service", &Parser::Read_Caption_Service},
    {0x87, "content_advisory", &Parser::Read_Content_Advisory},
    {0xA0, "extended_channel_name", &Parser::Read_Extended_Channel_Name},
    {0xA1, "service_location", &Parser::Read_Service_Location},
    {0xA3, "component_name", &Parser::Read_Component_Name},
};

// SCTE 35 10.2: the splice_descriptor tags of a splice information section. The DTMF
// descriptor (0x01) is skipped.
constexpr Parser::Tag_Row Splice_Rows[] = {
    {0x00, "avail_descriptor", &Parser::Read_Scte35_Avail},
    {0x02, "segmentation_descriptor", &Parser::Read_Scte35_Segmentation},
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

// ---- What the readers share ---------------------------------------------------------------

bool File_Mpeg_Descriptors::Can_Write() const { return Stream_State && Current_Element_Is_Sound(); }

MpegTs_PidRecord& File_Mpeg_Descriptors::Es_Record() { return Stream_State->Pid(Elementary_Pid); }

MpegTs_TransportRecord& File_Mpeg_Descriptors::Current_Transport() { return Stream_State->Current_Transport(); }

MpegTs_ProgramRecord& File_Mpeg_Descriptors::Map_Program() { return Current_Transport().Programs[Table_Id_Extension]; }

MpegTs_ProgramRecord& File_Mpeg_Descriptors::Section_Service()
{
    return Stream_State->Transports[Table_Id_Extension].Programs[Program_Number];
}

MpegTs_DvbEvent& File_Mpeg_Descriptors::Dvb_Event()
{
    return Stream_State->Transports[Transport_Stream_Id].Programs[Table_Id_Extension].Dvb_Epg[Table_Id][Event_Id];
}

void File_Mpeg_Descriptors::Mark_Dvb_Epg_Changed()
{
    Stream_State->Transports[Transport_Stream_Id].Programs[Table_Id_Extension].Epg_Changed = 1;
    Stream_State->Dvb_Epg_Changed = 1;
}

WideText File_Mpeg_Descriptors::Language_Text(std::uint32_t code)
{
    WideText three;
    three.Format_Code3(code);
    const WideText& two = Global_Options().Shorten_Language_Code(three);
    return two.empty() ? three : two;
}

void File_Mpeg_Descriptors::Take_Dvb_Text(std::uint64_t length, WideText& out)
{
    out.clear();
    if (length == 0)
        return;
    std::uint8_t first;
    Look_U8(first);
    if (first >= 0x20) {
        Take_Text_Local(length, out);
        return;
    }
    Pass_Bytes(1); // the character-table selector
    if (first != 0x10) {
        Take_Text_Local(length - 1, out);
        return;
    }
    if (length < 3) {
        // Too short for the table number: the text is empty, and its byte is passed so
        // that the fields after the text are read where they are.
        Pass_Bytes(length - 1);
        return;
    }
    std::uint16_t table;
    Take_U16_BE(table);
    if (table == 2)
        Take_Text_Latin2(length - 3, out);
    else
        Take_Text_Local(length - 3, out);
}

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
