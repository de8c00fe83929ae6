#include "framework/Stream_Value_Rules.h"

#include <cstdio>
#include <limits>

namespace QuorvintaLib {

namespace {

WideText Ascii(const char* text)
{
    WideText out;
    // The cast keeps a byte above 0x7F from being sign-extended into a wrong 16-bit unit where
    // char is signed.
    while (*text)
        out.push_back(char16_t(static_cast<unsigned char>(*text++)));
    return out;
}

WideText Decimal(std::uint64_t value)
{
    // The largest 64-bit number has 20 digits, so 24 leaves room for the terminator.
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(value));
    return Ascii(buffer);
}

WideText Fixed(double value, int decimals)
{
    // "%f" writes every integer digit, up to 309 for the largest double, and the buffer leaves
    // room beside them for sign, point and decimals.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return Ascii(buffer);
}

// Pads with zeros on the left and never cuts: 5 with two digits is "05", while 100 stays "100".
WideText Padded(std::uint64_t value, std::size_t digits)
{
    WideText text = Decimal(value);
    if (text.size() < digits)
        text.insert(0, digits - text.size(), u'0');
    return text;
}

bool Begins_With(const WideText& text, std::u16string_view prefix)
{
    return text.size() >= prefix.size() && std::u16string_view(text).substr(0, prefix.size()) == prefix;
}

// Replaces in place and goes on after the inserted text, so a replacement that contains the
// searched text is not matched again. The searched text must not be empty, since find would then
// match at every position and the loop would not end.
void Replace_All(WideText& text, std::u16string_view from, std::u16string_view to)
{
    std::size_t at = 0;
    while ((at = text.find(from, at)) != WideText::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

WideText Lower_Ascii(WideText text)
{
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return text;
}

WideText Upper_Ascii(WideText text)
{
    for (char16_t& c : text)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
    return text;
}

bool Is_Ascii_Letter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

} // namespace

// ---- Texts -----------------------------------------------------------------------

bool Has_Line_Break(const WideText& value)
{
    for (char16_t c : value)
        if (c == u'\r' || c == u'\n')
            return true;
    return false;
}

WideText Line_Breaks_To_Separators(const WideText& value)
{
    WideText copy = value;
    // The pair must be replaced first; otherwise "\r\n" would become two separators and leave an
    // empty item between them.
    Replace_All(copy, u"\r\n", Tag_Separator_Text);
    Replace_All(copy, u"\r", Tag_Separator_Text);
    Replace_All(copy, u"\n", Tag_Separator_Text);
    // Drops one separator left by a final line break, so the list has no empty last item. A text
    // ending in two breaks keeps one separator. The length 3 is fixed here and must match that of
    // Tag_Separator_Text.
    if (copy.size() >= 3 && copy.compare(copy.size() - 3, 3, Tag_Separator_Text) == 0)
        copy.resize(copy.size() - 3);
    return copy;
}

// Empty items between separators are kept, so positions hold: "a,,b" split at "," gives "a", ""
// and "b". An empty text gives no items at all, and an empty separator gives the whole text as one
// item.
std::vector<WideText> Split_Items(const WideText& text, const WideText& separator, bool keep_last_empty)
{
    std::vector<WideText> items;
    if (text.empty())
        return items;
    if (separator.empty()) {
        items.push_back(text);
        return items;
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == WideText::npos) {
            items.push_back(text.substr(start));
            break;
        }
        items.push_back(text.substr(start, end - start));
        start = end + separator.size();
        // A separator at the very end stops the loop with nothing after it, so the empty last item
        // has to be added here. "a," gives one item, or two with keep_last_empty.
        if (start == text.size() && keep_last_empty)
            items.emplace_back();
    }
    return items;
}

std::size_t Item_Count(const WideText& text, const WideText& separator)
{
    if (text.empty())
        return 0;
    if (separator.empty())
        return 1;
    std::size_t count = 1;
    for (std::size_t at = text.find(separator); at != WideText::npos; at = text.find(separator, at + separator.size()))
        ++count;
    return count;
}

// Puts separators between items, empty ones included, so the item count survives. A single empty
// item is the exception: it joins to an empty text, which splits back into no items.
WideText Join_Items(const std::vector<WideText>& items, const WideText& separator)
{
    WideText out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i)
            out += separator;
        out += items[i];
    }
    return out;
}

