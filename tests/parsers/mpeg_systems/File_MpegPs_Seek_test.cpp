// Seeking in a program stream: by byte offset, proportion, frame and time through an
// index of its video stream given as IBI, the answers of the program stream, and the
// refinement of a time seek between two entries within its bounds.
#include "parsers/mpeg_systems/Mpeg_Seek_Test_Support.h"
#include "engine/Seek_Test_Support.h"

#include <algorithm>

using namespace SeekTest;
using QuorvintaLib::File_MpegPs;

namespace {

// The group of pictures starts of stream 0xE0 of p.mpg: the pack that holds each, its
// frame number and its decoding time.
const std::vector<Point> P_Mpg_Gops = {
    {0, 0, 500000000},         {26624, 12, 940000000},   {59392, 24, 1380000000},
    {96256, 36, 1900000000},   {135168, 48, 2420000000},
};

File_MpegPs& Ps(const Seek_Driver& driver) { return static_cast<File_MpegPs&>(*driver.Parser); }

// The frame number handed on for the video: taken by its parser, or waiting for it.
std::uint64_t Handed_Frame(const Seek_Driver& driver)
{
    File_MpegPs& parser = Ps(driver);
    const QuorvintaLib::MpegPs_StreamRecord* record = parser.Tables ? parser.Tables->Streams.Find(0xE0) : nullptr;
    if (record && !record->Parsers.empty() && record->Parsers.front())
        return record->Parsers.front()->Frame_Number;
    const auto pending = parser.Pending_Frame_Numbers.find(0xE0);
    return pending == parser.Pending_Frame_Numbers.end() ? All_Ones : pending->second;
}

// No frame number handed on: the video parser's own count stands.
constexpr std::uint64_t Kept = All_Ones - 1;

QuorvintaTest::Config_Setup With_Ibi(const WideText& text)
{
    return [text](QuorvintaLib::Options_PerFile& config) { config.Apply_Option(u"File_Ibi", text); };
}

} // namespace

TEST(MpegPs_Seek, ThroughAnIndexGivenAsIbi)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes input = TsTest::Fixture("p.mpg");
    struct Case {
        const char* Name;
        bool Ticks; // the index stored at 90 kHz
        std::uint64_t Method;
        std::uint64_t Value;
        std::uint64_t Stream_Id;
        int Answer;
        std::uint64_t Target;
        std::uint64_t Frame; // handed on; Kept: none, the video parser keeps the frame it counted
    } cases[] = {
        {"frame 30", false, QuorvintaLib::Seek_Frame_Number, 30, All_Ones, 1, 59392, 24},
        {"frame 24 exactly", false, QuorvintaLib::Seek_Frame_Number, 24, 0xE0, 1, 59392, 24},
        {"frame 60, beyond the last entry", false, QuorvintaLib::Seek_Frame_Number, 60, All_Ones, 2, All_Ones, Kept},
        {"2 s", false, QuorvintaLib::Seek_Time_Ns, 2000000000, All_Ones, 1, 96256, 36},
        {"2 s at 90 kHz", true, QuorvintaLib::Seek_Time_Ns, 2000000000, All_Ones, 1, 96256, 36},
        {"3 s, beyond the last entry", false, QuorvintaLib::Seek_Time_Ns, 3000000000, All_Ones, 2, All_Ones, Kept},
        {"a stream without entries", false, QuorvintaLib::Seek_Time_Ns, 0, 0xC0, 5, All_Ones, Kept},
        {"byte offset: the entry at or before it", false, QuorvintaLib::Seek_Byte_Offset, 1000, All_Ones, 1, 0, 0},
        {"half the file: the entry at or before it", false, QuorvintaLib::Seek_Permyriad, 5000, All_Ones, 1, 59392, 24},
        {"another method", false, 7, 0, All_Ones, -1, All_Ones, Kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Seek_Driver driver(PsTest::Ps_Factory(), input, With_Ibi(Ibi_Text(0xE0, Index_Stream(P_Mpg_Gops, true, c.Ticks))));
        driver.Read(20000);
        const std::uint64_t counted = Handed_Frame(driver);
        EXPECT_EQ(driver.Seek(c.Method, c.Value, c.Stream_Id), c.Answer);
        EXPECT_EQ(driver.Parser->Wanted_Position, c.Target);
        EXPECT_EQ(Handed_Frame(driver), c.Frame == Kept ? counted : c.Frame);
        driver.Read(); // and on to the end
        EXPECT_TRUE(driver.Parser->Is_Done());
    }
}

