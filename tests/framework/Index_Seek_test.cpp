// The framework's side of the frame index: seeks by byte, ten-thousandths, time and
// frame; the frame information restored after a jump; the end point and the "IBI" text
// written once per input.
#include <gtest/gtest.h>

#include "config/Options_PerFile.h"
#include "framework/Feed_Helper.h"
#include "framework/File__Analyze.h"
#include "framework/Frame_Index.h"

#include <vector>

namespace {

using namespace QuorvintaLib;

constexpr std::uint64_t None = All_Ones;

// A recognised top-level parser over an input of `size` bytes whose On_Conclude can
// pause the conclusion, as a parser that delivers a last frame does.
class Index_Parser : public File__Analyze {
public:
    int Pauses = 0;
    int Conclusions = 0;
    void On_Conclude() override
    {
        ++Conclusions;
        if (Pauses > 0 && Config) {
            --Pauses;
            Config->Frame_Pending = true;
        }
    }
};

struct Fixture {
    Options_PerFile config;
    Index_Parser parser;

    explicit Fixture(std::uint64_t size = 1000)
    {
        QuorvintaTest::Ensure_Global_Defaults();
        parser.Attach_Stream_Tables(nullptr, &config, nullptr);
        parser.Feed_Start(size);
        parser.Confirm_Format();
    }
    // Entries as (offset, frame, dts, continuous).
    void Entries(std::initializer_list<Frame_Index_Entry> entries)
    {
        parser.Index_Stream->Entries.assign(entries.begin(), entries.end());
    }
    int Seek(std::uint64_t method, std::uint64_t value)
    {
        parser.Wanted_Position = None;
        return parser.Seek_By_Index(method, value, 0);
    }
};

TEST(IndexSeek, EachMethodLandsOnTheLastEntryAtOrBeforeTheTarget)
{
    struct Case {
        const char* name;
        std::uint64_t method;
        std::uint64_t value;
        std::uint64_t landing;
    };
    const Case cases[] = {
        {"byte, between entries", Seek_Byte_Offset, 450, 400},
        {"byte, exactly on an entry", Seek_Byte_Offset, 400, 400},
        {"byte, before the first", Seek_Byte_Offset, 0, 0},
        {"ten-thousandths: 5000 of 1000 bytes is byte 500", Seek_Permyriad, 5000, 400},
        {"ten-thousandths: 4000 is byte 400", Seek_Permyriad, 4000, 400},
        {"time in ns", Seek_Time_Ns, 85000000, 400},
        {"time exactly on an entry", Seek_Time_Ns, 40000000, 200},
        {"frame number", Seek_Frame_Number, 1, 200},
        {"frame number between", Seek_Frame_Number, 3, 400},
    };
    for (const Case& c : cases) {
        Fixture f;
        // Frame 3 lies between the points of frames 2 and 4.
        f.Entries({{0, 0, 0, 1}, {200, 1, 40000000, 1}, {400, 2, 80000000, 1}, {600, 4, 160000000, 1}});
        EXPECT_EQ(f.Seek(c.method, c.value), 1) << c.name;
        EXPECT_EQ(f.parser.Wanted_Position, c.landing) << c.name;
        EXPECT_FALSE(f.config.Demux_Held) << c.name;
    }
}

TEST(IndexSeek, AnEntryWithoutTheFlagIsLandedOnItselfWithTheDeliveryGoingOn)
{
    // Landing between two entries with the delivery held would deliver nothing: no one
    // releases the hold after an index seek.
    Fixture f;
    f.config.Demux_Held = true; // left by an earlier seek
    f.Entries({{100, 1, None, 0}, {300, 2, None, 1}});
    EXPECT_EQ(f.Seek(Seek_Byte_Offset, 150), 1);
    EXPECT_EQ(f.parser.Wanted_Position, 100u);
    EXPECT_FALSE(f.config.Demux_Held);

    // Offsets near the top of the range.
    Fixture g(None);
    g.Entries({{None - 5, 1, None, 0}, {None - 2, 2, None, 1}});
    EXPECT_EQ(g.Seek(Seek_Byte_Offset, None - 4), 1);
    EXPECT_EQ(g.parser.Wanted_Position, None - 5);
}

TEST(IndexSeek, TheStartLandsWithoutAnIndex)
{
    for (std::uint64_t method : {Seek_Byte_Offset, Seek_Permyriad, Seek_Time_Ns, Seek_Frame_Number}) {
        Fixture f;
        f.config.Demux_Held = true;
        EXPECT_EQ(f.Seek(method, 0), 1) << method;
        EXPECT_EQ(f.parser.Wanted_Position, 0u) << method;
        EXPECT_FALSE(f.config.Demux_Held) << method;
    }
}

TEST(IndexSeek, TargetsTheEntriesCannotPlaceAreRefusedAndChangeNothing)
{
    struct Case {
        const char* name;
        std::vector<Frame_Index_Entry> entries;
        std::uint64_t method;
        std::uint64_t value;
        int answer;
    };
    const Case cases[] = {
        {"no entries, a byte", {}, Seek_Byte_Offset, 700, 3},
        {"no entries, a frame", {}, Seek_Frame_Number, 30, 3},
        {"no entries, a time", {}, Seek_Time_Ns, 1000000000, 3},
        {"no entries, a percent", {}, Seek_Permyriad, 5000, 3},
        // Only what was indexed so far: frame 30 may lie past the next sync point.
        {"past the last entry, no end point", {{0, 0, 0, 1}, {500, 12, None, 0}}, Seek_Frame_Number, 30, 3},
        {"before the first entry", {{400, 10, 400000000, 0}, {600, 20, 800000000, 0}}, Seek_Time_Ns, 100000000, 3},
        // The end point says where the file ends: a target past it, or on it, is past
        // the last frame.
        {"past the end point", {{0, 0, None, 1}, {1000, 25, None, 1}}, Seek_Frame_Number, 30, 2},
        {"on the end point", {{0, 0, None, 1}, {1000, 25, None, 1}}, Seek_Frame_Number, 25, 2},
        {"ten-thousandths far past the end", {{0, 0, None, 1}, {1000, 25, None, 1}}, Seek_Permyriad,
         std::uint64_t(1) << 63, 2},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.parser.Index_Stream->Entries = c.entries;
        f.parser.Frame_Number = 7;
        f.config.Frame_Pending = true;
        EXPECT_EQ(f.Seek(c.method, c.value), c.answer) << c.name;
        EXPECT_EQ(f.parser.Wanted_Position, None) << c.name;
        EXPECT_EQ(f.parser.Frame_Number, 7u) << c.name;
        EXPECT_TRUE(f.config.Frame_Pending) << c.name;
    }
}

TEST(IndexSeek, OtherMethods)
{
    Fixture f;
    f.Entries({{0, 0, None, 1}});
    EXPECT_EQ(f.Seek(4, 0), -1);
    EXPECT_EQ(f.Seek(4, 10), -1);
}

TEST(IndexSeek, TimeIsConvertedToTheStreamFrequency)
{
    Fixture f;
    f.parser.Index_Stream->Dts_Numerator = 90000;
    f.Entries({{0, 0, 0, 1}, {200, 1, 3600, 1}, {400, 2, 7200, 1}});
    EXPECT_EQ(f.Seek(Seek_Time_Ns, 79000000), 1); // 7110 ticks
    EXPECT_EQ(f.parser.Wanted_Position, 200u);
    EXPECT_EQ(f.Seek(Seek_Time_Ns, 80000000), 1); // 7200 ticks
    EXPECT_EQ(f.parser.Wanted_Position, 400u);
}

TEST(IndexSeek, FrameInformationIsRestoredFromTheEntryJumpedTo)
{
    Fixture f;
    f.parser.Index_Stream->Dts_Numerator = 90000;
    f.Entries({{0, 0, 0, 1}, {200, 1, 3600, 1}, {400, 2, 3, 1}});
    f.parser.Index_Stream->Cursor = 3;
    f.parser.Index_Stream->Cursor_Placed = true;
    f.Seek(Seek_Byte_Offset, 200);
    EXPECT_EQ(f.parser.Frame_Number, 1u);
    EXPECT_EQ(f.parser.Frame_Info.Decode_Time, 40000000u);
    // Every jump lets the next point place the cursor again.
    EXPECT_EQ(f.parser.Index_Stream->Cursor, 0u);
    EXPECT_FALSE(f.parser.Index_Stream->Cursor_Placed);

    // 3 ticks of 90 kHz are 33333.33 ns: to the nearest nanosecond.
    f.Seek(Seek_Byte_Offset, 400);
    EXPECT_EQ(f.parser.Frame_Info.Decode_Time, 33333u);
}

TEST(IndexSeek, FrequencyIsSetOnlyOnAnIndexWithEntries)
{
    Fixture f;
    f.parser.Set_Index_Frequency(90000, 1);
    EXPECT_TRUE(f.parser.Index_Stream->Has_Default_Frequency());

    f.Entries({{0, 0, 40000000, 0}, {100, 1, None, 0}});
    f.parser.Set_Index_Frequency(90000, 1);
    EXPECT_EQ(f.parser.Index_Stream->Dts_Numerator, 90000u);
    EXPECT_EQ(f.parser.Index_Stream->Entries[0].Dts, 3600u);
    EXPECT_EQ(f.parser.Index_Stream->Entries[1].Dts, None);
}

TEST(IndexSeek, PointsAddedAfterTheFrequencyChangeAreInTheSameUnits)
{
    Fixture f;
    f.parser.Frame_Number = 0;
    f.parser.Frame_Info.Decode_Time = 0;
    f.parser.Add_Index_Entry();
    f.parser.Set_Index_Frequency(90000, 1);
    f.parser.Buffer_Start = 300;
    f.parser.Frame_Number = 1;
    f.parser.Frame_Info.Decode_Time = 40000000;
    f.parser.Add_Index_Entry();
    ASSERT_EQ(f.parser.Index_Stream->Entries.size(), 2u);
    EXPECT_EQ(f.parser.Index_Stream->Entries[1].Dts, 3600u);
}

// A stand-in for the index codec of the index parser.
class Counting_Codec : public Frame_Index_Codec {
public:
    int Writes = 0;
    std::size_t Entries_Written = 0;
    bool Read_Index(const std::uint8_t*, std::size_t, Frame_Index_Stream&) override { return false; }
    WideText Write_Index_Base64(const Frame_Index_Stream& stream) override
    {
        ++Writes;
        Entries_Written = stream.Entries.size();
        return WideText(u"SUJJ");
    }
};

struct Codec_Scope {
    Frame_Index_Codec* Previous = Registered_Frame_Index_Codec();
    explicit Codec_Scope(Frame_Index_Codec* codec) { Register_Frame_Index_Codec(codec); }
    ~Codec_Scope() { Register_Frame_Index_Codec(Previous); }
};

TEST(CloseIndex, RunsOncePerInputEvenWhenTheConclusionPauses)
{
    Counting_Codec codec;
    Codec_Scope scope(&codec);
    Fixture f;
    f.parser.Index_Create = true;
    f.parser.Pauses = 1;
    f.Entries({{0, 0, 0, 0}});
    f.parser.Frame_Number = 25;
    f.parser.Buffer_Start = 1000;
    f.parser.Input_End_Parsed = true; // the whole input was read

    f.parser.Conclude_Parsing(); // paused by a frame delivered in On_Conclude
    EXPECT_FALSE(f.parser.Is_Done());
    f.config.Frame_Pending = false;
    f.parser.Conclude_Parsing();
    EXPECT_TRUE(f.parser.Is_Done());
    EXPECT_EQ(f.parser.Conclusions, 2);

    EXPECT_EQ(codec.Writes, 1);
    EXPECT_EQ(codec.Entries_Written, 2u); // the point and the end point
    EXPECT_EQ(f.parser.Read_Field_Named(Stream_General, 0, "IBI"), u"SUJJ");
    const auto& last = f.parser.Index_Stream->Entries.back();
    EXPECT_EQ(last.StreamOffset, 1000u);
    EXPECT_EQ(last.FrameNumber, 25u);
    EXPECT_EQ(last.Continuous, 1);
}

TEST(CloseIndex, EndPointTimeIsConvertedAsNanosecondsTimesNumeratorOverDenominator)
{
    // At 90000/3 ticks per second these times sit on a half tick, where the order of the
    // operations decides the rounding: ns / 10^9 * 90000 / 3.
    struct Case {
        std::uint64_t ns;
        std::uint64_t ticks;
    };
    const Case cases[] = {{450000, 14}, {150000, 4}, {2750000, 82}, {None, None}};
    for (const Case& c : cases) {
        Fixture f;
        f.parser.Index_Stream->Dts_Numerator = 90000;
        f.parser.Index_Stream->Dts_Denominator = 3;
        f.Entries({{0, 0, 0, 0}});
        f.parser.Frame_Number = 25;
        f.parser.Frame_Info.Decode_Time = c.ns;
        f.parser.Buffer_Start = 1000;
        f.parser.Input_End_Parsed = true;
        f.parser.Conclude_Parsing();
        ASSERT_EQ(f.parser.Index_Stream->Entries.size(), 2u) << c.ns;
        EXPECT_EQ(f.parser.Index_Stream->Entries.back().Dts, c.ticks) << c.ns;
    }
}

TEST(CloseIndex, NothingWithoutIndexCreationOrBeforeTheEnd)
{
    Counting_Codec codec;
    Codec_Scope scope(&codec);
    Fixture f;
    f.Entries({{0, 0, 0, 0}});
    f.parser.Buffer_Start = 500; // stopped before the end: no end point
    f.parser.Conclude_Parsing();
    EXPECT_EQ(codec.Writes, 0);
    EXPECT_EQ(f.parser.Index_Stream->Entries.size(), 1u);
    EXPECT_TRUE(f.parser.Read_Field_Named(Stream_General, 0, "IBI").empty());
}

} // namespace
