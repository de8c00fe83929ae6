#include "framework/Stream_Value_Rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>

using namespace QuorvintaLib;

namespace {

std::string U8(const WideText& t) { return t.Encode_Utf8(); }

const Duration_Words English_Words{u"h", u"mn", u"s", u"ms"};

} // namespace

TEST(LineBreaks, BecomeTagSeparators)
{
    struct Case { const char16_t* In; const char16_t* Out; };
    const Case cases[] = {
        {u"A\r\n", u"A"},          {u"A\rB", u"A / B"},        {u"A\nB\r\nC", u"A / B / C"},
        {u"\n", u""},              {u"A\r\n\r\n", u"A / "},    {u"A\n\rB", u"A /  / B"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Has_Line_Break(c.In));
        EXPECT_EQ(U8(Line_Breaks_To_Separators(c.In)), U8(c.Out)) << U8(c.In);
    }
    EXPECT_FALSE(Has_Line_Break(u"A / B"));
}

TEST(SplitItems, FollowsListSplitting)
{
    EXPECT_TRUE(Split_Items(u"", u" / ").empty());
    EXPECT_EQ(Split_Items(u"A / ", u" / ").size(), 1u);
    EXPECT_EQ(Split_Items(u"A / ", u" / ", true).size(), 2u);
    EXPECT_EQ(Split_Items(u"A /  / ", u" / ", true).size(), 3u);
    EXPECT_TRUE(Split_Items(u"", u" / ", true).empty());
    const auto items = Split_Items(u" / A /  / B", u" / ");
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], u"");
    EXPECT_EQ(items[2], u"");
    EXPECT_EQ(Join_Items(items, u" / "), u" / A /  / B");
    // Item_Count counts what the split keeping the last empty item gives.
    for (const char16_t* text : {u"", u"A", u"A / ", u" / ", u"A /  / ", u" / A /  / B", u"A / / B", u"A /  /  / "})
        EXPECT_EQ(Item_Count(text, u" / "), Split_Items(text, u" / ", true).size()) << U8(text);
}

TEST(CheckedArithmetic, RefusesOverflow)
{
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(Checked_Sub(40, 80), -40);
    EXPECT_FALSE(Checked_Sub(min, 1));
    EXPECT_FALSE(Checked_Sub(max, -1));
    EXPECT_EQ(Checked_Mul(std::int64_t(65536), std::int64_t(65536)), std::int64_t(1) << 32);
    EXPECT_FALSE(Checked_Mul(max / 2, std::int64_t(3)));
    EXPECT_FALSE(Checked_Mul(std::uint64_t(1) << 33, std::uint64_t(1) << 31));
}

TEST(DurationTexts, ShortLongAndClockForms)
{
    struct Case { std::int64_t Ms; const char16_t* Short; const char16_t* Long; const char16_t* Clock; };
    const Case cases[] = {
        {5025000, u"1h 23mn", u"1h 23mn 45s 0ms", u"01:23:45.000"},
        {45120, u"45s 120ms", u"45s 120ms", u"00:00:45.120"},
        {0, u"", u"", u"00:00:00.000"},
        {3600000, u"1h 0mn", u"1h 0mn 0s 0ms", u"01:00:00.000"},
        {-1500, u"-1s 500ms", u"-1s 500ms", u"-00:00:01.500"},
        {7, u"7ms", u"7ms", u"00:00:00.007"},
        {61010, u"1mn 1s", u"1mn 1s 10ms", u"00:01:01.010"},
        // Past 2^31 ms (about 24.8 days) the texts stay true.
        {2147483648LL, u"596h 31mn", u"596h 31mn 23s 648ms", u"596:31:23.648"},
        {360000000000LL, u"100000h", u"100000h 0mn 0s 0ms", u"100000:00:00.000"},
    };
    for (const Case& c : cases) {
        const Duration_Texts t = Duration_Texts_Of(c.Ms, English_Words);
        EXPECT_EQ(U8(t.Short), U8(c.Short)) << c.Ms;
        EXPECT_EQ(U8(t.Long), U8(c.Long)) << c.Ms;
        EXPECT_EQ(U8(t.Clock), U8(c.Clock)) << c.Ms;
    }
    // The most negative value has no positive counterpart; it must not wrap.
    const Duration_Texts low = Duration_Texts_Of(std::numeric_limits<std::int64_t>::min(), English_Words);
    EXPECT_EQ(U8(low.Clock), "-2562047788015:12:55.808");
}

