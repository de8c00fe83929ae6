// Regression tests of faults once found in the parse pass, in child feeding and in the
// frame times; each test is named after the fault it pins.
#include <gtest/gtest.h>

#include "Scripted_Parser.h"
#include "framework/File__MultipleParsing.h"

#include <algorithm>

using namespace QuorvintaTest;
using namespace QuorvintaLib;

namespace {

std::vector<std::uint8_t> Zeros(std::size_t n) { return std::vector<std::uint8_t>(n, 0); }

// A parser with its own configuration and event log, for parser classes derived from
// Scripted_Parser.
template <class Parser> struct Own_Fixture {
    Options_PerFile Config;
    Event_Log Log;
    Parser P;
    Own_Fixture()
    {
        Ensure_Global_Defaults();
        Register_Log(Config, Log);
        P.Attach_Stream_Tables(nullptr, &Config, nullptr);
    }
};

// Records the input position (and window) of every element body it reads.
class Body_Log_Parser : public Scripted_Parser {
public:
    std::string Bodies;
    std::string Windows;
    Body_Log_Parser()
    {
        Element_Body = [](Scripted_Parser& p) {
            auto& self = static_cast<Body_Log_Parser&>(p);
            self.Bodies += std::to_string(p.Buffer_Start + p.Parse_Offset) + " ";
            self.Windows += std::to_string(p.Buffer_Start + p.Parse_Offset) + ":" + std::to_string(p.Element_Length) + " ";
        };
    }
};

std::string Bodies_Of(const File__Analyze& parser)
{
    return "bodies=" + static_cast<const Body_Log_Parser&>(parser).Bodies + "\n";
}

} // namespace

// ---- The element stack -------------------------------------------------------------------

// A jump to the input end while a resume point is saved rebuilds the stack at once; the
// element step that asked for it used to go on with entries below the rebuilt level
// (index Level - 2 with Level 1).
TEST(ResumePoint, JumpToTheEndInsideAnElementStepLeavesTheRebuiltStackAlone)
{
    struct Resuming_Parser : Scripted_Parser {
        bool Return_After_End() override { return true; }
    };
    for (const bool from_body : {false, true}) {
        SCOPED_TRACE(from_body ? "from the body" : "from the header");
        Own_Fixture<Resuming_Parser> f;
        f.P.File_Header_Read = [](Scripted_Parser& p) {
            p.Confirm_Format();
            p.Save_Resume_Point(); // at level 1, position 0
        };
        int headers = 0;
        std::vector<std::string> seen;
        f.P.Element_Header = [&](Scripted_Parser& p) {
            p.Pass_Bytes_Strict(2);
            p.Set_Element_Total_Size(10);
            seen.push_back(std::to_string(p.Input_Position()) + "@" + std::to_string(p.Level));
            if (headers++ == 1 && !from_body)
                p.Jump_To_Offset_From_End(0); // seen enough: to the end, which resumes
        };
        int bodies = 0;
        f.P.Element_Body = [&](Scripted_Parser& p) {
            if (bodies++ == 1 && from_body)
                p.Jump_To_Offset_From_End(0);
        };
        f.P.Feed_Start(100);
        f.P.Feed_Bytes(Zeros(100).data(), 100);
        // Two headers at level 2 (input, element, header), then the resumed level 1
        // holds every element again from position 0.
        ASSERT_EQ(seen.size(), 12u);
        EXPECT_EQ(seen[0], "0@2");
        EXPECT_EQ(seen[1], "10@2");
        for (std::size_t i = 2; i < seen.size(); ++i)
            EXPECT_EQ(seen[i], std::to_string((i - 2) * 10) + "@3");
        EXPECT_TRUE(f.P.Is_Done());
        EXPECT_EQ(f.P.Level, 0u);
    }
}

// ---- Skips and counts --------------------------------------------------------------------