// ---- Overflow-checked arithmetic ----------------------------------------------------

std::optional<std::int64_t> Checked_Sub(std::int64_t a, std::int64_t b)
{
    std::int64_t result;
    // The builtin reports whether the exact result fails to fit the type, without the undefined
    // behaviour of a signed overflow. The lowest 64-bit value minus 1 therefore gives nullopt.
    if (__builtin_sub_overflow(a, b, &result))
        return std::nullopt;
    return result;
}

std::optional<std::int64_t> Checked_Mul(std::int64_t a, std::int64_t b)
{
    std::int64_t result;
    if (__builtin_mul_overflow(a, b, &result))
        return std::nullopt;
    return result;
}

std::optional<std::uint64_t> Checked_Mul(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t result;
    if (__builtin_mul_overflow(a, b, &result))
        return std::nullopt;
    return result;
}

// ---- Durations ------------------------------------------------------------------

Duration_Texts Duration_Texts_Of(std::int64_t milliseconds, const Duration_Words& words)
{
    // The sign is set aside and put back in front of the finished texts, so the divisions below
    // work on an unsigned magnitude.
    const bool negative = milliseconds < 0;
    // The magnitude of the most negative value does not fit a signed 64-bit number.
    std::uint64_t rest = negative ? std::uint64_t(0) - std::uint64_t(milliseconds) : std::uint64_t(milliseconds);
    // Each step takes out the largest unit and leaves the remainder: 5025678 gives 1 hour, 23
    // minutes, 45 seconds and 678 milliseconds.
    const std::uint64_t hours = rest / 3600000;
    rest -= hours * 3600000;
    const std::uint64_t minutes = rest / 60000;
    rest -= minutes * 60000;
    const std::uint64_t seconds = rest / 1000;
    rest -= seconds * 1000;
    const std::uint64_t millis = rest;

    Duration_Texts t;
    // Long takes each unit passed in, while Short takes another one only while it is under five
    // characters. "1h" still accepts "23mn", and "1h 23mn" accepts no more. The cut depends on the
    // length of the unit words, so longer translations can end Short sooner.
    auto add = [&](std::uint64_t amount, const WideText& word) {
        if (!t.Long.empty())
            t.Long += u' ';
        t.Long += Decimal(amount) + word;
        if (t.Short.size() < 5) {
            if (!t.Short.empty())
                t.Short += u' ';
            t.Short += Decimal(amount) + word;
        }
    };

    // Hours bypass add because they come first and need no space before them. The clock pads to
    // two digits but lets 100 hours stand as "100:".
    if (hours == 0) {
        t.Clock += u"00:";
    } else {
        t.Long += Decimal(hours) + words.Hours;
        t.Short += Decimal(hours) + words.Hours;
        t.Clock += Padded(hours, 2) + u":";
    }
    // Once a larger unit is present the smaller ones are written even when zero, so 3600000 gives
    // "1h 0mn 0s 0ms". A duration of 0 writes no unit: Long and Short stay empty and Clock is
    // "00:00:00.000".
    if (minutes || hours) {
        add(minutes, words.Minutes);
        t.Clock += Padded(minutes, 2) + u":";
    } else {
        t.Clock += u"00:";
    }
    if (seconds || minutes || hours) {
        add(seconds, words.Seconds);
        t.Clock += Padded(seconds, 2) + u".";
    } else {
        t.Clock += u"00.";
    }
    if (millis || seconds || minutes || hours) {
        add(millis, words.Milliseconds);
        t.Clock += Padded(millis, 3);
    } else {
        t.Clock += u"000";
    }
    if (negative) {
        t.Long.insert(0, 1, u'-');
        t.Short.insert(0, 1, u'-');
        t.Clock.insert(0, 1, u'-');
    }
    return t;
}

