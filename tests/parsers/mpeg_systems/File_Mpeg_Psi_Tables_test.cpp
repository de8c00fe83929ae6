// The DVB service information and ATSC tables and the SCTE 35 splice information
// sections, each fed to a section parser over a stream state.
#include "parsers/mpeg_systems/Ts_Test_Support.h"
#include "parsers/mpeg_systems/Ts_Writer.h"

using namespace TsTest;
using QuorvintaLib::MpegTs_DvbEvent;
using QuorvintaLib::MpegTs_ProgramRecord;
using QuorvintaLib::MpegTs_TransportRecord;
using namespace TsWriter;

namespace {

// A state whose current transport is 1.
struct Ts_State : MpegTs_StreamState {
    // The tests below look results up in Transports[1], and they call Pid() before or after
    // parsing, so both the transport and the PID records have to exist from construction.
    Ts_State()
    {
        Transport_Stream_Id = 1;
        Create_Pid_Records(Pid_Count);
    }
};

// Puts whole sections back to back so that one payload carries several, parsed in a single run in
// the order given.
Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        Append(all, part);
    return all;
}

} // namespace

// ---- DVB -----------------------------------------------------------------------------------

TEST(Mpeg_Psi_Tables, DvbDateAndTimeTexts)
{
    // Modified Julian dates count days, with 1970-01-01 at 40587: 49273 is 8686 days later, which
    // is 1993-10-13.
    EXPECT_EQ(U8(QuorvintaLib::Psi_MjdDate_Text(49273)), "1993-10-13");
    EXPECT_EQ(U8(QuorvintaLib::Psi_MjdDate_Text(45000)), "1982-01-31");
    EXPECT_EQ(U8(QuorvintaLib::Psi_BcdTime_Text(0x123456)), "12:34:56");
    // The last digit A is not a decimal digit. The text shows it as it stands, with no carry and
    // no rejection.
    EXPECT_EQ(U8(QuorvintaLib::Psi_BcdTime_Text(0x09001A)), "09:00:1A");
}

TEST(Mpeg_Psi_Tables, DvbEventsByTransport)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Ts_State state;
    Eit_Event event;
    event.Event_Id = 1;
    event.Descriptors = Short_Event("fre", "Journal", "");
    // The actual transport's table stores under the stream's transport, the other
    // transport's under the section's.
    Psi_Run(state, Payload(Join({Eit(0x4E, 5, 9, {event}), Eit(0x4F, 5, 9, {event})})));
    // The section names transport 9, yet table 0x4E lands under transport 1, the state's current
    // one. The keys are service 5, then table_id, then event_id. A missing event would be created
    // empty by these lookups and fail on the texts below.
    const MpegTs_DvbEvent& actual = state.Transports[1].Programs[5].Dvb_Epg[0x4E][1];
    EXPECT_EQ(U8(actual.Start_Time), "UTC 1993-10-13 12:34:56");
    EXPECT_EQ(U8(actual.Duration), "01:00:00");
    EXPECT_EQ(U8(actual.Running_Status), "Running");
    // The three-letter language code of the descriptor comes out as its two-letter form in front
    // of the name.
    EXPECT_EQ(U8(actual.Name), "fr:Journal");
    EXPECT_EQ(U8(state.Transports[9].Programs[5].Dvb_Epg[0x4F][1].Name), "fr:Journal");
    // count() does not insert, so the check cannot create the 0x4E entry it wants absent.
    EXPECT_EQ(state.Transports[9].Programs[5].Dvb_Epg.count(0x4E), 0u);
    EXPECT_EQ(state.Dvb_Epg_Changed, 1);

    // An empty section marks the service as changed and stores nothing.
    Ts_State empty;
    Psi_Run(empty, Payload(Eit(0x4E, 6, 1, {})));
    EXPECT_EQ(empty.Transports[1].Programs[6].Epg_Changed, 1);
    EXPECT_TRUE(empty.Transports[1].Programs[6].Dvb_Epg.empty());
}

