// Seeking in a transport stream: by byte offset, proportion, frame and time through an
// index given as IBI or measured by a nested analysis, the refinement of a time seek
// between two entries and its bounds, and the index written as IBI.
#include "parsers/mpeg_systems/Mpeg_Seek_Test_Support.h"

#include "util/Temp_Folder.h"

using namespace SeekTest;
using QuorvintaLib::File_MpegPs;
using QuorvintaLib::File_MpegTs;

namespace {

// The group of pictures starts of PID 256 of t.ts: the first packet of each, its frame
// number and its decoding time.
const std::vector<Point> T_Ts_Gops = {
    {564, 0, 1400000000},   {31208, 12, 1880000000},  {63732, 24, 2360000000},
    {97008, 36, 2840000000}, {129908, 48, 3320000000},
};

File_MpegTs& Ts(const Seek_Driver& driver) { return static_cast<File_MpegTs&>(*driver.Parser); }
File_MpegPs* Pes(const Seek_Driver& driver, std::uint16_t pid)
{
    return File_MpegTs::Pes_Parser_Of(Ts(driver).Stream_State->Pid(pid));
}

QuorvintaTest::Config_Setup With_Ibi(const WideText& text)
{
    return [text](QuorvintaLib::Options_PerFile& config) { config.Apply_Option(u"File_Ibi", text); };
}

// No frame number handed on: the PES parser's own count stands.
constexpr std::uint64_t Kept = All_Ones - 1;

std::string T_Ts_Path() { return std::string(QUORVINTA_FIXTURES) + "/mpeg_systems/t.ts"; }

} // namespace

TEST(MpegTs_Seek, ThroughAnIndexGivenAsIbi)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes input = TsTest::Fixture("t.ts");
    struct Case {
        const char* Name;
        bool Ticks; // the index stored at 90 kHz
        std::uint64_t Method;
        std::uint64_t Value;
        int Answer;
        std::uint64_t Target;
        std::uint64_t Frame; // handed to the PES parser of PID 256; Kept: none, its own count stands
    } cases[] = {
        {"frame 30", false, QuorvintaLib::Seek_Frame_Number, 30, 1, 63732, 24},
        {"frame 60, beyond the last entry", false, QuorvintaLib::Seek_Frame_Number, 60, 1, 129908, 48},
        {"frame 5, before the second entry", false, QuorvintaLib::Seek_Frame_Number, 5, 1, 564, 0},
        {"2 s", false, QuorvintaLib::Seek_Time_Ns, 2000000000, 1, 31208, 12},
        {"2 s at 90 kHz", true, QuorvintaLib::Seek_Time_Ns, 2000000000, 1, 31208, 12},
        {"byte offset: the entry at or before it", false, QuorvintaLib::Seek_Byte_Offset, 1000, 1, 564, 0},
        {"half the file: the entry at or before it", false, QuorvintaLib::Seek_Permyriad, 5000, 1, 63732, 24},
        {"another method", false, 7, 0, -1, All_Ones, Kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Seek_Driver driver(TsTest::Ts_Factory(), input, With_Ibi(Ibi_Text(256, Index_Stream(T_Ts_Gops, true, c.Ticks))));
        driver.Read(20000);
        ASSERT_NE(Pes(driver, 256), nullptr);
        const std::uint64_t counted = Pes(driver, 256)->Frame_Number;
        EXPECT_EQ(driver.Seek(c.Method, c.Value), c.Answer);
        EXPECT_EQ(driver.Parser->Wanted_Position, c.Target);
        EXPECT_EQ(Pes(driver, 256)->Frame_Number, c.Frame == Kept ? counted : c.Frame);
        if (c.Answer == 1)
            driver.Read(); // and on to the end
    }
}

