// File_Mpeg_Descriptors: the readers of the ATSC descriptors (ATSC A/52 annex A, A/65
// 6.9: tags 0x81 to 0xA3) and of the SCTE 35 splice descriptors, with the decoder of
// the ATSC multiple_string_structure that the ATSC tables share.
#include <iterator>

#include "parsers/mpeg_systems/File_Mpeg_Descriptors.h"
#include "parsers/mpeg_systems/MpegTs_StreamState.h"

namespace QuorvintaLib {

namespace {

using Parser = File_Mpeg_Descriptors;

// ATSC A/52 table A4.2: bit_rate_code 0 to 18 in kbit/s. Codes 19 and above (the top
// bit is an upper-limit flag) have no rate, and no "BitRate" is written for them.
constexpr std::uint16_t Atsc_Ac3_Bit_Rates[19] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                                  192, 224, 256, 320, 384, 448, 512, 576, 640};
// Indexed by the 3-bit sample_rate_code. Code 3 stores the text "0"; codes 4 to 7 fall outside the
// table and leave "SamplingRate" as it was.
constexpr const char16_t* Atsc_Ac3_Sampling_Rates[4] = {u"48000", u"44100", u"32000", u"0"};
// Indexed by the 4-bit num_channels. Codes 8 to 15 lie past the end and write no channel count.
constexpr const char16_t* Atsc_Ac3_Channels[8] = {u"2", u"1", u"2", u"3", u"3", u"4", u"4", u"5"};

// SCTE 35 table 22: the segmentation types that end (1) or end early (2) what another
// type (the first) started.
struct Segment_End {
    // The segmentation_type_id as it arrives in the descriptor.
    std::uint8_t Type_Id;
    // The type that started the segment; the entry is filed under it, so that an end lands on the
    // entry of its start.
    std::uint8_t Segment_Type;
    // The value stored for the end: 1 for a normal end, 2 for an early one. A type with no row
    // here is stored under its own id with state 0.
    std::uint8_t State;
};
constexpr Segment_End Segment_Ends[] = {
    {0x11, 0x10, 1}, {0x12, 0x10, 2}, {0x14, 0x13, 1}, {0x21, 0x20, 1},
    {0x31, 0x30, 1}, {0x33, 0x32, 1}, {0x41, 0x40, 1},
};

// False for an empty text too. Blank means tab, line feed and space only; a carriage return counts
// as visible.
bool Has_Visible_Character(const WideText& text)
{
    for (char16_t c : text)
        if (c != u'\t' && c != u'\n' && c != u' ')
            return true;
    return false;
}

// One segment of a string: its text, empty when unusable.
WideText Read_Segment(File__Analyze& parser)
{
    std::uint8_t compression_type;
    std::uint8_t mode;
    std::uint8_t number_bytes;
    parser.Take_U8(compression_type);
    parser.Take_U8(mode);
    parser.Take_U8(number_bytes);
    WideText text;
    // Each branch consumes or asks for exactly number_bytes, so that the next segment header is
    // read where it stands. Text that can't be decoded is replaced by a note in brackets, which
    // then counts as visible text.
    if (compression_type != 0) {
        parser.Pass_Bytes(number_bytes);
        text = u"(Compressed)";
    } else if (mode == 0x3F) {
        parser.Take_Text_Utf16_BE(number_bytes, text);
    } else if (mode != 0) {
        parser.Pass_Bytes(number_bytes);
        // Only the digits are put in upper case, so the "0x" stays as written: mode 0x3e gives
        // "(Encoded with mode=0x3E)".
        WideText hex = WideText::Text_Of_U8(mode, 16);
        hex.Uppercase_In_Place();
        text = u"(Encoded with mode=0x" + hex + u")";
    } else {
        // At most number_bytes bytes, ending at a NUL inside them.
        parser.Take_Text_Local(number_bytes, text);
    }
    return text;
}

} // namespace

