// The section parser: framing, refusal, the table dispatch, and what the PAT and PMT
// handlers write into the stream state.
#include "parsers/mpeg_systems/Ts_Test_Support.h"
#include "parsers/mpeg_systems/Ts_Writer.h"

using namespace TsTest;
using TsWriter::Es_Entry;
using TsWriter::Stream;

namespace {

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Bytes followed by the CRC_32 that makes their remainder 0.
Bytes With_Crc(Bytes bytes)
{
    const std::uint32_t crc = QuorvintaLib::Mpeg_Crc32(bytes.data(), bytes.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(std::uint8_t(crc >> shift));
    return bytes;
}

// Feeds each payload to a section parser of its own over one state, as the sections
// of a PID arrive one section start after the other.
void Feed_All(MpegTs_StreamState& state, std::initializer_list<Bytes> sections,
              const std::function<void(QuorvintaLib::Options_PerFile&)>& setup = nullptr)
{
    for (const Bytes& section : sections) {
        Psi_Run run(state, Payload(section), true, setup);
        EXPECT_TRUE(run.Parser.Is_Populated());
    }
}

const MpegTs_PidRecord& Pid(MpegTs_StreamState& state, std::uint16_t pid) { return state.Pid(pid); }

} // namespace

TEST(Mpeg_Psi, Crc32OfTheStandardCheckValue)
{
    const std::string text = "123456789";
    EXPECT_EQ(QuorvintaLib::Mpeg_Crc32(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), 0x0376E6E7u);
}

TEST(Mpeg_Psi, StuffingEndsTheSections)
{
    QuorvintaTest::Global_Settings_Guard restore;
    MpegTs_StreamState state;
    // A PAT, stuffing, then what would be a second PAT: never read.
    const Bytes input = Concat({{0x00}, TsWriter::Pat(1, 0, {{1, 0x100}}), Bytes(10, 0xFF), TsWriter::Pat(2, 0, {{9, 0x900}})});
    Psi_Run run(state, input);
    EXPECT_TRUE(run.Parser.Is_Populated());
    EXPECT_EQ(state.Transport_Stream_Id, 1);
    EXPECT_EQ(state.Current_Transport().Programs.count(1), 1u);
    EXPECT_EQ(state.Transports.count(2), 0u);
}

TEST(Mpeg_Psi, SectionsBackToBackUpToTheEndOfTheBytes)
{
    QuorvintaTest::Global_Settings_Guard restore;
    MpegTs_StreamState state;
    // The pointer_field skips the end of an earlier section; two sections follow.
    const Bytes input = Concat({{3, 0xAA, 0xBB, 0xCC}, TsWriter::Pat(1, 0, {{1, 0x100}}),
                                TsWriter::Pmt(1, 0, 0x101, {}, {{0x02, 0x101, {}}})});
    Psi_Run run(state, input);
    EXPECT_TRUE(run.Parser.Is_Populated());
    EXPECT_EQ(state.Program(1).Es_Pids, std::vector<std::uint16_t>{0x101});
}

TEST(Mpeg_Psi, RefusedSections)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* Name;
        Bytes Section;
        bool Refused;
    } cases[] = {
        {"wrong CRC_32", TsWriter::Pmt(1, 0, 0x101, {}, {{0x02, 0x101, {}}}, false), true},
        {"section_length 6 with section syntax", With_Crc({0x42, 0xB0, 0x06, 0x00}), true},
        {"section_length 7 with section syntax", With_Crc({0x42, 0xB0, 0x07, 0x00, 0x01, 0xC1}), false},
        {"section_length 2 without", {0x80, 0x30, 0x02, 0x00, 0x00}, true},
        {"section_length 3 without", {0x80, 0x30, 0x03, 0x00, 0x00, 0x00}, false},
        {"table 0x00 without section syntax", TsWriter::Short_Section(0x00, Bytes(5, 0)), true},
        {"table 0x06 without section syntax", TsWriter::Short_Section(0x06, Bytes(5, 0)), true},
        {"table 0x07 without section syntax", TsWriter::Short_Section(0x07, Bytes(5, 0)), false},
        {"table 0x90", TsWriter::Long_Section(0x90, 1, 0, Bytes(20, 0x55)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        MpegTs_StreamState state;
        Psi_Run run(state, Payload(c.Section));
        EXPECT_EQ(run.Refused(), c.Refused);
        if (c.Refused) {
            EXPECT_TRUE(state.Transports.empty()); // nothing written
            EXPECT_EQ(run.Parser.Count_Items(QuorvintaLib::Stream_General), 0u);
        }
    }
    // The PSI tables without section syntax leave no CRC remainder to trust.
    MpegTs_StreamState state;
    Psi_Run run(state, Payload(TsWriter::Short_Section(0x02, Bytes(5, 0))));
    EXPECT_EQ(run.Parser.Crc, 0xFFFFFFFFu);
}

TEST(Mpeg_Psi, WrongCrcInAStreamWritesNothing)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Stream s;
    s.Sections(0, TsWriter::Pat(1, 0, {{1, 0x100}, {2, 0x200}}));
    s.Sections(0x100, TsWriter::Pmt(1, 0, 0x101, {}, {{0x02, 0x101, {}}}, false));
    // (Another program's PMT that announces a stream: a PAT whose PMTs all stay away is
    // read again.)
    s.Sections(0x200, TsWriter::Pmt(2, 0, 0x201, {}, {{0x02, 0x201, {}}}));
    s.Null_Packets(16);
    const Ts_Result r = Run_Every_Split(s.Out);
    EXPECT_EQ(r["program.1.1.Pmt_Seen"], "0");
    EXPECT_EQ(r["program.1.1.Es_Pids"], "");
    EXPECT_FALSE(r.Has("pid.257.Kind"));
    EXPECT_EQ(r["transport.1.Programs_Without_Pmt"], "1");
    EXPECT_EQ(r["pid.256.Sub_Parser"], "1"); // the refused parser stays until the next section start
}