// A size that runs past the input end used to count the missing bytes as parsed: the
// byte count, "StreamSize" and End_Event went past the file size.
TEST(Jumps, ElementSizeBeyondTheInputCountsOnlyTheBytesThatExist)
{
    Global_Settings_Guard settings;
    settings.With_Parse_Speed(1.0f);
    const auto make = [] {
        auto p = std::make_unique<Scripted_Parser>();
        p->Is_Elementary = true;
        p->Wait_For_Whole_Element = false;
        p->File_Header_Read = [](Scripted_Parser& q) {
            q.Confirm_Format();
            q.Create_Stream(Stream_Video);
            q.Set_Element_Total_Size(100000); // the header claims far more than the file holds
        };
        p->Element_Header = [](Scripted_Parser& q) {
            q.Pass_Bytes_Strict(4);
            q.Set_Element_Total_Size(400);
        };
        return p;
    };
    const Feed_Result whole = Expect_Same_For_Every_Split(make, Zeros(1000));
    EXPECT_EQ(whole.Bytes_Parsed, 1000u);
    EXPECT_NE(whole.Streams.find("StreamSize = 1000\n"), std::string::npos) << whole.Streams;
    EXPECT_NE(whole.Events.find("end 1000\n"), std::string::npos) << whole.Events;
}

// A conclusion inside a pass wrote "StreamSize" before the pass had counted its own
// bytes: 1000 for the whole input, 996 in 250-byte blocks.
TEST(StreamSize, ConclusionInsideAPassCountsTheBytesThePassReached)
{
    Global_Settings_Guard settings;
    settings.With_Parse_Speed(1.0f);
    const auto make = [] {
        auto p = std::make_unique<Scripted_Parser>();
        p->Is_Elementary = true;
        p->Wait_For_Whole_Element = false;
        p->File_Header_Read = [](Scripted_Parser& q) {
            q.Confirm_Format();
            q.Create_Stream(Stream_Video);
        };
        p->Element_Header = [](Scripted_Parser& q) {
            q.Pass_Bytes_Strict(4);
            q.Set_Element_Total_Size(350); // the last one ends at the input end
        };
        return p;
    };
    const Feed_Result whole = Expect_Same_For_Every_Split(make, Zeros(1000));
    EXPECT_NE(whole.Streams.find("StreamSize = 1000\n"), std::string::npos) << whole.Streams;
    EXPECT_EQ(Feed_In_Blocks(make, Zeros(1000), 250).Text(), whole.Text());
}

// An input that cannot seek kept the bytes after the header of a skipped element, so
// its body was parsed as further elements and the byte count grew past the input.
TEST(NotSeekable, ForwardJumpSkipsTheBodyInsteadOfParsingIt)
{
    for (const std::size_t block : {std::size_t(100), std::size_t(7), std::size_t(900)}) {
        SCOPED_TRACE("blocks of " + std::to_string(block));
        Own_Fixture<Scripted_Parser> f;
        f.Config.Write_IsSeekable(false);
        f.P.Wait_For_Whole_Element = false;
        f.P.File_Header_Read = [](Scripted_Parser& q) { q.Confirm_Format(); };
        std::string starts;
        f.P.Element_Header = [&](Scripted_Parser& q) {
            q.Pass_Bytes_Strict(4);
            q.Set_Element_Total_Size(300);
            if (q.Current_Element_Is_Sound()) // a header cut by the block end is read again
                starts += std::to_string(q.Input_Position()) + " ";
        };
        const std::vector<std::uint8_t> bytes = Zeros(900);
        f.P.Feed_Start(bytes.size());
        for (std::size_t i = 0; i < bytes.size() && !f.P.Is_Done(); i += block) {
            f.P.Feed_Bytes(bytes.data() + i, std::min(block, bytes.size() - i));
            if (f.P.Jump_Pending()) {
                // What the analysis instance does for an input that cannot seek.
                f.P.Populate_Streams();
                f.P.Wanted_Position = All_Ones;
            }
        }
        f.P.Feed_End();
        EXPECT_EQ(starts, "0 300 600 ");
        EXPECT_EQ(f.P.Bytes_Parsed, 900u);
    }
}

