/*
 * Turns the one-byte profile and level code of an MPEG-4 Visual stream into the name to display.
 * The names sit in a constant table sorted by code, and the lookup function finds a code there by
 * binary search, so nothing is built or allocated and no state passes between calls. A code
 * without a row answers an empty text and not null, so the result can be used as a string as it
 * is.
 */
#include "parsers/video/Mpeg4vProfileLevel_Name.h"

#include <algorithm>
#include <iterator>

namespace QuorvintaLib {

namespace {

struct Profile_Level_Row {
    // Key of the search: a row out of ascending order can hide codes that are in the table, and of
    // two rows with one code only the first would be found.
    std::uint8_t Code;
    const char* Name;
};

// In code order, for the binary search.
constexpr Profile_Level_Row Profile_Levels[] = {
    {0x01, "Simple@L1"},
    {0x02, "Simple@L2"},
    {0x03, "Simple@L3"},
    {0x04, "Simple@L4a"},
    {0x05, "Simple@L5"},
    {0x06, "Simple@L6"},
    {0x08, "Simple@L0"},
    {0x09, "Simple@L0b"},
    {0x10, "Simple Scalable@L0"},
    {0x11, "Simple Scalable@L1"},
    {0x12, "Simple Scalable@L2"},
    {0x15, "AVC"},
    {0x21, "Core@L1"},
    {0x22, "Core@L2"},
    {0x32, "Main@L2"},
    {0x33, "Main@L3"},
    {0x34, "Main@L4"},
    {0x42, "N-bit@L2"},
    {0x51, "Scalable Texture@L1"},
    {0x61, "Simple Face Animation@L1"},
    {0x62, "Simple Face Animation@L2"},
    {0x63, "Simple FBA@L1"},
    {0x64, "Simple FBA@L2"},
    {0x71, "Basic Animated Texture@L1"},
    {0x72, "Basic Animated Texture@L2"},
    {0x7F, "AVC"},
    {0x81, "Hybrid@L1"},
    {0x82, "Hybrid@L2"},
    {0x91, "Advanced Real Time Simple@L1"},
    {0x92, "Advanced Real Time Simple@L2"},
    {0x93, "Advanced Real Time Simple@L3"},
    {0x94, "Advanced Real Time Simple@L4"},
    {0xA1, "Core Scalable@L1"},
    {0xA2, "Core Scalable@L2"},
    {0xA3, "Core Scalable@L3"},
    {0xB1, "Advanced Coding Efficiency@L1"},
    {0xB2, "Advanced Coding Efficiency@L2"},
    {0xB3, "Advanced Coding Efficiency@L3"},
    {0xB4, "Advanced Coding Efficiency@L4"},
    {0xC1, "Advanced Core@L1"},
    {0xC2, "Advanced Core@L2"},
    {0xD1, "Advanced Scalable Texture@L1"},
    {0xD2, "Advanced Scalable Texture@L2"},
    {0xD3, "Advanced Scalable Texture@L3"},
    {0xE1, "Simple Studio@L1"},
    {0xE2, "Simple Studio@L2"},
    {0xE3, "Simple Studio@L3"},
    {0xE4, "Simple Studio@L4"},
    {0xE5, "Core Studio@L1"},
    {0xE6, "Core Studio@L2"},
    {0xE7, "Core Studio@L3"},
    {0xE8, "Core Studio@L4"},
    {0xF0, "Advanced Simple@L0"},
    {0xF1, "Advanced Simple@L1"},
    {0xF2, "Advanced Simple@L2"},
    {0xF3, "Advanced Simple@L3"},
    {0xF4, "Advanced Simple@L4"},
    {0xF5, "Advanced Simple@L5"},
    {0xF7, "Advanced Simple@L3b"},
    {0xF8, "Fine Granularity Scalable@L0"},
    {0xF9, "Fine Granularity Scalable@L1"},
    {0xFA, "Fine Granularity Scalable@L2"},
    {0xFB, "Fine Granularity Scalable@L3"},
    {0xFC, "Fine Granularity Scalable@L4"},
    {0xFD, "Fine Granularity Scalable@L5"},
};

} // namespace

const char* Mpeg4vProfileLevel_Name(std::uint8_t profile_and_level_indication)
{
    const auto* end = std::end(Profile_Levels);
    // Gives the first row whose code is not below the one asked for: 0x07 stops at the row of
    // 0x08, and 0xFE runs to the end.
    const auto* row = std::lower_bound(std::begin(Profile_Levels), end, profile_and_level_indication,
                                       [](const Profile_Level_Row& r, std::uint8_t code) { return r.Code < code; });
    // The end is tested first because it must not be dereferenced. The equality test then rejects
    // the gaps, so 0x07, stopped at 0x08, gives an empty text.
    return row != end && row->Code == profile_and_level_indication ? row->Name : "";
}

} // namespace QuorvintaLib
