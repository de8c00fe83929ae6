// The stream, program, guide and timing fill of the transport-stream parser, from stream
// states set by hand, with sub-parsers that report fixed streams.
#include "parsers/mpeg_systems/Ts_Test_Support.h"

#include "parsers/mpeg_systems/MpegTs_ProgramRecord.h"

using namespace TsTest;
using QuorvintaLib::MpegTs_ProgramRecord;
using QuorvintaLib::StreamCategory;
using QuorvintaLib::Stream_Audio;
using QuorvintaLib::Stream_General;
using QuorvintaLib::Stream_Menu;
using QuorvintaLib::Stream_Text;
using QuorvintaLib::Stream_Video;
using OrnLib::WideText;

namespace {

using Field_List = std::vector<std::pair<const char*, const char16_t*>>;

// A recognised parser holding the streams it is given.
class Fixed_Streams : public File__Analyze {
public:
    // Each listed entry becomes one stream, made in the order given, so positions within a kind
    // count up from 0. An entry with an empty field list still makes a stream, which the scrambled
    // PIDs below rely on.
    Fixed_Streams(QuorvintaLib::Options_PerFile& config,
                  const std::vector<std::pair<StreamCategory, Field_List>>& streams)
    {
        Attach_Stream_Tables(nullptr, &config, nullptr);
        Is_Child = true;
        Feed_Start(1000);
        Confirm_Format();
        for (const auto& [kind, fields] : streams) {
            const std::int32_t position = Create_Stream(kind);
            for (const auto& [name, value] : fields)
                Put_Field_Named(kind, std::uint32_t(position), name, value);
        }
    }
};

// A transport-stream parser whose stream state the test writes.
struct Fill_Run {
    // Config stands before Parser on purpose: the parser and its sub-parsers are given its
    // address, and since members are destroyed in reverse order it outlives them.
    QuorvintaLib::Options_PerFile Config;
    File_MpegTs Parser;

    // Puts the parser in the state of one that has read its program association table, for
    // transport stream 1. The order matters: State() dereferences Stream_State, so that must be
    // made first, and the PID records must be created before Pid() asks for one.
    Fill_Run()
    {
        QuorvintaTest::Ensure_Global_Defaults();
        Parser.Attach_Stream_Tables(nullptr, &Config, nullptr);
        Parser.Feed_Start(1u << 20);
        Parser.Confirm_Format();
        Parser.Stream_State = std::make_unique<MpegTs_StreamState>();
        State().Create_Pid_Records(MpegTs_StreamState::Pid_Count);
        State().Pat_Seen = 1;
        State().Transport_Stream_Id = 1;
    }
    MpegTs_StreamState& State() { return *Parser.Stream_State; }

    // Marks the program as changed, as a newly arrived PMT would. The returned reference lets a
    // test add texts, a clock PID or guide events before it refreshes.
    MpegTs_ProgramRecord& Program(std::uint16_t number, std::uint16_t pmt_pid)
    {
        MpegTs_ProgramRecord& program = State().Program(number);
        program.Pmt_Pid = pmt_pid;
        program.Pmt_Seen = 1;
        program.Changed = 1;
        return program;
    }
    // A PES PID of a program, seen, with an optional sub-parser.
    MpegTs_PidRecord& Pid(std::uint16_t pid, std::uint16_t program, std::uint8_t stream_type,
                          const std::vector<std::pair<StreamCategory, Field_List>>& streams = {})
    {
        // The link is written from both sides: the PID record names its program, and the program
        // lists the PID. Call this once for each pair, because push_back does not look for
        // duplicates.
        MpegTs_PidRecord& record = State().Pid(pid);
        record.Kind = QuorvintaLib::MpegTs_Kind_Pes;
        record.Stream_Type = stream_type;
        record.Pes_Seen = 1;
        record.Fill_Needed = 1;
        record.Program_Numbers.push_back(program);
        State().Program(program).Es_Pids.push_back(pid);
        State().Shown_Pids.insert(pid);
        // Without streams the PID has no sub-parser at all, which differs from a sub-parser that
        // reports a stream without fields.
        if (!streams.empty())
            record.Sub_Parser = std::make_unique<Fixed_Streams>(Config, streams);
        return record;
    }
    // The bits choose which part of the fill is asked for. Programs are the default; timing and
    // guide tests must pass their own bit. Bits are added to the status, so those already set stay
    // set.
    void Refresh(std::uint32_t bits = File_MpegTs::Refresh_Programs)
    {
        Parser.Status |= bits | QuorvintaLib::Status_Changed;
        Parser.Refresh_Streams();
    }
    std::string Field(StreamCategory kind, std::uint32_t position, const char* name) const
    {
        return Parser.Read_Field_Named(kind, position, name).Encode_Utf8();
    }
    std::uint32_t Count(StreamCategory kind) const { return Parser.Count_Items(kind); }
};

} // namespace

