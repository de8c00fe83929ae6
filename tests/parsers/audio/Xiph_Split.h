// The FLAC tests feed whole and in every split, comparing streams and status.
#pragma once

#include "framework/Feed_Helper.h"
#include "parsers/audio/Xiph_Test_Support.h"

namespace XiphTest {

// ---- Feeding in blocks ---------------------------------------------------------------------

// Whole, then in every split: the same streams and status. (The framework's count of
// bytes parsed is not compared: a jump to the input's end, which ends the audio part of a
// file without end tags, concludes at once with the bytes of whatever block was being
// parsed counted.)
inline QuorvintaTest::Feed_Result Same_Streams_For_Every_Split(const QuorvintaTest::Parser_Factory& make,
                                                                const Bytes& input)
{
    const QuorvintaTest::Feed_Result whole = QuorvintaTest::Feed_In_Blocks(make, input, 0);
    for (std::size_t block : QuorvintaTest::Split_Sizes(input.size())) {
        if (block == 0 || block >= input.size())
            continue;
        const QuorvintaTest::Feed_Result split = QuorvintaTest::Feed_In_Blocks(make, input, block);
        EXPECT_EQ(QuorvintaTest::First_Difference(whole.Streams, split.Streams), "") << "blocks of " << block << " bytes";
        EXPECT_EQ(whole.Status, split.Status) << "blocks of " << block << " bytes";
    }
    return whole;
}

} // namespace XiphTest