// ---- Sizes ----------------------------------------------------------------------

Size_Scale Scale_Size(std::int64_t bytes)
{
    static const char16_t* const units[] = {u" Byte", u" KiB", u" MiB", u" GiB", u" ?iB"};
    Size_Scale s;
    s.Amount = float(bytes);
    // Scales by 1/1024, a power of two that float holds exactly, so the steps add no rounding of
    // their own. 1536 becomes 1.5 after one step. A negative size never enters the loop and stays
    // in bytes.
    while (s.Amount >= 1024) {
        s.Amount *= 1.0f / 1024;
        ++s.Steps;
    }
    // The index is capped, so sizes of 1024^4 bytes and more share the last unit instead of
    // reading past the array.
    s.Unit = units[s.Steps < 4 ? s.Steps : 4];
    s.Is_Count = s.Steps == 0;
    // Decimals shrink as the integer part grows, which keeps the digit count of texts 1 to 3 at
    // two, three and four: 1.5 gives "1.5", "1.50" and "1.500", and 25 gives "25", "25.0" and
    // "25.00". Above 100 the integer digits may already exceed that.
    if (s.Amount >= 100) {
        s.Decimals[3] = 1;
    } else if (s.Amount >= 10) {
        s.Decimals[2] = 1;
        s.Decimals[3] = 2;
    } else {
        s.Decimals[1] = 1;
        s.Decimals[2] = 2;
        s.Decimals[3] = 3;
    }
    return s;
}

// ---- Bit rates and frequencies ----------------------------------------------------

bool Is_Pcm_Like_Format(const WideText& format)
{
    // The whole format text must match, so a longer name that merely starts with one of these does
    // not count.
    static const char16_t* const formats[] = {u"PCM", u"ADPCM", u"U-Law", u"Qdesign 1", u"Qdesign 2", u"DTS"};
    for (const char16_t* f : formats)
        if (format == f)
            return true;
    return false;
}

// Looks up rates that the rounding of Kilo_Form_Of would blur: a PCM-like bit rate of 1411200 is
// "1411.2" here but would be "1411" there. An empty result tells the caller to use the general
// form.
WideText Exact_Audio_Kilo_Text(bool is_sampling_rate, bool is_pcm_like_bit_rate, std::uint64_t value)
{
    struct Exact { std::uint64_t Value; const char16_t* Text; };
    static const Exact bit_rates[] = {
        {66150, u"66.15"}, {132300, u"132.3"}, {176400, u"176.4"}, {264600, u"264.6"},
        {352800, u"352.8"}, {529200, u"529.2"}, {705600, u"705.6"}, {1411200, u"1411.2"},
    };
    static const Exact sampling_rates[] = {
        {11024, u"11.024"}, {11025, u"11.025"}, {22050, u"22.05"}, {44100, u"44.1"},
        {88200, u"88.2"}, {176400, u"176.4"}, {352800, u"352.8"},
    };
    if (is_pcm_like_bit_rate)
        for (const Exact& e : bit_rates)
            if (e.Value == value)
                return e.Text;
    if (is_sampling_rate)
        for (const Exact& e : sampling_rates)
            if (e.Value == value)
                return e.Text;
    return {};
}

Kilo_Form Kilo_Form_Of(std::uint64_t value)
{
    Kilo_Form form;
    // The limits themselves stay in the lower form: 10000 is written "10000", while 10001 becomes
    // "10.0" with K. One decimal is kept up to 100 of the prefixed unit and none above, so 44100
    // gives "44.1", 128000 gives "128" and 12500000 gives "12.5" with M.
    if (value > 10000000) {
        form.Prefix = u'M';
        form.Amount = Fixed(float(double(value) / 1000000), value <= 100000000 ? 1 : 0);
    } else if (value > 10000) {
        form.Prefix = u'K';
        form.Amount = Fixed(float(double(value) / 1000), value <= 100000 ? 1 : 0);
    } else {
        form.Amount = Decimal(value);
    }
    return form;
}

