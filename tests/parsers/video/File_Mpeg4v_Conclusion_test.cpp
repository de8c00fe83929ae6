// MPEG-4 Visual over a whole stream: the duration from the group-of-VOP time codes at
// the end of parsing (the stream cut after its last group of VOP and time codes that go
// back write none), and the system start codes that refuse a stream long past the scan
// limit.
#include "parsers/video/Mpeg4v_Test_Support.h"

using namespace Mpeg4vTest;

namespace {

// A VOP of a timed stream: its increment (at 1000 ticks a second), its coding type (255:
// I for the first ones, P after them) and its modulo_time_base.
struct Timed_Vop {
    Timed_Vop(std::uint32_t increment, std::uint8_t type = 255, std::uint32_t modulo_time_base = 0)
        : Increment(increment), Type(type), Modulo_Time_Base(modulo_time_base)
    {
    }
    std::uint32_t Increment;
    std::uint8_t Type;
    std::uint32_t Modulo_Time_Base;
};

struct Gov {
    std::uint8_t Hours, Minutes, Seconds;
    std::vector<Timed_Vop> Vops; // that follow it
};

Bytes Timed_Stream(const Vol_Fields& layer, const std::vector<Gov>& govs)
{
    Bytes stream = Stream_Headers(layer);
    for (const Gov& gov : govs) {
        const Bytes header = Group_Of_Vop(gov.Hours, gov.Minutes, gov.Seconds);
        stream.insert(stream.end(), header.begin(), header.end());
        for (const Timed_Vop& timed : gov.Vops) {
            Vop_Fields vop;
            vop.Type = timed.Type != 255 ? timed.Type : stream.size() < 200 ? 0 : 1;
            vop.Increment = timed.Increment;
            vop.Modulo_Time_Base = timed.Modulo_Time_Base;
            const Bytes bytes = Vop(layer, vop);
            stream.insert(stream.end(), bytes.begin(), bytes.end());
        }
    }
    return stream;
}

} // namespace

TEST(Mpeg4v_Conclusion, DurationFromTheGroupOfVopTimeCodes)
{
    Vol_Fields variable; // fixed_vop_rate 0: the step between VOP times is the VOP duration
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
        const char* Frame_Rate;
    } cases[] = {
        // Steps of 40 ms (920 is 23 of them): 25 VOPs a second, the last lasting one.
        {"two groups", variable, {{0, 0, 0, {0, 40, 80}}, {0, 0, 1, {0, 40, 960}}}, "2000", "25.000"},
        {"one VOP more at a fixed rate", fixed, {{0, 0, 0, {0, 40}}, {0, 0, 1, {0, 40}}}, "1080", "25.000"},
        {"a first VOP after the time code", variable, {{0, 0, 0, {200, 240}}, {0, 0, 2, {0}}}, "1840", "25.000"},
        // No two VOP times in one group: no step.
        {"hours and minutes", variable, {{1, 2, 3, {0}}, {1, 3, 3, {500}}}, "60500", ""},
        // B-VOPs come after the P-VOP they are shown before: the duration runs to the
        // latest time shown (120 ms), not to the last read (80 ms).
        {"B-VOPs read last", variable, {{0, 0, 0, {{0, 0}, {120, 1}, {40, 2}, {80, 2}}}}, "160", "25.000"},
        {"B-VOPs read last at a fixed rate", fixed, {{0, 0, 0, {{0, 0}, {120, 1}, {40, 2}, {80, 2}}}}, "160",
         "25.000"},
        // modulo_time_base counts the seconds since the last reference VOP: 900, 1100 and
        // 1300 ms are steps of 200 ms.
        {"across a second", variable, {{0, 0, 0, {{900, 0}, {100, 1, 1}, {300, 1}}}}, "600", "5.000"},
        // A difference that is no multiple of the smallest: neither the VOP duration nor
        // a rate.
        {"irregular times", variable, {{0, 0, 0, {0, 40, 100}}}, "100", ""},
        // Cut right after a group of VOP: its VOP time is unknown, and 65535 ms (the
        // "none" value) are not counted as one.
        // The rate found, the frames counted give the duration (2 and 4 VOPs of 40 ms).
        {"a stream that ends after a group of VOP", variable, {{0, 0, 0, {0, 40}}, {0, 0, 1, {}}}, "80", "25.000"},
        // Time codes that restart (or pass midnight) go back: no duration below zero
        // from them.
        {"past midnight", variable, {{23, 59, 59, {0, 40}}, {0, 0, 0, {0, 40}}}, "160", "25.000"},
        {"a single VOP time", variable, {{0, 0, 0, {0}}}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes stream = Timed_Stream(c.Layer, c.Govs);
        const Mpeg4v_Run run = Run_Every_Split(stream);
        EXPECT_EQ(run["Video/0/Duration"], c.Duration);
        EXPECT_EQ(run["Video/0/FrameRate"], c.Frame_Rate);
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