TEST(MpegPs_Seek, MeasuredIndex)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Without a name the nested analysis opens nothing: 0, and the index is tried again
    // at the next seek.
    const Bytes input = TsTest::Fixture("p.mpg");
    Seek_Driver driver(PsTest::Ps_Factory(), input);
    driver.Read(20000);
    EXPECT_EQ(driver.Seek(QuorvintaLib::Seek_Frame_Number, 10), 0);
    EXPECT_FALSE(Ps(driver).Index_Loaded);
    // On the file, the measuring run reads the whole input: its index reaches the last
    // GOP (I pictures every 12 of the 50 frames), so that a frame inside the stream is
    // served from the entry at or before it and only one past its end is refused.
    QuorvintaLib::Quorvinta_Internal instance;
    PsTest::Payload_Collector events; // so that the parse pauses, its parser kept
    events.Register(instance.Config);
    instance.Apply_Option(u"File_NextPacket", u"1");
    instance.Run_On_Name(WideText::Text_Of_Utf8(std::string(QUORVINTA_FIXTURES) + "/mpeg_systems/p.mpg"));
    EXPECT_EQ(instance.Apply_Option(u"File_Seek", u"Frame=10").Encode_Utf8(), "");
    EXPECT_EQ(instance.Apply_Option(u"File_Seek", u"Frame=49").Encode_Utf8(), "");
    EXPECT_EQ(instance.Apply_Option(u"File_Seek", u"Frame=50").Encode_Utf8(), "Invalid value");
    EXPECT_EQ(instance.Apply_Option(u"File_Seek", u"00:00:10.000").Encode_Utf8(), "Invalid value");
    EXPECT_EQ(instance.Apply_Option(u"File_Seek", u"Frame=0").Encode_Utf8(), "");
}

TEST(MpegPs_Seek, TimeBetweenEntriesIsRefinedWithinItsBounds)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    const Bytes input = TsTest::Fixture("p.mpg");
    // The video's parser adds no entry (the stand-in), or adds its own at each group of
    // pictures, in order from where the reading starts.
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
        Seek_Driver driver(PsTest::Ps_Factory(), input);
        driver.Read(20000, block);
        Ps(driver).Frame_Index.Find_Or_Create(0xE0).Assign(Index_Stream(P_Mpg_Gops, false, ticks));
        Ps(driver).Index_Loaded = true;
        driver.Events.Lines.clear();

        EXPECT_EQ(driver.Seek(QuorvintaLib::Seek_Time_Ns, 1000000000), 1);
        EXPECT_EQ(driver.Parser->Wanted_Position, 26624u / 2 + 59392u / 2); // the middle
        EXPECT_TRUE(driver.Config.Demux_Held);
        driver.Read(~std::size_t(0), block);
        // It ended on the entry before the time, with the events flowing again from there
        // (a parse that had not yet populated then jumps on to its end window).
        const auto ended = std::find(driver.Jumps.begin(), driver.Jumps.end(), 26624u);
        ASSERT_NE(ended, driver.Jumps.end()) << ::testing::PrintToString(driver.Jumps);
        for (auto later = ended + 1; later != driver.Jumps.end(); ++later)
            EXPECT_GE(*later, input.size() / 2) << ::testing::PrintToString(driver.Jumps);
        EXPECT_LE(driver.Jumps.size(), 1u + QuorvintaLib::Mpeg_Frame_Seek::Max_Bisections
                                           + QuorvintaLib::Mpeg_Frame_Seek::Max_Refinement_Jumps + 1);
        EXPECT_FALSE(driver.Config.Demux_Held);
        ASSERT_FALSE(driver.Events.Lines.empty());
        const std::string& first = driver.Events.Lines.front();
        const std::uint64_t position = std::stoull(first.substr(first.find("pos=") + 4));
        EXPECT_GE(position, 26624u) << first;
        EXPECT_LT(position, 26624u + 2048u) << first; // in the pack of the entry
        EXPECT_TRUE(driver.Parser->Is_Done());
    }
}