TEST(Mpeg_Psi, UnhandledAndServiceInformationTables)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Section_Recorder sections;
    MpegTs_StreamState state;
    state.Pes_Pids_Pending = 2;
    // Table 0x90 has no handler: passed, not distrusted, and the PAT after it is read;
    // an event information section without events is parsed on the way.
    Psi_Run run(state, Concat({{0x00}, TsWriter::Long_Section(0x90, 1, 0, Bytes(20, 0x55)), TsWriter::Eit(0x5D, 1, 1, {}),
                               TsWriter::Pat(1, 0, {{1, 0x100}})}));
    EXPECT_TRUE(run.Parser.Is_Populated());
    EXPECT_EQ(state.Program(1).Pmt_Pid, 0x100);
    EXPECT_EQ(sections.Text(), "table 0x00 x1\ntable 0x5D x1\nrow 0x00 x1\nrow 0x4E x1\n");
    // A service-information section ends the count of awaited PES PIDs.
    EXPECT_EQ(state.Pes_Pids_Pending, -1);

    // A service description names services and announces no stream: the count stays.
    for (const std::uint8_t table_id : {0x42, 0x46}) {
        MpegTs_StreamState described;
        described.Pes_Pids_Pending = 2;
        Feed_All(described, {TsWriter::Sdt(1, {{1, {}}}, table_id)});
        EXPECT_EQ(described.Pes_Pids_Pending, 2) << int(table_id);
    }
}

TEST(Mpeg_Psi, PatEntries)
{
    QuorvintaTest::Global_Settings_Guard restore;
    MpegTs_StreamState state;
    Feed_All(state, {TsWriter::Pat(1, 0, {{1, 0}, {0, 0x10}, {2, 0x200}, {3, 0x200}})});
    auto& programs = state.Current_Transport().Programs;
    EXPECT_EQ(programs.count(1), 0u); // PID 0 names no PMT
    EXPECT_EQ(programs.count(0), 0u);
    EXPECT_EQ(programs.at(2).Pmt_Pid, 0x200);
    EXPECT_EQ(state.Current_Transport().Programs_Without_Pmt, 2);
    // Program 0 names the network PID: every table set but those of PAT and PMT.
    const MpegTs_PidRecord& network = Pid(state, 0x10);
    EXPECT_EQ(network.Kind, QuorvintaLib::MpegTs_Kind_Psi);
    EXPECT_TRUE(network.Scan_Tables());
    EXPECT_FALSE(network.Table_Set(0x00));
    EXPECT_TRUE(network.Table_Set(0x01));
    EXPECT_FALSE(network.Table_Set(0x02));
    EXPECT_TRUE(network.Table_Set(0x40));
    EXPECT_TRUE(network.Table_Set(0xFF));
    // Two programs on one PMT PID: both follow, each once.
    const MpegTs_PidRecord& pmt = Pid(state, 0x200);
    EXPECT_EQ(pmt.Program_Numbers, (std::vector<std::uint16_t>{2, 3}));
    ASSERT_TRUE(pmt.Table_Set(0x02));
    EXPECT_EQ(pmt.Table_Set(0x02)->Extensions.size(), 2u);
    EXPECT_EQ(pmt.Table_Set(0x02)->Accept_New_Extensions, 0);
}

