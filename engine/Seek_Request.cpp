/*
 * Turns the comma-separated option text into one Seek_Request. Each item is classified by its
 * shape, and the first test that fits decides which fields it writes. The number helpers saturate
 * at the 64-bit maximum instead of wrapping, so an oversized number stays huge.
 */
#include "engine/Seek_Request.h"

#include "util/TextList.h"

#include <limits>

namespace QuorvintaLib {

using OrnLib::WideText;

namespace {

constexpr std::uint64_t Max_U64 = std::numeric_limits<std::uint64_t>::max();

std::uint64_t Saturating_Add(std::uint64_t a, std::uint64_t b)
{
    // The sum is tested by subtraction, which cannot wrap, before it is formed.
    return a > Max_U64 - b ? Max_U64 : a + b;
}

std::uint64_t Saturating_Mul(std::uint64_t a, std::uint64_t b)
{
    return b != 0 && a > Max_U64 / b ? Max_U64 : a * b;
}

// The decimal digits at the start of the text, as an unsigned number (0 when there
// are none; saturating).
std::uint64_t Leading_Number(std::u16string_view text)
{
    std::uint64_t value = 0;
    for (char16_t unit : text) {
        if (unit < u'0' || unit > u'9')
            break;
        // Once the value reaches the maximum it stays there, whatever digits follow.
        value = Saturating_Add(Saturating_Mul(value, 10), unit - u'0');
    }
    return value;
}

bool Only_Digits(std::u16string_view text)
{
    for (char16_t unit : text)
        if (unit < u'0' || unit > u'9')
            return false;
    return !text.empty();
}

// "HH:MM:SS.fraction", each part optional from the right, in nanoseconds.
std::uint64_t Time_Nanoseconds(std::u16string_view text)
{
    std::size_t colon = text.find(u':');
    // Without a colon, substr takes the whole text and the later parts read as 0. Parts fill from
    // the hours down: "01:30" is 1 hour 30 minutes, 5400000000000 ns.
    std::uint64_t hours = Leading_Number(text.substr(0, colon));
    text = colon == text.npos ? std::u16string_view() : text.substr(colon + 1);
    colon = text.find(u':');
    std::uint64_t minutes = Leading_Number(text.substr(0, colon));
    text = colon == text.npos ? std::u16string_view() : text.substr(colon + 1);
    std::size_t point = text.find(u'.');
    std::uint64_t seconds = Leading_Number(text.substr(0, point));
    text = point == text.npos ? std::u16string_view() : text.substr(point + 1);

    // The fraction's digits scaled as a decimal fraction of their own count; digits
    // beyond the ninth are below a nanosecond and are dropped.
    std::uint64_t fraction = 0;
    std::size_t digits = 0;
    for (char16_t unit : text) {
        if (unit < u'0' || unit > u'9')
            break;
        if (digits < 9) {
            fraction = fraction * 10 + (unit - u'0');
            ++digits;
        }
    }
    // Pads the fraction to nine digits: for "5", eight rounds turn 5 into 500000000 ns.
    for (; digits && digits < 9; ++digits)
        fraction *= 10;

    std::uint64_t time = Saturating_Mul(hours, 3600000000000ull);
    time = Saturating_Add(time, Saturating_Mul(minutes, 60000000000ull));
    time = Saturating_Add(time, Saturating_Mul(seconds, 1000000000ull));
    return Saturating_Add(time, fraction);
}

} // namespace

Seek_Request Parse_Seek_Request(const WideText& value)
{
    Seek_Request request;
    OrnLib::TextList items;
    items.Use_Separator(0, u",");
    items.Split(value);
    for (const WideText& item : items) {
        if (item.empty())
            continue;
        std::u16string_view text = item;
        std::size_t percent = text.find(u'%');
        // Only a percent sign that ends the item counts, and this test comes first because "50%"
        // is not all digits.
        if (percent != text.npos && percent + 1 == text.size()) {
            request.Method = 1;
            float permyriad = WideText(text.substr(0, percent)).Parse_F32() * 100;
            // The negated comparison sends NaN to 0 along with negatives. The upper bound is 2^64,
            // since casting a float that large to 64 bits is undefined. "50%" gives 5000.
            request.Value = !(permyriad > 0)          ? 0
                          : permyriad >= 18446744073709551616.0f ? Max_U64
                                                                 : static_cast<std::uint64_t>(permyriad);
        } else if (Only_Digits(text)) {
            request.Method = 0;
            request.Value = Leading_Number(text);
        } else if (std::size_t frame = text.find(u"Frame="); frame != text.npos) {
            request.Method = 3;
            request.Value = Leading_Number(text.substr(frame + 6));
        } else if (text.find(u':') != text.npos) {
            request.Method = 2;
            request.Value = Time_Nanoseconds(text);
        } else if (std::size_t id = text.find(u"ID="); id != text.npos) {
            // Leaves method and value alone, so "50%,ID=2" sets all three fields. An item that
            // fits no branch changes nothing.
            request.Stream_Id = Leading_Number(text.substr(id + 3));
        }
    }
    return request;
}

} // namespace QuorvintaLib
