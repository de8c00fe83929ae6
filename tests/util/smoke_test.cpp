/*
 * Decodes "A" and a two-byte UTF-8 character, then encodes them back to the same bytes.
 */
#include "util/WideText.h"
#include <gtest/gtest.h>

TEST(WideTextSmoke, Utf8RoundTrip)
{
    OrnLib::WideText t;
    t.Decode_Utf8("A\xC3\xA9");
    EXPECT_EQ(t, u"A\u00E9");
    EXPECT_EQ(t.Encode_Utf8(), "A\xC3\xA9");
}