TEST(Mpeg_Psi_Tables, DvbEventUpdatedInPlace)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Ts_State state;
    Eit_Event first;
    first.Descriptors = Short_Event("fre", "Journal", "Info");
    // The state outlives the run, so the second run below meets the events stored by this one.
    Psi_Run(state, Payload(Eit(0x4E, 5, 1, {first})));
    // A new version: a new start, running_status 0, no descriptor.
    Eit_Event second;
    // The start time is BCD, so 0x130000 reads as 13:00:00.
    second.Start = 0x130000;
    second.Running_Status = 0;
    Eit_Event other;
    other.Event_Id = 2;
    Psi_Run(state, Payload(Eit(0x4E, 5, 1, {second, other}, 1)));
    const auto& events = state.Transports[1].Programs[5].Dvb_Epg[0x4E];
    // Event 1 is updated under its existing key and event 2 is added, which makes two entries, not
    // three.
    ASSERT_EQ(events.size(), 2u);
    const MpegTs_DvbEvent& event = events.at(1);
    EXPECT_EQ(U8(event.Start_Time), "UTC 1993-10-13 13:00:00");
    // A running_status of 0 does not overwrite the status already known. Likewise the name and
    // short text below survive a version that carries no descriptors, while the start time is
    // replaced.
    EXPECT_EQ(U8(event.Running_Status), "Running");
    EXPECT_EQ(U8(event.Name), "fr:Journal");
    EXPECT_EQ(U8(event.Short_Text), "fr:Info");
}

TEST(Mpeg_Psi_Tables, NetworkInformation)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* Name;
        Bytes Payload;
        const char* Network_Name;
        const char* Original;
        // How many of transports 1 to 3 end up with at least one program, which shows whose
        // descriptor loop was read.
        std::size_t Described_Transports;
    } cases[] = {
        // Three transports: the loop of the first one only, its network named.
        {"three transports",
         Payload(Nit(7, Descriptor(0x40, {'A', 'c', 'm', 'e'}),
                     {{1, 0x0001, Descriptor(0x41, {0, 1, 1})},
                      {2, 0x0002, Descriptor(0x41, {0, 2, 1})},
                      {3, 0x0003, Descriptor(0x41, {0, 3, 1})}})),
         "Acme", "Astra Satellite Network 19,2'E", 1},
        // After a table 0xC1 in the same payload: skipped whole.
        {"after table 0xC1",
         Payload(Join({Long_Section(0xC1, 0, 0, {0x01}),
                       Nit(7, Descriptor(0x40, {'A', 'c', 'm', 'e'}), {{1, 0x0001, Descriptor(0x41, {0, 1, 1})}})})),
         "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Ts_State state;
        Psi_Run(state, c.Payload);
        EXPECT_EQ(U8(state.Network_Name), c.Network_Name);
        EXPECT_EQ(U8(state.Orig_Network_Name), c.Original);
        std::size_t described = 0;
        // count() comes first so that operator[] is not reached for an absent transport and
        // creates no record. The && turns the number of programs into 0 or 1: in the first case
        // only transport 1 has a program, so the sum is 1.
        for (std::uint16_t t = 1; t <= 3; ++t)
            described += state.Transports.count(t) && state.Transports[t].Programs.size();
        EXPECT_EQ(described, c.Described_Transports);
    }
}

TEST(Mpeg_Psi_Tables, ServicesAndTimes)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Ts_State state;
    // An SDT whose stuffing ends the services, a TDT and a TOT.
    Bytes sdt_body{0, 1, 0xFF};
    Put16(sdt_body, 3);
    sdt_body.push_back(0xFC);
    Append(sdt_body, Loop(Service(0x01, {'P'}, {'N'}), 0x8000));
    // Five bytes is the size of a service entry without descriptors, so reading the stuffing as an
    // entry would add service 0xFFFF. The size check of 1 below rules that out.
    sdt_body.insert(sdt_body.end(), 5, 0xFF);
    Psi_Run(state, Payload(Join({Long_Section(0x42, 1, 0, sdt_body), Tdt(49273, 0x123456),
                                 Tot(49273, 0x123500, Local_Time_Offset("FRA", 0, false, 0x0100))})));
    EXPECT_EQ(Info(state.Transports[1].Programs[3].Infos, u"ServiceName"), "N");
    EXPECT_EQ(state.Transports[1].Programs.size(), 1u);
    // The TDT comes first in the payload and sets the first time. The TOT, four seconds later,
    // moves the last time and leaves this one alone.
    EXPECT_EQ(U8(state.First_Time), "UTC 1993-10-13 12:34:56");
    EXPECT_EQ(U8(state.Last_Time), "UTC 1993-10-13 12:35:00");
    // The offset is BCD hours and minutes: 0x0100 is one hour, and the false polarity gives the
    // plus sign.
    EXPECT_EQ(U8(state.Time_Zones[u"FRA"]), "+01:00:00");
    EXPECT_EQ(state.Time_Changed, 1);

    // A TDT cut short leaves the times.
    Ts_State cut;
    // A UTC time takes five bytes, two of date and three of BCD time. Here the date 0xC079 (49273)
    // is whole but just the hour follows, and no partial time may be stored.
    Psi_Run(cut, Payload(Short_Section(0x70, {0xC0, 0x79, 0x12})));
    EXPECT_TRUE(cut.First_Time.empty());
}