TEST(MpegTs_Seek, IndexWithoutUsableEntries)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes input = TsTest::Fixture("t.ts");
    // An IBI document whose one stream (256) has no entry.
    Bytes document;
    {
        QuorvintaLib::Ibi_Writer writer;
        Frame_Index one;
        one.Insert(256, Index_Stream({{0, 0, 0}}));
        writer.Add_Index(one);
        const std::string plain = writer.Plain_Document();
        document.assign(plain.begin(), plain.begin() + 27); // the header
        for (std::uint8_t byte : {0x81, 0x84, 0x81, 0x82, 0x41, 0x00}) // Ibi_Stream { Ibi_Stream_Id 256 }
            document.push_back(byte);
    }
    const WideText without_entries =
        WideText::Text_Of_Utf8(QuorvintaLib::Encode_Base64(std::string(document.begin(), document.end())));
    const WideText garbage = WideText::Text_Of_Utf8(QuorvintaLib::Encode_Base64("not an index at all"));
    // Entries beyond the end of the file.
    const WideText beyond = Ibi_Text(256, Index_Stream({{1ull << 40, 0, 0}, {1ull << 41, 12, 480000000}}));
    struct Case {
        const char* Name;
        WideText Ibi;
        std::uint64_t Method;
        int Answer;
    } cases[] = {
        {"a stream without entries, time", without_entries, QuorvintaLib::Seek_Time_Ns, 5},
        {"a stream without entries, frame", without_entries, QuorvintaLib::Seek_Frame_Number, 5},
        {"garbage", garbage, QuorvintaLib::Seek_Time_Ns, 5},
        {"entries beyond the file", beyond, QuorvintaLib::Seek_Frame_Number, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Seek_Driver driver(TsTest::Ts_Factory(), input, With_Ibi(c.Ibi));
        driver.Read(20000);
        EXPECT_EQ(driver.Seek(c.Method, 1000000000), c.Answer);
        driver.Read();
        EXPECT_TRUE(driver.Parser->Is_Done());
    }
}

TEST(MpegTs_Seek, TimeBetweenEntriesIsRefinedWithinItsBounds)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(4); // the events of the transport level
    const Bytes input = TsTest::Fixture("t.ts");
    // The video's parser adds no entry (the stand-in), or adds its own at the PAT before
    // each group of pictures, which the index does not hold.
    // On an index at 90 kHz too: the time sought stays in nanoseconds across the runs.
    // The same in blocks of an odd size.
    for (const std::size_t block : {4096, 997})
    for (const auto& [indexer, ticks] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        SCOPED_TRACE(indexer ? "the parser adds its entries" : "the parser adds none");
        SCOPED_TRACE(ticks ? "at 90 kHz" : "in nanoseconds");
        SCOPED_TRACE(block);
        std::unique_ptr<Gop_Indexer_In_Place> in_place;
        if (indexer)
            in_place = std::make_unique<Gop_Indexer_In_Place>();
        Seek_Driver driver(TsTest::Ts_Factory(), input);
        driver.Read(20000, block);
        // The index, its entries not continuous.
        Ts(driver).Frame_Index.Find_Or_Create(256).Assign(Index_Stream(T_Ts_Gops, false, ticks));
        Ts(driver).Index_Loaded = true;
        driver.Events.Streams.clear();
        driver.Events.Lines.clear();

        EXPECT_EQ(driver.Seek(QuorvintaLib::Seek_Time_Ns, 2000000000), 1);
        EXPECT_EQ(driver.Parser->Wanted_Position, 31208u / 2 + 63732u / 2); // the middle
        EXPECT_TRUE(driver.Config.Demux_Held);
        driver.Read(~std::size_t(0), block);
        // It ended on the entry before the time, with the events flowing again from there:
        // the first is the payload of the packet at 31208, after its adaptation field
        // (the PAT and the PMT just before it were parsed before the seek).
        ASSERT_FALSE(driver.Jumps.empty());
        EXPECT_EQ(driver.Jumps.back(), 31208u);
        EXPECT_LE(driver.Jumps.size(), 1u + QuorvintaLib::Mpeg_Frame_Seek::Max_Bisections
                                           + QuorvintaLib::Mpeg_Frame_Seek::Max_Refinement_Jumps + 1);
        EXPECT_FALSE(driver.Config.Demux_Held);
        ASSERT_FALSE(driver.Events.Lines.empty());
        EXPECT_EQ(driver.Events.Lines.front().rfind("100 ", 0), 0u);
        EXPECT_NE(driver.Events.Lines.front().find("pos=31220 "), std::string::npos) << driver.Events.Lines.front();
    }
}