TEST(SizeScale, UnitsAndDecimals)
{
    struct Case { std::int64_t Bytes; const char16_t* Unit; int Steps; int D1, D2, D3, D4; };
    const Case cases[] = {
        {0, u" Byte", 0, 0, 1, 2, 3},
        {1023, u" Byte", 0, 0, 0, 0, 1},
        {1024, u" KiB", 1, 0, 1, 2, 3},
        {1234567, u" MiB", 2, 0, 1, 2, 3},
        {50LL << 30, u" GiB", 3, 0, 0, 1, 2},
        {5LL << 40, u" ?iB", 4, 0, 1, 2, 3},
    };
    for (const Case& c : cases) {
        const Size_Scale s = Scale_Size(c.Bytes);
        EXPECT_EQ(U8(s.Unit), U8(c.Unit)) << c.Bytes;
        EXPECT_EQ(s.Steps, c.Steps) << c.Bytes;
        EXPECT_EQ(s.Is_Count, c.Steps == 0);
        EXPECT_EQ(s.Decimals[0], c.D1);
        EXPECT_EQ(s.Decimals[1], c.D2) << c.Bytes;
        EXPECT_EQ(s.Decimals[2], c.D3) << c.Bytes;
        EXPECT_EQ(s.Decimals[3], c.D4) << c.Bytes;
    }
    EXPECT_NEAR(Scale_Size(1234567).Amount, 1.1773, 0.0001);
}

TEST(KiloTexts, FormsAndExactAudioRates)
{
    struct Case { std::uint64_t Value; const char16_t* Amount; char16_t Prefix; };
    const Case cases[] = {
        {128000, u"128", u'K'},   {48000, u"48.0", u'K'},     {800, u"800", 0},   {10000, u"10000", 0},
        {10001, u"10.0", u'K'},   {25000000, u"25.0", u'M'},  {352800, u"353", u'K'},
        {100000001, u"100", u'M'}, {6000000000ULL, u"6000", u'M'},
    };
    for (const Case& c : cases) {
        const Kilo_Form f = Kilo_Form_Of(c.Value);
        EXPECT_EQ(U8(f.Amount), U8(c.Amount)) << c.Value;
        EXPECT_EQ(f.Prefix, c.Prefix) << c.Value;
    }
    EXPECT_EQ(Prefixed_Unit(u" bps", u'K'), u" Kbps");
    EXPECT_EQ(Prefixed_Unit(u" Hz", u'M'), u" MHz");
    EXPECT_EQ(Prefixed_Unit(u" Hz", 0), u" Hz");

    EXPECT_EQ(Exact_Audio_Kilo_Text(true, false, 44100), u"44.1");
    EXPECT_EQ(Exact_Audio_Kilo_Text(true, false, 48000), u"");
    EXPECT_EQ(Exact_Audio_Kilo_Text(false, true, 352800), u"352.8");
    EXPECT_EQ(Exact_Audio_Kilo_Text(false, false, 352800), u"");
    EXPECT_TRUE(Is_Pcm_Like_Format(u"Qdesign 2"));
    EXPECT_FALSE(Is_Pcm_Like_Format(u"pcm"));
}

TEST(FrameRateSnapping, WindowsExcludeLowerAndIncludeUpperEnd)
{
    struct Case { double In, Out; };
    const Case cases[] = {
        {25.01, 25}, {25.02, 25.02}, {23.988, 23.976}, {23.9881, 24}, {29.97002997, 29.97},
        {59.94005994, 59.94}, {9.99, 9.99}, {10.01, 10}, {60.03, 60}, {60.0301, 60.0301}, {12.5, 12.5},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Snap_Frame_Rate_Value(c.In), c.Out) << c.In;
}

TEST(AvcBitRateSnapping, BothEndsIncluded)
{
    struct Case { std::uint64_t In, Out; };
    const Case cases[] = {
        {55000000, 56064000}, {54942720, 56064000}, {54942719, 54942719}, {57185280, 56064000},
        {57185281, 57185281}, {113000000, 113664000}, {115937281, 115937281},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Snap_Avc_Bit_Rate_Value(c.In), c.Out) << c.In;
}