// Every string and every segment gets an element of its own, and its text is added only while that
// element is sound, so a truncated structure keeps the strings read before the break. The text has
// to come in empty: the trim at the end can't tell a separator from what a caller left there.
void Atsc_MultipleString_Read(File__Analyze& parser, WideText& text)
{
    parser.Push_Element();
    std::uint8_t number_strings;
    parser.Take_U8(number_strings);
    for (unsigned i = 0; i < number_strings && parser.Current_Element_Is_Sound(); ++i) {
        parser.Push_Element();
        std::uint32_t code;
        std::uint8_t number_segments;
        parser.Take_U24_BE(code);
        parser.Take_U8(number_segments);
        WideText segments;
        for (unsigned j = 0; j < number_segments && parser.Current_Element_Is_Sound(); ++j) {
            parser.Push_Element();
            const WideText segment = Read_Segment(parser);
            // Blank segments are dropped before joining, otherwise they would leave separators
            // with nothing between them.
            if (parser.Current_Element_Is_Sound() && Has_Visible_Character(segment))
                segments += (segments.empty() ? u"" : u" - ") + segment;
            parser.Pop_Element();
        }
        // A sound string without visible segments still adds its language and colon, so the result
        // can be non-empty without any name in it.
        if (parser.Current_Element_Is_Sound())
            text += File_Mpeg_Descriptors::Language_Text(code) + u":" + segments + u" - ";
        parser.Pop_Element();
    }
    // Cuts the " - " that follows the last string: "en:News - fr:Infos - " becomes "en:News -
    // fr:Infos". With no string added the text is empty and stays so.
    if (text.size() >= 3)
        text.resize(text.size() - 3);
    parser.Pop_Element();
}

void File_Mpeg_Descriptors::Read_Atsc_Ac3_Audio(Parser& parser)
{
    std::uint8_t sample_rate_code;
    std::uint8_t bit_rate_code;
    std::uint8_t num_channels;
    // The fields up to full_svc add up to 24 bits (3+5+6+2+3+4+1), so the bit reader stops on a
    // byte boundary.
    parser.Bits_Start();
    parser.Take_Bits_U8(3, sample_rate_code);
    parser.Pass_Bits(5); // bsid
    parser.Take_Bits_U8(6, bit_rate_code);
    parser.Pass_Bits(2); // surround_mode
    parser.Pass_Bits(3); // bsmod
    parser.Take_Bits_U8(4, num_channels);
    parser.Pass_Bit(); // full_svc
    parser.Bits_Stop();
    // langcod, mainid or asvcflags, the text and the languages: nothing of them is kept.
    parser.Pass_Rest_Of_Element();
    // Checked after the payload has been consumed: in another loop, or when the element is not
    // sound, the descriptor is passed over without touching the stream record.
    if (!parser.In_Program_Map_Es_Loop() || !parser.Can_Write())
        return;
    MpegTs_PidRecord& record = parser.Es_Record();
    record.Format_Descriptor = 0x81;
    if (sample_rate_code < std::size(Atsc_Ac3_Sampling_Rates))
        record.Infos[u"SamplingRate"] = Atsc_Ac3_Sampling_Rates[sample_rate_code];
    // Stored in bit/s: code 15 selects 448 and writes "448000".
    if (bit_rate_code < std::size(Atsc_Ac3_Bit_Rates))
        record.Infos[u"BitRate"] = WideText::Text_Of_U32(std::uint32_t(Atsc_Ac3_Bit_Rates[bit_rate_code]) * 1000);
    if (num_channels < std::size(Atsc_Ac3_Channels))
        record.Infos[u"Channel(s)"] = Atsc_Ac3_Channels[num_channels];
}

