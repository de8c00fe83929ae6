#include <gtest/gtest.h>

#include "parsers/audio/Channel_Mask_Texts.h"

using QuorvintaLib::ChannelMask_PositionText;

TEST(Channel_Mask_Texts, PositionTextOfMasks)
{
    const struct {
        std::uint32_t Mask;
        const char* Text;
    } cases[] = {
        {0x3F, "Front: L C R, Back: L R, LFE"},
        {0x60F, "Front: L C R, Side: L R, LFE"},
        {0x4, "Front: C"},
        {0x3, "Front: L R"},
        {0x30, ", Back: L R"}, // no front bits: the separator stays
        {0x8, ", LFE"},
        {0x0, ""},
        {0xC0, ""},            // bits 6 and 7 are not looked at
        {0xFFFFF800, ""},      // nor bit 11 and above
        {0x13F, "Front: L C R, Back: L C R, LFE"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChannelMask_PositionText(c.Mask), c.Text) << std::hex << c.Mask;
}
