// The insertion rule of a stream's seek points.
#include <gtest/gtest.h>

#include "framework/Frame_Index.h"

namespace {

using QuorvintaLib::Frame_Index_Entry;
using QuorvintaLib::Frame_Index_Stream;

constexpr std::uint64_t None = ~std::uint64_t(0);

Frame_Index_Entry Point(std::uint64_t offset, std::uint64_t frame, std::uint64_t dts = None)
{
    Frame_Index_Entry entry;
    entry.StreamOffset = offset;
    entry.FrameNumber = frame;
    entry.Dts = dts;
    return entry;
}

// "offset:frame:dts:flag" per entry, for readable failures.
std::string Dump(const Frame_Index_Stream& stream)
{
    std::string text;
    for (const auto& e : stream.Entries) {
        auto number = [](std::uint64_t v) { return v == None ? std::string("-") : std::to_string(v); };
        text += number(e.StreamOffset) + ":" + number(e.FrameNumber) + ":" + number(e.Dts) + ":"
            + std::to_string(e.Continuous) + " ";
    }
    return text;
}

TEST(FrameIndexStream, PointsInOrderMarkEachPredecessorContinuous)
{
    Frame_Index_Stream stream;
    EXPECT_EQ(stream.Dts_Numerator, 1000000000u);
    EXPECT_EQ(stream.Dts_Denominator, 1u);
    stream.Add_Entry(Point(0, 0, 0));
    EXPECT_FALSE(stream.Continuity_Marked); // the first point since a reset marks nothing
    EXPECT_TRUE(stream.Changed);
    stream.Add_Entry(Point(100, 1, 40));
    stream.Add_Entry(Point(200, 2, 80));
    EXPECT_EQ(Dump(stream), "0:0:0:1 100:1:40:1 200:2:80:0 ");
    EXPECT_EQ(stream.Cursor, 3u);
    EXPECT_TRUE(stream.Continuity_Marked);
    EXPECT_TRUE(stream.Cursor_Placed);
}

TEST(FrameIndexStream, MergesWithTheEntryBeforeTheCursor)
{
    struct Case {
        const char* name;
        Frame_Index_Entry added;
        const char* expected;
    };
    const Case cases[] = {
        {"same frame number: already indexed", Point(150, 1, 99), "0:0:0:1 100:1:40:0 "},
        {"same offset, smaller frame: rewrites frame and time", Point(100, 0, 7), "0:0:0:1 100:0:7:0 "},
        {"same offset, larger frame: unchanged", Point(100, 5, 7), "0:0:0:1 100:1:40:0 "},
        {"same time, smaller frame: rewrites", Point(120, 0, 40), "0:0:0:1 100:0:40:0 "},
    };
    for (const Case& c : cases) {
        Frame_Index_Stream stream;
        stream.Add_Entry(Point(0, 0, 0));
        stream.Add_Entry(Point(100, 1, 40));
        stream.Add_Entry(c.added);
        EXPECT_EQ(Dump(stream), c.expected) << c.name;
        EXPECT_EQ(stream.Cursor, 2u) << c.name;
    }
}

TEST(FrameIndexStream, MatchAtTheCursorMovesPastIt)
{
    Frame_Index_Stream stream;
    stream.Add_Entry(Point(0, 0, 0));
    stream.Add_Entry(Point(100, 1, 40));
    stream.Add_Entry(Point(200, 2, 80));
    stream.Reset_Cursor();

    // Back at 0: the point is known; the next one, at the offset of the entry at the
    // cursor, gives that entry its frame number and keeps its time.
    stream.Add_Entry(Point(0, 0, 0));
    EXPECT_EQ(stream.Cursor, 1u);
    stream.Add_Entry(Point(100, 9, 1234));
    EXPECT_EQ(Dump(stream), "0:0:0:1 100:9:40:1 200:2:80:0 ");
    EXPECT_EQ(stream.Cursor, 2u);
    // The same time as the entry at the cursor: moves past it, nothing inserted.
    stream.Add_Entry(Point(190, 77, 80));
    EXPECT_EQ(stream.Cursor, 3u);
    EXPECT_EQ(stream.Entries.size(), 3u);
}

TEST(FrameIndexStream, ReAddingAfterAJumpBackInsertsNothingAndMarksNoGap)
{
    Frame_Index_Stream stream;
    stream.Add_Entry(Point(0, 0)); // a run of one point, then a jump
    stream.Reset_Cursor();
    stream.Add_Entry(Point(100, 1));
    stream.Add_Entry(Point(200, 2));
    EXPECT_EQ(Dump(stream), "0:0:-:0 100:1:-:1 200:2:-:0 ");

    stream.Reset_Cursor();
    stream.Add_Entry(Point(100, 1));
    stream.Add_Entry(Point(200, 2));
    // Nothing new; the point before the first re-added one still has a gap after it.
    EXPECT_EQ(Dump(stream), "0:0:-:0 100:1:-:1 200:2:-:0 ");
}

TEST(FrameIndexStream, AfterAJumpThePointGoesToItsPlaceByOffset)
{
    Frame_Index_Stream stream;
    stream.Add_Entry(Point(0, 0));
    stream.Add_Entry(Point(400, 4));
    stream.Reset_Cursor();
    stream.Add_Entry(Point(200, 2));
    stream.Add_Entry(Point(300, 3));
    EXPECT_EQ(Dump(stream), "0:0:-:1 200:2:-:1 300:3:-:0 400:4:-:0 ");
}

TEST(FrameIndexStream, AbsentValuesNeverMatch)
{
    Frame_Index_Stream stream;
    stream.Add_Entry(Point(0, None, None));
    stream.Add_Entry(Point(100, None, None));
    EXPECT_EQ(Dump(stream), "0:-:-:1 100:-:-:0 ");
}

TEST(FrameIndexStream, EntryIsStoredAsHanded)
{
    Frame_Index_Stream stream;
    stream.Add_Entry(Point(0, 0));
    Frame_Index_Entry end = Point(1000, 25);
    end.Continuous = 1;
    stream.Add_Entry(end);
    EXPECT_EQ(Dump(stream), "0:0:-:1 1000:25:-:1 ");
}

TEST(FrameIndexStream, CursorSetPastTheListFromOutsideIsClamped)
{
    Frame_Index_Stream stream;
    stream.Add_Entry(Point(0, 0));
    stream.Cursor = 50;
    stream.Add_Entry(Point(100, 1));
    EXPECT_EQ(Dump(stream), "0:0:-:1 100:1:-:0 ");
}

} // namespace