// Program 3 is written first and alone, then 1 and 2 have to go in before it. At the end its menu
// stands at position 2, and the Menu_Pos kept in each program record must have followed the moves.
TEST(MpegTs_Fill, MenuStreamsStandInProgramOrder)
{
    Fill_Run run;
    run.Config.Apply_Option(u"File_MpegTs_ForceMenu", u"1");
    // The PMTs of programs 3, 1 and 2 arrive in that order, each refreshed.
    for (const std::uint16_t number : {3, 1, 2}) {
        run.Program(number, std::uint16_t(0x1000 + number));
        run.Pid(std::uint16_t(0x100 + number), number, 0x02);
        // Refreshing inside the loop is the point of the test: one refresh after it would see the
        // three programs together, and no menu would have to be inserted before an existing one.
        run.Refresh();
    }
    ASSERT_EQ(run.Count(Stream_Menu), 3u);
    for (std::uint32_t menu = 0; menu < 3; ++menu) {
        EXPECT_EQ(run.Field(Stream_Menu, menu, "MenuID"), std::to_string(menu + 1));
        EXPECT_EQ(run.State().Program(std::uint16_t(menu + 1)).Menu_Pos, std::int32_t(menu));
        // The list holds PIDs in decimal: program 1 has PID 0x101, so menu 0 shows 257.
        EXPECT_EQ(run.Field(Stream_Menu, menu, "List"), std::to_string(0x101 + menu));
    }
}