// ---- ATSC ----------------------------------------------------------------------------------

TEST(Mpeg_Psi_Tables, VirtualChannels)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* Name;
        bool Trust;
        std::uint16_t Transport;
    } cases[] = {{"transport_stream_id trusted", true, 5}, {"the PAT's transport", false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Ts_State state;
        // Program number 0xFFFF stands for the transport as a whole, so this channel's name,
        // number and source are expected on the transport record, not on a program. Its minor
        // number 0 leaves the channel text as "7", where the next one gives "7-1".
        Vct_Channel whole{u"WXYZ", 7, 0, 0xFFFF, 2, 10, {}};
        Vct_Channel sub{u"WXYZ-2", 7, 1, 3, 3, 11, {}};
        // 0x2000 is one past the largest 13-bit value; this channel must not create a program, as
        // the last check of the loop confirms.
        Vct_Channel high{u"HIGH", 7, 2, 0x2000, 2, 12, {}};
        Psi_Run(state, Payload(Vct(5, {whole, sub, high})), true,
                [&](QuorvintaLib::Options_PerFile& config) {
                    // The section carries transport_stream_id 5 in both cases. The option decides
                    // whether the channels are stored under 5 or under the state's own transport,
                    // 1.
                    config.Apply_Option(u"file_mpegts_atsc_transport_stream_id_trust", c.Trust ? u"1" : u"0");
                });
        MpegTs_TransportRecord& transport = state.Transports[c.Transport];
        EXPECT_EQ(Info(transport.Infos, u"ServiceName"), "WXYZ");
        EXPECT_EQ(Info(transport.Infos, u"ServiceChannel"), "7");
        EXPECT_EQ(transport.Source_Id, 10);
        const MpegTs_ProgramRecord& program = transport.Programs[3];
        EXPECT_EQ(Info(program.Infos, u"ServiceName"), "WXYZ-2");
        EXPECT_EQ(Info(program.Infos, u"ServiceChannel"), "7-1");
        EXPECT_EQ(Info(program.Infos, u"ServiceType"), "Digital radio");
        EXPECT_EQ(program.Source_Id, 11);
        EXPECT_EQ(program.Source_Id_Known, 1);
        EXPECT_EQ(transport.Programs.count(0x2000), 0u);
    }
}

