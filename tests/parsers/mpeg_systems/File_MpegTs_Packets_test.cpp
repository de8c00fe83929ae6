// The packet layer: the skipper's section bookkeeping, the program clock references,
// the adaptation field, resynchronisation, and the packet forms' extra bytes.
#include "parsers/mpeg_systems/Ts_Test_Support.h"
#include "parsers/mpeg_systems/Ts_Writer.h"

using namespace TsTest;
using TsWriter::Stream;

namespace {

constexpr std::uint64_t Pcr_Wrap = 600ull << 32; // 2^33 x 300
constexpr std::uint64_t Second = 27000000;

// PAT and PMT of program 1 (PMT on 0x100, video on 0x101 carrying the PCR).
void Program_Tables(Stream& s, std::uint8_t version = 0)
{
    s.Sections(0, TsWriter::Pat(1, version, {{1, 0x100}}));
    s.Sections(0x100, TsWriter::Pmt(1, version, 0x101, {}, {{0x02, 0x101, {}}}));
}

} // namespace

TEST(MpegTs_Packets, RepeatedPatIsSkippedNewVersionParsed)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Section_Recorder sections;
    Stream s;
    for (int i = 0; i < 5; ++i) {
        s.Sections(0, TsWriter::Pat(1, 0, {{1, 0x100}}));
        s.Null_Packets(3);
    }
    const std::size_t last_pat = s.Out.size();
    s.Sections(0, TsWriter::Pat(1, 1, {{1, 0x100}, {2, 0x200}}));
    // (A PMT that announces a stream: a PAT whose PMTs all stay away is read again.)
    s.Sections(0x200, TsWriter::Pmt(2, 0, 0x201, {}, {{0x02, 0x201, {}}}));
    s.Null_Packets(16);
    const Ts_Result r = Run_Every_Split(s.Out);
    EXPECT_EQ(r["table 0x00"], "2");
    EXPECT_EQ(r["pid.0.Table.0.1.Version"], "1");
    EXPECT_EQ(r["pid.0.Pat_Offset"], std::to_string(last_pat));
    EXPECT_EQ(r["program.1.2.Pmt_Pid"], "512");
    // Program 1 awaited once, although both versions name it.
    EXPECT_EQ(r["transport.1.Programs_Without_Pmt"], "1");
}

TEST(MpegTs_Packets, PcrSpanAgainstTheMaximumScanDuration)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Ts_Options_Guard options;
    struct Case {
        const char* Name;
        std::uint64_t First;
        std::uint64_t Later;
        std::size_t Nulls_Before_Later; // null packets between the two PCRs
        bool Reached;
    } cases[] = {
        {"17 s across a wrap", Pcr_Wrap - 10 * Second, 7 * Second, 10, true},
        {"15 s across a wrap", Pcr_Wrap - 10 * Second, 5 * Second, 10, false},
        {"17 s without a wrap", 100, 100 + 17 * Second, 10, true},
        {"17 s in the second half of the file", 100, 100 + 17 * Second, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Stream s;
        Program_Tables(s);
        const std::size_t first_at = s.Out.size();
        s.Pcr(0x101, c.First);
        s.Null_Packets(c.Nulls_Before_Later);
        const std::size_t later_at = s.Out.size();
        s.Pcr(0x101, c.Later);
        s.Null_Packets(150);
        const Ts_Result r = Run_Every_Split(s.Out);
        EXPECT_EQ(r["pid.257.First_Pcr"], std::to_string(c.First) + "@" + std::to_string(first_at));
        // The timing fill keeps a wrapped PCR raised by one wrap. A first pass ended by the
        // span jumps to the end window, which holds no later PCR.
        const std::uint64_t later = c.Later < c.First ? c.Later + Pcr_Wrap : c.Later;
        EXPECT_EQ(r["pid.257.Last_Pcr"], c.Reached ? "18446744073709551615@18446744073709551615"
                                                   : std::to_string(later) + "@" + std::to_string(later_at));
        EXPECT_EQ(r["Pcr_Pids_Found"], "1");
        EXPECT_EQ(r["Pcr_Pids_Done"], c.Reached ? "1" : "0");
        // Every PCR PID has spanned enough while a PES PID is awaited: the first pass
        // ends at that packet and as much is read at the end.
        const std::string limit = c.Reached ? std::to_string(later_at) : std::to_string(s.Out.size());
        EXPECT_EQ(r["Max_Offset"], limit);
        EXPECT_EQ(r["End_Window"], c.Reached ? limit : "0");
    }
}