WideText Prefixed_Unit(const WideText& unit, char16_t prefix)
{
    if (!prefix)
        return unit;
    WideText out = unit;
    // A unit may begin with the space that parts it from the number, and the prefix goes after
    // that space: " b/s" with K becomes " Kb/s".
    out.insert(!out.empty() && out[0] == u' ' ? 1 : 0, 1, prefix);
    return out;
}

// ---- Snapping ---------------------------------------------------------------------

double Snap_Frame_Rate_Value(double rate)
{
    // Each window excludes its lower end and includes its upper end.
    struct Window { double Above, Up_To, Standard; };
    // Neighbouring windows share an end, and the upper-end rule decides it: exactly 23.988 becomes
    // 23.976, and anything just above becomes 24.
    static const Window windows[] = {
        {9.99, 10.01, 10},        {14.99, 15.01, 15},       {23.964, 23.988, 23.976},
        {23.988, 24.012, 24},     {24.988, 25.012, 25},     {29.955, 29.985, 29.97},
        {29.985, 30.015, 30},     {47.928, 47.976, 47.952}, {47.976, 48.024, 48},
        {49.976, 50.024, 50},     {59.91, 59.97, 59.94},    {59.97, 60.03, 60},
    };
    for (const Window& w : windows)
        if (rate > w.Above && rate <= w.Up_To)
            return w.Standard;
    return rate;
}

std::uint64_t Snap_Avc_Bit_Rate_Value(std::uint64_t bit_rate)
{
    // 98% to 102% of the two intra-profile rates, both ends included.
    if (bit_rate >= 54942720 && bit_rate <= 57185280)
        return 56064000;
    if (bit_rate >= 111390720 && bit_rate <= 115937280)
        return 113664000;
    return bit_rate;
}

// The first matching test wins, so the order is part of the rule: a codec whose format begins with
// "MPEG-" is MPEG audio even if its name begins with "AAC". Texts that fit no test give None,
// which leaves the rate unsnapped.
Audio_Rate_Family Audio_Rate_Family_Of(const Audio_Rate_Facts& f)
{
    if (Begins_With(f.Codec_Format, u"MPEG-") || Begins_With(f.Codec_String, u"MPEG-"))
        return Audio_Rate_Family::Mpeg_Audio;
    if (Begins_With(f.Codec_Name, u"AC3"))
        return Audio_Rate_Family::Ac3;
    if (Begins_With(f.Codec_Name, u"DTS"))
        return Audio_Rate_Family::Dts;
    if (Begins_With(f.Codec, u"AAC") || Begins_With(f.Codec_Name, u"AAC"))
        return Audio_Rate_Family::Aac;
    // "ADPCM" does not begin with "PCM", so such a name passes this test and reaches the next one.
    if (f.Codec == u"PCM" || f.Codec == u"QDM2" || Begins_With(f.Codec_Name, u"PCM"))
        return Audio_Rate_Family::Pcm;
    if (Begins_With(f.Codec_Name, u"ADPCM") || Begins_With(f.Codec_Name, u"U-Law") || f.Codec_Format == u"ADPCM"
        || f.Codec_Format == u"U-Law" || f.Format == u"ADPCM")
        return Audio_Rate_Family::Adpcm;
    return Audio_Rate_Family::None;
}

