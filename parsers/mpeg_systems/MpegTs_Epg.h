// Guide records of a transport stream: the ATSC guide per source_id and the DVB event
// texts per service, filled by the event and text table handlers and written into the
// General and Menu streams by the guide fill.
#pragma once

#include <cstdint>
#include <map>

#include "util/WideText.h"

namespace QuorvintaLib {

using OrnLib::WideText;

// One DVB event (event information table), as texts.
struct MpegTs_DvbEvent {
    WideText Start_Time;     // "UTC " followed by the date and time of start_time
    WideText Duration;       // hours:minutes:seconds
    WideText Name;           // language code, ":" and event_name of a short event descriptor
    WideText Short_Text;     // language code, ":" and its text
    WideText Genres;         // genre names of the content descriptor, joined with ", "
    WideText Running_Status; // name of the running_status
};

// One ATSC event (event information table and its extended texts).
struct MpegTs_EpgEvent {
    static constexpr std::uint32_t No_Start_Time = 0xFFFFFFFFu;

    std::uint32_t Start_Time = No_Start_Time; // GPS seconds since 1980-01-06 00:00:00
    WideText Duration;                        // "HH:MM:SS"
    WideText Title;
    std::map<std::uint8_t, WideText> Caption_Languages; // keyed like MpegTs_PidRecord's
    std::map<std::uint16_t, WideText> Texts;            // extended texts of the event
};

// The ATSC guide of one source_id.
struct MpegTs_EpgService {
    std::map<std::uint16_t, WideText> Channel_Texts; // extended texts of the channel
    // By the event information table type of the PID that carried them, then event_id.
    std::map<std::uint32_t, std::map<std::uint16_t, MpegTs_EpgEvent>> Events;
    std::uint8_t Changed = 0;
};

} // namespace QuorvintaLib