TEST(AudioBitRateSnapping, FamilyChoice)
{
    struct Case { Audio_Rate_Facts Facts; Audio_Rate_Family Family; };
    const Case cases[] = {
        {{u"MPEG Audio", u"55", u"", u"MPEG-1 Audio layer 3", u"MPEG-1A"}, Audio_Rate_Family::Mpeg_Audio},
        {{u"", u"x", u"MPEG-2 Audio", u"", u""}, Audio_Rate_Family::Mpeg_Audio},
        {{u"AC-3", u"2000", u"", u"AC3", u"AC-3"}, Audio_Rate_Family::Ac3},
        {{u"DTS", u"2001", u"", u"DTS", u"DTS"}, Audio_Rate_Family::Dts},
        {{u"AAC", u"AAC LC", u"", u"", u""}, Audio_Rate_Family::Aac},
        {{u"", u"QDM2", u"", u"", u""}, Audio_Rate_Family::Pcm},
        {{u"", u"1", u"", u"PCM", u""}, Audio_Rate_Family::Pcm},
        {{u"ADPCM", u"2", u"", u"", u""}, Audio_Rate_Family::Adpcm},
        {{u"", u"7", u"", u"U-Law", u""}, Audio_Rate_Family::Adpcm},
        {{u"Vorbis", u"Vorbis", u"", u"", u""}, Audio_Rate_Family::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(int(Audio_Rate_Family_Of(c.Facts)), int(c.Family)) << U8(c.Facts.Codec);
}

TEST(AudioBitRateSnapping, WindowsPerFamily)
{
    using F = Audio_Rate_Family;
    struct Case { F Family; std::uint64_t In, Out; };
    const Case cases[] = {
        {F::Mpeg_Audio, 127000, 128000}, {F::Mpeg_Audio, 38500, 40000}, {F::Ac3, 38500, 38500},
        {F::Ac3, 39000, 40000},           {F::Mpeg_Audio, 7500, 8000},   {F::Mpeg_Audio, 7499, 7499},
        {F::Dts, 1379840, 1411200},       {F::Dts, 1439424, 1411200},    {F::Dts, 1370881, 1370881},
        {F::Aac, 64827, 66150},           {F::Pcm, 1382976, 1411200},    {F::Adpcm, 42000, 44100},
        {F::None, 127000, 127000},        {F::Pcm, 6266880, 6144000},    {F::Pcm, 6266881, 6266881},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Snap_Audio_Bit_Rate_Value(c.Family, c.In), c.Out) << int(c.Family) << " " << c.In;
}

TEST(PixelAspectRatioSnapping, BoundsMatchTheirTargets)
{
    // The exclusive bounds: target x 0.999 and target x 1.001 (1.01 above 4/3).
    struct Case { float Target; double Low, High; };
    const Case cases[] = {
        {12.0f / 11, 1.0898182142972945, 1.0920000325441359}, {4.0f / 3, 1.3320000396966933, 1.3466667068004607},
        {160.0f / 99, 1.6145454232692718, 1.61777774643898},
        {2.0f, 1.998, 2.002},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(double(c.Target) * 0.999, c.Low, 1e-12);
        EXPECT_EQ(Snap_Pixel_Aspect_Ratio(float(c.Low + 1e-6)), c.Target);
        EXPECT_EQ(Snap_Pixel_Aspect_Ratio(float(c.High - 1e-6)), c.Target);
        EXPECT_NE(Snap_Pixel_Aspect_Ratio(float(c.High + 1e-6)), c.Target);
    }
    EXPECT_EQ(Snap_Pixel_Aspect_Ratio(1.091f), 12.0f / 11);
    // Just outside the 12/11 window and inside the 59/54 one.
    EXPECT_EQ(Snap_Pixel_Aspect_Ratio(1.0926f), 59.0f / 54);
    EXPECT_EQ(Snap_Pixel_Aspect_Ratio(1.0f), 1.0f);
}

TEST(DisplayAspectRatioNames, FromIncludedBelowExcluded)
{
    struct Case { float Ratio; const char16_t* Name; };
    const Case cases[] = {
        {1.778f, u"16:9"}, {1.333f, u"4:3"}, {2.21f, u"2.2:1"}, {2.225f, nullptr}, {1.25f, u"5:4"},
        {1.82f, u"1.85:1"}, {2.3f, u"2.35:1"}, {2.45f, nullptr}, {1.0f, nullptr},
    };
    for (const Case& c : cases) {
        const char16_t* name = Display_Aspect_Ratio_Name(c.Ratio);
        if (!c.Name)
            EXPECT_EQ(name, nullptr) << c.Ratio;
        else
            EXPECT_EQ(WideText(name ? name : u"(none)"), c.Name) << c.Ratio;
    }
}

namespace {

Language_Lookups Test_Lookups()
{
    static const std::map<std::u16string, std::u16string> three_to_two{{u"eng", u"en"}, {u"fre", u"fr"}, {u"fra", u"fr"}};
    static const std::map<std::u16string, std::u16string> two_to_three{{u"en", u"eng"}, {u"fr", u"fra"}};
    static const std::map<std::u16string, std::u16string> names{{u"english", u"en"}, {u"french", u"fr"}};
    static const std::map<std::u16string, std::u16string> terms{{u"Language_en", u"English"}, {u"Language_fr", u"French"}};
    auto find = [](const std::map<std::u16string, std::u16string>& m, bool self) {
        return [&m, self](const WideText& k) -> WideText {
            auto it = m.find(k);
            return it != m.end() ? WideText(it->second) : (self ? k : WideText());
        };
    };
    return {find(three_to_two, false), find(two_to_three, false), find(names, false), find(terms, true)};
}

} // namespace

TEST(Languages, Normalization)
{
    struct Case { const char16_t* In; const char16_t* Out; };
    const Case cases[] = {
        {u"ENG", u"en"},         {u"en-US", u"en-US"},     {u"und", u""},          {u"French", u"fr"},
        {u"Klingonese", u"Klingonese"}, {u"fre / und", u"fr / "}, {u"xyz", u"xyz"}, {u"EN", u"en"},
        {u"  ", u""},            {u"eng-gb-x", u"en-gb-x"}, {u"", u""},
    };
    const Language_Lookups lookups = Test_Lookups();
    for (const Case& c : cases)
        EXPECT_EQ(U8(Normalize_Language(c.In, lookups)), U8(c.Out)) << U8(c.In);
}

TEST(Languages, ReadableTexts)
{
    struct Case { const char16_t* In; const char16_t* Name; const char16_t* Code2; const char16_t* Code3; const char16_t* Tag; };
    const Case cases[] = {
        {u"en", u"English", u"en", u"eng", u"en"},
        {u"en-US", u"English (US)", u"en", u"eng", u"en-US"},
        {u"en-gb-x", u"English-gb-x", u"en", u"eng", u"en-gb-x"},
        {u"en-419", u"English-419", u"en", u"eng", u"en-419"},
        {u"xyz", u"xyz", u"", u"xyz", u""},
        {u"Klingonese", u"Klingonese", u"", u"", u""},
        {u"en / fr", u"English / French", u"en / fr", u"eng / fra", u"en / fr"},
    };
    const Language_Lookups lookups = Test_Lookups();
    for (const Case& c : cases) {
        const Language_Texts t = Language_Texts_Of(c.In, lookups);
        EXPECT_EQ(U8(t.Name), U8(c.Name)) << U8(c.In);
        EXPECT_EQ(U8(t.Code2), U8(c.Code2)) << U8(c.In);
        EXPECT_EQ(U8(t.Code3), U8(c.Code3)) << U8(c.In);
        EXPECT_EQ(U8(t.Tag), U8(c.Tag)) << U8(c.In);
    }
}

TEST(UrlPassword, RemovedFromTheAuthorityOnly)
{
    struct Case { const char16_t* In; const char16_t* Out; };
    const Case cases[] = {
        {u"ftp://user:secret@host/file.mp4", u"ftp://user@host/file.mp4"},
        {u"http://host/file.mp4", u"http://host/file.mp4"},
        // A port after the host is not a password.
        {u"http://host:8080/a@b.mp4", u"http://host:8080/a@b.mp4"},
        {u"http://user@host:8080/x", u"http://user@host:8080/x"},
        // A password holding "@" goes whole.
        {u"http://user:p@ss@host/x", u"http://user@host/x"},
        // A later "@" in the path or query changes nothing.
        {u"http://user:pw@host/dir/a@b?q=c@d#e@f", u"http://user@host/dir/a@b?q=c@d#e@f"},
        {u"http://host/x?mail=a:b@c", u"http://host/x?mail=a:b@c"},
        {u"http://user:pw@host", u"http://user@host"},
        {u"http://:pw@host/", u"http://@host/"},
        {u"file://", u"file://"},
        {u"http://user:pw@", u"http://user@"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U8(Remove_Url_Password(c.In)), U8(c.Out)) << U8(c.In);
}
