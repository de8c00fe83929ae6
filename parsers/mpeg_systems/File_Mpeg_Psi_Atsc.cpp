// File_Mpeg_Psi: the ATSC program and system information tables (ATSC A/65 with its
// satellite and aggregate extensions) and table 0xC1: the virtual channels, which PIDs
// carry the other tables, the guide and the system time.
#include "config/Options_PerFile.h"
#include "parsers/mpeg_systems/File_Mpeg_Descriptors.h"
#include "parsers/mpeg_systems/File_Mpeg_Psi.h"
#include "parsers/mpeg_systems/MpegTs_StreamState.h"

namespace QuorvintaLib {

namespace {

// service_type (ATSC A/53 part 1 and A/65 table 6.7), by its 6-bit value.
const char16_t* Atsc_Service_Type_Name(std::uint8_t service_type)
{
    // The index is the 6-bit value that Parse_Vct cuts from its flags, so it can reach 63. Values
    // from 5 up take the fallback text instead of reading past the array.
    static constexpr const char16_t* Atsc_Service_Type_Names[5] = {
        u"reserved", u"Analog television", u"Digital television", u"Digital radio", u"Data",
    };
    return service_type < 5 ? Atsc_Service_Type_Names[service_type] : u"reserved for future use";
}

// The MGT's table types and the table_id wanted on the PID that carries them.
struct Mgt_Table_Row {
    // Both ends of the range are inclusive, so a single type is written as the same value twice.
    std::uint16_t First_Type;
    std::uint16_t Last_Type;
    std::uint8_t Table_Id;
};
// The ranges do not overlap, so the order of the rows does not affect a look-up. Types 0x0001 and
// 0x0003 have no row and therefore give 0 from Mgt_Table_Id.
constexpr Mgt_Table_Row Mgt_Table_Map[] = {
    {0x0000, 0x0000, 0xC8}, // terrestrial VCT, current
    {0x0002, 0x0002, 0xC9}, // cable VCT, current
    {0x0004, 0x0004, 0xCC}, // channel ETT
    {0x0100, 0x017F, 0xCB}, // EIT-0 to EIT-127
    {0x0200, 0x027F, 0xCC}, // event ETT-0 to ETT-127
    {0x0301, 0x03FF, 0xCA}, // RRT, rating regions 1 to 255
    {0x1000, 0x10FE, 0xD6}, // aggregate event tables
    {0x1100, 0x11FE, 0xD7}, // aggregate extended text tables
    {0x1600, 0x16FE, 0xDA}, // satellite virtual channel tables
};

// The table_id of a table type, 0 for none.
std::uint8_t Mgt_Table_Id(std::uint16_t table_type)
{
    for (const Mgt_Table_Row& row : Mgt_Table_Map)
        if (table_type >= row.First_Type && table_type <= row.Last_Type)
            return row.Table_Id;
    // 0 can stand for "none" because no row of the map wants table_id 0x00.
    return 0;
}

// 3657 days of 86400 seconds. Leap seconds are not in it; Parse_Stt takes them off with the offset
// the table transmits.
constexpr std::int64_t Gps_Epoch = 315964800; // 1980-01-06 00:00:00 in seconds after 1970

// Pads to at least two digits but does not cut longer values: 7 gives "07", 291 gives "291". The
// hours of a 20-bit duration can reach 291.
WideText Two_Digits(std::uint32_t value)
{
    WideText text = value < 10 ? u"0" : u"";
    text += WideText::Text_Of_U32(value);
    return text;
}

} // namespace

// Reads segments until `length` bytes are used up. A segment is a mode byte, a count byte and
// `count` bytes of text, except for the one-byte format effectors. For example, 00 03 41 42 43
// with a length of 5 is one Latin-1 segment, "ABC". Text in a mode that is not decoded is passed
// by its count, so the next segment still starts at the right byte.
void File_Mpeg_Psi::Read_Multilingual_Text(std::uint8_t length, WideText& text)
{
    Push_Element();
    const std::uint64_t end = Sat_Add(Element_Cursor, length);
    while (Element_Cursor < end && Current_Element_Is_Sound()) {
        std::uint8_t mode;
        std::uint8_t count;
        Take_U8(mode);
        if (mode >= 0x40 && mode <= 0x9F)
            continue; // a format effector: nothing follows
        Take_U8(count);
        if (mode == 0x3F)
            Take_Text_Utf16_BE(count, text);
        else if (mode == 0x00)
            Take_Text_Latin1(count, text);
        else
            Pass_Bytes(count);
    }
    Pop_Element();
}

void File_Mpeg_Psi::Parse_Table_C1(File_Mpeg_Psi& parser)
{
    // Set before the version test, so a section whose body is then passed still counts as seen.
    parser.Table_C1_Seen = true;
    std::uint8_t protocol_version;
    parser.Take_U8(protocol_version);
    if ((protocol_version & 0x1F) != 0) {
        parser.Pass_Rest_Of_Element();
        return;
    }
    parser.Pass_Bytes(3);
    parser.Pass_Bytes(5);
    parser.Pass_Bytes(1); // four single-bit fields, reserved
    std::uint8_t length;
    WideText text;
    // The strings here and in the counted loop below are read to move the offset on to the
    // descriptor loop; their text is not kept in the stream state.
    for (int i = 0; i < 2; ++i) {
        parser.Take_U8(length);
        parser.Read_Multilingual_Text(length, text);
    }
    std::uint8_t count;
    parser.Take_U8(count);
    count &= 0x1F;
    for (unsigned i = 0; i < count && parser.Current_Element_Is_Sound(); ++i) {
        parser.Take_U8(length);
        parser.Read_Multilingual_Text(length, text);
    }
    // The descriptor loop is optional. Read_Element_Body has already taken CRC_32 off
    // Element_Length for this table, so bytes left here belong to the body and the checksum is not
    // taken for a length field.
    if (parser.Element_Cursor < parser.Element_Length) {
        std::uint16_t field;
        parser.Take_U16_BE(field);
        parser.Descriptors_Length = field & 0x03FF;
        parser.Run_Descriptor_Loop();
    }
}

// ---- Master guide ---------------------------------------------------------------------------

void File_Mpeg_Psi::Parse_Mgt(File_Mpeg_Psi& parser)
{
    // Turns the guide into routing: for each listed table, the PID record learns that it carries
    // sections, which table_id is wanted there and which table type it has. Read_Atsc_Events and
    // Parse_Ett later read that type back to file their events and texts.
    std::uint8_t protocol_version;
    parser.Take_U8(protocol_version);
    if (protocol_version != 0) {
        parser.Pass_Rest_Of_Element();
        return;
    }
    std::uint16_t tables_defined;
    parser.Take_U16_BE(tables_defined);
    // tables_defined is a 16-bit count from the stream, so the loop also stops when the section
    // has no bytes left.
    for (unsigned i = 0; i < tables_defined && parser.Element_Cursor < parser.Element_Length; ++i) {
        parser.Push_Element();
        std::uint16_t table_type;
        std::uint16_t pid_field;
        std::uint16_t field;
        parser.Take_U16_BE(table_type);
        parser.Take_U16_BE(pid_field);
        parser.Pass_Bytes(1); // table_type_version_number
        parser.Pass_Bytes(4); // number_bytes
        parser.Take_U16_BE(field);
        parser.Descriptors_Length = field & 0x0FFF;
        parser.Run_Descriptor_Loop();
        // Taken after the descriptor loop, which distrusts the element if its length exceeds the
        // bytes left, and before Pop_Element, while the entry is still the current element.
        const bool sound = parser.Current_Element_Is_Sound();
        parser.Pop_Element();
        const std::uint16_t pid = pid_field & 0x1FFF;
        // Only PIDs the state holds.
        if (!sound || !parser.Stream_State || pid >= parser.Stream_State->Pids.size())
            continue;
        MpegTs_PidRecord& record = parser.Stream_State->Pid(pid);
        // The channel tables that are not current (0x0001, 0x0003) are not followed.
        if (record.Kind == MpegTs_Kind_None && table_type != 0x0001 && table_type != 0x0003)
            record.Become_Psi();
        // A table_id is added only on a PID of the PSI kind. A PID already known as something else
        // keeps its kind and gets no table set, but its table type is still recorded below.
        const std::uint8_t table_id = Mgt_Table_Id(table_type);
        if (table_id != 0 && record.Kind == MpegTs_Kind_Psi)
            record.Ensure_Table_Set(table_id);
        // An event ETT-k records the type of EIT-k.
        record.Atsc_Table_Type = std::int16_t(table_type & 0x0200 ? table_type - 0x100 : table_type);
    }
    std::uint16_t field;
    parser.Take_U16_BE(field);
    parser.Descriptors_Length = field & 0x0FFF;
    parser.Run_Descriptor_Loop();
}

// ---- Virtual channels -----------------------------------------------------------------------

void File_Mpeg_Psi::Parse_Vct(File_Mpeg_Psi& parser)
{
    // One handler serves 0xC8, 0xC9 and 0xDA. The satellite form has a name of 8 UTF-16 units
    // instead of 7, 10 bytes instead of 5 after the channel numbers, and one more byte after
    // source_id. A wrong choice would shift the fields that follow.
    const bool satellite = parser.Table_Id == 0xDA;
    std::uint8_t num_channels;
    parser.Pass_Bytes(1); // protocol_version
    parser.Take_U8(num_channels);
    for (unsigned i = 0; i < num_channels && parser.Element_Cursor < parser.Element_Length; ++i) {
        parser.Push_Element();
        WideText short_name;
        std::uint32_t numbers;
        std::uint16_t flags;
        std::uint16_t source_id;
        std::uint16_t field;
        parser.Take_Text_Utf16_BE(satellite ? 16 : 14, short_name);
        parser.Take_U24_BE(numbers); // reserved, major_channel_number, minor_channel_number
        parser.Pass_Bytes(satellite ? 10 : 5);
        parser.Pass_Bytes(2); // channel_TSID
        // Stored in the parser's field, not a local, because Run_Descriptor_Loop hands it to the
        // descriptors as the program they describe.
        parser.Take_U16_BE(parser.Program_Number);
        parser.Take_U16_BE(flags); // ETM_location ... hide_guide, service_type
        parser.Take_U16_BE(source_id);
        if (satellite)
            parser.Pass_Bytes(1);
        parser.Take_U16_BE(field);
        parser.Descriptors_Length = field & 0x03FF;
        if (parser.Current_Element_Is_Sound() && parser.Stream_State) {
            MpegTs_StreamState& state = *parser.Stream_State;
            // Unless the per-file option trusts the section's own identifier, the channel is filed
            // under the transport stream the state currently holds. The replaced value is also
            // what the descriptor loop below receives.
            if (!parser.Config || !parser.Config->Read_MpegTs_Atsc_Transport_Stream_Id_Trust())
                parser.Table_Id_Extension = state.Transport_Stream_Id;
            // The low 10 bits are the minor number and the next 10 the major, below 4 reserved
            // bits. For example, 0xF01C03 gives major 7 and minor 3, shown as "7-3"; with a minor
            // number of 0 it is just "7".
            const std::uint16_t major = (numbers >> 10) & 0x03FF;
            const std::uint16_t minor = numbers & 0x03FF;
            WideText channel = WideText::Text_Of_U16(major);
            if (minor != 0) {
                channel += u"-";
                channel += WideText::Text_Of_U16(minor);
            }
            const auto describe = [&](std::map<WideText, WideText>& infos) {
                infos[u"ServiceName"] = short_name;
                infos[u"ServiceChannel"] = channel;
                infos[u"ServiceType"] = Atsc_Service_Type_Name(flags & 0x3F);
            };
            MpegTs_TransportRecord& transport = state.Transports[parser.Table_Id_Extension];
            // A channel with a minor number and a program number other than 0xFFFF describes that
            // program; otherwise it describes the transport as a whole. Program numbers from
            // 0x2000 to 0xFFFE with a minor number are stored in neither place.
            if (minor != 0 && parser.Program_Number != 0xFFFF) {
                if (parser.Program_Number < 0x2000) {
                    MpegTs_ProgramRecord& program = transport.Programs[parser.Program_Number];
                    describe(program.Infos);
                    program.Source_Id = source_id;
                    program.Source_Id_Known = 1;
                }
            } else {
                describe(transport.Infos);
                transport.Source_Id = source_id;
                transport.Source_Id_Known = 1;
            }
        }
        // Set again for each channel because Run_Descriptor_Loop clears it. The loop that closes
        // the table therefore runs without it, and its descriptors are not tied to the last
        // channel.
        parser.In_Program_Loop = true;
        parser.Run_Descriptor_Loop();
        parser.Pop_Element();
    }
    std::uint16_t field;
    parser.Take_U16_BE(field);
    parser.Descriptors_Length = field & 0x03FF;
    parser.Run_Descriptor_Loop();
}

// ---- Rating regions -------------------------------------------------------------------------

void File_Mpeg_Psi::Parse_Rrt(File_Mpeg_Psi& parser)
{
    // Walks the rating names and values without storing them, so that the closing descriptor loop
    // is found. The length bytes before the strings are passed, since Atsc_MultipleString_Read is
    // given no length and works from the string's own structure.
    WideText text;
    std::uint8_t dimensions_defined;
    parser.Pass_Bytes(2); // protocol_version, rating_region_name_length
    Atsc_MultipleString_Read(parser, text);
    parser.Take_U8(dimensions_defined);
    for (unsigned i = 0; i < dimensions_defined && parser.Current_Element_Is_Sound(); ++i) {
        parser.Push_Element();
        std::uint8_t values;
        parser.Pass_Bytes(1); // dimension_name_length
        text.clear();
        Atsc_MultipleString_Read(parser, text);
        parser.Take_U8(values); // reserved, graduated_scale, values_defined
        // The low 4 bits are the count, so a dimension has at most 15 values.
        values &= 0x0F;
        for (unsigned j = 0; j < values && parser.Current_Element_Is_Sound(); ++j) {
            parser.Push_Element();
            parser.Pass_Bytes(1); // abbrev_rating_value_length
            text.clear();
            Atsc_MultipleString_Read(parser, text);
            parser.Pass_Bytes(1); // rating_value_length
            text.clear();
            Atsc_MultipleString_Read(parser, text);
            parser.Pop_Element();
        }
        parser.Pop_Element();
    }
    std::uint16_t field;
    parser.Take_U16_BE(field);
    parser.Descriptors_Length = field & 0x03FF;
    parser.Run_Descriptor_Loop();
}

// ---- Events and their texts -----------------------------------------------------------------

void File_Mpeg_Psi::Read_Atsc_Events(bool with_protocol_version)
{
    // Stream_State must not be null, which both callers check. Table_Id_Extension must hold the
    // source_id: the section header supplies it for an event table, Parse_Aggregate_Eit for an
    // aggregate one.
    MpegTs_StreamState& state = *Stream_State;
    const std::uint16_t source_id = Table_Id_Extension;
    // The type Parse_Mgt recorded for this PID is the first key of the events. Parse_Ett makes the
    // same conversion, so both reach the same entry.
    const std::uint32_t table_type = std::uint32_t(state.Pid(Pid).Atsc_Table_Type);
    // The source is marked before its events are read, so a table with no events also counts as a
    // change.
    state.Atsc_Epg[source_id].Changed = 1;
    state.Atsc_Epg_Changed = 1;
    if (with_protocol_version)
        Pass_Bytes(1);
    std::uint8_t num_events;
    Take_U8(num_events);
    for (unsigned i = 0; i < num_events && Element_Cursor < Element_Length; ++i) {
        Push_Element();
        std::uint16_t event_id;
        std::uint32_t start_time;
        std::uint32_t length_field;
        std::uint16_t field;
        WideText title;
        Take_U16_BE(event_id);
        Take_U32_BE(start_time);
        Take_U24_BE(length_field); // reserved, ETM_location, length_in_seconds
        Pass_Bytes(1);             // title_length
        Atsc_MultipleString_Read(*this, title);
        Take_U16_BE(field);
        // Run_Descriptor_Loop copies these context fields into the descriptor parser, so they must
        // be set before the call. The mask leaves the 14-bit event_id.
        Event_Id = event_id & 0x3FFF;
        Descriptors_Length = field & 0x03FF;
        In_Event_Loop = true;
        Run_Descriptor_Loop();
        // Checked after the descriptor loop, so an event whose loop overruns the section is not
        // stored here.
        if (Current_Element_Is_Sound()) {
            // Added or updated in place: what a later version no longer lists stays.
            MpegTs_EpgEvent& event = state.Atsc_Epg[source_id].Events[table_type][Event_Id];
            // The low 20 bits are the duration: 0xC01518 gives 5400 seconds, written "01:30:00".
            // The start time is kept as transmitted, without the conversion to UTC that Parse_Stt
            // makes.
            const std::uint32_t seconds = length_field & 0x0FFFFF;
            event.Start_Time = start_time;
            event.Duration = Two_Digits(seconds / 3600) + u":" + Two_Digits(seconds / 60 % 60) + u":"
                             + Two_Digits(seconds % 60);
            event.Title = title;
        }
        Pop_Element();
    }
}

void File_Mpeg_Psi::Parse_Atsc_Eit(File_Mpeg_Psi& parser)
{
    if (!parser.Stream_State) {
        parser.Pass_Rest_Of_Element();
        return;
    }
    parser.Read_Atsc_Events(true);
}

void File_Mpeg_Psi::Parse_Aggregate_Eit(File_Mpeg_Psi& parser)
{
    // Only extensions 0 to 255 are read; others have their body passed whole.
    if (parser.Table_Id_Extension >= 256 || !parser.Stream_State) {
        parser.Pass_Rest_Of_Element();
        return;
    }
    std::uint8_t num_sources;
    parser.Take_U8(num_sources);
    for (unsigned i = 0; i < num_sources && parser.Element_Cursor < parser.Element_Length; ++i) {
        // Overwrites the extension from the section header, because Read_Atsc_Events takes its
        // source from this field. It has to be read before each call.
        parser.Take_U16_BE(parser.Table_Id_Extension); // source_id
        parser.Read_Atsc_Events(false);
    }
}

void File_Mpeg_Psi::Parse_Ett(File_Mpeg_Psi& parser)
{
    std::uint16_t source_id;
    std::uint16_t event_field;
    WideText text;
    parser.Pass_Bytes(1); // protocol_version
    parser.Push_Element();
    parser.Take_U16_BE(source_id);
    parser.Take_U16_BE(event_field); // event_id, 2 bits
    parser.Pop_Element();
    Atsc_MultipleString_Read(parser, text);
    if (!parser.Current_Element_Is_Sound() || !parser.Stream_State)
        return;
    MpegTs_StreamState& state = *parser.Stream_State;
    // Parse_Mgt stores an event text type as that of its event table, 0x0203 as 0x0103, so the
    // text joins the event that Read_Atsc_Events files under 0x0103. Type 0x0004 marks a text
    // about the channel itself, which has no event.
    const std::int16_t table_type = state.Pid(parser.Pid).Atsc_Table_Type;
    MpegTs_EpgService& service = state.Atsc_Epg[source_id];
    if (table_type == 0x0004) {
        service.Channel_Texts[parser.Table_Id_Extension] = text;
        return;
    }
    // The shift drops the 2 low bits and leaves the same 14-bit event_id that Read_Atsc_Events
    // uses as key: 0x0016 is event 5. Texts are kept by table_id_extension, so several can belong
    // to one event.
    service.Events[std::uint32_t(table_type)][std::uint16_t(event_field >> 2)].Texts[parser.Table_Id_Extension] = text;
    service.Changed = 1;
    state.Atsc_Epg_Changed = 1;
}

// ---- System time ----------------------------------------------------------------------------

void File_Mpeg_Psi::Parse_Stt(File_Mpeg_Psi& parser)
{
    std::uint32_t system_time;
    std::uint8_t gps_utc_offset;
    parser.Pass_Bytes(1); // protocol_version
    parser.Take_U32_BE(system_time);
    parser.Take_U8(gps_utc_offset);
    parser.Push_Element();
    parser.Pass_Bytes(1); // DS_status, reserved, DS_day_of_month
    parser.Pass_Bytes(1); // DS_hour
    parser.Pop_Element();
    // No length field precedes these descriptors: they fill the rest of the section. CRC_32 is
    // already off Element_Length, and a section_length of 12 bits keeps the remainder within 16
    // bits.
    parser.Descriptors_Length = std::uint16_t(Sat_Sub(parser.Element_Length, parser.Element_Cursor));
    parser.Run_Descriptor_Loop();
    if (!parser.Current_Element_Is_Sound() || !parser.Stream_State)
        return;
    // Computed in 64 bits, since adding the epoch can pass the 32-bit range. For example,
    // 1000000000 with an offset of 15 gives 1315964785, which is 2011-09-14 01:46:25 UTC.
    const std::int64_t seconds = std::int64_t(system_time) - gps_utc_offset + Gps_Epoch;
    // Format_Date_S1970 is given 32 bits, so a later time is dropped instead of wrapping round to
    // an early date.
    if (seconds < 0 || seconds > 0xFFFFFFFFll)
        return;
    MpegTs_StreamState& state = *parser.Stream_State;
    WideText utc;
    utc.Format_Date_S1970(std::uint32_t(seconds));
    // The first time is set once and then kept, while the last follows each accepted table, so the
    // two span the times seen.
    if (state.First_Time.empty())
        state.First_Time = utc;
    state.Last_Time = utc;
    state.Time_Changed = 1;
    state.Gps_Utc_Offset = gps_utc_offset;
}

} // namespace QuorvintaLib
