// File_Mpeg_Psi: the DVB service information tables (ETSI EN 300 468 5.2): network
// information, service description, event information, time and date, time offset and
// selection information, with the DVB date and time texts.
#include "parsers/mpeg_systems/File_Mpeg_Psi.h"
#include "parsers/mpeg_systems/MpegTs_StreamState.h"
#include "parsers/mpeg_systems/Mpeg_Descriptor_Names.h"

namespace QuorvintaLib {

namespace {

// running_status (ETSI EN 300 468 table 6); 0 is undefined and writes nothing.
constexpr const char16_t* Psi_Running_Status_Names[8] = {
    u"", u"Not running", u"Starts in a few seconds", u"Pausing", u"Running", u"Reserved", u"Reserved", u"Reserved",
};

// A date part with a leading "0" below 10 (a damaged date may give any number).
WideText Two_Digits(int value)
{
    WideText text = value >= 0 && value < 10 ? u"0" : u"";
    text += WideText::Text_Of_S32(value);
    return text;
}

WideText Utc_Text(std::uint16_t mjd, std::uint32_t time)
{
    return u"UTC " + Psi_MjdDate_Text(mjd) + u" " + Psi_BcdTime_Text(time);
}

} // namespace

WideText Psi_MjdDate_Text(std::uint16_t mjd)
{
    // ETSI EN 300 468 annex C, in floating point with truncation toward zero.
    const int y1 = int((mjd - 15078.2) / 365.25);
    const int m1 = int((mjd - 14956.1 - int(y1 * 365.25)) / 30.6001);
    const int day = mjd - 14956 - int(y1 * 365.25) - int(m1 * 30.6001);
    const int k = m1 == 14 || m1 == 15 ? 1 : 0;
    const int year = y1 + k + 1900;
    const int month = m1 - 1 - 12 * k;
    return WideText::Text_Of_S32(year) + u"-" + Two_Digits(month) + u"-" + Two_Digits(day);
}

WideText Psi_BcdTime_Text(std::uint32_t value)
{
    WideText text;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const std::uint8_t byte = std::uint8_t(value >> shift);
        WideText digits = WideText::Text_Of_U8(byte, 16);
        digits.Uppercase_In_Place();
        if (shift != 16)
            text += u":";
        if (byte < 10)
            text += u"0";
        text += digits;
    }
    return text;
}

void File_Mpeg_Psi::Store_Dvb_Time(std::uint16_t mjd, std::uint32_t time)
{
    if (!Stream_State || !Current_Element_Is_Sound())
        return;
    const WideText utc = Utc_Text(mjd, time);
    if (Stream_State->First_Time.empty())
        Stream_State->First_Time = utc;
    Stream_State->Last_Time = utc;
    Stream_State->Time_Changed = 1;
}

// ---- Network information -------------------------------------------------------------------

void File_Mpeg_Psi::Parse_Nit(File_Mpeg_Psi& parser)
{
    // An ATSC table 0xC1 before it in this payload: not a DVB network table.
    if (parser.Table_C1_Seen) {
        parser.Pass_Rest_Of_Element();
        return;
    }
    std::uint16_t field;
    parser.Take_U16_BE(field);
    parser.Descriptors_Length = field & 0x0FFF;
    parser.Run_Descriptor_Loop();
    parser.Take_U16_BE(field); // transport_stream_loop_length
    if (parser.Element_Cursor < parser.Element_Length) {
        // The first transport only: it names the original network.
        parser.Push_Element();
        std::uint16_t original_network_id;
        parser.Take_U16_BE(parser.Transport_Stream_Id);
        parser.Take_U16_BE(original_network_id);
        parser.Take_U16_BE(field);
        parser.Descriptors_Length = field & 0x0FFF;
        parser.Run_Descriptor_Loop();
        if (parser.Current_Element_Is_Sound() && parser.Stream_State)
            parser.Stream_State->Orig_Network_Name = WideText::Text_Of_Utf8(DvbNetwork_Name(original_network_id));
        parser.Pop_Element();
    }
    parser.Pass_Rest_Of_Element();
}

// ---- Service description -------------------------------------------------------------------