// ffmpeg's MPEG-2 program stream names no stream type: a video stream met first after a
// jump begins with the tail of the picture before the I picture, whose slice start codes
// (0x20 to 0x24 for the lower rows of 576 lines) pass for MPEG-4 Visual headers. Seeked
// before any pull, the stream keeps the codec the measuring run found; a frame inside
// the stream lands on the I picture at or before it, one past its last frame is refused.
TEST(MpegPs_Seek, FrameSeekBeforeAnyPullLandsOnTheIPictureAtOrBefore)
{
    const std::string path = std::string(QUORVINTA_FIXTURES) + "/seek/ps.mpg";
    const struct {
        const char16_t* Seek;
        const char* Answer;
        std::uint64_t Position, Ordinal; // of the first video frame delivered
    } cases[] = {
        {u"Frame=30", "", 481985, 30},
        {u"Frame=44", "", 524353, 40},
        {u"Frame=74", "", 651829, 70},
        {u"Frame=75", "Invalid value", 46, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideText(c.Seek).Encode_Utf8());
        const Seek_Test::Seek_Run run = Seek_Test::Seek_And_Pull(path, c.Seek);
        EXPECT_EQ(run.Answer, c.Answer);
        std::vector<Seek_Test::Frame> all = run.Before;
        all.insert(all.end(), run.After.begin(), run.After.end());
        const std::vector<Seek_Test::Frame> video = Seek_Test::Of_Stream(all, "224");
        ASSERT_FALSE(video.empty());
        EXPECT_EQ(video[0].Position, c.Position);
        EXPECT_EQ(video[0].Ordinal, c.Ordinal);
        EXPECT_TRUE(video[0].Sync());
    }
}

// In ps.mpg the I picture of frame 60 starts in a packet without time stamps (its
// sequence header in the packet of the B picture before it), and the P picture of frame
// 67 is the second picture of a packet whose time stamp is the B picture's before it.
// Both are timed from the pictures before them: one frame after their decoding order
// predecessor, shown as their temporal_reference places them, as ffprobe shows them;
// a seek landing on frame 60 stamps it and what follows as the run without a seek does.
TEST(MpegPs_Seek, PicturesWithoutTimeStampsAreTimedByTheirPlaceInTheGroup)
{
    const std::string path = std::string(QUORVINTA_FIXTURES) + "/seek/ps.mpg";
    const std::vector<Seek_Test::Frame> plain = Seek_Test::Of_Stream(Seek_Test::Seek_And_Pull(path, nullptr).After, "224");
    ASSERT_EQ(plain.size(), 75u);
    const struct {
        std::size_t Frame;
        std::uint64_t Position, Show, Decode;
    } timed[] = {
        {59, 606348, 2860000000, 2860000000}, // B, its own time stamp
        {60, 608238, 2940000000, 2900000000}, // I, temporal_reference 0
        {61, 621543, 3060000000, 2940000000}, // P, its own time stamps
        {67, 640878, 3300000000, 3180000000}, // P, temporal_reference 9
        {68, 646144, 3220000000, 3220000000}, // B, its own time stamp
    };
    for (const auto& t : timed) {
        SCOPED_TRACE(t.Frame);
        EXPECT_EQ(plain[t.Frame].Position, t.Position);
        EXPECT_EQ(plain[t.Frame].Show, t.Show);
        EXPECT_EQ(plain[t.Frame].Decode, t.Decode);
    }

    for (const char16_t* seek : {u"90%", u"00:00:03.170", u"Frame=67", u"624780"}) {
        SCOPED_TRACE(WideText(seek).Encode_Utf8());
        const Seek_Test::Seek_Run run = Seek_Test::Seek_And_Pull(path, seek);
        EXPECT_EQ(run.Answer, "");
        const std::vector<Seek_Test::Frame> after = Seek_Test::Of_Stream(run.After, "224");
        EXPECT_EQ(after, std::vector<Seek_Test::Frame>(plain.begin() + 60, plain.end()));
    }
}

// I pictures whose packet has no time stamp are shown after their decoding by the
// reordering delay the stream's own stamps measured (a whole number of frames), and
// after a landing on one by one frame: both come to the same nanosecond at 29.97, where
// three rounded frame durations would make 100100001 ns.
TEST(MpegPs_Seek, ReorderingDelayOfWholeFramesGivesTheSameShowTimeAfterALanding)
{
    const std::string path = std::string(QUORVINTA_FIXTURES) + "/seek/ps_ac3_low.vob";
    const std::vector<Seek_Test::Frame> plain = Seek_Test::Of_Stream(Seek_Test::Seek_And_Pull(path, nullptr).After, "224");
    ASSERT_EQ(plain.size(), 60u);
    const struct {
        const char16_t* Seek;
        std::size_t Landing; // an I picture whose packet has no time stamp
    } seeks[] = {{u"Frame=30", 28}, {u"93150", 28}, {u"Frame=54", 43}};
    for (const auto& s : seeks) {
        SCOPED_TRACE(WideText(s.Seek).Encode_Utf8());
        const Seek_Test::Seek_Run run = Seek_Test::Seek_And_Pull(path, s.Seek);
        EXPECT_EQ(run.Answer, "");
        const std::vector<Seek_Test::Frame> after = Seek_Test::Of_Stream(run.After, "224");
        EXPECT_EQ(after, std::vector<Seek_Test::Frame>(plain.begin() + std::ptrdiff_t(s.Landing), plain.end()));
    }
}
