/*
 * Checks the lookups that turn channel labels, layout numbers, channel bits and vendor codes into
 * text, with spot values and numbers outside their ranges. Each check calls a function directly
 * with a number; no parser runs and no state passes from one check to the next.
 */
#include <gtest/gtest.h>

#include "parsers/mpeg4/File_Mpeg4.h"
#include "parsers/mpeg4/Mpeg4_Channel_Layouts.h"

using namespace QuorvintaLib;

TEST(Mpeg4_Channel_Layouts, LayoutsLabelsBitsAndVendors)
{
    EXPECT_EQ(Mpeg4_ChannelLabels_PositionText(0x7E), "Front: L C R, Back: L R, LFE"); // labels 1 to 6
    // With no front label in the mask, nothing stands before the comma and the text starts with
    // the separator. Label 0 adds no word.
    EXPECT_EQ(Mpeg4_ChannelLabels_PositionText(0xC01), ", Side: L R");                 // labels 0, 10, 11
    EXPECT_STREQ(Mpeg4_ChannelLayout_PositionText(101), "Front: L R");
    EXPECT_STREQ(Mpeg4_ChannelLayout_Text(101), "L R");
    EXPECT_STREQ(Mpeg4_ChannelLayout_Text(141), "C L R Ls Rs Cs "); // as written
    EXPECT_STREQ(Mpeg4_ChannelLayout_PositionText(146),
                 "Front: Lw L Lc C Rc R Rw, TopFront: L C R, Side: L R, Rear: L C Cd R, LFE: L R, HI, VI, Haptic");
    for (std::uint32_t outside : {0u, 99u, 147u, 0xFFFFu}) {
        EXPECT_STREQ(Mpeg4_ChannelLayout_PositionText(outside), "") << outside;
        EXPECT_STREQ(Mpeg4_ChannelLayout_Text(outside), "") << outside;
    }
    // Bit numbers run one behind label numbers: bit 0 and label 1 are both L, bit 10 and label 11
    // both Rsd.
    const struct {
        std::uint32_t Number;
        const char* Label;
        const char* Bit;
    } names[] = {{0, "?", "L"}, {1, "L", "R"}, {3, "C", "LFE"}, {6, "Rs", "?"}, {8, "Rc", "Cs"}, {10, "Lsd", "Rsd"},
                 {11, "Rsd", "?"}, {12, "Tcs", "?"}, {19, "?", "?"}, {39, "Rt", "?"}, {206, "X", "?"}, {208, "?", "?"}};
    for (const auto& n : names) {
        EXPECT_STREQ(Mpeg4_ChannelLabel_Name(n.Number), n.Label) << n.Number;
        EXPECT_STREQ(Mpeg4_ChannelBit_Name(n.Number), n.Bit) << n.Number;
    }
    EXPECT_EQ(Mpeg4_Vendor_Name(Code4("FFMP")), u"FFMpeg");
    EXPECT_EQ(Mpeg4_Vendor_Name(Code4("moto")), u"Motorola");
    EXPECT_EQ(Mpeg4_Vendor_Name(0x78797A00), u"xyz"); // "xyz" and a zero byte
    EXPECT_EQ(Mpeg4_Vendor_Name(Code4("SAMS")), u"SAMS");
}