TEST(MpegTs_Fill, StreamIdentifiers)
{
    Fill_Run run;
    run.Program(1, 0x100);
    // Two streams from one PID, with their own IDs.
    run.Pid(4352, 1, 0x06,
            {{Stream_Audio, {{"ID", u"189"}, {"ID/String", u"189 (0xBD)"}}},
             {Stream_Audio, {{"ID", u"190"}, {"ID/String", u"190 (0xBE)"}}}});
    // A stereoscopic pair: the dependent view is described with its base view.
    run.Pid(4113, 1, 0x1B, {{Stream_Video, {{"Format", u"AVC"}, {"Format_Profile", u"High"}}}}).Linked_Pid = 4114;
    // The two records name each other through Linked_Pid. Each has its own video stream, yet the
    // pair must give a single one, so with PID 481 the video count is 2.
    run.Pid(4114, 1, 0x20, {{Stream_Video, {{"Format", u"AVC"}, {"Format_Profile", u"Stereo High"}}}}).Linked_Pid =
        4113;
    // Video with captions: the captions become a Text stream of their own.
    run.Pid(481, 1, 0x02,
            {{Stream_Video, {{"Format", u"MPEG Video"}}},
             {Stream_Text, {{"ID", u"224-1"}, {"Format", u"EIA-608"}, {"MuxingMode", u"A/53"}}}});
    // A scrambled PID and one of a known conditional-access system.
    run.Pid(600, 1, 0x03, {{Stream_Audio, {}}}).Scrambled_Count = 17;
    // No scrambled packets are counted here: the system identifier alone must give the name, where
    // PID 600 gets only the general word.
    run.Pid(601, 1, 0x03, {{Stream_Audio, {}}}).Ca_System_Id = 0x0602;
    run.Refresh();
    // A second refresh of every PID (their parsers changed) keeps the same fields.
    for (std::uint16_t pid : {4352, 4113, 481, 600, 601})
        run.State().Pid(pid).Parser_Changed = 1;
    // The fields are already in place now. An identifier built from the written one instead of the
    // sub-parser's would grow, for example to 4352-4352-189.
    run.Refresh();

    // The streams come in PID order: 481, 600, 601, 4113, 4352.
    ASSERT_EQ(run.Count(Stream_Audio), 4u);
    EXPECT_EQ(run.Field(Stream_Audio, 0, "Encryption"), "Encrypted");
    EXPECT_EQ(run.Field(Stream_Audio, 1, "Encryption"), "Irdeto");
    // The PID goes before the sub-parser's own ID, joined by a hyphen: 4352 and 189 give 4352-189.
    // The string form joins the two string forms in the same way.
    EXPECT_EQ(run.Field(Stream_Audio, 2, "ID"), "4352-189");
    EXPECT_EQ(run.Field(Stream_Audio, 2, "ID/String"), "4352 (0x1100)-189 (0xBD)");
    EXPECT_EQ(run.Field(Stream_Audio, 3, "ID"), "4352-190");
    EXPECT_EQ(run.Field(Stream_Audio, 3, "MenuID"), "1");
    ASSERT_EQ(run.Count(Stream_Video), 2u);
    EXPECT_EQ(run.Field(Stream_Video, 0, "ID"), "481");
    // The dependent view is named first although its PID is the higher one, and the profiles below
    // follow the same order.
    EXPECT_EQ(run.Field(Stream_Video, 1, "ID"), "4114 / 4113");
    EXPECT_EQ(run.Field(Stream_Video, 1, "ID/String"), "4114 (0x1012) / 4113 (0x1011)");
    EXPECT_EQ(run.Field(Stream_Video, 1, "Format_Profile"), "Stereo High / High");
    ASSERT_EQ(run.Count(Stream_Text), 1u);
    // Here the sub-parser's ID is not kept whole: in 224-1 the part before the hyphen gives way to
    // the PID, leaving 481-1.
    EXPECT_EQ(run.Field(Stream_Text, 0, "ID"), "481-1");
    EXPECT_EQ(run.Field(Stream_Text, 0, "ID/String"), "481 (0x1E1)-1");
    EXPECT_EQ(run.Field(Stream_Text, 0, "MuxingMode_MoreInfo"), "Muxed in Video #1");
    EXPECT_EQ(run.Field(Stream_Text, 0, "MenuID"), "1");
}

// The caption stream reports neither a duration nor a muxing mode. It must take the duration of
// 2000 from the video beside it and still say which video carries it, counted from 1.
TEST(MpegTs_Fill, CaptionsOfTheFirstVideo)
{
    Fill_Run run;
    run.Program(1, 0x100);
    run.Pid(481, 1, 0x02,
            {{Stream_Video, {{"Format", u"MPEG Video"}, {"Duration", u"2000"}}},
             {Stream_Text, {{"ID", u"224-1"}, {"Format", u"EIA-608"}}}});
    run.Refresh();
    ASSERT_EQ(run.Count(Stream_Text), 1u);
    EXPECT_EQ(run.Field(Stream_Text, 0, "ID"), "481-1");
    EXPECT_EQ(run.Field(Stream_Text, 0, "MuxingMode_MoreInfo"), "Muxed in Video #1");
    EXPECT_EQ(run.Field(Stream_Text, 0, "Duration"), "2000");
}