// A child (whose jumps its parent drops) read an element that runs past its slice again
// from the header with every slice: its body ran once per slice on a growing window.
TEST(Children, ElementPastTheSliceIsReadOnceAndItsRestSkipped)
{
    const auto run = [](std::size_t slice, std::uint64_t gap) {
        Parser_Fixture f;
        Scripted_Parser& parent = *f;
        Body_Log_Parser child;
        child.Wait_For_Whole_Element = false;
        child.File_Header_Read = [](Scripted_Parser& q) { q.Confirm_Format(); };
        child.Element_Header = [](Scripted_Parser& q) { q.Set_Element_Total_Size(400); };
        File__Analyze::Feed_Start_Child(&child, &parent, 1200);
        // The child's bytes need not lie side by side in the parent's input: with a gap
        // the parent skips bytes of its own between the slices.
        std::vector<std::uint8_t> bytes(1200 + 1200 / slice * gap, 0);
        parent.Buffer = bytes.data();
        parent.Buffer_Length = bytes.size();
        std::size_t at = 0;
        for (std::size_t i = 0; i < 1200; i += slice, at += slice + gap) {
            parent.Parse_Offset = at;
            parent.Element_Cursor = 0;
            File__Analyze::Feed_Bytes_Child(&child, &parent, bytes.data() + at, std::min<std::size_t>(slice, 1200 - i));
        }
        return child.Bodies + "/ parsed=" + std::to_string(child.Bytes_Parsed);
    };
    EXPECT_EQ(run(1200, 0), "0 400 800 / parsed=1200");
    EXPECT_EQ(run(100, 0), "0 400 800 / parsed=1200");
    EXPECT_EQ(run(7, 0), "0 400 800 / parsed=1200");
    // With gaps the positions are the parent's; each element is still read once.
    EXPECT_EQ(run(100, 10), "0 440 880 / parsed=1200");
}

// The same for a parser told to keep parsing, which records no jump either, and for one
// that is done but keeps parsing: the rest of an element past the buffer is skipped
// once, and counted once.
TEST(KeepParsing, ElementPastTheBufferIsReadOnceForEverySplit)
{
    const auto make = [] {
        auto p = std::make_unique<Body_Log_Parser>();
        p->Keep_Parsing = true;
        p->Wait_For_Whole_Element = false;
        p->File_Header_Read = [](Scripted_Parser& q) { q.Confirm_Format(); };
        p->Element_Header = [](Scripted_Parser& q) {
            q.Pass_Bytes_Strict(4);
            q.Set_Element_Total_Size(300);
        };
        return p;
    };
    const Feed_Result whole = Expect_Same_For_Every_Split(make, Zeros(1000), nullptr, Bodies_Of);
    EXPECT_NE(whole.Streams.find("bodies=4 304 604 904 \n"), std::string::npos) << whole.Streams;
    EXPECT_EQ(whole.Bytes_Parsed, 1000u);
}

TEST(KeepParsing, DoneParserSkipsAnElementPastTheBufferWithoutCountingItTwice)
{
    Own_Fixture<Body_Log_Parser> f;
    f.P.Wait_For_Whole_Element = false;
    f.P.File_Header_Read = [](Scripted_Parser& q) {
        q.Confirm_Format();
        q.Set_Element_Total_Size(100000); // more than the input holds
    };
    f.P.Element_Header = [](Scripted_Parser& q) {
        q.Pass_Bytes_Strict(4);
        q.Set_Element_Total_Size(300);
    };
    const auto log_body = f.P.Element_Body;
    f.P.Element_Body = [log_body](Scripted_Parser& q) {
        log_body(q);
        q.Keep_Parsing = true;
        q.Conclude_Parsing(); // done, but parsing goes on through this buffer
    };
    f.P.Feed_Start(1000);
    f.P.Feed_Bytes(Zeros(1000).data(), 1000);
    f.P.Feed_End();
    EXPECT_EQ(f.P.Bodies, "4 304 604 904 ");
    EXPECT_EQ(f.P.Bytes_Parsed, 1000u);
    EXPECT_NE(f.Log.Text().find("end 1000\n"), std::string::npos) << f.Log.Text();
}

// ---- Re-feeding a paused block -----------------------------------------------------------

