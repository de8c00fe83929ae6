#include "parsers/audio/Channel_Mask_Texts.h"

#include <bit>

namespace QuorvintaLib {

namespace {

constexpr std::uint32_t Front_Left = 1u << 0;
constexpr std::uint32_t Front_Right = 1u << 1;
constexpr std::uint32_t Front_Centre = 1u << 2;
constexpr std::uint32_t Low_Frequency = 1u << 3;
constexpr std::uint32_t Back_Left = 1u << 4;
constexpr std::uint32_t Back_Right = 1u << 5;
constexpr std::uint32_t Back_Centre = 1u << 8;
constexpr std::uint32_t Side_Left = 1u << 9;
constexpr std::uint32_t Side_Right = 1u << 10;

constexpr std::uint32_t Front = Front_Left | Front_Right | Front_Centre;
constexpr std::uint32_t Side = Side_Left | Side_Right;
constexpr std::uint32_t Back = Back_Left | Back_Right | Back_Centre;

// One group: its name, then its channels left to right.
struct Group {
    const char* Name;
    std::uint32_t Left, Centre, Right;
};

constexpr Group Groups[] = {
    {"Front:", Front_Left, Front_Centre, Front_Right},
    {"Side:", Side_Left, 0, Side_Right},
    {"Back:", Back_Left, Back_Centre, Back_Right},
};

} // namespace

std::string ChannelMask_PositionText(std::uint32_t mask)
{
    std::string text;
    for (const Group& group : Groups) {
        if (!(mask & (group.Left | group.Centre | group.Right)))
            continue;
        // Every group but the front one is introduced by the separator, also when no
        // front channel came before it.
        if (group.Left != Front_Left)
            text += ", ";
        text += group.Name;
        if (mask & group.Left)
            text += " L";
        if (mask & group.Centre)
            text += " C";
        if (mask & group.Right)
            text += " R";
    }
    if (mask & Low_Frequency)
        text += ", LFE";
    return text;
}

std::string ChannelMask_CountText(std::uint32_t mask)
{
    std::string text = std::to_string(std::popcount(mask & Front)) + "/" + std::to_string(std::popcount(mask & Side))
                       + "/" + std::to_string(std::popcount(mask & Back));
    if (mask & Low_Frequency)
        text += ".1";
    return text;
}

} // namespace QuorvintaLib