TEST(Mpeg_Psi, ProgramFilter)
{
    QuorvintaTest::Global_Settings_Guard restore;
    MpegTs_StreamState state;
    Feed_All(state, {TsWriter::Pat(1, 0, {{1, 0x100}, {2, 0x200}})},
             [](QuorvintaLib::Options_PerFile& config) { config.Add_Filter(2); });
    EXPECT_EQ(state.Current_Transport().Programs.count(1), 0u);
    EXPECT_EQ(state.Current_Transport().Programs.count(2), 1u);
    EXPECT_EQ(Pid(state, 0x100).Kind, QuorvintaLib::MpegTs_Kind_None);
    EXPECT_EQ(state.Current_Transport().Programs_Without_Pmt, 1);
}

TEST(Mpeg_Psi, NewTransportRemovesTheProgramsOfTheOld)
{
    QuorvintaTest::Global_Settings_Guard restore;
    MpegTs_StreamState state;
    Feed_All(state, {TsWriter::Pat(1, 0, {{1, 0x100}}), TsWriter::Pmt(1, 0, 0x101, {}, {{0x02, 0x101, {}}})});
    // As the stream fill would have made them: a Video stream and a Menu stream.
    state.Pid(0x101).Stream_Kind = QuorvintaLib::Stream_Video;
    state.Pid(0x101).Stream_Pos = 0;
    state.Program(1).Menu_Pos = 0;
    Feed_All(state, {TsWriter::Pat(2, 0, {{7, 0x700}})});
    EXPECT_EQ(state.Transport_Stream_Id, 2);
    EXPECT_TRUE(state.Transports.at(1).Programs.empty());
    EXPECT_EQ(state.Streams_To_Remove[QuorvintaLib::Stream_Video], std::vector<std::uint32_t>{0});
    EXPECT_EQ(state.Streams_To_Remove[QuorvintaLib::Stream_Menu], std::vector<std::uint32_t>{0});
    EXPECT_EQ(Pid(state, 0x101).Kind, QuorvintaLib::MpegTs_Kind_None); // replaced
    EXPECT_TRUE(Pid(state, 0x100).Program_Numbers.empty());
    EXPECT_EQ(state.Pcr_Pid_Users.count(0x101), 0u);
    EXPECT_EQ(state.Pes_Pids_Pending, 0);
    EXPECT_EQ(state.Current_Transport().Programs.at(7).Pmt_Pid, 0x700);
    EXPECT_EQ(state.Current_Transport().Programs_Without_Pmt, 1);
}

TEST(Mpeg_Psi, ProgramRemovedBeforeItsPmt)
{
    QuorvintaTest::Global_Settings_Guard restore;
    MpegTs_StreamState state;
    Feed_All(state, {TsWriter::Pat(1, 0, {{1, 0x100}, {2, 0x200}}), TsWriter::Pmt(1, 0, 0x101, {}, {{0x02, 0x101, {}}})});
    EXPECT_EQ(state.Current_Transport().Programs_Without_Pmt, 1);
    EXPECT_EQ(Pid(state, 0x11).Kind, QuorvintaLib::MpegTs_Kind_None);
    // Program 2 goes before its PMT came: nothing is awaited any more, and the service
    // information is switched on as after the last PMT.
    Feed_All(state, {TsWriter::Pat(1, 1, {{1, 0x100}})});
    EXPECT_EQ(state.Current_Transport().Programs_Without_Pmt, 0);
    EXPECT_EQ(Pid(state, 0x11).Kind, QuorvintaLib::MpegTs_Kind_Psi);
    EXPECT_TRUE(Pid(state, 0x200).Program_Numbers.empty());
    // It comes back: awaited again, once.
    Feed_All(state, {TsWriter::Pat(1, 2, {{1, 0x100}, {2, 0x200}}), TsWriter::Pat(1, 3, {{1, 0x100}, {2, 0x200}})});
    EXPECT_EQ(state.Current_Transport().Programs_Without_Pmt, 1);
    EXPECT_EQ(Pid(state, 0x200).Program_Numbers, std::vector<std::uint16_t>{2});
}

