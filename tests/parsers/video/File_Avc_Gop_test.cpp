// The GOP structure and field order texts the AVC parser reads from its slots, on
// letter texts in display order.
#include <gtest/gtest.h>

#include <string>

#include "parsers/video/File_Avc.h"

using QuorvintaLib::File_Avc;

namespace {

std::string Repeat(const std::string& group, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += group;
    return out;
}

} // namespace

TEST(Avc_Gop, StructureText)
{
    const std::string x264_group = "IBBPBBPBBPBP"; // a P closes the group before the next I
    struct Case {
        const char* Name;
        std::string Letters;
        std::uint64_t Frames;
        const char* Expected;
    } cases[] = {
        {"M=3, N=12 closed by a P", Repeat(x264_group, 6) + "I", 100, "M=3, N=12"},
        {"regular, not closed", Repeat("IBBPBBPBBPBB", 6) + "I", 100, "M=3, N=12"},
        {"all intra", Repeat("I", 9), 100, "N=1"},
        {"P only", Repeat("IPPPP", 6) + "I", 100, "M=1, N=5"},
        // Four identical groups are needed; the last is dropped while its frames are not
        // all counted.
        {"three groups", Repeat(x264_group, 3) + "I", 100, ""},
        {"four groups, last not counted", Repeat(x264_group, 4) + "I", 50, ""},
        {"four groups, all counted", Repeat(x264_group, 4) + "I", 51, "M=3, N=12"},
        // More than four: the first (the stream's start) is dropped.
        {"irregular first of six", "IPPB" + Repeat("IBBPBBP", 5) + "I", 100, "M=3, N=7"},
        {"irregular first of four", "IPPB" + Repeat("IBBPBBP", 3) + "I", 100, ""},
        {"uneven P spacing", Repeat("IBPBBBPB", 6) + "I", 100, ""},
        {"groups of two lengths", Repeat("IBBPBBP", 3) + Repeat("IBBP", 3) + "I", 100, ""},
        // Gaps: one in the second half cuts the text there; otherwise the longest run.
        {"gap in the second half", Repeat("IBBP", 6) + "I" + "  " + Repeat("I", 3), 100, "M=3, N=4"},
        {"gap in the first half", "IP  " + Repeat("IBBP", 6) + "I", 100, "M=3, N=4"},
        {"trailing spaces", Repeat("IBBP", 6) + "I" + std::string(40, ' '), 100, "M=3, N=4"},
        {"empty", "", 100, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        File_Avc avc;
        avc.Frame_Count = c.Frames;
        EXPECT_EQ(avc.Gop_Structure_Text(c.Letters), c.Expected);
    }
}

TEST(Avc_Gop, FieldOrderText)
{
    struct Case {
        const char* Letters;
        const char* Expected;
    } cases[] = {
        {"TBTBTBTB", "TFF"},
        {"TBTBTBTBTB", "TFF"},
        {"BTBTBTBTBT", "BFF"},
        {"TBTBTBT", ""},
        {"TTTTTTTT", ""},
        // A gap in the first half: the longest run decides.
        {"TB BTBTBTBTBTBT", "BFF"},
        {"TBTBTBTBTB  TB", "TFF"},
        {"TBTBTBTBBTBTBTBT", "TFF"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(File_Avc::Field_Order_Text(c.Letters), c.Expected) << c.Letters;
}