TEST(Mpeg_Psi_Tables, GuideTablesAndTheirPids)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Ts_State state;
    // Set before the MGT is parsed, since the point is that a PID already known as PES keeps its
    // kind when a guide table names it. The table type is still recorded on it.
    state.Pid(0x44).Kind = QuorvintaLib::MpegTs_Kind_Pes;
    // EIT-5 and ETT-5 on their PIDs; a PES PID named as EIT-0; the cable VCT not
    // current is not followed.
    Psi_Run(state, Payload(Mgt({{0x0105, 0x1D05, {}}, {0x0205, 0x1E05, {}}, {0x0100, 0x44, {}}, {0x0003, 0x1F00, {}}})));
    EXPECT_EQ(state.Pid(0x1D05).Kind, QuorvintaLib::MpegTs_Kind_Psi);
    EXPECT_NE(state.Pid(0x1D05).Table_Set(0xCB), nullptr);
    EXPECT_EQ(state.Pid(0x1D05).Atsc_Table_Type, 0x105);
    EXPECT_NE(state.Pid(0x1E05).Table_Set(0xCC), nullptr);
    EXPECT_EQ(state.Pid(0x1E05).Atsc_Table_Type, 0x105); // ETT-5 records EIT-5's type
    EXPECT_EQ(state.Pid(0x44).Kind, QuorvintaLib::MpegTs_Kind_Pes);
    EXPECT_EQ(state.Pid(0x44).Atsc_Table_Type, 0x100);
    EXPECT_EQ(state.Pid(0x1F00).Kind, QuorvintaLib::MpegTs_Kind_None);

    // Events of 3661 and 360000 seconds, then the text of the first.
    Psi_Run(state, Payload(Atsc_Eit(3, {{1, 1000, 3661, Multiple_String({{"eng", "News"}}), {}},
                                        {2, 5000, 360000, Multiple_String({{"eng", "Long"}}), {}}})),
            true, nullptr, 0x1D05);
    // Order matters across the three runs: the MGT gives PIDs 0x1D05 and 0x1E05 the type 0x105,
    // the EIT then stores its events under that type, and this text finds event 1 of source 3
    // there.
    Psi_Run(state, Payload(Ett(0x0100, 3, 1, Multiple_String({{"eng", "Tonight's news"}}))), true, nullptr, 0x1E05);
    auto& events = state.Atsc_Epg[3].Events[0x105];
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(U8(events[1].Duration), "01:01:01");
    // Hours are not folded into days: 360000 / 3600 = 100, so the hour field grows to three
    // digits.
    EXPECT_EQ(U8(events[2].Duration), "100:00:00");
    EXPECT_EQ(U8(events[1].Title), "en:News");
    EXPECT_EQ(events[1].Start_Time, 1000u);
    EXPECT_EQ(U8(events[1].Texts[0x0100]), "en:Tonight's news");
    EXPECT_EQ(state.Atsc_Epg_Changed, 1);
}

TEST(Mpeg_Psi_Tables, SystemTime)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Ts_State state;
    Psi_Run(state, Payload(Stt(1000000000, 15)));
    QuorvintaLib::WideText expected;
    // System time counts seconds from the GPS epoch, 315964800 in Unix time, and runs ahead of UTC
    // by the offset: 1000000000 + 315964800 - 15 = 1315964785. The literal text below checks the
    // date formatting independently.
    expected.Format_Date_S1970(1315964785);
    EXPECT_EQ(U8(state.First_Time), U8(expected));
    EXPECT_EQ(U8(state.First_Time), "UTC 2011-09-14 01:46:25");
    EXPECT_EQ(state.Gps_Utc_Offset, 15);
    EXPECT_EQ(state.Time_Changed, 1);
}

// ---- SCTE 35 -------------------------------------------------------------------------------

TEST(Mpeg_Psi_Tables, SpliceCommandsLeadToTheirDescriptors)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes segmentation = Segmentation(0x1234, 0x11);
    struct Case {
        const char* Name;
        Bytes Section;
        // The descriptor loop follows the command, so a recorded segmentation descriptor shows
        // that the command was measured to its exact end. With two components and an immediate
        // splice, for example, the components are one tag byte each with no time, and the command
        // takes 4 + 1 + 1 + 1 + 2 + 4 = 13 bytes.
        bool Recorded;
    } cases[] = {
        {"time_signal of 1 byte", Splice_Info(0x06, {0x7F}, segmentation), true},
        {"time_signal of 5 bytes", Splice_Info(0x06, {0xFE, 0, 0, 0, 1}, segmentation), true},
        {"splice_schedule skipped by its length", Splice_Info(0x04, Bytes(10, 0x55), segmentation), true},
        {"splice_insert, two components, immediate",
         Splice_Info(0x05, {0, 0, 0, 1, 0x7F, 0x9F, 2, 0x10, 0x11, 0, 1, 0, 0}, segmentation), true},
        {"cancelled splice_insert", Splice_Info(0x05, {0, 0, 0, 1, 0xFF}, segmentation), true},
        {"splice_insert with a time and a duration",
         Splice_Info(0x05, {0, 0, 0, 1, 0x7F, 0xEF, 0xFE, 0, 0, 0, 1, 0xFE, 0, 0, 0, 9, 0, 1, 0, 0}, segmentation),
         true},
        {"command length not given", Splice_Info(0x04, Bytes(10, 0x55), segmentation, 0x0FFF, true), false},
        {"fewer than 5 bytes after the command", Splice_Info(0x00, {}, {}, std::nullopt, false), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Ts_State state;
        state.Pid(500).Program_Numbers = {1};
        // Parsing runs on PID 500, which belongs to program 1. The record is made beforehand
        // because the result is read through this pointer even in the cases that record nothing.
        state.Program(1).Scte35 = std::make_unique<QuorvintaLib::MpegTs_Scte35Record>();
        Psi_Run(state, Payload(c.Section), true, nullptr, 500);
        auto& entries = state.Program(1).Scte35->Entries;
        EXPECT_EQ(entries.size(), c.Recorded ? 1u : 0u);
        if (c.Recorded) {
            // The descriptor was built with type 0x11 but is found under 0x10 with the value 1, so
            // an odd type shares the key of the even one before it.
            EXPECT_EQ(entries[0x1234][0x10], 1);
        }
    }
}