void File_Mpeg_Descriptors::Read_Caption_Service(Parser& parser)
{
    std::uint8_t number_of_services;
    parser.Bits_Start();
    parser.Pass_Bits(3);
    parser.Take_Bits_U8(5, number_of_services);
    parser.Bits_Stop();
    // Each service takes 6 bytes, 3 of language and 24 bits of flags. The loop is bounded by the
    // bytes left as well as by the count, so an overstated count ends with the data.
    for (unsigned i = 0; i < number_of_services && parser.Element_Cursor < parser.Element_Length; ++i) {
        parser.Push_Element();
        WideText language;
        bool digital_cc;
        std::uint8_t key = 0;
        parser.Take_Text_Local(3, language);
        parser.Bits_Start();
        parser.Take_Bit(digital_cc);
        parser.Pass_Bit();
        if (digital_cc) {
            parser.Take_Bits_U8(6, key); // caption_service_number
        } else {
            bool line21_field;
            // Five bits and the field flag take the same 6 bits as caption_service_number, which
            // keeps the bits after them aligned.
            parser.Pass_Bits(5);
            parser.Take_Bit(line21_field);
            key = line21_field ? 0x82 : 0x81;
        }
        parser.Pass_Bits(2);  // easy_reader, wide_aspect_ratio
        parser.Pass_Bits(14);
        parser.Bits_Stop();
        // Stored per service, sound or not; the first service naming a key wins.
        if (parser.Stream_State) {
            MpegTs_StreamState& state = *parser.Stream_State;
            if (parser.In_Event_Loop) {
                // The table type comes from the PID that carries the section; with the source and
                // event ids it selects the event the captions belong to.
                const std::uint32_t table_type = std::uint32_t(state.Pid(parser.Pid).Atsc_Table_Type);
                WideText& entry = state.Atsc_Epg[parser.Table_Id_Extension]
                                      .Events[table_type][parser.Event_Id]
                                      .Caption_Languages[key];
                // An entry whose language was read as empty counts as free, and a later service
                // with the same key may fill it.
                if (entry.empty())
                    entry = language;
            }
            if (parser.In_Es_Loop) {
                WideText& entry = parser.Es_Record().Caption_Languages[key];
                if (entry.empty())
                    entry = language;
            }
        }
        parser.Pop_Element();
    }
}

// Steps through the regions and their dimensions; no value read here reaches the stream state.
void File_Mpeg_Descriptors::Read_Content_Advisory(Parser& parser)
{
    std::uint8_t rating_region_count;
    parser.Bits_Start();
    parser.Pass_Bits(2);
    parser.Take_Bits_U8(6, rating_region_count);
    parser.Bits_Stop();
    for (unsigned i = 0; i < rating_region_count && parser.Current_Element_Is_Sound(); ++i) {
        parser.Push_Element();
        std::uint8_t rated_dimensions;
        parser.Pass_Bytes(1); // rating_region
        parser.Take_U8(rated_dimensions);
        for (unsigned j = 0; j < rated_dimensions && parser.Current_Element_Is_Sound(); ++j) {
            parser.Push_Element();
            parser.Pass_Bytes(1); // rating_dimension_j
            parser.Pass_Bytes(1); // reserved, rating_value
            parser.Pop_Element();
        }
        parser.Pop_Element();
    }
}

void File_Mpeg_Descriptors::Read_Extended_Channel_Name(Parser& parser)
{
    WideText name;
    Atsc_MultipleString_Read(parser, name);
    // The virtual channel tables: terrestrial, cable and satellite. In other tables the name is
    // read and dropped.
    const bool channel_table = parser.Table_Id == 0xC8 || parser.Table_Id == 0xC9 || parser.Table_Id == 0xDA;
    // The test for an empty name keeps a descriptor without strings from erasing a service name
    // already stored.
    if (channel_table && parser.In_Program_Loop && !name.empty() && parser.Can_Write())
        parser.Section_Service().Infos[u"ServiceName"] = name;
}

void File_Mpeg_Descriptors::Read_Service_Location(Parser& parser)
{
    std::uint8_t number_elements;
    parser.Pass_Bytes(2); // reserved, PCR_PID
    parser.Take_U8(number_elements);
    for (unsigned i = 0; i < number_elements && parser.Element_Cursor < parser.Element_Length; ++i) {
        parser.Push_Element();
        std::uint16_t pid_field;
        WideText language;
        parser.Pass_Bytes(1); // stream_type
        // The top three bits are reserved and masked off below: 0xE031 gives PID 0x0031.
        parser.Take_U16_BE(pid_field);
        parser.Take_Text_Local(3, language);
        // Stored per element, sound or not; only PIDs the state holds, and never over a
        // language an ISO 639 descriptor gave.
        const std::uint16_t pid = pid_field & 0x1FFF;
        if (parser.Stream_State && pid < parser.Stream_State->Pids.size()) {
            auto& infos = parser.Stream_State->Pid(pid).Infos;
            const auto found = infos.find(u"Language");
            if (found == infos.end() || found->second.empty())
                infos[u"Language"] = language;
        }
        parser.Pop_Element();
    }
}