TEST(Mpeg_Psi, PmtEntries)
{
    QuorvintaTest::Global_Settings_Guard restore;
    MpegTs_StreamState state;
    Feed_All(state, {TsWriter::Pat(1, 0, {{1, 0x100}, {0, 0x10}}),
                     TsWriter::Pmt(1, 0, 0x101, {}, {{0x02, 0x100, {}}, {0x02, 0x10, {}}, {0x02, 0x101, {}}, {0x03, 0, {}}})});
    // Entries on PIDs that carry sections, and on PID 0, are no streams of the program.
    EXPECT_EQ(state.Program(1).Es_Pids, std::vector<std::uint16_t>{0x101});
    EXPECT_EQ(Pid(state, 0x100).Kind, QuorvintaLib::MpegTs_Kind_Psi);
    EXPECT_EQ(Pid(state, 0x10).Kind, QuorvintaLib::MpegTs_Kind_Psi);
    EXPECT_TRUE(Pid(state, 0x10).Table_Set(0x41));
    EXPECT_EQ(state.Pes_Pids_Pending, 1);
    // The PCR PID.
    const MpegTs_PidRecord& video = Pid(state, 0x101);
    EXPECT_EQ(video.Is_Pcr_Pid, 1);
    EXPECT_TRUE(video.Scan_First_Pcr());
    EXPECT_EQ(video.Program_Pcr_Pid, 0x101);
    EXPECT_EQ(state.Pcr_Pid_Users.at(0x101), 1);
    EXPECT_EQ(state.Program(1).Pcr_Pid, 0x101);
}

TEST(Mpeg_Psi, StreamTypeChangeReplacesTheRecord)
{
    QuorvintaTest::Global_Settings_Guard restore;
    MpegTs_StreamState state;
    Feed_All(state, {TsWriter::Pat(1, 0, {{1, 0x100}}), TsWriter::Pmt(1, 0, 0x101, {}, {{0x02, 0x101, {}}})});
    state.Pid(0x101).Infos[u"Language"] = u"fr"; // from a descriptor of the old stream
    Feed_All(state, {TsWriter::Pmt(1, 1, 0x101, {}, {{0x1B, 0x101, {}}})});
    const MpegTs_PidRecord& video = Pid(state, 0x101);
    EXPECT_EQ(video.Stream_Type, 0x1B);
    EXPECT_EQ(video.Kind, QuorvintaLib::MpegTs_Kind_Pes);
    EXPECT_EQ(video.Infos.size(), 1u);
    EXPECT_EQ(video.Infos.at(u"CodecID"), u"27");
    EXPECT_EQ(video.Program_Numbers, std::vector<std::uint16_t>{1});
    EXPECT_EQ(state.Program(1).Es_Pids, std::vector<std::uint16_t>{0x101});
    EXPECT_EQ(state.Pes_Pids_Pending, 1);
    // A PMT naming the same PCR_PID again counts it once.
    EXPECT_EQ(state.Pcr_Pid_Users.at(0x101), 1);
}

TEST(Mpeg_Psi, RealTimeUpdatesRemoveDroppedStreams)
{
    QuorvintaTest::Global_Settings_Guard restore;
    for (const bool real_time : {false, true}) {
        SCOPED_TRACE(real_time);
        auto setup = [real_time](QuorvintaLib::Options_PerFile& config) {
            config.Apply_Option(u"file_mpegts_realtime", real_time ? u"1" : u"0");
        };
        MpegTs_StreamState state;
        Feed_All(state, {TsWriter::Pat(1, 0, {{1, 0x100}}),
                         TsWriter::Pmt(1, 0, 0x101, {}, {{0x02, 0x101, {}}, {0x03, 0x102, {}}})}, setup);
        state.Shown_Pids.insert(0x102);
        Feed_All(state, {TsWriter::Pmt(1, 1, 0x101, {}, {{0x02, 0x101, {}}})}, setup);
        const std::vector<std::uint16_t> kept = real_time ? std::vector<std::uint16_t>{0x101}
                                                          : std::vector<std::uint16_t>{0x101, 0x102};
        EXPECT_EQ(state.Program(1).Es_Pids, kept);
        EXPECT_EQ(Pid(state, 0x102).Kind, real_time ? QuorvintaLib::MpegTs_Kind_None : QuorvintaLib::MpegTs_Kind_Pes);
        EXPECT_EQ(state.Program(1).Es_Removed, real_time ? 1 : 0);
        EXPECT_EQ(state.Shown_Pids.count(0x102), real_time ? 0u : 1u);
        EXPECT_EQ(state.Pes_Pids_Pending, real_time ? 1 : 2);
    }
}