TEST(MpegTs_Seek, AfterAJumpPesDataWaitsForThePatAndThePmt)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2); // the events of the PES parsers
    const Bytes input = TsTest::Fixture("t.ts");
    TsTest::Section_Recorder sections;
    Seek_Driver driver(TsTest::Ts_Factory(), input, With_Ibi(Ibi_Text(256, Index_Stream(T_Ts_Gops))));
    driver.Read(20000);
    sections.Reset();
    driver.Events.Lines.clear();
    // Just after the PAT at 30832 and the PMT at 31020: the next ones are at 49068.
    EXPECT_EQ(driver.Seek(QuorvintaLib::Seek_Byte_Offset, 31208), 1);
    driver.Read();
    ASSERT_FALSE(driver.Events.Lines.empty());
    const std::string& first = driver.Events.Lines.front();
    const std::uint64_t position = std::stoull(first.substr(first.find("pos=") + 4));
    EXPECT_GT(position, 49256u) << first;
    // Every table is parsed again.
    EXPECT_GE(sections.Count(0x00), 1u);
    EXPECT_GE(sections.Count(0x02), 1u);
}

// ---- Through the analysis instance -------------------------------------------------------

namespace {

struct Pulled {
    std::string Answer;
    std::string First_Event; // the first event after the seek
};

// Opens t.ts for delivery in next-packet mode, seeks once the first packet came, and
// pulls the next packet.
Pulled Seek_Through_Instance(const std::string& file, const char16_t* seek, const WideText& ibi = {})
{
    QuorvintaLib::Quorvinta_Internal instance;
    PsTest::Payload_Collector events;
    events.Register(instance.Config);
    if (!ibi.empty())
        instance.Apply_Option(u"File_Ibi", ibi);
    instance.Apply_Option(u"File_NextPacket", u"1");
    instance.Run_On_Name(WideText::Text_Of_Utf8(file));
    Pulled pulled;
    pulled.Answer = instance.Apply_Option(u"File_Seek", seek).Encode_Utf8();
    const std::size_t before = events.Lines.size();
    for (int pulls = 0; pulls < 1000 && events.Lines.size() == before && (instance.Input_Pull_Packet() & 0x100);
         ++pulls) {
    }
    if (events.Lines.size() > before)
        pulled.First_Event = events.Lines[before];
    return pulled;
}

} // namespace

TEST(MpegTs_Seek, ThroughTheFileSeekOption)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(4);
    // The seek comes right after the recognition, before any PMT was parsed: from the
    // entry on, the PES PIDs are known once the next PAT and PMT passed, and the first
    // event is the payload of the first packet of PID 256 after them (the pairs at
    // 81780 / 81968 and 49068 / 49256).
    const WideText ibi = Ibi_Text(256, Index_Stream(T_Ts_Gops));
    const Pulled frame = Seek_Through_Instance(T_Ts_Path(), u"Frame=30", ibi);
    EXPECT_EQ(frame.Answer, "");
    EXPECT_NE(frame.First_Event.find("pos=82160 "), std::string::npos) << frame.First_Event;
    const Pulled time = Seek_Through_Instance(T_Ts_Path(), u"00:00:02.000", ibi);
    EXPECT_EQ(time.Answer, "");
    EXPECT_NE(time.First_Event.find("pos=49448 "), std::string::npos) << time.First_Event;
    // Without an index, the nested analysis reads the whole input: its index holds every
    // group of pictures (not only the first, where the video parser stops reading
    // pictures once it has described the stream), and the seek lands on frame 24's: at
    // the PAT before it (63356), the first event the payload of the packet after the PMT.
    const Pulled measured = Seek_Through_Instance(T_Ts_Path(), u"Frame=30");
    EXPECT_EQ(measured.Answer, "");
    EXPECT_NE(measured.First_Event.find("pos=63744 "), std::string::npos) << measured.First_Event;
}

