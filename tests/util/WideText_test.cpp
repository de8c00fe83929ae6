/*
 * Checks the conversions of WideText between its 16-bit units and UTF-8, UTF-16 and eight-bit
 * texts, then its searching, replacing and comparing helpers. A decoder replaces the whole
 * content, and a single fault in UTF-8 input leaves it empty, whereas a null source leaves it
 * untouched. For that reason the cases start from texts such as "previous" and "kept", which tell
 * the two outcomes apart. Units are converted one at a time without pairing surrogates, and a zero
 * unit ends the encoded output.
 */
#include "util/WideText.h"

#include <gtest/gtest.h>

#include <string>

using OrnLib::WideText;

namespace {

struct Utf8_Case {
    const char* name;
    std::string bytes;
    std::u16string expected;
};

TEST(WideTextUtf8, DecodesSequencesAndRefusesFaults)
{
    // F0 9F 98 80 stands for 1F600, of which the low 16 bits F600 remain. C0 80 yields one zero
    // unit, so the expected string is built with a length, as a plain literal would be empty.
    // Literals such as "\xC3" "A" are split because the A would otherwise be read as part of the
    // hex escape.
    const Utf8_Case cases[] = {
        {"ascii and two-byte", "A\xC3\xA9", u"A\u00E9"},
        {"three-byte", "\xE2\x82\xAC", u"\u20AC"},
        {"four-byte keeps low 16 bits", "\xF0\x9F\x98\x80", u"\uF600"},
        {"overlong zero", std::string("\xC0\x80", 2), std::u16string(1, u'\0')},
        {"encoded surrogate taken as is", "\xED\xA0\x80", u"\xD800"},
        {"lead without continuation", "\xC3" "A", u""},
        {"lone continuation", "\x80", u""},
        {"fault after good text", "abc\xFF", u""},
        {"cut at the end", "ab\xE2\x82", u""},
        {"lead F8", "\xF8\x80\x80\x80\x80", u""},
        {"long ascii run", "0123456789abcdefghij", u"0123456789abcdefghij"},
        {"ascii run then multibyte", "01234567\xC3\xA9" "89abcdef", u"01234567\u00E9" "89abcdef"},
    };
    for (const Utf8_Case& c : cases) {
        WideText t(u"previous");
        t.Decode_Utf8_Counted(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(t, c.expected) << c.name;
        // The zero-terminated form would stop at a zero byte, so it can share the expected value
        // only for texts that hold none.
        if (c.bytes.find('\0') == std::string::npos) {
            WideText z(u"previous");
            z.Decode_Utf8(c.bytes.c_str());
            EXPECT_EQ(z, c.expected) << c.name << " (zero-terminated)";
        }
    }
}

TEST(WideTextUtf8, CountAndNullSource)
{
    WideText t(u"kept");
    t.Decode_Utf8(nullptr);
    EXPECT_EQ(t, u"kept");
    t.Decode_Utf8_Counted(nullptr, 3);
    EXPECT_EQ(t, u"kept");

    // A zero byte inside the count ends the text; the count cuts a sequence.
    t.Decode_Utf8_Counted("ab\0cd", 5);
    EXPECT_EQ(t, u"ab");
    // The count cuts off the continuation byte of C3. That is a fault, so the valid a in front of
    // it is dropped too.
    t.Decode_Utf8_Counted("a\xC3\xA9", 2);
    EXPECT_EQ(t, u"");
    t.Decode_Utf8_Counted("hello", WideText::Up_To_Zero);
    EXPECT_EQ(t, u"hello");

    // A text built from null has no earlier content to keep and is empty.
    EXPECT_EQ(WideText::Construct_Utf8(nullptr), u"");
    EXPECT_EQ(WideText::Text_Of_Utf8_Counted("xyz", 2), u"xy");
    EXPECT_EQ(WideText::Text_Of_Utf8("\xC3\xA9"), u"\u00E9");
    EXPECT_EQ(WideText::Construct_Wide(nullptr), u"");
    EXPECT_EQ(WideText::Construct_Wide(u"w\u00E9"), u"w\u00E9");
}

TEST(WideTextUtf8, EncodesUnitsAlone)
{
    EXPECT_EQ(WideText(u"\u00E9").Encode_Utf8(), "\xC3\xA9");
    EXPECT_EQ(WideText(u"\u20AC").Encode_Utf8(), "\xE2\x82\xAC");
    // 07FF is the last unit that fits two bytes and 0800 the first that needs three.
    EXPECT_EQ(WideText(u"\u07FF\u0800").Encode_Utf8(), "\xDF\xBF\xE0\xA0\x80");
    // A lone surrogate is written as three bytes like any other unit. The decoder accepts this
    // form, and the round trip over every unit below depends on it.
    EXPECT_EQ(WideText(u"\xD83D").Encode_Utf8(), "\xED\xA0\xBD");
    EXPECT_EQ(WideText(std::u16string(u"a\0b", 3)).Encode_Utf8(), "a");
}

TEST(WideTextUtf8, EveryUnitRoundTrips)
{
    // Zero is left out because it would end the encoded text. The counter is wider than 16 bits so
    // that it can pass FFFF and end the loop.
    for (char32_t u = 1; u <= 0xFFFF; ++u) {
        WideText t(1, char16_t(u));
        WideText back;
        back.Decode_Utf8(t.Encode_Utf8().c_str());
        ASSERT_EQ(back, t) << std::hex << unsigned(u);
    }
}

struct Utf16_Case {
    const char* name;
    std::string bytes;
    std::u16string expected;
};

TEST(WideTextUtf16, ByteOrderMark)
{
    // The mark selects the byte order and is not kept in the text, and without one the order is
    // little-endian. An odd byte at the end is ignored. The strings are given lengths because
    // their zero bytes would otherwise cut them short.
    const Utf16_Case cases[] = {
        {"little-endian mark", std::string("\xFF\xFE\x41\x00", 4), u"A"},
        {"big-endian mark", std::string("\xFE\xFF\x00\x41", 4), u"A"},
        {"no mark", std::string("\x41\x00\x42\x00", 4), u"AB"},
        {"two zero bytes first", std::string("\x00\x00\x41\x00", 4), u""},
        {"odd count", std::string("\x41\x00\x42\x00\x43", 5), u"AB"},
        {"zero unit ends", std::string("\x41\x00\x00\x00\x42\x00", 6), u"A"},
        {"mark alone", std::string("\xFF\xFE", 2), u""},
    };
    for (const Utf16_Case& c : cases) {
        WideText t(u"previous");
        t.Decode_Utf16(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(t, c.expected) << c.name;
    }
    WideText t(u"kept");
    // A single byte is not enough for a unit, so the call changes nothing. The two bytes of a mark
    // alone, above, do empty the text.
    t.Decode_Utf16("\x41", 1);
    EXPECT_EQ(t, u"kept");
    t.Decode_Utf16(nullptr, 4);
    EXPECT_EQ(t, u"kept");
}

TEST(WideTextUtf16, CountedAndTerminatedForms)
{
    WideText t;
    t.Decode_Utf16_BE_Counted("\x00\x41\x20\xAC\x00", 5);
    EXPECT_EQ(t, u"A\u20AC");
    t.Decode_Utf16_LE_Counted("\x41\x00\xAC\x20", 4);
    EXPECT_EQ(t, u"A\u20AC");
    t.Decode_Utf16_BE_Counted("\x00\x41\x00\x00\x00\x42", 6);
    EXPECT_EQ(t, u"A");
    // The end is a whole zero unit. The single zero bytes before it are the high halves of A and B
    // and must not stop the reading.
    t.Decode_Utf16_BE("\x00\x41\x00\x42\x00\x00\x00\x43");
    EXPECT_EQ(t, u"AB");

    const char16_t units[] = {u'x', u'y', 0, u'z'};
    t.Decode_Wide_Counted(units, 4);
    EXPECT_EQ(t, u"xy");
    t.Decode_Wide_Counted(units, 1);
    EXPECT_EQ(t, u"x");
    t.Decode_Wide_Counted(units, WideText::Up_To_Zero);
    EXPECT_EQ(t, u"xy");
}

TEST(WideTextEightBit, LatinAndLocalPages)
{
    WideText t;
    // Latin-1 bytes keep their number as the unit. Latin-2 differs at A1, which is U+0104, but
    // leaves 9F as it is.
    EXPECT_EQ(t.Decode_Latin1("\xA1\x9F"), u"\u00A1\u009F");
    EXPECT_EQ(t.Decode_Latin2("\xA1\x9F"), u"\u0104\u009F");
    // The zero byte ends the text although the count goes on to A1.
    EXPECT_EQ(t.Decode_Latin2_Counted("\xFF\0\xA1", 3), u"\u02D9");
    EXPECT_EQ(t.Decode_Latin1_Counted("ab", 1), u"a");
    EXPECT_EQ(t.Decode_Local("\x80\xE9"), u"\u20AC\u00E9");
    EXPECT_EQ(t.Decode_Local_Counted("abc", 2), u"ab");

    // Characters Windows-1252 cannot show become "?"; output ends at a zero unit.
    EXPECT_EQ(WideText(u"\u20AC\u00E9\u0104z").Encode_Local(), "\x80\xE9?z");
    EXPECT_EQ(WideText(std::u16string(u"a\0b", 3)).Encode_Local(), "a");
    EXPECT_EQ(WideText(std::u16string(u"a\0b", 3)).Copy_As_Wide(), u"a");
}

TEST(WideTextUtilities, CharAtGrowing)
{
    WideText t(u"ab");
    EXPECT_EQ(t.Char_At_Growing(1), u'b');
    // The position just behind the text reads as zero without growing it. Position 5 below extends
    // the text to five units, filled with zeros, and is again the position just behind it.
    EXPECT_EQ(t.Char_At_Growing(2), u'\0');
    EXPECT_EQ(t.size(), 2u);
    EXPECT_EQ(t.Char_At_Growing(5), u'\0');
    EXPECT_EQ(t, std::u16string(u"ab\0\0\0", 5));
}

TEST(WideTextUtilities, Between)
{
    // The bracket stands at index 3, so a search from 4 finds no start, and a start beyond the
    // text is no error. When the end mark is missing the result is empty unless Option_To_End is
    // given. An empty end mark takes the rest in either case.
    const WideText t(u"abc[def]ghi");
    EXPECT_EQ(t.Between(u"[", u"]"), u"def");
    EXPECT_EQ(t.Between(u"[", u"#"), u"");
    EXPECT_EQ(t.Between(u"[", u"#", 0, WideText::Option_To_End), u"def]ghi");
    EXPECT_EQ(t.Between(u"[", u""), u"def]ghi");
    EXPECT_EQ(t.Between(u"{", u"]"), u"");
    EXPECT_EQ(t.Between(u"[", u"]", 4), u"");
    EXPECT_EQ(t.Between(u"[", u"]", 100), u"");
    EXPECT_EQ(WideText(u"v 1.2 beta").Between(u" ", u""), u"1.2 beta");
}

TEST(WideTextUtilities, ReplaceText)
{
    WideText t(u"aaa");
    // Inserted text is not searched again. Otherwise replacing a by aa would find new matches
    // without end.
    EXPECT_EQ(t.Replace_Text(u"a", u"aa", 0, WideText::Option_Replace_All), 3u);
    EXPECT_EQ(t, u"aaaaaa");
    t = u"aaa";
    EXPECT_EQ(t.Replace_Text(u"a", u"aa"), 1u);
    EXPECT_EQ(t, u"aaaa");
    t = u"a-b-c";
    // The search starts at index 2, so the hyphen at 1 stays and only the one at 3 is removed.
    EXPECT_EQ(t.Replace_Text(u"-", u"", 2, WideText::Option_Replace_All), 1u);
    EXPECT_EQ(t, u"a-bc");
    // An empty search text counts as no match, since it could be found at every position.
    EXPECT_EQ(t.Replace_Text(u"", u"x", 0, WideText::Option_Replace_All), 0u);
    EXPECT_EQ(t, u"a-bc");
    EXPECT_EQ(t.Replace_Text(u"-", u"x", 99), 0u);
}

TEST(WideTextUtilities, DigitsCaseAndStripping)
{
    EXPECT_TRUE(WideText(u"0123").Is_Digits());
    EXPECT_FALSE(WideText(u"").Is_Digits());
    EXPECT_FALSE(WideText(u"12a").Is_Digits());
    EXPECT_FALSE(WideText(u"-1").Is_Digits());

    WideText t(u"Ab\u00DF\u00E9z");
    // Only the letters of ASCII change case, so the accented letter and the sharp s stay as they
    // are.
    EXPECT_EQ(t.Uppercase_In_Place(), u"AB\u00DF\u00E9Z");
    EXPECT_EQ(WideText(u"\u00C9Xy").Lowercase_In_Place(), u"\u00C9xy");

    EXPECT_EQ(WideText(u"ab  ").Strip_Trailing(u' '), u"ab");
    EXPECT_EQ(WideText(u"   ").Strip_Trailing(u' '), u"");
    EXPECT_EQ(WideText(u"00120").Strip_Leading(u'0'), u"120");
    EXPECT_EQ(WideText(u"000").Strip_Leading(u'0'), u"");
}

struct Relation_Case {
    const char16_t* left;
    const char16_t* op;
    const char16_t* right;
    bool expected;
};

TEST(WideTextUtilities, TestRelation)
{
    // When both sides are numbers they compare by value, so 10 is not below 9 and 007 equals 7.
    // Otherwise they compare as texts, where 10a sorts before 9a. IN asks whether the left text
    // contains the right one. An operator that is not known exactly, such as "in" or one with
    // blanks around it, gives false. "[" and "{" differ by 32 like the two cases of a letter, yet
    // must not be treated as equal.
    const Relation_Case cases[] = {
        {u"10", u"<", u"9", false},    // numbers
        {u"10a", u"<", u"9a", true},   // text
        {u"ABC", u"==", u"abc", true},
        {u"abc", u"IN", u"B", true},
        {u"123", u"IN", u"2", false},  // numbers know no IN
        {u"abc", u"=", u"abc", false},
        {u"abc", u"in", u"b", false},
        {u"abc", u" == ", u"abc", false},
        {u"5", u"<=", u"5", true},
        {u"5", u">=", u"6", false},
        {u"7", u">", u"6", true},
        {u"7", u"!=", u"7", false},
        {u"7", u"<>", u"8", true},
        {u"abc", u"!=", u"ABD", true},
        {u"007", u"==", u"7", true},
        {u"abc", u"==", u"abcd", false},
        {u"Ab", u"<>", u"aB", false},
        {u"a[", u"==", u"A{", false},  // only letters fold
    };
    for (const Relation_Case& c : cases) {
        EXPECT_EQ(WideText(c.left).Test_Relation(c.op, WideText(c.right)), c.expected)
            << std::string(WideText(c.left).Encode_Utf8()) << " " << WideText(c.op).Encode_Utf8()
            << " " << WideText(c.right).Encode_Utf8();
    }
    // Texts compare up to their first zero unit.
    EXPECT_TRUE(WideText(std::u16string(u"ab\0x", 4)).Test_Relation(u"==", WideText(u"AB")));
}

} // namespace
