/*
 * Checks how WideText writes numbers and reads them back. Formatters replace the text and take a
 * radix or a number of decimals. Parsers skip leading white space, read the number at the front
 * and ignore what follows it, and they answer 0 rather than an error when there is no number or it
 * is out of range. Decimal integer parsers also look at the fraction and round. The last test
 * feeds formatted text to the parsers, so a change of the digit rules on one side has to be
 * matched on the other.
 */
#include "util/WideText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using OrnLib::WideText;

namespace {

// Gives failure messages a narrow text that the test output can show.
std::string Utf8(const WideText& t)
{
    return t.Encode_Utf8();
}

TEST(WideTextFormat, Integers)
{
    EXPECT_EQ(WideText::Text_Of_U8(5, 2), u"101");
    EXPECT_EQ(WideText::Text_Of_U8(255, 2), u"11111111");
    // 2^32 takes 33 binary digits, so the value must not pass through a 32-bit step.
    EXPECT_EQ(WideText::Text_Of_U64(std::uint64_t(1) << 32, 2), u"1" + std::u16string(32, u'0'));
    EXPECT_EQ(WideText::Text_Of_U64(~std::uint64_t(0), 2), std::u16string(64, u'1'));
    EXPECT_EQ(WideText::Text_Of_U32(48879, 16), u"BEEF");
    EXPECT_EQ(WideText::Text_Of_U32(8, 8), u"10");
    EXPECT_EQ(WideText::Text_Of_U32(255, 3), u"255"); // any other radix is decimal
    EXPECT_EQ(WideText::Text_Of_U16(65535, 10), u"65535");
    EXPECT_EQ(WideText::Text_Of_U8(65, 10), u"65"); // a number, never a character
    EXPECT_EQ(WideText::Text_Of_S32(-1, 10), u"-1");
    // Radix 16 and 8 print the two's complement pattern: -8 is FFFFFFF8, which is 37777777770 in
    // octal. In radix 10 the sign is printed instead, and radix 2 falls back to decimal for signed
    // values.
    EXPECT_EQ(WideText::Text_Of_S32(-1, 16), u"FFFFFFFF");
    EXPECT_EQ(WideText::Text_Of_S32(-8, 8), u"37777777770");
    EXPECT_EQ(WideText::Text_Of_S32(-5, 2), u"-5");
    EXPECT_EQ(WideText::Text_Of_S64(-1, 16), u"FFFFFFFFFFFFFFFF");
    // The magnitude 2^63 does not fit into the signed type, so negating the value there would
    // overflow.
    EXPECT_EQ(WideText::Text_Of_S64(std::numeric_limits<std::int64_t>::min(), 10),
              u"-9223372036854775808");
    EXPECT_EQ(WideText::Text_Of_U64(~std::uint64_t(0), 10), u"18446744073709551615");
    EXPECT_EQ(WideText().Format_S8(-128), u"-128");
    EXPECT_EQ(WideText().Format_S16(-32768), u"-32768");
    // The hex forms pad with zeros to two and four digits.
    EXPECT_EQ(WideText().Format_Hex2(10), u"0A");
    EXPECT_EQ(WideText().Format_Hex4(0x1F), u"001F");
    EXPECT_EQ(WideText().Format_Hex4(0xABCD), u"ABCD");

    // Formatters replace the content.
    WideText t(u"old");
    EXPECT_EQ(t.Format_U32(7), u"7");
}

// Zero in radix 2 is "0": an empty text would read as "no value" to every caller.
TEST(WideTextFormat, BinaryZeroIsZero)
{
    EXPECT_EQ(WideText::Text_Of_U8(0, 2), u"0");
    EXPECT_EQ(WideText::Text_Of_U64(0, 2), u"0");
}

TEST(WideTextFormat, Floats)
{
    EXPECT_EQ(WideText::Text_Of_F64(1.0 / 3, 3), u"0.333");
    EXPECT_EQ(WideText::Text_Of_F64(2.0, 0), u"2");
    EXPECT_EQ(WideText::Text_Of_F64(2.5, 3), u"2.500");
    EXPECT_EQ(WideText::Text_Of_F64(-0.5, 1), u"-0.5");
    EXPECT_EQ(WideText::Text_Of_F64(0.125, 2), u"0.12"); // exact value, ties to even as printf
    EXPECT_EQ(WideText::Text_Of_F64(1e20, 1), u"100000000000000000000.0");
    // The nearest single-precision value to 0.1 is about 0.10000000149, and ten decimals make the
    // difference visible.
    EXPECT_EQ(WideText::Text_Of_F32(0.1f, 10), u"0.1000000015");
    EXPECT_EQ(WideText::Text_Of_F80(29.97L, 3), u"29.970");
    // The largest double has 309 digits before the point. With the point and 255 decimals the text
    // is 565 units long.
    EXPECT_EQ(WideText::Text_Of_F64(std::numeric_limits<double>::max(), 255).size(), 309u + 1 + 255);
    // Non-finite values as fixed-point printing writes them: nothing is upper-cased.
    EXPECT_EQ(WideText::Text_Of_F64(std::numeric_limits<double>::infinity(), 3), u"inf");
    EXPECT_EQ(WideText::Text_Of_F32(-std::numeric_limits<float>::infinity(), 0), u"-inf");
    EXPECT_EQ(WideText::Text_Of_F80(std::numeric_limits<long double>::quiet_NaN(), 2), u"nan");
}

// One text with the results of two parsers, which differ in rounding, range and sign.
struct Parse_Case {
    const char16_t* text;
    std::uint64_t u32;
    std::int64_t s64;
};

TEST(WideTextParse, IntegersWithRounding)
{
    // A fraction of exactly one half separates the readers: 12.5 is 13 for the unsigned one and 12
    // for the signed one. ".5" has no digit before the point and gives 0 without rounding. "-2.7"
    // stops at -2, which wraps to 2^32 - 2 in the unsigned type. "1e3" is 1, because the integer
    // ends at the letter and the exponent is not applied.
    const Parse_Case cases[] = {
        {u"12.5", 13, 12},     // the signed 64-bit reader rounds only above one half
        {u"12.49", 12, 12},
        {u"12.51", 13, 13},
        {u" 42abc", 42, 42},
        {u"\t+7", 7, 7},
        {u"abc", 0, 0},
        {u"", 0, 0},
        {u".5", 0, 0},
        {u"-2.7", 4294967294u, -2}, // negatives are never rounded
        {u"12abc.9", 12, 12},       // the float read stops at the same place
        {u"4294967295", 4294967295u, 4294967295},
        {u"4294967296", 0, 4294967296}, // out of range reads as 0
        {u"99999999999999999999", 0, 0},
        {u"-1", 4294967295u, -1},
        {u"1e3", 1, 1},
    };
    for (const Parse_Case& c : cases) {
        WideText t(c.text);
        EXPECT_EQ(t.Parse_U32(), c.u32) << Utf8(t);
        EXPECT_EQ(t.Parse_S64(), c.s64) << Utf8(t);
    }
}

TEST(WideTextParse, WidthsAndRadixes)
{
    // 300 - 256 is 44: the narrow parsers cut a larger number to their width instead of answering
    // 0. 65537 becomes 1 in the same way.
    EXPECT_EQ(WideText(u"300").Parse_U8(), 44);      // the low 8 bits
    EXPECT_EQ(WideText(u"65537").Parse_U16(), 1);
    EXPECT_EQ(WideText(u"2.5").Parse_U16(), 3);
    EXPECT_EQ(WideText(u"2.5").Parse_S32(), 3);
    EXPECT_EQ(WideText(u"-2147483648").Parse_S32(), std::numeric_limits<std::int32_t>::min());
    // One above the largest signed value gives 0 and does not wrap to the negative end.
    EXPECT_EQ(WideText(u"2147483648").Parse_S32(), 0);
    EXPECT_EQ(WideText(u"18446744073709551615").Parse_U64(), ~std::uint64_t(0));
    EXPECT_EQ(WideText(u"18446744073709551615.9").Parse_U64(), ~std::uint64_t(0)); // no wrap
    EXPECT_EQ(WideText(u"FF").Parse_U32(16), 255u);
    // A prefix is accepted along with an explicit radix of 16. With no digits behind it, as in the
    // next case, the result is 0.
    EXPECT_EQ(WideText(u"0x1f").Parse_U32(16), 31u);
    EXPECT_EQ(WideText(u"0x").Parse_U32(16), 0u);
    EXPECT_EQ(WideText(u"17").Parse_U32(8), 15u);
    EXPECT_EQ(WideText(u"0x10").Parse_U32(0), 16u); // the prefix decides
    // A leading zero by itself selects octal. Without any prefix, as below, the number is decimal.
    EXPECT_EQ(WideText(u"010").Parse_U32(0), 8u);
    EXPECT_EQ(WideText(u"10").Parse_U32(0), 10u);
    EXPECT_EQ(WideText(u"FF").Parse_U8(16), 255);
}

// Above 2^24 a single-precision difference would see a fraction where there is none.
TEST(WideTextParse, RoundingIsExactForLargeValues)
{
    // From 2^24 on, single-precision values are 2 apart. 16777217.1 would be read as 16777218 and
    // seem a whole unit above its integer part, so it would be rounded up.
    EXPECT_EQ(WideText(u"16777217.1").Parse_U32(), 16777217u);
    EXPECT_EQ(WideText(u"16777217.5").Parse_U32(), 16777218u);
    EXPECT_EQ(WideText(u"1234567890123.4").Parse_U64(), 1234567890123u);
    EXPECT_EQ(WideText(u"1234567890123.4").Parse_S64(), 1234567890123);
}

TEST(WideTextParse, Floats)
{
    EXPECT_EQ(WideText(u"1e3").Parse_F64(), 1000.0);
    EXPECT_EQ(WideText(u"x").Parse_F64(), 0.0);
    EXPECT_EQ(WideText(u"").Parse_F64(), 0.0);
    // Blanks in front are skipped and the unit behind the number is ignored.
    EXPECT_EQ(WideText(u"  -2.5kbps").Parse_F64(), -2.5);
    EXPECT_EQ(WideText(u"5.").Parse_F64(), 5.0);
    EXPECT_EQ(WideText(u".25").Parse_F64(), 0.25);
    EXPECT_EQ(WideText(u"1.5.6").Parse_F64(), 1.5);
    EXPECT_EQ(WideText(u"1e").Parse_F64(), 0.0);   // an exponent without digits fails
    EXPECT_EQ(WideText(u"1e999").Parse_F64(), 0.0); // out of range fails
    EXPECT_EQ(WideText(u"inf").Parse_F64(), 0.0);
    EXPECT_EQ(WideText(u"23.976").Parse_F32(), 23.976f);
    // A text of 201 digits must be read whole, so the length of a number has no small limit.
    EXPECT_EQ(WideText(u"1" + std::u16string(200, u'0')).Parse_F64(), 1e200);
    // The right side is a double. Where long double is wider, the two are equal only if the text
    // is read with double precision, since 29.97 has no exact binary form.
    EXPECT_EQ(WideText(u"29.97").Parse_F80(), 29.97);
}

TEST(WideTextNumbers, FormatThenParseRoundTrips)
{
    // The texts carry no prefix, so the parser has to be given the radix used for writing: 255 is
    // FF in one and 377 in another.
    for (std::uint32_t v : {0u, 1u, 9u, 10u, 255u, 65535u, 123456789u, 4294967295u}) {
        EXPECT_EQ(WideText::Text_Of_U32(v, 10).Parse_U32(), v);
        EXPECT_EQ(WideText::Text_Of_U32(v, 16).Parse_U32(16), v);
        EXPECT_EQ(WideText::Text_Of_U32(v, 8).Parse_U32(8), v);
    }
    // Both ends of the signed range are included, where a mistake in sign or range handling would
    // show first. The radix is left to the defaults on both sides.
    for (std::int64_t v : {std::int64_t(0), std::int64_t(-1), std::numeric_limits<std::int64_t>::min(),
                           std::numeric_limits<std::int64_t>::max()})
        EXPECT_EQ(WideText::Text_Of_S64(v).Parse_S64(), v);
}

} // namespace
