// File_Mpeg_Descriptors: the readers of the DVB service-information descriptors (ETSI
// EN 300 468 6.2, tags 0x40 to 0x7C) and the DVB number texts they share. Service
// descriptors name the programs of a transport, event descriptors fill the DVB guide,
// delivery descriptors describe transports, component descriptors name the format of
// an elementary stream.
#include "config/Options_Global.h"
#include "parsers/mpeg_systems/File_Mpeg_Descriptors.h"
#include "parsers/mpeg_systems/MpegTs_StreamState.h"
#include "parsers/mpeg_systems/Mpeg_Descriptor_Names.h"

namespace QuorvintaLib {

namespace {

using Parser = File_Mpeg_Descriptors;

WideText Utf8(const char* text) { return WideText::Text_Of_Utf8(text); }

// A BCD byte as two digits ("09", "23"; a byte that is not BCD shows its hex digits).
WideText Bcd_Byte(std::uint8_t value)
{
    // In base 16 each nibble prints as its own digit, so 0x23 reads "23" with no decimal
    // conversion. A value of 0 to 9 prints one digit and gets the zero in front: 0x09 gives "09".
    WideText text = WideText::Text_Of_U8(value, 16);
    text.Uppercase_In_Place();
    return value <= 9 ? u"0" + text : text;
}

// The number the BCD digits of `value` form, `digits` digits from the top.
std::uint64_t Bcd_Number(std::uint32_t value, unsigned digits)
{
    // The lowest `digits` nibbles are read, the highest of them first: 0x0192 with 4 digits runs
    // through 0, 1, 19 and 192. With 8 digits the largest shift is 28, which still fits the 32-bit
    // value, so `digits` must not exceed 8. The 64-bit result leaves room for the factor that
    // Dvb_Frequency_Text applies.
    std::uint64_t number = 0;
    for (unsigned i = digits; i > 0; --i)
        number = number * 10 + ((value >> ((i - 1) * 4)) & 0x0F);
    return number;
}

// ETSI EN 300 468 annex F: the genre tables by content_nibble_level_1.
using Genre_Name = const char* (*)(std::uint8_t);
// The index is level_1 itself, so the order of the entries matters. Entry 0 is null and must not
// be called; Genre_Of answers level 0 before it gets here. The size 12 is also the bound that
// Genre_Of tests.
constexpr Genre_Name Genre_Tables[12] = {nullptr,
                                         &DvbContent_MovieName,
                                         &DvbContent_NewsName,
                                         &DvbContent_ShowName,
                                         &DvbContent_SportsName,
                                         &DvbContent_ChildrenName,
                                         &DvbContent_MusicName,
                                         &DvbContent_ArtsName,
                                         &DvbContent_SocialName,
                                         &DvbContent_EducationName,
                                         &DvbContent_LeisureName,
                                         &DvbContent_SpecialName};

// The order of the tests guards the table: 0 is answered first because its entry is null, 1 to 11
// call the table's function with level_2, and 12 to 14 are reserved. Level 15 belongs to the
// broadcaster, so level_2 has no common meaning there.
const char* Genre_Of(std::uint8_t level_1, std::uint8_t level_2)
{
    if (level_1 == 0)
        return "undefined";
    if (level_1 < 12)
        return Genre_Tables[level_1](level_2);
    return level_1 == 15 ? "user defined" : "reserved for future use";
}

// A provider name then a service name, each a length byte and DVB text (the service and
// multilingual service name descriptors).
void Take_Provider_And_Name(Parser& parser, WideText& provider, WideText& name)
{
    // One variable serves both lengths, so each text must be taken before the next length is read.
    // The provider comes first in both descriptors.
    std::uint8_t length;
    parser.Take_U8(length);
    parser.Take_Dvb_Text(length, provider);
    parser.Take_U8(length);
    parser.Take_Dvb_Text(length, name);
}

// Channel counts of the AC-3 component_type (ETSI EN 300 468 annex D).
constexpr const char16_t* Ac3_Channels[8] = {u"1", u"2", u"2", u"2", u"3+", u"6+", u"", u""};

// The component_type byte shared by the AC-3 and enhanced AC-3 descriptors: its
// enhanced bit, and the channel count written when it names the stream's format.
bool Read_Ac3_Component_Type(Parser& parser, std::uint8_t descriptor_tag)
{
    // The fields add up to 1 + 1 + 3 + 3 = 8 bits, one byte. They are read whether or not anything
    // may be written, so the caller's position after the call is the same in both cases.
    std::uint8_t number_of_channels;
    bool enhanced;
    parser.Bits_Start();
    parser.Take_Bit(enhanced);
    parser.Pass_Bit();     // full_service_flag
    parser.Pass_Bits(3);   // service_type
    parser.Take_Bits_U8(3, number_of_channels);
    parser.Bits_Stop();
    if (parser.In_Program_Map_Es_Loop() && parser.Can_Write()) {
        MpegTs_PidRecord& record = parser.Es_Record();
        record.Format_Descriptor = descriptor_tag;
        // The mask keeps the index inside the eight entries. Codes 6 and 7 store an empty text,
        // which replaces a count written earlier.
        record.Infos[u"Channel(s)"] = Ac3_Channels[number_of_channels & 7];
    }
    return enhanced;
}

// "Format" and "Codec" as the stream-type tables pair them.
void Write_Ac3_Format(Parser& parser, bool enhanced)
{
    // This does not test whether a record may be written. Callers must first have checked
    // In_Program_Map_Es_Loop() and Can_Write(), as Read_Ac3 and Read_Enhanced_Ac3 do.
    MpegTs_PidRecord& record = parser.Es_Record();
    record.Descriptor_Kind = Stream_Audio;
    record.Infos[u"Format"] = enhanced ? u"E-AC-3" : u"AC-3";
    record.Infos[u"Codec"] = enhanced ? u"AC3+" : u"AC3";
}

} // namespace

// ---- DVB number texts ---------------------------------------------------------------------

WideText Dvb_BcdOffset_Text(std::uint16_t value)
{
    // The high byte holds the hours and the low byte the minutes, both BCD: 0x0130 gives
    // "01:30:00". The field has no seconds, so they are a constant.
    return Bcd_Byte(std::uint8_t(value >> 8)) + u":" + Bcd_Byte(std::uint8_t(value)) + u":00";
}

// The eight BCD digits count units of 10 kHz, and the factor 10000 turns them into hertz:
// 0x01172500 is 1172500, which gives 11725000000. Such a value does not fit in 32 bits, hence the
// 64-bit text.
WideText Dvb_Frequency_Text(std::uint32_t value) { return WideText::Text_Of_U64(Bcd_Number(value, 8) * 10000); }

WideText Dvb_OrbitalPosition_Text(std::uint16_t value)
{
    // The four BCD digits count tenths of a degree: 0x0192 is 192 and becomes 19.2.
    return WideText::Text_Of_F64(double(Bcd_Number(value, 4)) / 10, 1);
}

// ---- Network and transport ----------------------------------------------------------------

void File_Mpeg_Descriptors::Read_Network_Name(Parser& parser)
{
    // The name fills the whole descriptor with no length byte of its own, so the element length is
    // the text length.
    WideText name;
    parser.Take_Dvb_Text(parser.Element_Length, name);
    if (parser.Can_Write())
        parser.Stream_State->Network_Name = name;
}

// Each entry takes 3 bytes. The type is filed under the transport and the service id, so a service
// listed twice keeps the type of its last entry.
void File_Mpeg_Descriptors::Read_Service_List(Parser& parser)
{
    while (parser.Element_Cursor < parser.Element_Length) {
        parser.Push_Element();
        std::uint16_t service_id;
        std::uint8_t service_type;
        parser.Take_U16_BE(service_id);
        parser.Take_U8(service_type);
        if (parser.Can_Write())
            parser.Stream_State->Transports[parser.Transport_Stream_Id].Programs[service_id].Infos[u"ServiceType"] =
                Utf8(DvbService_TypeName(service_type));
        parser.Pop_Element();
    }
}

// The descriptor has 11 bytes: 4 for the frequency, 2 for the orbital position, 1 for the bit
// fields and 4 that are passed. All are consumed before the Can_Write() test, so that test covers
// the complete read.
void File_Mpeg_Descriptors::Read_Satellite_Delivery(Parser& parser)
{
    std::uint32_t frequency;
    std::uint16_t orbital_position;
    bool west_east_flag;
    parser.Take_U32_BE(frequency);
    parser.Take_U16_BE(orbital_position);
    parser.Bits_Start();
    parser.Take_Bit(west_east_flag);
    parser.Pass_Bits(2); // polarization
    parser.Pass_Bits(2); // roll_off
    parser.Pass_Bits(1); // modulation_system
    parser.Pass_Bits(2); // modulation_type
    parser.Bits_Stop();
    parser.Pass_Bytes(4); // symbol_rate, FEC_inner
    if (!parser.Can_Write())
        return;
    auto& infos = parser.Stream_State->Transports[parser.Transport_Stream_Id].Infos;
    infos[u"Frequency"] = Dvb_Frequency_Text(frequency);
    // A set flag means east: position 0x0192 with the flag set gives "19.2E", and with the flag
    // clear "19.2W".
    infos[u"OrbitalPosition"] = Dvb_OrbitalPosition_Text(orbital_position) + (west_east_flag ? u"E" : u"W");
}

void File_Mpeg_Descriptors::Read_Terrestrial_Delivery(Parser& parser)
{
    std::uint32_t centre_frequency;
    parser.Take_U32_BE(centre_frequency);
    parser.Pass_Bytes(7); // bandwidth to other_frequency_flag, reserved_future_use
}

// What follows linkage_type has a layout that depends on it, so the remainder is passed as one
// block of whatever size is left.
void File_Mpeg_Descriptors::Read_Linkage(Parser& parser)
{
    std::uint8_t linkage_type;
    parser.Pass_Bytes(6); // transport_stream_id, original_network_id, service_id
    parser.Take_U8(linkage_type);
    parser.Pass_Rest_Of_Element();
}

// Three groups of 2 reserved bits and a value, 24 + 24 + 16 bits, make 8 bytes. Only the peak rate
// is kept.
void File_Mpeg_Descriptors::Read_Partial_Transport_Stream(Parser& parser)
{
    std::uint32_t peak_rate;
    parser.Bits_Start();
    parser.Pass_Bits(2);
    parser.Take_Bits_U32(22, peak_rate);
    parser.Pass_Bits(2);
    parser.Pass_Bits(22); // minimum_overall_smoothing_rate
    parser.Pass_Bits(2);
    parser.Pass_Bits(14); // maximum_overall_smoothing_buffer
    parser.Bits_Stop();
    if (!parser.Can_Write())
        return;
    // The rate is coded in units of 400 bit/s, so a field of 50000 gives 20000000. Where it is
    // stored depends on the loop: in a program map's stream loop it limits that stream, and in
    // table 0x7F, the selection information table, it limits the whole transport. Elsewhere it is
    // dropped.
    const WideText text = WideText::Text_Of_U64(std::uint64_t(peak_rate) * 400);
    if (parser.In_Program_Map_Es_Loop())
        parser.Es_Record().Infos[u"OverallBitRate_Maximum"] = text;
    else if (parser.Table_Id == 0x7F)
        parser.Current_Transport().Infos[u"OverallBitRate_Maximum"] = text;
}

// Both variable parts carry their own length byte. The second length can only be found after
// exactly selector_length bytes and the language code have been passed, so the order of these
// calls is fixed.
void File_Mpeg_Descriptors::Read_Data_Broadcast(Parser& parser)
{
    std::uint8_t selector_length;
    std::uint8_t text_length;
    parser.Pass_Bytes(3); // data_broadcast_id, component_tag
    parser.Take_U8(selector_length);
    parser.Pass_Bytes(selector_length);
    parser.Pass_Bytes(3); // ISO_639_language_code
    parser.Take_U8(text_length);
    parser.Pass_Bytes(text_length);
}

// An entry takes 13 bytes: 3 for the country, 1 for region and polarity, 2 for the offset, 5 for
// the time of change and 2 for the next offset. One descriptor may list several countries or
// regions, each stored under its own key.
void File_Mpeg_Descriptors::Read_Local_Time_Offset(Parser& parser)
{
    while (parser.Element_Cursor < parser.Element_Length) {
        parser.Push_Element();
        std::uint32_t country_code;
        std::uint8_t country_region_id;
        bool polarity;
        std::uint16_t local_time_offset;
        parser.Take_U24_BE(country_code);
        parser.Bits_Start();
        parser.Take_Bits_U8(6, country_region_id);
        parser.Pass_Bit();
        parser.Take_Bit(polarity);
        parser.Bits_Stop();
        parser.Take_U16_BE(local_time_offset);
        parser.Pass_Bytes(5); // time_of_change
        parser.Pass_Bytes(2); // next_time_offset
        if (parser.Can_Write()) {
            WideText country;
            country.Format_Code3(country_code);
            // Region 0 means that the country has no zone division, so the key is the bare country
            // code. Any other region is added, as in " (2)", which keeps the zones of one country
            // from overwriting each other.
            if (country_region_id != 0)
                country += u" (" + WideText::Text_Of_U8(country_region_id) + u")";
            // A set polarity bit means that local time is behind UTC. An offset of 0x0130 gives
            // "+01:30:00" with the bit clear and "-01:30:00" with it set.
            parser.Stream_State->Time_Zones[country] =
                (polarity ? u"-" : u"+") + Dvb_BcdOffset_Text(local_time_offset);
        }
        parser.Pop_Element();
    }
}

// ---- Services -----------------------------------------------------------------------------

void File_Mpeg_Descriptors::Read_Service(Parser& parser)
{
    std::uint8_t service_type;
    WideText provider;
    WideText name;
    parser.Take_U8(service_type);
    Take_Provider_And_Name(parser, provider, name);
    // The test comes after all the reading, so the descriptor is consumed even where nothing is
    // stored. Outside a program loop there is no service for the names to belong to.
    if (!parser.In_Program_Loop || !parser.Can_Write())
        return;
    auto& infos = parser.Section_Service().Infos;
    infos[u"ServiceName"] = name;
    infos[u"ServiceProvider"] = provider;
    infos[u"ServiceType"] = Utf8(DvbService_TypeName(service_type));
}

// The entries are gathered into two joined texts and stored once at the end, so the result
// replaces the names that Read_Service may have written for the same service instead of adding to
// them.
void File_Mpeg_Descriptors::Read_Multilingual_Service_Name(Parser& parser)
{
    WideText providers;
    WideText names;
    while (parser.Element_Cursor < parser.Element_Length) {
        std::uint32_t code;
        WideText provider;
        WideText name;
        parser.Take_U24_BE(code);
        Take_Provider_And_Name(parser, provider, name);
        // Soundness is tested entry by entry, so a broken entry adds nothing while the entries
        // before it stay in the texts. That is why the test after the loop asks only for a loop
        // and a state.
        if (parser.Current_Element_Is_Sound()) {
            const WideText language = Language_Text(code);
            providers += language + u":" + provider + u" - ";
            names += language + u":" + name + u" - ";
        }
    }
    if (!parser.In_Program_Loop || !parser.Stream_State)
        return;
    // Each entry ends in " - ", so the last three characters are cut: "a:X - b:Y - " becomes "a:X
    // - b:Y". The emptiness test is needed because the size minus 3 would wrap around for an empty
    // text.
    if (!providers.empty())
        parser.Section_Service().Infos[u"ServiceProvider"] = providers.substr(0, providers.size() - 3);
    if (!names.empty())
        parser.Section_Service().Infos[u"ServiceName"] = names.substr(0, names.size() - 3);
}

// ---- Events -------------------------------------------------------------------------------

void File_Mpeg_Descriptors::Read_Short_Event(Parser& parser)
{
    std::uint32_t code;
    std::uint8_t length;
    WideText event_name;
    WideText text;
    parser.Take_U24_BE(code);
    parser.Take_U8(length);
    parser.Take_Dvb_Text(length, event_name);
    parser.Take_U8(length);
    parser.Take_Dvb_Text(length, text);
    // Tables 0x4E to 0x6F are the event information tables; in other tables the texts are read and
    // dropped. The name and text are assigned, not joined, so a later short event descriptor of
    // the same event replaces both.
    if (parser.Table_Id < 0x4E || parser.Table_Id > 0x6F || !parser.In_Event_Loop || !parser.Can_Write())
        return;
    const WideText language = Language_Text(code);
    MpegTs_DvbEvent& event = parser.Dvb_Event();
    event.Name = language + u":" + event_name;
    event.Short_Text = language + u":" + text;
    parser.Mark_Dvb_Epg_Changed();
}

// An entry is 2 bytes, a genre byte and a user byte. Both are consumed before the test that may
// skip the entry, so the loop moves on even when nothing can be stored.
void File_Mpeg_Descriptors::Read_Content(Parser& parser)
{
    // The genres of one event's loop: the first content descriptor replaces what an
    // earlier version of the event left, a second one is joined with ", ".
    WideText genres;
    while (parser.Element_Cursor < parser.Element_Length) {
        std::uint8_t nibbles;
        parser.Take_U8(nibbles);
        parser.Pass_Bytes(1); // user_byte
        if (!parser.Can_Write() || !parser.In_Event_Loop)
            continue;
        // The high nibble picks the genre table and the low nibble the entry in it: 0x43 asks
        // DvbContent_SportsName for entry 3. The separator is added only from the second genre on.
        genres += (genres.empty() ? u"" : u", ") + Utf8(Genre_Of(nibbles >> 4, nibbles & 0x0F));
    }
    if (genres.empty() || !parser.In_Event_Loop || !parser.Stream_State)
        return;
    MpegTs_DvbEvent& event = parser.Dvb_Event();
    // Genres_Written tells whether a content descriptor of this event's loop has already stored
    // its genres. It must be false when the loop of an event begins; otherwise the new genres
    // would be appended to those of an earlier version.
    event.Genres = parser.Genres_Written ? event.Genres + u", " + genres : genres;
    parser.Genres_Written = true;
    parser.Mark_Dvb_Epg_Changed();
}

void File_Mpeg_Descriptors::Read_Parental_Rating(Parser& parser)
{
    while (parser.Element_Cursor < parser.Element_Length)
        parser.Pass_Bytes(4); // country_code, rating
}

// ---- Components of a stream ---------------------------------------------------------------

void File_Mpeg_Descriptors::Read_Component(Parser& parser)
{
    std::uint32_t code;
    WideText text;
    parser.Pass_Bytes(3); // stream_content, component_type, component_tag
    parser.Take_U24_BE(code);
    // The text has no length byte and runs to the end of the descriptor. Six bytes are read before
    // it, so a descriptor of 20 bytes leaves 14 for the text. Only the language is stored.
    parser.Take_Dvb_Text(Sat_Sub(parser.Element_Length, parser.Element_Cursor), text);
    if (parser.In_Program_Map_Es_Loop() && parser.Can_Write())
        parser.Es_Record().Infos[u"Language"] = Language_Text(code);
}

// An entry takes 5 bytes: 3 for the language, then 5 + 3 + 4 + 4 bits for the type and the page.
// Each page gets its own set of infos on the PID, because several teletext services can share one
// stream.
void File_Mpeg_Descriptors::Read_Teletext(Parser& parser)
{
    while (parser.Element_Cursor < parser.Element_Length) {
        parser.Push_Element();
        WideText language;
        std::uint8_t teletext_type;
        std::uint8_t magazine;
        std::uint8_t tens;
        std::uint8_t units;
        parser.Take_Text_Local(3, language);
        parser.Bits_Start();
        parser.Take_Bits_U8(5, teletext_type);
        parser.Take_Bits_U8(3, magazine);
        parser.Take_Bits_U8(4, tens);
        parser.Take_Bits_U8(4, units);
        parser.Bits_Stop();
        if (parser.In_Program_Map_Es_Loop() && parser.Can_Write()) {
            MpegTs_PidRecord& record = parser.Es_Record();
            record.Format_Descriptor = 0x56;
            // Three bits cannot hold 8, so magazine 8 is coded as 0. Magazine 0 with tens 8 and
            // units 8 is page 888; magazine 1 with 0 and 0 is page 100. The page number is the key
            // of the sub-stream.
            const std::uint32_t page = (magazine == 0 ? 8u : magazine) * 100u + tens * 10u + units;
            auto& infos = record.Sub_Stream_Infos[page];
            infos[u"Language"] = Global_Options().Shorten_Language_Code(language);
            // Types 2 and 5 are the subtitle pages and must be tested first, since 2 also lies in
            // the range 1 to 4 of the second test. Type 0 and those above 5 end up as reserved.
            const char16_t* format = teletext_type == 2 || teletext_type == 5 ? u"Teletext Subtitle"
                                     : teletext_type >= 1 && teletext_type <= 4 ? u"Teletext"
                                                                                : u"reserved for future use";
            infos[u"Format"] = format;
            infos[u"Codec"] = format;
        }
        parser.Pop_Element();
    }
}

void File_Mpeg_Descriptors::Read_Subtitling(Parser& parser)
{
    WideText languages;
    while (parser.Element_Cursor < parser.Element_Length) {
        parser.Push_Element();
        std::uint32_t code;
        parser.Take_U24_BE(code);
        parser.Pass_Bytes(5); // subtitling_type, composition_page_id, ancillary_page_id
        // Each entry has 8 bytes and adds its language with a trailing " / ". An entry that is not
        // sound is left out of the list.
        if (parser.In_Program_Map_Es_Loop() && parser.Current_Element_Is_Sound())
            languages += Language_Text(code) + u" / ";
        parser.Pop_Element();
    }
    if (!parser.In_Program_Map_Es_Loop() || !parser.Can_Write())
        return;
    MpegTs_PidRecord& record = parser.Es_Record();
    record.Descriptor_Kind = Stream_Text;
    record.Format_Descriptor = 0x59;
    // The last " / " is three characters long: "x / y / " becomes "x / y". Without the emptiness
    // test the new size would wrap around.
    if (!languages.empty())
        languages.resize(languages.size() - 3);
    record.Infos[u"Language"] = languages;
    record.Infos[u"Format"] = u"DVB Subtitle";
    record.Infos[u"Codec"] = u"DVB Subtitle";
}

// The first four flag bits each announce one optional byte, and those bytes follow in the order of
// the flags. The component type must therefore be read before the other three are passed.
void File_Mpeg_Descriptors::Read_Ac3(Parser& parser)
{
    bool component_type_flag;
    bool bsid_flag;
    bool mainid_flag;
    bool asvc_flag;
    parser.Bits_Start();
    parser.Take_Bit(component_type_flag);
    parser.Take_Bit(bsid_flag);
    parser.Take_Bit(mainid_flag);
    parser.Take_Bit(asvc_flag);
    parser.Pass_Bits(4);
    parser.Bits_Stop();
    // Without a component type there is no enhanced bit to read, and the stream is then named
    // plain AC-3.
    bool enhanced = false;
    if (component_type_flag)
        enhanced = Read_Ac3_Component_Type(parser, 0x6A);
    // The sum of the flags is the number of bytes to pass, 0 to 3. With bsid and asvc set and
    // mainid clear it is 2.
    parser.Pass_Bytes(std::uint64_t(bsid_flag) + mainid_flag + asvc_flag);
    if (!parser.In_Program_Map_Es_Loop() || !parser.Can_Write())
        return;
    Write_Ac3_Format(parser, enhanced);
    MpegTs_PidRecord& record = parser.Es_Record();
    // "BSSD" announces SMPTE 302M audio, which contradicts an AC-3 descriptor, so the registration
    // that Read_Registration stored is dropped in favour of this descriptor.
    if (record.Es_Registration == Mpeg_Code4("BSSD"))
        record.Es_Registration = 0;
}

void File_Mpeg_Descriptors::Read_Enhanced_Ac3(Parser& parser)
{
    std::uint8_t flags;
    parser.Take_U8(flags);
    // component_type, bsid, mainid, asvc, mixinfoexists, substream1 to substream3
    if (flags & 0x80)
        Read_Ac3_Component_Type(parser, 0x7A);
    // Bit 0x08, mixinfoexists, is missing from the masks because it has no byte of its own, and
    // 0x80 is missing because its byte has just been read. Flags of 0xC1 read the component type,
    // then pass 2 bytes for 0x40 and 0x01.
    std::uint64_t bytes = 0;
    for (std::uint8_t mask : {0x40, 0x20, 0x10, 0x04, 0x02, 0x01})
        bytes += (flags & mask) ? 1 : 0;
    parser.Pass_Bytes(bytes);
    // The descriptor alone settles that the stream is E-AC-3, so the enhanced bit returned by
    // Read_Ac3_Component_Type is not consulted.
    if (parser.In_Program_Map_Es_Loop() && parser.Can_Write())
        Write_Ac3_Format(parser, true);
}

void File_Mpeg_Descriptors::Read_Dts(Parser& parser)
{
    // sample_rate_code, bit_rate_code, nblks, fsize, surround_mode, lfe_flag,
    // extended_surround_flag: 40 bits.
    parser.Pass_Bytes(5);
    parser.Pass_Rest_Of_Element(); // additional_info_byte
    // Only the tag is noted on the stream's record. The coded audio parameters are passed over,
    // and no format text is written here.
    if (parser.In_Program_Map_Es_Loop() && parser.Can_Write())
        parser.Es_Record().Format_Descriptor = 0x7B;
}

void File_Mpeg_Descriptors::Read_Aac(Parser& parser)
{
    std::uint8_t profile_and_level;
    std::uint8_t flags;
    parser.Take_U8(profile_and_level);
    parser.Take_U8(flags);
    if (flags & 0x80)
        parser.Pass_Bytes(1); // AAC_type
    // Further bytes may follow the optional AAC_type, and their number is known only from the
    // descriptor's length.
    parser.Pass_Rest_Of_Element();
    if (!parser.In_Program_Map_Es_Loop() || !parser.Can_Write())
        return;
    MpegTs_PidRecord& record = parser.Es_Record();
    record.Format_Descriptor = 0x7C;
    // Read_Mpeg4_Audio uses the same name table for its profile_and_level byte, so both
    // descriptors write the same wording into "Format_Profile".
    record.Infos[u"Format_Profile"] = Utf8(Mpeg4Audio_ProfileLevelName(profile_and_level));
}

} // namespace QuorvintaLib
