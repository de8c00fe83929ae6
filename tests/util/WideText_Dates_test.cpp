/*
 * Checks the formatters that turn GUID halves, packed character codes, durations and dates into
 * texts of a fixed layout. Counts from 1904 and 1601 are accepted only where they fall into the
 * 32-bit range of seconds since 1970, and leave an empty text otherwise. The formatting of seconds
 * is compared with the C library across that range. Date texts are recognised by their form and
 * rearranged, and a text of unknown form is passed through.
 */
#include "util/WideText.h"
#include "util/Unsigned128.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>

using OrnLib::WideText;

namespace {

TEST(WideTextCodes, GuidAppendsInGuidByteOrder)
{
    // The GUID is added behind the existing text. Its first three fields have their bytes
    // reversed, so 00112233 prints as 33221100 and 4455 as 5544, while the last eight bytes keep
    // their order.
    WideText t(u"id=");
    t.Format_Guid(0x0011223344556677ull, 0x8899AABBCCDDEEFFull);
    EXPECT_EQ(t, u"id=33221100-5544-7766-8899-AABBCCDDEEFF");
    WideText u;
    u.Format_Guid(OrnLib::Unsigned128::From_Halves(0x0011223344556677ull, 0x8899AABBCCDDEEFFull));
    EXPECT_EQ(u, u"33221100-5544-7766-8899-AABBCCDDEEFF");
    EXPECT_EQ(WideText().Format_Guid(0, 0), u"00000000-0000-0000-0000-000000000000");
}

TEST(WideTextCodes, FourAndThreeCharacterCodes)
{
    // The characters are read from the highest byte down: 61, 76, 63, 31 are a, v, c, 1.
    EXPECT_EQ(WideText().Format_Code4(0x61766331), u"avc1");
    EXPECT_EQ(WideText().Format_Code4(0x64760000), u"dv");
    EXPECT_EQ(WideText().Format_Code4(0x00617600), u"(empty)"); // a zero byte ends the text
    EXPECT_EQ(WideText().Format_Code4(0), u"(empty)");
    EXPECT_EQ(WideText().Format_Code4(0xA9646179), u"\u00A9day"); // local code page
    // The top byte is left out, so FF does not matter and 65, 6E, 67 give eng. For the same reason
    // the code below is empty although its top byte is a letter.
    EXPECT_EQ(WideText().Format_Code3(0xFF656E67), u"eng");
    EXPECT_EQ(WideText().Format_Code3(0x61000000), u"(empty)");
}

TEST(WideTextDurations, HoursMinutesSecondsMilliseconds)
{
    // 3723004 is 3600000 + 2 * 60000 + 3 * 1000 + 4.
    EXPECT_EQ(WideText().Format_Duration_Ms(3723004), u"01:02:03.004");
    EXPECT_EQ(WideText().Format_Duration_Ms(0), u"00:00:00.000");
    // Hours are not carried into days and may take more than two digits.
    EXPECT_EQ(WideText().Format_Duration_Ms(360000000), u"100:00:00.000");
    EXPECT_EQ(WideText().Format_Duration_Ms(59999), u"00:00:59.999");
    EXPECT_EQ(WideText().Format_Duration_Ms(45010), u"00:00:45.010");
}

TEST(WideTextDates, Epochs)
{
    EXPECT_EQ(WideText().Format_Date_S1970(0), u"UTC 1970-01-01 00:00:00");
    EXPECT_EQ(WideText().Format_Date_S1970(4294967295u), u"UTC 2106-02-07 06:28:15");
    EXPECT_EQ(WideText().Format_Date_S1970(951782400), u"UTC 2000-02-29 00:00:00");

    // 2082844800 seconds lie between the starts of 1904 and 1970. Here the first second of 1970
    // itself is refused, whereas the 1601 form below accepts it.
    EXPECT_EQ(WideText().Format_Date_S1904(2082844800), u"");
    EXPECT_EQ(WideText().Format_Date_S1904(2082844801), u"UTC 1970-01-01 00:00:01");
    EXPECT_EQ(WideText().Format_Date_S1904(0), u"");
    EXPECT_EQ(WideText().Format_Date_S1904(2082844800ull + 4294967296ull), u"");

    EXPECT_EQ(WideText().Format_Date_S1601(11644473600ull), u"UTC 1970-01-01 00:00:00");
    EXPECT_EQ(WideText().Format_Date_S1601(11644473599ull), u"");
    EXPECT_EQ(WideText().Format_Date_S1601(11644473600ull + 4294967296ull), u"");

    EXPECT_EQ(WideText().Format_Date_Ms1601(11644473600005ull), u"UTC 1970-01-01 00:00:00.005");
    EXPECT_EQ(WideText().Format_Date_Ms1601(11644473599999ull), u"");
    // 4294967296000 ms is 2^32 seconds, the first count past 1970 that no longer fits into 32
    // bits.
    EXPECT_EQ(WideText().Format_Date_Ms1601(11644473600000ull + 4294967296000ull), u"");

    WideText t(u"old");
    EXPECT_EQ(t.Format_Date_S1601(0), u""); // out of range empties the text
}

// The hand-written breakdown against the C library's, over the whole 32-bit range.
TEST(WideTextDates, AgreesWithGmtime)
{
    // One step is 37 days and 12308 seconds, so the samples drift through months and times of day.
    // The counter has 64 bits because a 32-bit one could not pass the limit and the loop would not
    // end.
    for (std::uint64_t s = 0; s <= 0xFFFFFFFFull; s += 86399ull * 37 + 12345) {
        std::time_t t = std::time_t(s);
        std::tm tm{};
        gmtime_r(&t, &tm);
        char expected[40];
        std::snprintf(expected, sizeof expected, "UTC %d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                      tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
        ASSERT_EQ(WideText().Format_Date_S1970(std::uint32_t(s)).Encode_Utf8(), expected) << s;
    }
}

TEST(WideTextDates, Fields)
{
    // Small years such as 9 and 12 count from 2000, while 100 is printed as it stands.
    EXPECT_EQ(WideText().Format_Date_Fields(9, 1, 2, 3, 4, 5), u"UTC 2009-01-02 03:04:05");
    EXPECT_EQ(WideText().Format_Date_Fields(12, 11, 30, 23, 59, 58), u"UTC 2012-11-30 23:59:58");
    EXPECT_EQ(WideText().Format_Date_Fields(100, 1, 1, 0, 0, 0), u"UTC 100-01-01 00:00:00");
}

struct Date_Text_Case {
    std::string bytes;
    std::u16string expected;
};

TEST(WideTextDates, DateTextsFromFiles)
{
    // The form with a weekday in front is turned round to begin with the year and gets no UTC,
    // which only the form ending in Z receives. Fields are copied by position, so a day padded
    // with a blank keeps it: "2008-03- 4". Month names must match in case, and a text that fits no
    // form keeps even its final line feed.
    const Date_Text_Case cases[] = {
        {"Tue Mar 04 05:06:07 2008", u"2008-03-04 05:06:07"},
        {"Tue Mar 04 05:06:07 2008\n", u"2008-03-04 05:06:07"},
        {"Tue Dec 31 23:59:59 1999", u"1999-12-31 23:59:59"},
        {"2008-03-04T05:06:07Z", u"UTC 2008-03-04 05:06:07"},
        {"2008-03-04 Tue 05:06:07", u"2008-03-04 05:06:07"},
        {"Tue Mar  4 05:06:07 2008", u"2008-03- 4 05:06:07"},
        {"Tue Xyz 04 05:06:07 2008", u"Tue Xyz 04 05:06:07 2008"},
        {"Tue Xyz 04 05:06:07 2008\n", u"Tue Xyz 04 05:06:07 2008\n"},
        {"Tue mar 04 05:06:07 2008", u"Tue mar 04 05:06:07 2008"},
        {"Tue Mar 04 05:06:07 200x", u"Tue Mar 04 05:06:07 200x"},
        {"2008", u"2008"},
        {"2008-03-04", u"2008-03-04"},
        {"2008-03-04T05:06:07+", u"2008-03-04T05:06:07+"},
        {"caf\xE9 au lait, no date", u"caf\u00E9 au lait, no date"},
    };
    for (const Date_Text_Case& c : cases) {
        WideText t;
        t.Format_Date_Text(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(t, c.expected) << c.bytes;
    }
    // A zero byte inside the count ends the text before the forms are tested.
    WideText t;
    // The date has 20 characters, so the zero byte and "junk" bring the count to 25.
    t.Format_Date_Text("2008-03-04T05:06:07Z\0junk", 25);
    EXPECT_EQ(t, u"UTC 2008-03-04 05:06:07");
    t.Format_Date_Text("2008-03-04T05:06:07Z", WideText::Up_To_Zero);
    EXPECT_EQ(t, u"UTC 2008-03-04 05:06:07");
}

} // namespace