namespace {

// One standard rate and the range that maps to it, with both ends included.
struct Rate_Window { std::uint64_t Standard, Low, High; };

// A window of 98% to 102% of the standard value.
constexpr Rate_Window At_2(std::uint64_t v) { return {v, v * 98 / 100, v * 102 / 100}; }

// The low rates have hand-set ranges wider than 2%: 8000 takes 7500 to 8500, where 2% would allow
// just 160 either way.
const Rate_Window Mpeg_Audio_Rates[] = {
    {8000, 7500, 8500}, {16000, 15000, 17000}, {24000, 23000, 25000}, {32000, 31000, 33000},
    {40000, 38000, 42000}, {48000, 46000, 50000}, {56000, 54000, 58000},
    At_2(64000), At_2(80000), At_2(96000), At_2(112000), At_2(128000), At_2(160000), At_2(192000),
    At_2(224000), At_2(256000), At_2(288000), At_2(320000), At_2(352000), At_2(384000), At_2(416000),
    At_2(448000),
};
const Rate_Window Ac3_Rates[] = {
    {32000, 31000, 33000}, {40000, 39000, 41000}, {48000, 46000, 50000}, {56000, 54000, 58000},
    At_2(64000), At_2(80000), At_2(96000), At_2(112000), At_2(128000), At_2(160000), At_2(192000),
    At_2(224000), At_2(256000), At_2(320000), At_2(384000), At_2(448000), At_2(512000), At_2(576000),
    At_2(640000),
};
// At_2(1411200) starts at 1382976, and the separate 1408000 window starts at 1379840, so rates
// between the two also become 1411200.
const Rate_Window Dts_Rates[] = {
    {32000, 31000, 33000}, {56000, 54000, 58000},
    At_2(64000), At_2(96000), At_2(112000), At_2(128000), At_2(192000), At_2(224000), At_2(256000),
    At_2(320000), At_2(384000), At_2(448000), At_2(512000), At_2(576000), At_2(640000), At_2(768000),
    At_2(960000), At_2(1024000), At_2(1152000), At_2(1280000), At_2(1344000), At_2(1411200),
    // The window of the nominal 1408 kbit/s also gives the CD rate.
    {1411200, 1408000 * 98 / 100, 1408000 * 102 / 100},
    At_2(1472000), At_2(1536000), At_2(1920000), At_2(2048000), At_2(3072000), At_2(3840000),
};
// 128000 is not listed and lies below the 132300 window, which starts at 129654, so an AAC rate of
// 128000 stays as it is.
const Rate_Window Aac_Rates[] = {
    {48000, 46000, 50000},
    At_2(66150), At_2(72000), At_2(96000), At_2(132300), At_2(144000), At_2(192000), At_2(264600),
    At_2(288000), At_2(352800), At_2(384000), At_2(529200), At_2(576000), At_2(661500),
};
const Rate_Window Pcm_Rates[] = {
    At_2(64000), At_2(88200), At_2(128000), At_2(176400), At_2(192000), At_2(256000), At_2(352800),
    At_2(384000), At_2(512000), At_2(705600), At_2(768000), At_2(1024000), At_2(1152000),
    At_2(1411200), At_2(1536000), At_2(4608000), At_2(6144000),
};
const Rate_Window Adpcm_Rates[] = {
    {44100, 42000, 46000},
    At_2(64000), At_2(88200), At_2(128000), At_2(176400), At_2(192000), At_2(256000), At_2(352800),
    At_2(384000),
};

// Takes the table by reference so that its length is deduced and entries can be added without a
// count to update. The first window that holds the value decides; a value in a gap between windows
// comes back unchanged.
template <std::size_t N>
std::uint64_t Snap_In(const Rate_Window (&windows)[N], std::uint64_t value)
{
    for (const Rate_Window& w : windows)
        if (value >= w.Low && value <= w.High)
            return w.Standard;
    return value;
}

} // namespace

std::uint64_t Snap_Audio_Bit_Rate_Value(Audio_Rate_Family family, std::uint64_t bit_rate)
{
    switch (family) {
    case Audio_Rate_Family::Mpeg_Audio: return Snap_In(Mpeg_Audio_Rates, bit_rate);
    case Audio_Rate_Family::Ac3: return Snap_In(Ac3_Rates, bit_rate);
    case Audio_Rate_Family::Dts: return Snap_In(Dts_Rates, bit_rate);
    case Audio_Rate_Family::Aac: return Snap_In(Aac_Rates, bit_rate);
    case Audio_Rate_Family::Pcm: return Snap_In(Pcm_Rates, bit_rate);
    case Audio_Rate_Family::Adpcm: return Snap_In(Adpcm_Rates, bit_rate);
    // None leaves the switch and gets its rate back unchanged.
    case Audio_Rate_Family::None: break;
    }
    return bit_rate;
}

