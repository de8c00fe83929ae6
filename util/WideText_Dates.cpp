// Codes, identifiers, durations and dates as text.
#include "util/WideText.h"

#include "util/Unsigned128.h"

namespace OrnLib {

namespace {

// Shifts of the other epochs onto 1970-01-01 00:00:00 UTC.
constexpr std::uint64_t Seconds_1601_To_1970 = 11644473600ull;
constexpr std::uint64_t Milliseconds_1601_To_1970 = 11644473600000ull;
constexpr std::uint64_t Seconds_1904_To_1970 = 2082844800ull;
constexpr std::uint64_t Max_U32 = 0xFFFFFFFFull;

// Decimal digits of value, with leading zeros up to min_digits.
void Append_Decimal(WideText& text, std::uint64_t value, unsigned min_digits = 1)
{
    char16_t digits[20];
    unsigned n = 0;
    do {
        digits[n++] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value);
    for (unsigned i = n; i < min_digits; ++i)
        text.push_back(u'0');
    while (n)
        text.push_back(digits[--n]);
}

// The proleptic Gregorian date of a day count since 1970-01-01 (H. Hinnant's
// civil-from-days), the same breakdown the C library's gmtime gives.
void Civil_From_Days(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day)
{
    days += 719468;
    std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    unsigned day_of_era = unsigned(days - era * 146097);
    unsigned year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    unsigned shifted_month = (5 * day_of_year + 2) / 153;
    day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
    month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
    year = std::int64_t(year_of_era) + era * 400 + (month <= 2 ? 1 : 0);
}

void Assign_Utc(WideText& text, std::uint64_t seconds)
{
    std::int64_t year;
    unsigned month, day;
    Civil_From_Days(std::int64_t(seconds / 86400), year, month, day);
    std::uint64_t in_day = seconds % 86400;
    text.assign(u"UTC ");
    Append_Decimal(text, std::uint64_t(year));
    text.push_back(u'-');
    Append_Decimal(text, month, 2);
    text.push_back(u'-');
    Append_Decimal(text, day, 2);
    text.push_back(u' ');
    Append_Decimal(text, in_day / 3600, 2);
    text.push_back(u':');
    Append_Decimal(text, in_day / 60 % 60, 2);
    text.push_back(u':');
    Append_Decimal(text, in_day % 60, 2);
}

bool Is_Digit(char16_t u)
{
    return u >= u'0' && u <= u'9';
}

// Month names of the C library's date form (asctime), each with its blank.
constexpr std::u16string_view Month_Names[12] = {
    u"Jan ", u"Feb ", u"Mar ", u"Apr ", u"May ", u"Jun ",
    u"Jul ", u"Aug ", u"Sep ", u"Oct ", u"Nov ", u"Dec ",
};

// Www Mmm dd hh:mm:ss yyyy, 24 units or 25 with its line feed.
bool Is_C_Library_Date(const WideText& w)
{
    if (!(w.size() == 24 || (w.size() == 25 && w[24] == u'\n')))
        return false;
    return Is_Digit(w[23]) && Is_Digit(w[21]) && w[19] == u' ';
}

// ISO 8601 in UTC: YYYY-MM-DDThh:mm:ssZ.
bool Is_Iso_Date(const WideText& w)
{
    return w.size() == 20 && w[4] == u'-' && w[7] == u'-' && w[10] == u'T' && w[13] == u':'
        && w[16] == u':' && w[19] == u'Z';
}

// YYYY-MM-DD www hh:mm:ss.
bool Is_Weekday_Date(const WideText& w)
{
    return w.size() == 23 && w[4] == u'-' && w[7] == u'-' && w[10] == u' ' && w[14] == u' '
        && w[17] == u':' && w[20] == u':';
}

} // namespace

// The 16 bytes of the identifier, first byte most significant, in the usual text form
// of a GUID: the first three groups byte-swapped, the last two as stored.
WideText& WideText::Format_Guid(std::uint64_t high, std::uint64_t low)
{
    std::uint8_t bytes[16];
    for (int i = 0; i < 8; ++i) {
        bytes[i] = std::uint8_t(high >> (56 - 8 * i));
        bytes[8 + i] = std::uint8_t(low >> (56 - 8 * i));
    }
    static const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    WideText hex;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            push_back(u'-');
        append(hex.Format_Hex2(bytes[order[i]]));
    }
    return *this;
}

WideText& WideText::Format_Guid(const Unsigned128& value)
{
    return Format_Guid(value.High, value.Low);
}

// A four-character code: its bytes, most significant first, as a zero-terminated
// text in the local code page.
WideText& WideText::Format_Code4(std::uint32_t code)
{
    const char bytes[5] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code), 0};
    Decode_Local(bytes);
    if (empty())
        assign(u"(empty)");
    return *this;
}