TEST(MpegTs_Packets, PcrOnlyFromAnAdaptationFieldThatHoldsOne)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        std::uint8_t Length;
        bool Payload_Start; // parsed as an element; else passed by the skipper
        bool Taken;
    } cases[] = {
        {7, false, true},  {7, true, true},    {183, false, true}, {183, true, true},
        {200, false, false}, {200, true, false}, {6, false, false}, {6, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Length) + (c.Payload_Start ? " parsed" : " skipped"));
        Stream s;
        Program_Tables(s);
        // The bytes after a short adaptation field would read as a PCR of 0x2A2A...
        Bytes adaptation = TsWriter::Adaptation_Field(c.Length, 5000);
        if (c.Length < 7) {
            adaptation = {c.Length, 0x10};
            adaptation.resize(std::size_t(c.Length) + 1, 0x2A);
        }
        const std::size_t at = s.Out.size();
        s.Packet(0x101, c.Payload_Start, adaptation, Bytes(184, 0x2A));
        s.Pcr(0x101, 9000);
        s.Null_Packets(16);
        const Ts_Result r = Run_Every_Split(s.Out);
        EXPECT_EQ(r["pid.257.First_Pcr"], c.Taken ? "5000@" + std::to_string(at) : "9000@" + std::to_string(at + 188));
    }
}

TEST(MpegTs_Packets, LostSyncByteResynchronises)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Section_Recorder sections;
    Stream s;
    s.Sections(0, TsWriter::Pat(1, 0, {{1, 0x100}}));
    s.Sections(0x100, TsWriter::Pmt(1, 0, 0x101, {}, {{0x02, 0x101, {}}}));
    s.Null_Packets(20);
    s.Out[s.Out.size() - 5 * 188] = 0x00; // one packet loses its sync byte
    s.Null_Packets(20);
    s.Sections(0, TsWriter::Pat(1, 1, {{1, 0x100}}));
    s.Null_Packets(20);
    const Ts_Result r = Run_Every_Split(s.Out);
    EXPECT_EQ(r.Status & 1u, 1u);
    EXPECT_EQ(r["table 0x00"], "2");
    EXPECT_EQ(r["pid.0.Table.0.1.Version"], "1");
}

TEST(MpegTs_Packets, PrefixAndSuffixBytesNeverReachTheSections)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // A PAT of 60 programs spans two packets: a byte of the packet form's own inside it
    // would break its CRC_32.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> programs;
    for (std::uint16_t i = 1; i <= 60; ++i)
        programs.push_back({i, std::uint16_t(0x100 + i)});
    for (const auto& [prefix, suffix] : {std::pair<std::uint32_t, std::uint32_t>{4, 0}, {0, 16}}) {
        SCOPED_TRACE(prefix);
        Stream s(prefix, suffix, 0xA5);
        s.Sections(0, TsWriter::Pat(1, 0, programs));
        s.Null_Packets(16);
        const Ts_Result r = Run_Every_Split(s.Out, Ts_Factory(prefix, suffix));
        EXPECT_EQ(r["program.1.1.Pmt_Pid"], "257");
        EXPECT_EQ(r["program.1.60.Pmt_Pid"], "316");
        EXPECT_EQ(r["transport.1.Programs_Without_Pmt"], "60");
    }
}