TEST(Mpeg_Psi, LoopFlagsOfProgramAndStreamLoops)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Descriptor_Rows readers({0x05, 0x0A}, &Descriptor_Calls::Record);
    const Bytes language = TsWriter::Descriptor(0x0A, {'f', 'r', 'a', 0});
    const Bytes registration = TsWriter::Descriptor(0x05, {'H', 'D', 'M', 'V'});
    for (const bool program_info : {false, true}) {
        SCOPED_TRACE(program_info);
        Descriptor_Calls::Reset();
        MpegTs_StreamState state;
        Feed_All(state, {TsWriter::Pat(1, 0, {{1, 0x100}}),
                         TsWriter::Pmt(1, 0, 0x101, program_info ? registration : Bytes{},
                                       {{0x02, 0x101, language}, {0x03, 0x102, {}}, {0x03, 0x103, language}})});
        ASSERT_EQ(Descriptor_Calls::Calls.size(), program_info ? 3u : 2u);
        std::size_t i = 0;
        if (program_info) {
            EXPECT_EQ(Descriptor_Calls::Calls[0].Tag, 0x05);
            EXPECT_TRUE(Descriptor_Calls::Calls[0].Program_Loop);
            EXPECT_FALSE(Descriptor_Calls::Calls[0].Es_Loop);
            i = 1;
        }
        for (const std::uint16_t pid : {0x101, 0x103}) {
            const auto& call = Descriptor_Calls::Calls[i++];
            EXPECT_EQ(call.Tag, 0x0A);
            EXPECT_EQ(call.Table_Id, 0x02);
            EXPECT_TRUE(call.Es_Loop);
            EXPECT_FALSE(call.Program_Loop);
            EXPECT_EQ(call.Elementary_Pid, pid);
        }
    }
}

TEST(Mpeg_Psi, ProgramInfoLongerThanTheSection)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Descriptor_Rows readers({0x05}, &Descriptor_Calls::Record);
    Descriptor_Calls::Reset();
    MpegTs_StreamState state;
    Feed_All(state, {TsWriter::Pat(1, 0, {{1, 0x100}})});
    // program_info_length 40 where 6 bytes of the section are left.
    const Bytes body{0xE1, 0x01, 0xF0, 40, 0x05, 0x04, 'H', 'D', 'M', 'V'};
    Psi_Run run(state, Payload(TsWriter::Long_Section(0x02, 1, 0, body)));
    EXPECT_TRUE(Descriptor_Calls::Calls.empty());
    EXPECT_EQ(state.Program(1).Pcr_Pid, 0);
    EXPECT_EQ(state.Pcr_Pid_Users.size(), 0u);
}

TEST(Mpeg_Psi, ProgramStreamMap)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Descriptor_Rows readers({0x0A}, &Descriptor_Calls::Record);
    Descriptor_Calls::Reset();
    // current_next_indicator 1, single_extension_stream_flag 0, version 0; marker bit;
    // no program descriptors; two entries: 0xFD with its 3-byte pseudo descriptor as its
    // whole info, then audio 0xC0 with a language descriptor.
    const Bytes entries{0xEA, 0xFD, 0x00, 0x03, 0x80, 0x01, 0x95, 0x03, 0xC0, 0x00, 0x06, 0x0A, 0x04, 'e', 'n', 'g', 0};
    Bytes map{0x80, 0x01, 0x00, 0x00, 0x00, std::uint8_t(entries.size())};
    map.insert(map.end(), entries.begin(), entries.end());
    map.insert(map.end(), {0x12, 0x34, 0x56, 0x78}); // CRC_32, not checked
    MpegTs_StreamState state;
    state.Create_Pid_Records(256);
    Psi_Run run(state, map, false);
    EXPECT_EQ(state.Pids.size(), 256u);
    EXPECT_EQ(Pid(state, 0xFD).Stream_Type, 0xEA);
    EXPECT_EQ(Pid(state, 0xFD).Infos.at(u"CodecID"), u"234");
    EXPECT_EQ(Pid(state, 0xC0).Stream_Type, 0x03);
    ASSERT_EQ(Descriptor_Calls::Calls.size(), 1u); // only the loop of 0xC0
    EXPECT_EQ(Descriptor_Calls::Calls[0].Elementary_Pid, 0xC0);
    EXPECT_EQ(Descriptor_Calls::Calls[0].Table_Id, 0x02);
    EXPECT_TRUE(Descriptor_Calls::Calls[0].Es_Loop);
}