WideText& WideText::Format_Code3(std::uint32_t code)
{
    const char bytes[4] = {char(code >> 16), char(code >> 8), char(code), 0};
    Decode_Local(bytes);
    if (empty())
        assign(u"(empty)");
    return *this;
}

// HH:MM:SS.mmm; the hours take as many digits as they need.
WideText& WideText::Format_Duration_Ms(std::uint64_t milliseconds)
{
    std::uint64_t seconds = milliseconds / 1000;
    std::uint64_t minutes = seconds / 60;
    std::uint64_t hours = minutes / 60;
    clear();
    Append_Decimal(*this, hours, 2);
    push_back(u':');
    Append_Decimal(*this, minutes - 60 * hours, 2);
    push_back(u':');
    Append_Decimal(*this, seconds - 60 * minutes, 2);
    push_back(u'.');
    Append_Decimal(*this, milliseconds - 1000 * seconds, 3);
    return *this;
}

WideText& WideText::Format_Date_S1970(std::uint32_t seconds)
{
    Assign_Utc(*this, seconds);
    return *this;
}

// Only dates from 1970 to 32-bit seconds after it have a text.
WideText& WideText::Format_Date_S1601(std::uint64_t seconds)
{
    if (seconds < Seconds_1601_To_1970 || seconds - Seconds_1601_To_1970 > Max_U32) {
        clear();
        return *this;
    }
    return Format_Date_S1970(std::uint32_t(seconds - Seconds_1601_To_1970));
}

WideText& WideText::Format_Date_Ms1601(std::uint64_t milliseconds)
{
    if (milliseconds < Milliseconds_1601_To_1970) {
        clear();
        return *this;
    }
    std::uint64_t since_1970 = milliseconds - Milliseconds_1601_To_1970;
    if (since_1970 / 1000 > Max_U32) {
        clear();
        return *this;
    }
    Format_Date_S1970(std::uint32_t(since_1970 / 1000));
    push_back(u'.');
    Append_Decimal(*this, milliseconds % 1000, 3);
    return *this;
}

// 1904 is the epoch of QuickTime and of the classic Mac OS. Only dates after
// 1970-01-01 00:00:00 (that instant excluded) and within 32-bit seconds of it have a text.
WideText& WideText::Format_Date_S1904(std::uint64_t seconds)
{
    if (seconds <= Seconds_1904_To_1970 || seconds - Seconds_1904_To_1970 > Max_U32) {
        clear();
        return *this;
    }
    return Format_Date_S1970(std::uint32_t(seconds - Seconds_1904_To_1970));
}

// A year written with one or two digits is taken as 200x or 20xx.
WideText& WideText::Format_Date_Fields(std::uint8_t year, std::uint8_t month, std::uint8_t day,
                                       std::uint8_t hour, std::uint8_t minute, std::uint8_t second)
{
    assign(u"UTC ");
    if (year < 10)
        append(u"200");
    else if (year < 100)
        append(u"20");
    Append_Decimal(*this, year);
    push_back(u'-');
    Append_Decimal(*this, month, 2);
    push_back(u'-');
    Append_Decimal(*this, day, 2);
    push_back(u' ');
    Append_Decimal(*this, hour, 2);
    push_back(u':');
    Append_Decimal(*this, minute, 2);
    push_back(u':');
    Append_Decimal(*this, second, 2);
    return *this;
}

// Date texts found in files, normalised to YYYY-MM-DD hh:mm:ss; anything that is
// not one of the three known forms is kept as decoded.
WideText& WideText::Format_Date_Text(const char* source, std::size_t count)
{
    if (!source)
        return *this;
    WideText w;
    w.Decode_Local_Counted(source, count);

    if (Is_C_Library_Date(w)) {
        std::u16string_view month_name = std::u16string_view(w).substr(4, 4);
        for (unsigned m = 0; m < 12; ++m) {
            if (month_name != Month_Names[m])
                continue;
            WideText month;
            Append_Decimal(month, m + 1, 2);
            assign(w, 20, 4);
            append(u"-").append(month).append(u"-");
            append(w, 8, 2).append(u" ");
            append(w, 11, 2).append(u":");
            append(w, 14, 2).append(u":");
            append(w, 17, 2);
            return *this;
        }
    } else if (Is_Iso_Date(w)) {
        assign(u"UTC ");
        append(w, 0, 19);
        (*this)[4 + 10] = u' ';
        return *this;
    } else if (Is_Weekday_Date(w)) {
        w.erase(10, 4);
        *this = std::move(w);
        return *this;
    }
    *this = std::move(w);
    return *this;
}

} // namespace OrnLib