// The PID has no sub-parser, so its Text streams come only from the sub-stream infos. Page 888 is
// entered before page 100, but the streams must come in ascending page order.
TEST(MpegTs_Fill, SubStreamsOfAPidWithoutStream)
{
    Fill_Run run;
    run.Program(1, 0x100);
    MpegTs_PidRecord& teletext = run.Pid(259, 1, 0x06);
    teletext.Sub_Stream_Infos[888][u"Language"] = u"deu";
    teletext.Sub_Stream_Infos[100][u"Language"] = u"fra";
    run.Refresh();
    run.Refresh(); // the pages are not made twice
    ASSERT_EQ(run.Count(Stream_Text), 2u);
    EXPECT_EQ(run.Field(Stream_Text, 0, "ID"), "259-100");
    EXPECT_EQ(run.Field(Stream_Text, 1, "ID"), "259-888");
    EXPECT_EQ(run.Field(Stream_Text, 1, "ID/String"), "259 (0x103)-888");
    // The three-letter code deu is expected back in its two-letter form.
    EXPECT_EQ(run.Field(Stream_Text, 1, "Language"), "de");
    EXPECT_EQ(run.Field(Stream_Text, 1, "MenuID"), "1");
}

// PID 258 is an ordinary member of the program's PID list; only the KLVA_PID text, which holds the
// number in decimal, keeps it out of the menu's list.
TEST(MpegTs_Fill, KlvPidsAreNotListed)
{
    Fill_Run run;
    run.Program(1, 0x100).Infos[u"KLVA_PID"] = u"258";
    run.Pid(256, 1, 0x02);
    run.Pid(258, 1, 0x06);
    run.Refresh();
    ASSERT_EQ(run.Count(Stream_Menu), 1u); // the program has texts
    EXPECT_EQ(run.Field(Stream_Menu, 0, "List"), "256");
    EXPECT_EQ(run.Field(Stream_Menu, 0, "KLVA_PID"), "258");
    // Refreshed again, with the texts already written: still left out.
    run.State().Program(1).Changed = 1;
    run.Refresh();
    EXPECT_EQ(run.Field(Stream_Menu, 0, "List"), "256");
}

// No commercial name is set for General by hand: it has to come from the video stream, here beside
// MPEG audio Layer 2 at 384000.
TEST(MpegTs_Fill, HdvNaming)
{
    Fill_Run run;
    run.Program(1, 0x100);
    run.Pid(256, 1, 0x02, {{Stream_Video, {{"Format", u"MPEG Video"}, {"Format_Commercial_IfAny", u"HDV 1080i"}}}});
    run.Pid(257, 1, 0x03,
            {{Stream_Audio,
              {{"Format", u"MPEG Audio"}, {"Format_Version", u"Version 1"}, {"Format_Profile", u"Layer 2"},
               {"BitRate", u"384000"}}}});
    run.Refresh();
    EXPECT_EQ(run.Field(Stream_General, 0, "Format_Commercial_IfAny"), "HDV 1080i");
}

TEST(MpegTs_Fill, DurationFromClockReferencesAcrossAWrap)
{
    Fill_Run run;
    run.Program(1, 0x100).Pcr_Pid = 256;
    MpegTs_PidRecord& pcr = run.Pid(256, 1, 0x02);
    run.State().Pcr_Pid_Users[256] = 1;
    pcr.Is_Pcr_Pid = 1;
    // Clock references count at 27 MHz and wrap at 300 times 2 to the 33rd. The first lies one
    // second before the wrap and the last one second after it, so the duration is 2 s, given as
    // 2000 ms. The 250000 bytes between them are 2000000 bits, hence 1000000 bits per second.
    pcr.First_Pcr = (300ull << 33) - 27000000;
    pcr.First_Pcr_Offset = 188;
    pcr.Last_Pcr = 27000000;
    pcr.Last_Pcr_Offset = 188 + 250000;
    pcr.Pcr_Changed = 1;
    run.Refresh(File_MpegTs::Refresh_Timing);
    EXPECT_EQ(run.Field(Stream_General, 0, "Duration"), "2000.000000");
    EXPECT_EQ(run.Field(Stream_General, 0, "OverallBitRate"), "1000000");

    // An offset that does not lie after the first one gives no bit rate.
    pcr.Last_Pcr = 2 * 27000000;
    // The last clock value is now two seconds past the wrap, making 3 s in all, while its offset
    // of 100 lies before the first one at 188.
    pcr.Last_Pcr_Offset = 100;
    pcr.Pcr_Changed = 1;
    // The rate from the first refresh is removed, since the check for an empty field could not
    // otherwise tell a value left over from one newly written.
    run.Parser.Erase_Field_Named(Stream_General, 0, "OverallBitRate");
    run.Refresh(File_MpegTs::Refresh_Timing);
    EXPECT_EQ(run.Field(Stream_General, 0, "Duration"), "3000.000000");
    EXPECT_EQ(run.Field(Stream_General, 0, "OverallBitRate"), "");
}