TEST(MpegTs_Seek, AudioAloneAsksForAnIndexAndIsMeasuredOnce)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Recording_Nested_In_Place recording;
    // AAC alone: no stream gives the measured index a random-access point. The answer is
    // that an index would serve, not a parse problem; the second seek does not read the
    // input again.
    const std::string file = std::string(QUORVINTA_FIXTURES) + "/seek/ts_aac.ts";
    QuorvintaLib::Quorvinta_Internal instance;
    PsTest::Payload_Collector events;
    events.Register(instance.Config);
    instance.Apply_Option(u"File_NextPacket", u"1");
    instance.Run_On_Name(WideText::Text_Of_Utf8(file));
    for (const char16_t* seek : {u"00:00:01.000", u"Frame=10", u"50%"})
        EXPECT_EQ(instance.Apply_Option(u"File_Seek", seek).Encode_Utf8(), "Feature not supported / IBI file not provided")
            << OrnLib::WideText(seek).Encode_Utf8();
    EXPECT_EQ(Recording_Nested::Names.size(), 1u);
    // The start needs no index.
    EXPECT_EQ(instance.Apply_Option(u"File_Seek", u"0").Encode_Utf8(), "");
}

class MpegTs_Seek_Measured : public Temp_Folder_Test {};

TEST_F(MpegTs_Seek_Measured, TheNestedAnalysisBuildsTheIndexWithSettingsOfItsOwn)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(4);
    Gop_Indexer_In_Place indexer;
    Recording_Nested_In_Place recording;
    // A copy whose name holds a comma measures itself.
    const Bytes input = TsTest::Fixture("t.ts");
    Write_File("news,part1.ts", std::string(input.begin(), input.end()));

    QuorvintaLib::Quorvinta_Internal outside; // reads the process-wide settings
    const WideText speed_before = outside.Apply_Option(u"ParseSpeed_Get", u"");
    const WideText demux_before = outside.Apply_Option(u"Demux_Get", u"");
    std::vector<WideText> during;
    Gop_Indexer::On_Make = [&during] {
        QuorvintaLib::Quorvinta_Internal second;
        during.push_back(second.Apply_Option(u"ParseSpeed_Get", u"") + u"|" + second.Apply_Option(u"Demux_Get", u""));
    };
    const Pulled pulled = Seek_Through_Instance(Native("news,part1.ts"), u"Frame=30");
    EXPECT_EQ(pulled.Answer, "");
    // The measured entry of frame 24 is the PAT before its group of pictures (63356):
    // the PMT follows, and the first event is the payload of the packet after it.
    EXPECT_NE(pulled.First_Event.find("pos=63744 "), std::string::npos) << pulled.First_Event;
    ASSERT_EQ(Recording_Nested::Names.size(), 1u);
    EXPECT_EQ(Recording_Nested::Names[0], Native("news,part1.ts"));
    ASSERT_GE(during.size(), 2u); // the analysis's own parser and the nested one
    for (const WideText& settings : during)
        EXPECT_EQ(settings, speed_before + u"|" + demux_before);
    EXPECT_EQ(outside.Apply_Option(u"ParseSpeed_Get", u""), speed_before);
    EXPECT_EQ(outside.Apply_Option(u"Demux_Get", u""), demux_before);
}

TEST(MpegTs_Seek, IndexWrittenAsIbi)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(1.0f);
    Gop_Indexer_In_Place indexer;
    QuorvintaLib::Quorvinta_Internal instance;
    instance.Apply_Option(u"File_Ibi_Create", u"1");
    ASSERT_EQ(instance.Run_On_Name(WideText::Text_Of_Utf8(T_Ts_Path())), 1u);
    const WideText ibi = instance.Field_By_Name(QuorvintaLib::Stream_General, 0, u"IBI");
    ASSERT_FALSE(ibi.empty());
    const Frame_Index index = Ibi_Index(ibi);
    const Frame_Index_Stream* stream = index.Find(256);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->Dts_Numerator, 90000u);
    EXPECT_EQ(stream->Dts_Denominator, 1u);
    ASSERT_EQ(stream->Entries.size(), 5u);
    // The PAT before each group of pictures, and the times at 90 kHz.
    EXPECT_EQ(stream->Entries[1].StreamOffset, 30832u);
    EXPECT_EQ(stream->Entries[1].FrameNumber, 12u);
    EXPECT_EQ(stream->Entries[1].Dts, 169200u);
}