TEST(MpegTs_Packets, ScrambledPayloadPacketsAreCounted)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Stream s;
    Program_Tables(s);
    for (int i = 0; i < 3; ++i)
        s.Packet(0x101, true, {}, Bytes(184, 0x11), 2);
    s.Packet(0x101, true, TsWriter::Adaptation_Field(183), {}, 2); // no payload: not counted
    s.Null_Packets(16);
    const Ts_Result r = Run_Every_Split(s.Out);
    EXPECT_EQ(r["pid.257.Scrambled_Count"], "3");
}

TEST(MpegTs_Packets, TableCompletionRemovesQueuedStreams)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Stream s;
    s.Sections(0, TsWriter::Pat(1, 0, {{1, 0x100}, {2, 0x200}}));
    s.Sections(0x100, TsWriter::Pmt(1, 0, 0x101, {}, {{0x02, 0x101, {}}}));
    s.Sections(0x200, TsWriter::Pmt(2, 0, 0x201, {}, {{0x02, 0x201, {}}}));
    s.Null_Packets(16);
    const std::size_t first_part = s.Out.size();
    s.Sections(0, TsWriter::Pat(1, 1, {{2, 0x200}})); // program 1 goes
    s.Null_Packets(16);

    QuorvintaTest::Ensure_Global_Defaults();
    QuorvintaLib::Options_PerFile config;
    File_MpegTs parser;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    parser.Feed_Start(s.Out.size());
    parser.Feed_Bytes(s.Out.data(), first_part);
    ASSERT_TRUE(parser.Stream_State);
    MpegTs_StreamState& state = *parser.Stream_State;

    // The streams the fill would have made: a video stream per program, each carrying a
    // caption stream, and a Menu stream per program.
    using QuorvintaLib::Stream_Menu;
    using QuorvintaLib::Stream_Text;
    using QuorvintaLib::Stream_Video;
    for (const std::uint16_t pid : {0x101, 0x201}) {
        const std::int32_t video = parser.Create_Stream(Stream_Video);
        parser.Put_Field_Named(Stream_Video, std::uint32_t(video), "ID", OrnLib::WideText::Text_Of_U16(pid));
        state.Pid(pid).Stream_Kind = Stream_Video;
        state.Pid(pid).Stream_Pos = video;
    }
    for (const char16_t* id : {u"257-1", u"513-1", u"2570"}) {
        const std::int32_t text = parser.Create_Stream(Stream_Text);
        parser.Put_Field_Named(Stream_Text, std::uint32_t(text), "ID", id);
    }
    for (const std::uint16_t program : {1, 2}) {
        state.Program(program).Menu_Pos = parser.Create_Stream(Stream_Menu);
        state.Menu_Programs.push_back(program);
    }

    parser.Feed_Bytes(s.Out.data() + first_part, s.Out.size() - first_part);
    ASSERT_EQ(parser.Count_Items(Stream_Video), 1u);
    EXPECT_EQ(parser.Read_Field_Named(Stream_Video, 0, "ID"), u"513");
    ASSERT_EQ(parser.Count_Items(Stream_Text), 2u); // the captions of 257 went with it
    EXPECT_EQ(parser.Read_Field_Named(Stream_Text, 0, "ID"), u"513-1");
    EXPECT_EQ(parser.Read_Field_Named(Stream_Text, 1, "ID"), u"2570");
    EXPECT_EQ(parser.Count_Items(Stream_Menu), 1u);
    EXPECT_EQ(state.Menu_Programs, std::vector<std::uint16_t>{2});
    // The streams that stay are found where they moved to.
    EXPECT_EQ(state.Pid(0x201).Stream_Pos, 0);
    EXPECT_EQ(state.Program(2).Menu_Pos, 0);
    EXPECT_EQ(state.Program(2).Streams_Removed, 1);
    for (const auto& queued : state.Streams_To_Remove)
        EXPECT_TRUE(queued.empty());
}

