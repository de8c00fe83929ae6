/*
 * Builds the text by walking a constant table of speaker groups: a title is written once when the
 * mask holds at least one bit of its group, then the speakers present follow in table order.
 */
#include "parsers/audio/Channel_Mask_Texts.h"

namespace QuorvintaLib {

namespace {

struct Speaker {
    // 0 marks an empty slot: no mask matches it, so its null Text is never appended.
    std::uint32_t Bit;
    const char* Text;
};

struct Speaker_Group {
    const char* Title;
    Speaker Speakers[3];
};

// In the order of the text: left, centre, right within each group.
constexpr Speaker_Group Groups[] = {
    {"Front:", {{0x001, " L"}, {0x004, " C"}, {0x002, " R"}}},
    {", Side:", {{0x200, " L"}, {0, nullptr}, {0x400, " R"}}},
    {", Back:", {{0x010, " L"}, {0x100, " C"}, {0x020, " R"}}},
};

} // namespace

std::string ChannelMask_PositionText(std::uint32_t mask)
{
    std::string text;
    for (const Speaker_Group& group : Groups) {
        std::uint32_t bits = 0;
        for (const Speaker& speaker : group.Speakers)
            bits |= speaker.Bit;
        if (!(mask & bits))
            continue;
        text += group.Title;
        for (const Speaker& speaker : group.Speakers)
            if (mask & speaker.Bit)
                text += speaker.Text;
    }
    if (mask & 0x008)
        text += ", LFE";
    return text;
}

} // namespace QuorvintaLib