float Snap_Pixel_Aspect_Ratio(float ratio)
{
    struct Ratio { int Num, Den; double Upper_Factor; };
    static const Ratio ratios[] = {
        {12, 11, 1.001}, {10, 11, 1.001}, {16, 11, 1.001}, {40, 33, 1.001},  {24, 11, 1.001}, {20, 11, 1.001},
        {32, 11, 1.001}, {80, 33, 1.001}, {18, 11, 1.001}, {15, 11, 1.001},  {64, 33, 1.001}, {160, 99, 1.001},
        {4, 3, 1.01},    {3, 2, 1.001},   {2, 1, 1.001},   {59, 54, 1.001},
    };
    // Both ends of a window are excluded, and the search goes on with the snapped value. Order
    // matters where windows overlap: 1.0918 fits both 12/11 and 59/54, becomes 1.0909 at the
    // first, and is then too low for the second. 4/3 reaches 1% upwards, so 1.34 still snaps to
    // it.
    for (const Ratio& r : ratios) {
        const float target = float(r.Num) / float(r.Den);
        if (ratio > double(target) * 0.999 && ratio < double(target) * r.Upper_Factor)
            ratio = target;
    }
    return ratio;
}

const char16_t* Display_Aspect_Ratio_Name(float ratio)
{
    struct Name { float From, Below; const char16_t* Text; };
    // The lower end belongs to a window and the upper end does not, so 1.82 is "1.85:1" and not
    // "16:9". The gaps are deliberate cases of the result: 1.6 has no name, and the caller must
    // expect a null pointer.
    static const Name names[] = {
        {1.23f, 1.27f, u"5:4"},   {1.3f, 1.37f, u"4:3"},     {1.45f, 1.55f, u"3:2"},
        {1.74f, 1.82f, u"16:9"},  {1.82f, 1.88f, u"1.85:1"}, {2.15f, 2.22f, u"2.2:1"},
        {2.23f, 2.3f, u"2.25:1"}, {2.3f, 2.37f, u"2.35:1"},  {2.37f, 2.45f, u"2.40:1"},
    };
    for (const Name& n : names)
        if (ratio >= n.From && ratio < n.Below)
            return n.Text;
    return nullptr;
}

// ---- Languages --------------------------------------------------------------------

WideText Normalize_Language(const WideText& value, const Language_Lookups& lookups)
{
    std::vector<WideText> entries = Split_Items(value, Tag_Separator_Text);
    for (WideText& entry : entries) {
        std::vector<WideText> parts = Split_Items(entry, u"-");
        // An empty entry stays empty and keeps its place in the list, so later entries do not
        // move.
        if (parts.empty())
            continue;
        // The spelling as given is kept, because an unrecognised name is restored below instead of
        // staying in lower case.
        const WideText remembered = parts[0];
        parts[0] = Lower_Ascii(parts[0]);
        // This refers to parts[0] itself, so it follows the assignments below and must not be read
        // once parts has been cleared.
        const WideText& first = parts[0];
        // Codes and blanks that stand for no known language empty the whole entry, any region part
        // included.
        if (first == u"mis" || first == u"und" || first == u"???" || first == u"   " || first == u"  ") {
            parts.clear();
        } else {
            // Three letters are shortened when the look-up knows a shorter code, and longer texts
            // are looked up as language names. Either look-up may be unset or answer empty, which
            // keeps the lower-case text. If Shorten turns "eng" into "en", "ENG-US" becomes
            // "en-US"; the parts after the first are not changed.
            if (first.size() == 3) {
                WideText shorter = lookups.Shorten ? lookups.Shorten(first) : WideText();
                if (!shorter.empty())
                    parts[0] = shorter;
            } else if (first.size() > 3) {
                WideText code = lookups.Find_Code ? lookups.Find_Code(first) : WideText();
                if (!code.empty())
                    parts[0] = code;
            }
            if (parts[0].size() > 3)
                parts[0] = remembered;
        }
        entry = Join_Items(parts, u"-");
    }
    return Join_Items(entries, Tag_Separator_Text);
}

