/*
 * Compares unescaped texts with expected ones: a plus becomes a space, a percent sign with two hex
 * digits becomes one unit of that value, and malformed escapes are copied.
 */
#include "util/Unescape_Url_Text.h"

#include <gtest/gtest.h>

using OrnLib::Unescape_Url_Text;
using OrnLib::WideText;

TEST(UnescapeUrlTextTest, Escapes)
{
    struct Case { const char16_t* in; const char16_t* out; };
    // In x%%41 the first percent sign lacks two hex digits and is copied alone. Reading resumes at
    // the second, which gives A.
    const Case cases[] = {
        {u"a%20b+c", u"a b c"},
        {u"%4", u"%4"},                  // too short: copied
        {u"%", u"%"},
        {u"%C3%A9", u"\u00C3\u00A9"},    // bytes stay bytes
        {u"%4a%4A", u"JJ"},
        {u"%zz", u"%zz"},                // malformed: kept as it stands
        {u"%4z%41", u"%4zA"},
        {u"%00", u"%00"},                // would give U+0000: kept
        {u"x%%41", u"x%A"},
        {u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Unescape_Url_Text(c.in), c.out) << WideText(c.in).Encode_Utf8();
    EXPECT_EQ(Unescape_Url_Text(u"%FF").size(), 1u);
    EXPECT_EQ(Unescape_Url_Text(u"%FF")[0], u'\u00FF');
}
