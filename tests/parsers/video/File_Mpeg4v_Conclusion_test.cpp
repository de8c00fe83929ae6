// MPEG-4 Visual over a whole stream: the duration from the group-of-VOP time codes at
// the end of parsing (the stream cut after its last group of VOP and time codes that go
// back write none), and the system start codes that refuse a stream long past the scan
// limit.
#include "parsers/video/Mpeg4v_Test_Support.h"

using namespace Mpeg4vTest;

namespace {

struct Gov {
    std::uint8_t Hours, Minutes, Seconds;
    std::vector<std::uint32_t> Increments; // of the VOPs that follow, at 1000 ticks a second
};

Bytes Timed_Stream(const Vol_Fields& layer, const std::vector<Gov>& govs)
{
    Bytes stream = Stream_Headers(layer);
    for (const Gov& gov : govs) {
        const Bytes header = Group_Of_Vop(gov.Hours, gov.Minutes, gov.Seconds);
        stream.insert(stream.end(), header.begin(), header.end());
        for (std::uint32_t increment : gov.Increments) {
            Vop_Fields vop;
            vop.Type = stream.size() < 200 ? 0 : 1;
            vop.Increment = increment;
            const Bytes bytes = Vop(layer, vop);
            stream.insert(stream.end(), bytes.begin(), bytes.end());
        }
    }
    return stream;
}

} // namespace

TEST(Mpeg4v_Conclusion, DurationFromTheGroupOfVopTimeCodes)
{
    Vol_Fields variable; // fixed_vop_rate 0: no VOP duration is added
    variable.Resolution = 1000;
    variable.Fixed_Rate = false;
    Vol_Fields fixed = variable;
    fixed.Fixed_Rate = true;
    fixed.Fixed_Increment = 40; // 25 VOPs a second
    const struct {
        const char* Name;
        Vol_Fields Layer;
        std::vector<Gov> Govs;
        const char* Duration;
    } cases[] = {
        {"two groups", variable, {{0, 0, 0, {0, 40, 80}}, {0, 0, 1, {0, 40, 960}}}, "1960"},
        {"one VOP more at a fixed rate", fixed, {{0, 0, 0, {0, 40}}, {0, 0, 1, {0, 40}}}, "1080"},
        {"a first VOP after the time code", variable, {{0, 0, 0, {200, 240}}, {0, 0, 2, {0}}}, "1800"},
        {"hours and minutes", variable, {{1, 2, 3, {0}}, {1, 3, 3, {500}}}, "60500"},
        // Cut right after a group of VOP: its VOP time is unknown, and 65535 ms (the
        // "none" value) are not counted as one.
        {"a stream that ends after a group of VOP", variable, {{0, 0, 0, {0, 40}}, {0, 0, 1, {}}}, ""},
        // Time codes that restart (or pass midnight) go back: no duration below zero.
        {"past midnight", variable, {{23, 59, 59, {0, 40}}, {0, 0, 0, {0, 40}}}, ""},
        {"a single VOP time", variable, {{0, 0, 0, {0}}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes stream = Timed_Stream(c.Layer, c.Govs);
        const Mpeg4v_Run run = Run_Every_Split(stream);
        EXPECT_EQ(run["Video/0/Duration"], c.Duration);
        // A child takes its duration from its container.
        EXPECT_EQ(Child_Every_Split(stream)["Video/0/Duration"], "");
    }
}

TEST(Mpeg4v_Conclusion, SystemStartCodesPastTheScanLimitRefuseTheStream)
{
    // Elements that are no part of MPEG-4 Visual (0xBA, a pack start in a program
    // stream), then a PES start code (0xE0), then a sound stream.
    auto stream_after = [](std::size_t foreign_bytes) {
        Bytes stream;
        Bytes payload(999, 0x55);
        for (std::size_t size = 0; size < foreign_bytes; size += 1003) {
            const Bytes element = Element(0xBA, payload);
            stream.insert(stream.end(), element.begin(), element.end());
        }
        const Bytes pes = Element(0xE0, Bytes(10, 0x55));
        stream.insert(stream.end(), pes.begin(), pes.end());
        return Concat({stream, Simple_Stream(3)});
    };
    // Within the scan limit the system start code is only distrusted.
    const Mpeg4v_Run near = Run_Every_Split(stream_after(30000));
    EXPECT_TRUE(near.Status & QuorvintaLib::Status_Recognised);
    EXPECT_EQ(near["Video/0/Format"], "MPEG-4 Visual");

    // Past it without a single VOP, the trust budget is emptied: refused at once.
    const Mpeg4v_Run far = Run_Every_Split(stream_after(70000));
    EXPECT_FALSE(far.Status & QuorvintaLib::Status_Recognised);
    EXPECT_TRUE(far.Status & QuorvintaLib::Status_Done);
    EXPECT_EQ(far["Video/count"], "0");
    EXPECT_EQ(far["#frames"], "0");
}