Language_Texts Language_Texts_Of(const WideText& normalized, const Language_Lookups& lookups)
{
    // The four lists grow together by one item per entry, with an empty item where a form does not
    // exist, so the same position means the same language in each.
    std::vector<WideText> names, codes2, codes3, tags;
    for (const WideText& entry : Split_Items(normalized, Tag_Separator_Text)) {
        std::vector<WideText> parts = Split_Items(entry, u"-");
        if (parts.empty()) {
            names.emplace_back();
            codes2.emplace_back();
            codes3.emplace_back();
            tags.emplace_back();
            continue;
        }
        const WideText& f = parts[0];
        const WideText key = u"Language_" + f;
        WideText name = lookups.Translate ? lookups.Translate(key) : key;
        // A name that still begins with the key's prefix was not translated, or there was no
        // Translate to ask; the code itself then serves as the name.
        if (Begins_With(name, u"Language_"))
            name = f;
        // A single second part of two or three characters that starts with two letters is shown as
        // a region: "en-US" gives the name followed by " (US)". Other forms are appended with
        // hyphens, as in "-Hant-TW" or "-419".
        if (parts.size() == 2 && (parts[1].size() == 2 || parts[1].size() == 3) && Is_Ascii_Letter(parts[1][0])
            && Is_Ascii_Letter(parts[1][1])) {
            name += u" (" + Upper_Ascii(parts[1]) + u")";
        } else {
            for (std::size_t i = 1; i < parts.size(); ++i)
                name += u"-" + parts[i];
        }
        names.push_back(name);
        // A two-letter code fills the two-letter list and the tags, and its three-letter form
        // comes from Lengthen. A three-letter code goes straight into its own list and leaves the
        // other two items empty.
        codes2.push_back(f.size() == 2 ? f : WideText());
        codes3.push_back(f.size() == 3 ? f : (lookups.Lengthen ? lookups.Lengthen(f) : WideText()));
        tags.push_back(f.size() == 2 ? Join_Items(parts, u"-") : WideText());
    }
    return {Join_Items(names, Tag_Separator_Text), Join_Items(codes2, Tag_Separator_Text),
            Join_Items(codes3, Tag_Separator_Text), Join_Items(tags, Tag_Separator_Text)};
}

// ---- URLs -------------------------------------------------------------------------

WideText Remove_Url_Password(const WideText& url)
{
    const std::size_t scheme_end = url.find(u"://");
    if (scheme_end == WideText::npos)
        return url;
    const std::size_t authority = scheme_end + 3;
    // The search for user information stops at the first "/", "?" or "#", so an "@" in a path or
    // query is not mistaken for it.
    std::size_t authority_end = url.find_first_of(u"/?#", authority);
    if (authority_end == WideText::npos)
        authority_end = url.size();
    // The last "@" of the authority ends the user information.
    const std::size_t at = url.rfind(u'@', authority_end == 0 ? 0 : authority_end - 1);
    if (at == WideText::npos || at < authority)
        return url;
    // The first colon must lie before the "@" to start a password; a later one, such as that of a
    // port, leaves the URL as it is.
    const std::size_t colon = url.find(u':', authority);
    if (colon == WideText::npos || colon > at)
        return url;
    WideText out = url;
    // Erases from the colon up to but not including the "@": "user:pw@host:21" becomes
    // "user@host:21", so the user name and port remain.
    out.erase(colon, at - colon);
    return out;
}

} // namespace QuorvintaLib
