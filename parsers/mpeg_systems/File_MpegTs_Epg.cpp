// File_MpegTs: the electronic programme guide as fields of the General and Menu streams
// (the ATSC guide of the transport and of each program, the DVB events of each
// service), and the durations and the overall bit rate from the program clock
// references.
#include "parsers/mpeg_systems/File_MpegTs.h"

#include "config/Options_PerFile.h"

namespace QuorvintaLib {

namespace {

// The GPS epoch, 1980-01-06 00:00:00, in seconds after 1970-01-01.
constexpr std::int64_t Gps_Epoch = 315964800;
// Half the range of a PCR, and its whole range: 2^33 x 300 units of 27 MHz.
constexpr std::uint64_t Pcr_Half_Range = 300ull << 32;
// One full turn is 2,576,980,377,600 units, about 95,444 seconds or 26.5 hours.
constexpr std::uint64_t Pcr_Range = 600ull << 32;

// One ATSC event as a guide entry: its start time in UTC, and its texts.
bool Atsc_Entry(const MpegTs_EpgEvent& event, std::uint8_t gps_utc_offset, WideText& key, WideText& value)
{
    // An event without a start time has no key to stand under in the guide, so the callers leave
    // it out.
    if (event.Start_Time == MpegTs_EpgEvent::No_Start_Time)
        return false;
    // The start counts GPS seconds, which run ahead of UTC by gps_utc_offset. A start of
    // 1,000,000,000 with an offset of 15 gives 1,315,964,785 seconds after 1970. The sum is made
    // in 64 bits because a late start plus the epoch can pass 0xFFFFFFFF, and the range check has
    // to stay ahead of the narrowing cast.
    const std::int64_t seconds = std::int64_t(event.Start_Time) - gps_utc_offset + Gps_Epoch;
    if (seconds < 0 || seconds > 0xFFFFFFFFll)
        return false;
    key.Format_Date_S1970(std::uint32_t(seconds)); // "UTC " and the date
    WideText texts;
    for (const auto& [number, text] : event.Texts)
        texts += (texts.empty() ? u"" : u" - ") + text;
    // Six slots parted by " / ": title, texts, two empty ones, duration and a last empty one. The
    // DVB entries in Fill_Epg use the same six, with the genres in the third and the running
    // status in the last, so both kinds split alike.
    value = event.Title + u" / " + texts + u" /  /  / " + event.Duration + u" / ";
    return true;
}

// Erases the fields Begin to End - 1 of a stream, from the last.
void Erase_Range(File__Analyze& parser, StreamCategory kind, std::uint32_t position, std::uint64_t begin,
                 std::uint64_t end)
{
    // Erasing a field moves the later ones down, so going backwards keeps the remaining indexes
    // right. With begin 10 and end 13, fields 12, 11 and 10 go in that order; with begin equal to
    // end nothing goes.
    for (std::uint64_t field = end; field > begin; --field)
        parser.Erase_Field(kind, position, std::int32_t(field - 1));
}

} // namespace

// Rebuilds the guide from the events held in the stream state. The early returns, before a PAT or
// without a record of its transport, leave the change flags set, so the events stay pending. When
// both refreshes are due, Fill_Programs has run before, and the Menu streams it made are found
// here through Menu_Pos.
void File_MpegTs::Fill_Epg()
{
    MpegTs_StreamState& state = *Stream_State;
    if (!state.Pat_Seen)
        return;
    const auto found = state.Transports.find(state.Transport_Stream_Id);
    if (found == state.Transports.end())
        return;
    MpegTs_TransportRecord& transport = found->second;

    // The ATSC guide of the transport, into General.
    if (transport.Source_Id_Known) {
        const auto service = state.Atsc_Epg.find(transport.Source_Id);
        if (service != state.Atsc_Epg.end()) {
            // The key is the date text, so events of several tables are merged into the order of
            // that text, and an event met later replaces one with the same start.
            std::map<WideText, WideText> entries;
            for (const auto& [table, events] : service->second.Events)
                for (const auto& [event_id, event] : events) {
                    WideText key;
                    WideText value;
                    if (Atsc_Entry(event, state.Gps_Utc_Offset, key, value))
                        entries[key] = value;
                }
            if (!entries.empty()) {
                // The two marks hold field counts taken around the guide when it was last written.
                // They bound the old entries, which must go before the new ones are put. A zero
                // mark is taken as no earlier guide.
                const std::uint64_t begin = Read_Field_Named(Stream_General, 0, "EPG_Positions_Begin").Parse_U64();
                const std::uint64_t end = Read_Field_Named(Stream_General, 0, "EPG_Positions_End").Parse_U64();
                if (begin != 0 && end != 0 && begin < end)
                    Erase_Range(*this, Stream_General, 0, begin, end);
                Put_Field_Named_U64(Stream_General, 0, "EPG_Positions_Begin", Count_Items(Stream_General, 0), true);
                for (const auto& [key, value] : entries)
                    Put_Field_Named(Stream_General, 0, key.Encode_Local().c_str(), value, true);
                Put_Field_Named_U64(Stream_General, 0, "EPG_Positions_End", Count_Items(Stream_General, 0), true);
            }
        }
    }

    // The guide of each program, into its Menu stream.
    const bool forced_menu = Config && Config->Read_MpegTs_ForceMenu();
    bool per_program = false;
    // A lone program qualifies only with something of its own to show: pending fields, DVB events,
    // an ATSC guide under its source id, or the option that forces a Menu. Fill_Menu applies the
    // same test.
    if (!transport.Programs.empty()) {
        const MpegTs_ProgramRecord& first = transport.Programs.begin()->second;
        per_program = transport.Programs.size() > 1 || !first.Infos.empty() || !first.Dvb_Epg.empty()
                      || (first.Source_Id_Known && state.Atsc_Epg.count(first.Source_Id)) || forced_menu;
    }
    if (per_program) {
        for (auto& entry : transport.Programs) {
            const std::uint16_t number = entry.first;
            MpegTs_ProgramRecord& program = entry.second;
            // A program still without its PMT keeps its Epg_Changed flag, so its DVB events stay
            // pending.
            if (!program.Pmt_Seen)
                continue;
            // Makes the Menu stream on first use, so a program with nothing to write gets none
            // from here. The number is noted in Menu_Programs at the same time, because Fill_Menu
            // works out insertion places from that list.
            const auto menu = [this, &state, &program, number] {
                if (program.Menu_Pos < 0) {
                    program.Menu_Pos = Create_Stream(Stream_Menu);
                    state.Menu_Programs.push_back(number);
                }
                return std::uint32_t(program.Menu_Pos);
            };
            std::map<WideText, WideText> entries;
            const bool dvb_changed = program.Epg_Changed != 0;
            if (dvb_changed) {
                // The present/following table (0x4E) wins over the schedules.
                for (const auto& [table_id, events] : program.Dvb_Epg)
                    for (const auto& [event_id, event] : events)
                        if (!entries.count(event.Start_Time) || table_id == 0x4E)
                            entries[event.Start_Time] = event.Name + u" / " + event.Short_Text + u" / "
                                                        + event.Genres + u" /  / " + event.Duration + u" / "
                                                        + event.Running_Status;
                program.Epg_Changed = 0;
            }
            bool atsc_changed = false;
            if (program.Source_Id_Known) {
                const auto service = state.Atsc_Epg.find(program.Source_Id);
                if (service != state.Atsc_Epg.end()) {
                    MpegTs_EpgService& guide = service->second;
                    if (!guide.Channel_Texts.empty()) {
                        WideText texts;
                        for (const auto& [text_number, text] : guide.Channel_Texts)
                            texts += (texts.empty() ? u"" : u" - ") + text;
                        Put_Field_Named(Stream_Menu, menu(), "ServiceProvider", texts, true);
                    }
                    if (guide.Changed) {
                        for (const auto& [table, events] : guide.Events)
                            for (const auto& [event_id, event] : events) {
                                WideText key;
                                WideText value;
                                if (Atsc_Entry(event, state.Gps_Utc_Offset, key, value))
                                    entries[key] = value;
                            }
                        guide.Changed = 0;
                        atsc_changed = true;
                    }
                }
            }
            if (dvb_changed || atsc_changed) {
                // The stream must exist before the write: Write_Program_Epg returns at once while
                // Menu_Pos is negative.
                program.Epg_Entries = std::move(entries);
                menu();
                Write_Program_Epg(program);
            }
        }
    }
    state.Atsc_Epg_Changed = 0;
    state.Dvb_Epg_Changed = 0;
}

void File_MpegTs::Write_Program_Epg(MpegTs_ProgramRecord& program)
{
    if (program.Menu_Pos < 0)
        return;
    const std::uint32_t menu = std::uint32_t(program.Menu_Pos);
    const std::uint64_t begin = Read_Field_Named(Stream_Menu, menu, "Chapters_Pos_Begin").Parse_U64();
    const std::uint64_t end = Read_Field_Named(Stream_Menu, menu, "Chapters_Pos_End").Parse_U64();
    // The range goes first, while the two positions still hold. The marks must go too: with no
    // entries left the method returns below, and stale marks would make the next call erase
    // whatever fields then stood there.
    if (begin != 0 && end != 0) {
        Erase_Range(*this, Stream_Menu, menu, begin, end);
        Erase_Field_Named(Stream_Menu, menu, "Chapters_Pos_Begin");
        Erase_Field_Named(Stream_Menu, menu, "Chapters_Pos_End");
    }
    if (program.Epg_Entries.empty())
        return;
    Put_Field_Named_U64(Stream_Menu, menu, "Chapters_Pos_Begin", Count_Items(Stream_Menu, menu), true);
    for (const auto& [key, value] : program.Epg_Entries)
        Put_Field_Named(Stream_Menu, menu, key.Encode_Utf8().c_str(), value, true);
    Put_Field_Named_U64(Stream_Menu, menu, "Chapters_Pos_End", Count_Items(Stream_Menu, menu), true);
}

// Turns the first and last reference of each changed PCR PID into a duration. A PID skipped for
// missing or unordered references keeps Pcr_Changed and is tried again at the next timing refresh.
void File_MpegTs::Fill_Timing()
{
    MpegTs_StreamState& state = *Stream_State;
    for (const auto& [pid, users] : state.Pcr_Pid_Users) {
        MpegTs_PidRecord& record = state.Pid(pid);
        if (!record.Pcr_Changed || record.First_Pcr == MpegTs_PidRecord::None
            || record.Last_Pcr == MpegTs_PidRecord::None)
            continue;
        // With a first value of 2,576,980,000,000 and a last of 27,000,000, the last becomes
        // 2,577,007,377,600 and the span 27,377,600 units, about 1014 ms. The raised value is
        // stored but lies above the half range, so a second call does not raise it again.
        if (record.Last_Pcr < Pcr_Half_Range && record.First_Pcr > Pcr_Half_Range)
            record.Last_Pcr += Pcr_Range; // the clock wrapped once
        if (record.Last_Pcr <= record.First_Pcr)
            continue;
        // 27 MHz units over 27,000 give milliseconds. The bit rate below therefore multiplies
        // bytes by 8000: 2,500,000 bytes in 1000 ms are 20,000,000 bits per second.
        const double duration = double(record.Last_Pcr - record.First_Pcr) / 27000.0;
        Put_Field_Named(Stream_General, 0, "Duration", WideText::Text_Of_F64(duration, 6), true);
        // The bytes between the two references, never a wrapped difference.
        if (duration != 0 && record.First_Pcr_Offset != MpegTs_PidRecord::None
            && record.Last_Pcr_Offset != MpegTs_PidRecord::None && record.Last_Pcr_Offset > record.First_Pcr_Offset)
            Put_Field_Named(Stream_General, 0, "OverallBitRate",
                            WideText::Text_Of_F64(double(record.Last_Pcr_Offset - record.First_Pcr_Offset) * 8000.0
                                                      / duration,
                                                  0),
                            true);
        record.Pcr_Changed = 0;
        record.Pcr_Duration_Ms = duration;
        if (Count_Items(Stream_Menu) == 0)
            continue;
        // The programs whose clock this PID carries.
        for (auto& [number, program] : state.Current_Transport().Programs)
            if (program.Pcr_Pid == pid && program.Has_Pes_Data && program.Menu_Pos >= 0)
                Put_Field_Named(Stream_Menu, std::uint32_t(program.Menu_Pos), "Duration",
                                WideText::Text_Of_F64(duration, 6), true);
    }
}

} // namespace QuorvintaLib
