// The H.264 profile names as a table, searched by profile_idc.
#include "parsers/video/AvcProfile_Name.h"

namespace QuorvintaLib {

namespace {

struct Profile_Row {
    std::uint8_t Profile_Idc;
    const char* Name;
};

// No profile_idc occurs twice, so the order of the rows does not affect the result.
constexpr Profile_Row Profiles[] = {
    {44, "CAVLC 4:4:4 Intra"},
    {66, "Baseline"},
    {77, "Main"},
    {83, "Scalable Baseline"},
    {86, "Scalable High"},
    {88, "Extended"},
    {100, "High"},
    {110, "High 10"},
    {118, "Multiview High"},
    {122, "High 4:2:2"},
    {128, "Stereo High"},
    {144, "High 4:4:4"},
    {244, "High 4:4:4 Predictive"},
};

} // namespace

// Scans the rows in turn: 100 gives High, while 99 has no row and falls through to the last
// return. The result is a string literal and never null.
const char* AvcProfile_Name(std::uint8_t profile_idc)
{
    for (const Profile_Row& row : Profiles)
        if (row.Profile_Idc == profile_idc)
            return row.Name;
    return "Unknown";
}

} // namespace QuorvintaLib
