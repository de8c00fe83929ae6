// The position and count texts of WAVE speaker masks.
#include <gtest/gtest.h>

#include "parsers/audio/Channel_Mask_Texts.h"

using QuorvintaLib::ChannelMask_CountText;
using QuorvintaLib::ChannelMask_PositionText;

TEST(Channel_Mask_Texts, PositionText)
{
    const struct {
        std::uint32_t Mask;
        const char* Text;
    } cases[] = {
        {0x3F, "Front: L C R, Back: L R, LFE"},
        {0x60F, "Front: L C R, Side: L R, LFE"},
        {0x4, "Front: C"},
        {0x3, "Front: L R"},
        {0x7FF, "Front: L C R, Side: L R, Back: L C R, LFE"},
        // Without front channels the first group still has its separator.
        {0x30, ", Back: L R"},
        {0x8, ", LFE"},
        {0x600, ", Side: L R"},
        // Bits that are not looked at.
        {0, ""},
        {0xC0, ""},
        {0xFFFFF800u, ""},
        {0x13F, "Front: L C R, Back: L C R, LFE"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChannelMask_PositionText(c.Mask), c.Text) << std::hex << c.Mask;
}

TEST(Channel_Mask_Texts, CountText)
{
    const struct {
        std::uint32_t Mask;
        const char* Text;
    } cases[] = {
        {0x3F, "3/0/2.1"}, {0x60F, "3/2/0.1"}, {0x4, "1/0/0"}, {0, "0/0/0"},
        {0x63F, "3/2/2.1"}, {0x130, "0/0/3"}, {0xFFFFF8C0u, "0/0/0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChannelMask_CountText(c.Mask), c.Text) << std::hex << c.Mask;
}