void File_Mpeg_Psi::Parse_Sdt(File_Mpeg_Psi& parser)
{
    parser.Pass_Bytes(3); // original_network_id, reserved_future_use
    while (parser.Element_Cursor < parser.Element_Length) {
        parser.Push_Element();
        std::uint64_t stuffing = 0;
        while (stuffing < 5 && parser.Element_Cursor + stuffing < parser.Element_Length
               && parser.Parse_Offset + parser.Element_Cursor + stuffing < parser.Buffer_Length
               && parser.Buffer[parser.Parse_Offset + parser.Element_Cursor + stuffing] == 0xFF)
            ++stuffing;
        if (stuffing == 5) {
            parser.Pass_Rest_Of_Element();
            parser.Pop_Element();
            break;
        }
        std::uint16_t field;
        parser.Take_U16_BE(parser.Program_Number); // service_id
        parser.Pass_Bytes(1);                      // EIT_schedule_flag, EIT_present_following_flag
        parser.Take_U16_BE(field);                 // running_status, free_CA_mode, descriptors_loop_length
        parser.Descriptors_Length = field & 0x0FFF;
        parser.In_Program_Loop = true;
        parser.Run_Descriptor_Loop();
        parser.Pop_Element();
    }
}

// ---- Event information ---------------------------------------------------------------------

void File_Mpeg_Psi::Parse_Dvb_Eit(File_Mpeg_Psi& parser)
{
    parser.Take_U16_BE(parser.Transport_Stream_Id);
    const std::uint8_t table_id = parser.Table_Id;
    const bool actual = table_id == 0x4E || (table_id >= 0x50 && table_id <= 0x5F);
    if (actual && parser.Stream_State)
        parser.Transport_Stream_Id = parser.Stream_State->Transport_Stream_Id;
    parser.Pass_Bytes(4); // original_network_id, segment_last_section_number, last_table_id
    if (!parser.Stream_State) {
        parser.Pass_Rest_Of_Element();
        return;
    }
    MpegTs_StreamState& state = *parser.Stream_State;
    MpegTs_ProgramRecord& service = state.Transports[parser.Transport_Stream_Id].Programs[parser.Table_Id_Extension];
    service.Epg_Changed = 1;
    state.Dvb_Epg_Changed = 1;

    while (parser.Element_Cursor < parser.Element_Length) {
        parser.Push_Element();
        std::uint16_t event_id;
        std::uint16_t mjd;
        std::uint32_t start_time;
        std::uint32_t duration;
        std::uint16_t field;
        parser.Take_U16_BE(event_id);
        parser.Take_U16_BE(mjd);
        parser.Take_U24_BE(start_time);
        parser.Take_U24_BE(duration);
        parser.Take_U16_BE(field); // running_status, free_CA_mode, descriptors_loop_length
        parser.Event_Id = event_id;
        parser.Descriptors_Length = field & 0x0FFF;
        parser.In_Event_Loop = true;
        parser.Run_Descriptor_Loop();
        if (parser.Current_Element_Is_Sound()) {
            // Added or updated in place: what a later version no longer lists stays.
            MpegTs_DvbEvent& event = service.Dvb_Epg[table_id][event_id];
            event.Start_Time = Utc_Text(mjd, start_time);
            event.Duration = Psi_BcdTime_Text(duration);
            const std::uint8_t running_status = std::uint8_t(field >> 13);
            if (running_status != 0)
                event.Running_Status = Psi_Running_Status_Names[running_status];
        }
        parser.Pop_Element();
    }
}

// ---- Time and date, time offset ------------------------------------------------------------

void File_Mpeg_Psi::Parse_Tdt(File_Mpeg_Psi& parser)
{
    std::uint16_t mjd;
    std::uint32_t time;
    parser.Take_U16_BE(mjd);
    parser.Take_U24_BE(time);
    parser.Store_Dvb_Time(mjd, time);
}

void File_Mpeg_Psi::Parse_Tot(File_Mpeg_Psi& parser)
{
    std::uint16_t mjd;
    std::uint32_t time;
    std::uint16_t field;
    parser.Take_U16_BE(mjd);
    parser.Take_U24_BE(time);
    parser.Take_U16_BE(field);
    parser.Descriptors_Length = field & 0x0FFF;
    parser.Run_Descriptor_Loop(); // local time offsets
    parser.Store_Dvb_Time(mjd, time);
    // The section has no section syntax: its CRC_32 is still in the body.
    parser.Pass_Bytes(4);
}

// ---- Selection information -----------------------------------------------------------------

void File_Mpeg_Psi::Parse_Sit(File_Mpeg_Psi& parser)
{
    std::uint16_t field;
    parser.Take_U16_BE(field);
    parser.Descriptors_Length = field & 0x0FFF;
    parser.Run_Descriptor_Loop();
    while (parser.Element_Cursor < parser.Element_Length) {
        parser.Push_Element();
        parser.Take_U16_BE(parser.Program_Number); // service_id
        parser.Take_U16_BE(field);                 // running_status, service_loop_length
        parser.Descriptors_Length = field & 0x0FFF;
        parser.In_Program_Loop = true;
        parser.Run_Descriptor_Loop();
        parser.Pop_Element();
    }
}

} // namespace QuorvintaLib