// The bytes before a jump target inside the block were dropped by moving the buffer, so
// a pause right after looked like "nothing of the block used" and the reader gave the
// whole block again, taken as starting at the target: the frame at 150 carried the
// bytes of 100.
TEST(NextPacket, RefeedAfterASkipInsideTheBlockKeepsEveryFrameAtItsPosition)
{
    struct Cutter : Scripted_Parser {
        std::vector<std::string> Frames;
        bool Cut_Demux_Frame() override
        {
            if (Buffer_Length - Parse_Offset < 100)
                return false;
            Cut_Point = Parse_Offset + 100;
            Frames.push_back(std::to_string(Input_Position()) + ":" + std::to_string(Buffer[Parse_Offset]));
            Emit_Cut_Frame(1);
            return true;
        }
    };
    Global_Settings_Guard settings;
    settings.With_Demux(0xFF);
    Own_Fixture<Cutter> f;
    f.Config.Write_NextPacket(true);
    f.Config.Write_Demux_Unpacketize(true);
    f.Config.Buffer_Refeedable = true;
    f.P.Element_Header = [](Scripted_Parser& q) { q.Set_Element_Total_Size(100); };
    f.P.Feed_Start(1000);
    std::vector<std::uint8_t> bytes(1000);
    for (int i = 0; i < 1000; ++i)
        bytes[std::size_t(i)] = std::uint8_t(i / 10); // each byte tells where it lies
    f.P.Status |= Status_Recognised;
    f.P.Header_Pending = false;
    f.P.Wanted_Position = 50; // a target inside the next block
    f.P.Feed_Bytes(bytes.data(), bytes.size());
    for (int k = 0; k < 30 && f.Config.Frame_Pending; ++k) {
        f.Config.Frame_Pending = false;
        if (f.Config.Refeed_Buffer) {
            f.Config.Refeed_Buffer = false;
            f.P.Feed_Bytes(bytes.data(), bytes.size());
        } else {
            f.P.Feed_Bytes(nullptr, 0);
        }
    }
    ASSERT_EQ(f.P.Frames.size(), 9u); // the 50 bytes from 950 make no whole frame
    for (std::size_t i = 0; i < f.P.Frames.size(); ++i)
        EXPECT_EQ(f.P.Frames[i], std::to_string(50 + i * 100) + ":" + std::to_string(5 + i * 10));
}

// ---- Ending and holding while paused ----------------------------------------------------

namespace {

// Recognised at once; elements of `Element_Bytes`, each delivered as a payload, so that
// next-packet mode pauses after every element. Notes how many elements it had read when
// its streams were described.
struct Pausing_Parser : Scripted_Parser {
    std::uint64_t Element_Bytes = 100;
    std::size_t Bodies = 0;
    std::size_t Bodies_At_Population = 0;
    Pausing_Parser()
    {
        Raw_Buffer = [](Scripted_Parser& p) {
            if (!p.Is_Recognised())
                p.Confirm_Format();
        };
        Element_Header = [](Scripted_Parser& p) {
            p.Set_Element_Total_Size(static_cast<Pausing_Parser&>(p).Element_Bytes);
        };
        Element_Body = [](Scripted_Parser& p) {
            ++static_cast<Pausing_Parser&>(p).Bodies;
            p.Emit_Demux_Event(p.Element_Length, p.Buffer + p.Parse_Offset, 0);
        };
    }
    void On_Populate_Streams() override { Bodies_At_Population = Bodies; }
};

// Resumes `parser` after each pause, as a reader does when it is called again.
void Resume(File__Analyze& parser, Options_PerFile& config)
{
    for (int pauses = 0; config.Frame_Pending && pauses < 100; ++pauses) {
        config.Frame_Pending = false;
        parser.Feed_Bytes(nullptr, 0);
    }
}

} // namespace

// The input was ended while the parse stood paused after a frame, with most of the block
// not parsed yet (the detector did so to its candidate when the block reached the input
// end): the streams were described from what had been parsed and the element levels
// were closed in the middle of the input.
TEST(NextPacket, AnInputEndedDuringAPauseEndsOnlyAfterTheResume)
{
    Global_Settings_Guard settings;
    settings.With_Demux(0xFF);
    Own_Fixture<Pausing_Parser> f;
    f.Config.Write_NextPacket(true);
    const auto bytes = Zeros(1000);
    f.P.Feed_Start(bytes.size());
    f.P.Feed_Bytes(bytes.data(), bytes.size());
    ASSERT_TRUE(f.Config.Frame_Pending);
    f.P.Feed_End();
    EXPECT_FALSE(f.P.Is_Populated());
    EXPECT_FALSE(f.P.Is_Done());
    Resume(f.P, f.Config);
    f.P.Feed_End();
    EXPECT_EQ(f.P.Bodies, 10u);
    EXPECT_EQ(f.P.Bodies_At_Population, 10u);
    EXPECT_TRUE(f.P.Is_Done());
    EXPECT_EQ(std::count(f.Log.Words.begin(), f.Log.Words.end(), End_Event_Word), 1);
}