TEST(MpegTs_Fill, AtscGuideOfTheTransport)
{
    Fill_Run run;
    auto& transport = run.State().Current_Transport();
    transport.Source_Id_Known = 1;
    // This number is the key under which the event is stored in Atsc_Epg below; it ties the guide
    // to the transport.
    transport.Source_Id = 5;
    run.State().Gps_Utc_Offset = 18;
    QuorvintaLib::MpegTs_EpgEvent event;
    event.Start_Time = 1000000000;
    event.Title = u"News";
    event.Duration = u"00:30:00";
    event.Texts[1] = u"Today";
    run.State().Atsc_Epg[5].Events[0x100][1] = event;
    run.Refresh(File_MpegTs::Refresh_Epg);
    // Start times count seconds from the GPS epoch, 1980-01-06. A thousand million seconds later
    // is 01:46:40 on 2011-09-14, and taking off the offset of 18 gives 01:46:22. Parts without a
    // value keep their place between the slashes.
    EXPECT_EQ(run.Field(Stream_General, 0, "UTC 2011-09-14 01:46:22"), "News / Today /  /  / 00:30:00 / ");
    EXPECT_NE(run.Field(Stream_General, 0, "EPG_Positions_Begin"), "");
    EXPECT_NE(run.Field(Stream_General, 0, "EPG_Positions_End"), "");
}

TEST(MpegTs_Fill, DvbGuideOfAProgram)
{
    Fill_Run run;
    // (With one program, the guide of a program is written when that program has texts
    // or a guide, or with the option; the option keeps it written once emptied.)
    run.Config.Apply_Option(u"File_MpegTs_ForceMenu", u"1");
    MpegTs_ProgramRecord& program = run.Program(1, 0x100);
    // The events differ only in their name, so the name in the result tells which table it came
    // from.
    auto event = [](const char16_t* name) {
        QuorvintaLib::MpegTs_DvbEvent e;
        e.Start_Time = u"UTC 2020-01-01 10:00:00";
        e.Name = name;
        e.Duration = u"01:00:00";
        e.Running_Status = u"running";
        return e;
    };
    // The schedule (0x50) and the present/following table (0x4E) name the same start.
    program.Dvb_Epg[0x50][7] = event(u"eng:Schedule");
    // Fields are named by start time, so both events claim the same one. The entry of table 0x4E
    // must win, although the schedule has a lower event number and was entered first.
    program.Dvb_Epg[0x4E][9] = event(u"eng:Now");
    program.Epg_Changed = 1;
    run.Refresh(File_MpegTs::Refresh_Epg);
    ASSERT_EQ(run.Count(Stream_Menu), 1u);
    EXPECT_EQ(run.Field(Stream_Menu, 0, "UTC 2020-01-01 10:00:00"), "eng:Now /  /  /  / 01:00:00 / running");
    EXPECT_NE(run.Field(Stream_Menu, 0, "Chapters_Pos_Begin"), "");

    // The guide emptied: its fields and both positions go.
    program.Dvb_Epg.clear();
    // The flag is set again with the guide now empty, so that the refresh has a change to act on
    // and takes the old fields away.
    program.Epg_Changed = 1;
    run.Refresh(File_MpegTs::Refresh_Epg);
    EXPECT_EQ(run.Field(Stream_Menu, 0, "UTC 2020-01-01 10:00:00"), "");
    EXPECT_EQ(run.Field(Stream_Menu, 0, "Chapters_Pos_Begin"), "");
    EXPECT_EQ(run.Field(Stream_Menu, 0, "Chapters_Pos_End"), "");
}