TEST(Mpeg_Psi_Tables, UnknownCommandLengthNeverGoesBelowZero)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // splice_command_length 0xFFF with 2 bytes left after the command type.
    Bytes body{0, 0x7E, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x04, 0xAA, 0xBB};
    const Bytes section = Short_Section(0xFC, body);
    Ts_State state;
    Psi_Run run(state, Payload(section));
    // No stored value is checked: it is enough that the parser reaches an end state when the
    // declared 4095 bytes far exceed the 2 present.
    EXPECT_TRUE(run.Parser.Is_Done() || run.Parser.Is_Populated());
}

// ---- Hostile forms -------------------------------------------------------------------------

TEST(Mpeg_Psi_Tables, CaPidOfAProgramStreamMapStaysInItsTable)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // A program_stream_map whose ES loop holds a CA descriptor naming PID 8191.
    const Bytes ca = Descriptor(0x09, {0x0B, 0x00, 0xFF, 0xFF});
    Bytes body{0x80, 0x01, 0x00, 0x00};
    // The map length covers the 4-byte stream entry header and the 6-byte descriptor, so it is 10.
    // The stream entry is type 0x03 with stream_id 0xC0.
    Put16(body, std::uint32_t(4 + ca.size()));
    body.insert(body.end(), {0x03, 0xC0});
    Put16(body, std::uint32_t(ca.size()));
    Append(body, ca);
    body.insert(body.end(), 4, 0); // CRC_32, not checked
    MpegTs_StreamState state;
    // A stream_id is one byte, so 256 records cover them all, while PID 8191 from the descriptor
    // lies far outside. The table must not grow for it, and the CA system goes on the stream's own
    // record, 0xC0.
    state.Create_Pid_Records(256);
    // The map is passed bare, without Payload(), and false replaces the true used for transport
    // stream sections.
    Psi_Run(state, body, false);
    EXPECT_EQ(state.Pids.size(), 256u);
    EXPECT_EQ(state.Pid(0xC0).Ca_System_Id, 0x0B00);
}

TEST(Mpeg_Psi_Tables, TenThousandEventsOverManySections)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Bytes sections;
    std::uint16_t next = 0;
    // 300 events a section gives 33 full sections and one of 100, so number runs from 0 to 33 and
    // does not wrap its 8 bits.
    for (std::uint8_t number = 0; next < 10000; ++number) {
        std::vector<Eit_Event> events;
        for (int i = 0; i < 300 && next < 10000; ++i) {
            Eit_Event event;
            // Ids run from 0 to 9999 without repeats. A duplicate would update an event in place
            // and lower the final count.
            event.Event_Id = next++;
            events.push_back(event);
        }
        // The last section number is declared as 0xFF, though 34 sections are sent, so the events
        // must be stored without waiting for a complete table.
        Append(sections, Eit(0x50, 1, 1, events, 0, number, 0xFF));
    }
    Ts_State state;
    Psi_Run(state, Payload(sections));
    EXPECT_EQ(state.Transports[1].Programs[1].Dvb_Epg[0x50].size(), 10000u);
}