// The rest of a block kept through a pause counted against the 1 MiB held for an element
// that waits for more bytes: a block of more than that ended the parse at its first
// pause, described from nothing.
TEST(NextPacket, ABlockHeldThroughAPauseDoesNotEndTheParse)
{
    Global_Settings_Guard settings;
    settings.With_Demux(0xFF);
    Own_Fixture<Pausing_Parser> f;
    f.Config.Write_NextPacket(true);
    f.P.Element_Bytes = 100000;
    const auto bytes = Zeros(1200000);
    f.P.Feed_Start(bytes.size());
    f.P.Feed_Bytes(bytes.data(), bytes.size());
    EXPECT_GT(f.P.Held_Count, f.P.Maximum_Held_Bytes);
    Resume(f.P, f.Config);
    f.P.Feed_End();
    EXPECT_EQ(f.P.Bodies, 12u);
    EXPECT_EQ(f.P.Bodies_At_Population, 12u);
    EXPECT_EQ(f.P.Bytes_Parsed, bytes.size());
}

// The detector ends its candidates when a block reaches the input end, also one that has
// just paused with the block unparsed: that candidate was described from nothing. Ended
// again at each resume, it now ends once it has read the whole input.
TEST(NextPacket, TheDetectorEndsAPausedCandidateAfterTheResume)
{
    Global_Settings_Guard settings;
    settings.With_Demux(0xFF);
    Ensure_Global_Defaults();
    Options_PerFile config;
    config.Write_NextPacket(true);
    Event_Log log;
    Register_Log(config, log);
    auto* candidate = new Pausing_Parser;
    File__MultipleParsing detector(std::vector<File__Analyze*>{candidate});
    StreamValueTable values;
    StreamExtraTable extras;
    detector.Attach_Stream_Tables(&values, &config, &extras);
    const auto bytes = Zeros(1000);
    detector.Feed_Start(bytes.size());
    detector.Feed_Bytes(bytes.data(), bytes.size());
    EXPECT_FALSE(candidate->Is_Populated());
    Resume(detector, config);
    detector.Feed_End();
    EXPECT_EQ(candidate->Bodies, 10u);
    EXPECT_EQ(candidate->Bodies_At_Population, 10u);
    EXPECT_TRUE(candidate->Is_Done());
    EXPECT_EQ(std::count(log.Words.begin(), log.Words.end(), End_Event_Word), 1);
}

// ---- Frame times -------------------------------------------------------------------------

// Without held bytes the new times of a slice became current and the old ones pending,
// so the roll after the slice's first element brought the old times back: every second
// element of a slice reported stale times.
TEST(Children, EveryElementSeesTheTimesOfTheSliceItStartsIn)
{
    const auto run = [](std::uint64_t element_size, std::size_t slice) {
        Parser_Fixture f;
        Scripted_Parser& parent = *f;
        Scripted_Parser child;
        child.Element_Header = [element_size](Scripted_Parser& p) { p.Set_Element_Total_Size(element_size); };
        std::string seen;
        child.Element_Body = [&seen](Scripted_Parser& p) {
            seen += std::to_string(p.Input_Position() - p.Header_Length) + "=" + std::to_string(p.Frame_Info.Decode_Time)
                    + " ";
            p.Pass_Whole_Element(); // the times roll once the body has passed their span
        };
        File__Analyze::Feed_Start_Child(&child, &parent, 1000);
        std::vector<std::uint8_t> bytes(40, 0);
        parent.Buffer = bytes.data();
        parent.Buffer_Length = bytes.size();
        for (std::size_t at = 0; at + slice <= bytes.size(); at += slice) {
            child.Frame_Info_Next.Decode_Time = 1000 * (at / slice + 1);
            child.Frame_Info_Next.Show_Time = child.Frame_Info_Next.Decode_Time;
            parent.Parse_Offset = at;
            parent.Element_Cursor = 0;
            File__Analyze::Feed_Bytes_Child(&child, &parent, bytes.data() + at, slice);
        }
        return seen;
    };
    // Two whole elements per slice: both see the slice's times.
    EXPECT_EQ(run(5, 10), "0=1000 5=1000 10=2000 15=2000 20=3000 25=3000 30=4000 35=4000 ");
    // One element per slice, as containers feed them.
    EXPECT_EQ(run(10, 10), "0=1000 10=2000 20=3000 30=4000 ");
    // Elements across slice ends: the held bytes keep their times, the new ones take
    // over after them (slices start at 0, 7, 14, 21, 28, 35).
    EXPECT_EQ(run(5, 7), "0=1000 5=1000 10=2000 15=3000 20=3000 25=4000 30=5000 ");
}

