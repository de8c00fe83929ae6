// The colour description names: every code of the three tables, and arguments past them.
#include <gtest/gtest.h>

#include "parsers/video/VideoColour_Names.h"

using namespace QuorvintaLib;

TEST(VideoColour_Names, EveryCodeOfTheTables)
{
    // Primaries and transfer characteristics take the code less one; the matrix the code.
    const char* const primaries[] = {"BT.709",     "",           "",          "BT.470 System M",
                                     "BT.601 PAL", "BT.601 NTSC", "SMPTE 240M", "Generic film"};
    // Code 1 is the lowest that still gives a valid array index once one is taken off; code 5, for
    // example, passes 4 and expects BT.601 PAL. The cast to int prints the code as a number, since
    // a std::uint8_t would be streamed as a character.
    for (std::uint8_t code = 1; code <= 8; ++code)
        EXPECT_STREQ(VideoColour_PrimariesName(code - 1), primaries[code - 1]) << int(code);
    const char* const transfers[] = {"BT.709",
                                     "",
                                     "",
                                     "BT.470 System M",
                                     "BT.470 System B, BT.470 System G",
                                     "BT.601",
                                     "SMPTE 240M",
                                     "Linear",
                                     "Logarithmic (100:1)",
                                     "Logarithmic (316.22777:1)",
                                     "IEC 61966-2-4",
                                     "BT.1361 extended colour gamut system"};
    // Code 12 passes 11, the last entry.
    for (std::uint8_t code = 1; code <= 12; ++code)
        EXPECT_STREQ(VideoColour_TransferName(code - 1), transfers[code - 1]) << int(code);
    const char* const matrices[] = {"RGB", "BT.709", "", "", "FCC 73.682", "BT.601", "BT.601", "SMPTE 240M", "YCgCo"};
    // The matrix code is used unshifted, so entry 0 counts and the loop begins there. Codes 5 and
    // 6 share one name.
    for (std::uint8_t code = 0; code <= 8; ++code)
        EXPECT_STREQ(VideoColour_MatrixName(code), matrices[code]) << int(code);
}

TEST(VideoColour_Names, ArgumentsPastTheTablesGiveTheEmptyText)
{
    // The eight primaries fill indexes 0 to 7, so 8 is the first one past them. 255 is the largest
    // std::uint8_t, and what code 0 less one wraps to.
    for (std::uint8_t index : {std::uint8_t(8), std::uint8_t(9), std::uint8_t(255)})
        EXPECT_STREQ(VideoColour_PrimariesName(index), "") << int(index);
    for (std::uint8_t index : {std::uint8_t(12), std::uint8_t(13), std::uint8_t(255)})
        EXPECT_STREQ(VideoColour_TransferName(index), "") << int(index);
    // With no shift, the nine matrix codes end at 8 and 9 is the first past them.
    for (std::uint8_t code : {std::uint8_t(9), std::uint8_t(10), std::uint8_t(255)})
        EXPECT_STREQ(VideoColour_MatrixName(code), "") << int(code);
}