void File_Mpeg_Descriptors::Read_Component_Name(Parser& parser)
{
    WideText name;
    Atsc_MultipleString_Read(parser, name);
    // The stored name keeps the language prefix of the decoder, as in "en:Commentary".
    if (parser.In_Program_Map_Es_Loop() && !name.empty() && parser.Can_Write())
        parser.Es_Record().Infos[u"Name"] = name;
}

// ---- SCTE 35 splice descriptors ------------------------------------------------------------

void File_Mpeg_Descriptors::Read_Scte35_Avail(Parser& parser)
{
    parser.Pass_Bytes(4); // identifier
    parser.Pass_Bytes(4); // provider_avail_id
}

void File_Mpeg_Descriptors::Read_Scte35_Segmentation(Parser& parser)
{
    std::uint32_t event_id;
    std::uint8_t flags;
    parser.Pass_Bytes(4); // identifier
    parser.Take_U32_BE(event_id);
    parser.Take_U8(flags); // segmentation_event_cancel_indicator, reserved
    // A cancelled event carries no further fields. Nothing is written, so entries already stored
    // for this event id stay as they are.
    if (flags & 0x80)
        return;
    // Reuses the variable: from here on, 0x80 is program_segmentation_flag, no longer the cancel
    // indicator.
    parser.Take_U8(flags); // program_segmentation_flag, segment_duration_flag, 6 bits
    // The component list is present only when the flag is clear; each component is 6 bytes, one of
    // tag and five holding the 33-bit offset.
    if (!(flags & 0x80)) {
        std::uint8_t component_count;
        parser.Take_U8(component_count);
        for (unsigned i = 0; i < component_count && parser.Current_Element_Is_Sound(); ++i)
            parser.Pass_Bytes(6); // component_tag, reserved, pts_offset
    }
    if (flags & 0x40)
        parser.Pass_Bytes(5); // segment_duration
    std::uint8_t upid_length;
    std::uint8_t type_id;
    parser.Pass_Bytes(1); // segmentation_upid_type
    parser.Take_U8(upid_length);
    parser.Pass_Bytes(upid_length);
    parser.Take_U8(type_id);
    parser.Pass_Bytes(2); // segment_num, segments_expected
    // Tested after the last field, so that a descriptor cut short never stores a type id that was
    // not really read.
    if (!parser.Can_Write())
        return;

    // For event 7, type 0x30 sets Entries[7][0x30] to 0; a later 0x31 sets the same entry to 1. A
    // type that isn't listed as an end is taken as a start.
    std::uint8_t segment_type = type_id;
    std::uint8_t segment_state = 0;
    for (const Segment_End& end : Segment_Ends)
        if (end.Type_Id == type_id) {
            segment_type = end.Segment_Type;
            segment_state = end.State;
        }
    MpegTs_StreamState& state = *parser.Stream_State;
    // The programs that the PID carrying this splice section belongs to; the event is recorded in
    // each of them.
    const std::vector<std::uint16_t> programs = state.Pid(parser.Pid).Program_Numbers;
    auto& transport = state.Transports[parser.Transport_Stream_Id];
    for (std::uint16_t number : programs) {
        MpegTs_ProgramRecord& program = transport.Programs[number];
        // Only programs that already hold a splice record are updated; none is created here.
        if (!program.Scte35)
            continue;
        // The latest descriptor wins: a repeated start puts an ended entry back to 0.
        program.Scte35->Entries[event_id][segment_type] = segment_state;
    }
}

} // namespace QuorvintaLib