// The times rolled before the check whether the body asked for more data: a body that
// waited used up the pending times, and the element, read again, saw the next ones.
TEST(FrameTimes, BodyThatWaitsForMoreDataDoesNotRollTheTimes)
{
    const auto run = [](std::size_t block) {
        Own_Fixture<Scripted_Parser> f;
        f.P.Wait_For_Whole_Element = false;
        f.P.File_Header_Read = [](Scripted_Parser& q) { q.Confirm_Format(); };
        f.P.Element_Header = [](Scripted_Parser& q) { q.Set_Element_Total_Size(200); };
        std::string seen;
        f.P.Element_Body = [&seen](Scripted_Parser& q) {
            if (!q.Current_Element_Is_Whole()) {
                q.Ask_More_Data();
                return;
            }
            seen += std::to_string(q.Frame_Info.Decode_Time) + " ";
        };
        const std::vector<std::uint8_t> bytes = Zeros(400);
        f.P.Feed_Start(bytes.size());
        f.P.Frame_Info.Decode_Time = 1;
        f.P.Frame_Info.Span_End = 0;
        f.P.Frame_Info_Pending.Decode_Time = 2;
        for (std::size_t i = 0; i < bytes.size() && !f.P.Is_Done(); i += block)
            f.P.Feed_Bytes(bytes.data() + i, std::min(block, bytes.size() - i));
        return seen;
    };
    EXPECT_EQ(run(400), "1 2 ");
    EXPECT_EQ(run(100), "1 2 ");
    EXPECT_EQ(run(3), "1 2 ");
}

// The kept tail moved the buffer but left the span end of the times where it was, so
// the times rolled later in blocks than in the whole input.
TEST(FrameTimes, SpanEndMovesWithTheKeptTail)
{
    class Times_Parser : public Scripted_Parser {
    public:
        std::string Seen;
        Times_Parser()
        {
            Frame_Info.Decode_Time = 1;
            Frame_Info.Span_End = 150; // the first times apply up to input position 150
            Frame_Info_Pending.Decode_Time = 2;
            Element_Header = [](Scripted_Parser& p) { p.Set_Element_Total_Size(100); };
            Element_Body = [](Scripted_Parser& p) {
                static_cast<Times_Parser&>(p).Seen += std::to_string(p.Frame_Info.Decode_Time) + " ";
                p.Pass_Whole_Element(); // the times roll once the body has passed their span
            };
        }
    };
    const auto make = [] { return std::make_unique<Times_Parser>(); };
    const auto seen = [](const File__Analyze& p) { return "seen=" + static_cast<const Times_Parser&>(p).Seen + "\n"; };
    const Feed_Result whole = Expect_Same_For_Every_Split(make, Zeros(400), nullptr, seen);
    // The element across position 150 still has the first times; the roll follows it.
    EXPECT_NE(whole.Streams.find("seen=1 1 2 2 \n"), std::string::npos) << whole.Streams;
}

// ---- Growing input -----------------------------------------------------------------------