TEST(MpegTs_Packets, SectionBookkeepingOfTheSkipper)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Section_Recorder sections;
    Stream s;
    // A PAT in two sections of one version, each repeated; the PMT PID follows only the
    // program its PAT names.
    TsWriter::Long_Form form;
    form.Table_Id = 0x00;
    form.Extension = 1;
    form.Last_Section_Number = 1;
    const TsWriter::Bytes entry_1{0x00, 0x01, 0xE1, 0x00};
    const TsWriter::Bytes entry_2{0x00, 0x02, 0xE2, 0x00};
    for (int repeat = 0; repeat < 3; ++repeat) {
        form.Section_Number = 0;
        s.Sections(0, TsWriter::Long_Section(form, entry_1));
        form.Section_Number = 1;
        s.Sections(0, TsWriter::Long_Section(form, entry_2));
        s.Sections(0x100, TsWriter::Pmt(5, 0, 0x1FFF, {}, {{0x02, 0x501, {}}})); // program 5: not followed
        s.Sections(0x200, TsWriter::Pmt(2, 0, 0x1FFF, {}, {{0x02, 0x201, {}}}));
        s.Null_Packets(4);
    }
    s.Null_Packets(16);
    const Ts_Result r = Run_Every_Split(s.Out);
    EXPECT_EQ(r["table 0x00"], "2");
    // Neither section removes the programs of the other.
    EXPECT_EQ(r["program.1.1.Pmt_Pid"], "256");
    EXPECT_EQ(r["program.1.2.Pmt_Pid"], "512");
    EXPECT_EQ(r["table 0x02"], "1"); // program 2's, once
    EXPECT_FALSE(r.Has("program.1.5.Pmt_Seen"));
    EXPECT_EQ(r["pid.256.Table.2.1.Version"], "255"); // awaited, never parsed
    EXPECT_EQ(r["pid.256.Table.2.Closed"], "1");
}

TEST(MpegTs_Packets, PesPidsGivenUpOrNoLongerParsed)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* Name;
        std::uint8_t Stream_Type;
        bool Trust;
        int Scrambled; // payload packets scrambled before a clear PES start
        const char* Scan;
        const char* Sub_Parser;
    } cases[] = {
        // Private sections name no stream kind, nor does a missing registration: with
        // the stream type trusted the PID is given up at its first PES start.
        {"stream type 0x05, trusted", 0x05, true, 0, "001000", "0"},
        {"stream type 0x05, not trusted", 0x05, false, 0, "111010", "1"},
        // Still parsed; the MPEG video parser finds no picture in the zeros, so the PID
        // is also fed until its parser has seen enough.
        {"video, 16 scrambled packets", 0x02, true, 16, "111010", "1"},
        // More than 16: the PID is no longer parsed (its stream is still described).
        {"video, 17 scrambled packets", 0x02, true, 17, "001000", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Stream s;
        s.Sections(0, TsWriter::Pat(1, 0, {{1, 0x100}}));
        s.Sections(0x100, TsWriter::Pmt(1, 0, 0x101, {}, {{c.Stream_Type, 0x101, {}}}));
        for (int i = 0; i < c.Scrambled; ++i)
            s.Packet(0x101, true, {}, Bytes(184, 0x11), 2);
        s.Pes_Packet(0x101, TsWriter::Pes(0xE0, Bytes(400, 0x00), 90000));
        s.Null_Packets(16);
        const Ts_Result r = Run_Every_Split(s.Out, Ts_Factory(), [&c](QuorvintaLib::Options_PerFile& config) {
            config.Apply_Option(u"File_MpegTs_Stream_Type_Trust", c.Trust ? u"1" : u"0");
        });
        EXPECT_EQ(r["pid.257.Scan"], c.Scan);
        EXPECT_EQ(r["pid.257.Sub_Parser"], c.Sub_Parser);
    }
}