// A new size for an input under way: levels that ran to the old end run to the new
// one, and nothing of the parser's state is started again.
TEST(GrowingInput, SizeUpdateMovesTheEndsThatWereTheOldSize)
{
    Parser_Fixture f;
    f->Feed_Start(1000);
    f->Push_Element();
    f->Element_Stack[1].End = 1000;
    f->Push_Element();
    f->Element_Stack[2].End = 500;
    f->Update_Input_Size(3000);
    EXPECT_EQ(f->Input_Size, 3000u);
    EXPECT_EQ(f->Element_Stack[0].End, 3000u);
    EXPECT_EQ(f->Element_Stack[1].End, 3000u);
    EXPECT_EQ(f->Element_Stack[2].End, 500u);

    // The detector passes the new size on to every candidate it feeds.
    Parser_Fixture detector_fixture;
    auto* first = new Scripted_Parser;
    auto* second = new Scripted_Parser;
    File__MultipleParsing detector(std::vector<File__Analyze*>{first, second});
    detector.Attach_Stream_Tables(nullptr, &detector_fixture.Config, nullptr);
    detector.Feed_Start(1000);
    detector.Update_Input_Size(2000);
    detector.Feed_Bytes(Zeros(10).data(), 10);
    for (const auto& candidate : detector.Candidates)
        EXPECT_EQ(candidate->Input_Size, 2000u);
}

// ---- The foreign-container guard ---------------------------------------------------------

// A first block under 768 bytes answered "go on" and the file header was never checked
// again: a foreign container cut into small blocks was taken for the parser's format.
TEST(HeaderGuards, ForeignContainerGuardWaitsUntilItCanTell)
{
    const auto make = [] {
        auto p = std::make_unique<Scripted_Parser>();
        p->File_Header_Check = [](Scripted_Parser& q) { return q.Refuse_Foreign_Containers(); };
        p->File_Header_Read = [](Scripted_Parser& q) { q.Confirm_Format(); };
        return p;
    };
    std::vector<std::uint8_t> riff = Zeros(2000);
    std::memcpy(riff.data(), "RIFF", 4);
    for (const std::size_t block : {std::size_t(0), std::size_t(500), std::size_t(100), std::size_t(1)}) {
        const Feed_Result result = Feed_In_Blocks(make, riff, block);
        EXPECT_FALSE(result.Status & Status_Recognised) << "blocks of " << block;
        EXPECT_TRUE(result.Status & Status_Done) << "blocks of " << block;
    }
    // A whole input shorter than 768 bytes is let through.
    std::vector<std::uint8_t> small = Zeros(600);
    std::memcpy(small.data(), "RIFF", 4);
    for (const std::size_t block : {std::size_t(0), std::size_t(100)})
        EXPECT_TRUE(Feed_In_Blocks(make, small, block).Status & Status_Recognised) << "blocks of " << block;
}

// A raw-buffer parser that ends the parse at a position of its own choosing counted
// nothing of the pass that did so (only the passes before): 0 for the whole input, 294
// in 7-byte blocks. A parser that says so now has that pass counted, a jump pending or
// not.
TEST(RawPass, TheConcludingPassCountsWhatItConsumed)
{
    for (const bool jump : {false, true}) {
        SCOPED_TRACE(jump);
        const auto make = [jump] {
            auto p = std::make_unique<Scripted_Parser>();
            p->Counts_Concluding_Raw_Pass = true;
            // Consumes in steps of 100 bytes of the input and ends at the third step end.
            p->Raw_Buffer = [jump](Scripted_Parser& q) {
                if (!q.Is_Recognised())
                    q.Confirm_Format();
                while (q.Element_Cursor < q.Element_Length) {
                    const std::uint64_t position = q.Input_Position() + q.Element_Cursor;
                    const std::uint64_t step_end = (position / 100 + 1) * 100;
                    const std::uint64_t n = std::min(q.Element_Length - q.Element_Cursor, step_end - position);
                    q.Element_Cursor += n;
                    if (position + n == step_end && step_end >= 300) {
                        if (jump)
                            q.Jump_To_Offset(800);
                        q.Enough_Seen();
                        return;
                    }
                }
            };
            return p;
        };
        const Feed_Result whole = Expect_Same_For_Every_Split(make, Zeros(1000));
        EXPECT_EQ(whole.Bytes_Parsed, 300u);
    }
}
