/*
 * Translates small coded fields of MPEG-1 and MPEG-2 video headers into numbers and names. Most
 * lookups use the code directly as an index into a constant table, through one bounds-checked
 * helper that supplies the fallback. The escape codes are sparse, so they are searched by value
 * instead. Everything is constant, so the functions share no changing state and can be called in
 * any order.
 */
#include "parsers/video/Mpegv_Names.h"

#include <iterator>

namespace QuorvintaLib {

namespace {

// The array size is deduced from the argument, so the bound follows a table when rows are added or
// removed.
template <typename T, std::size_t N> T At(const T (&table)[N], std::size_t index, T none)
{
    return index < N ? table[index] : none;
}

// The numerators are floats on purpose: 24000 / 1001 in integers would give 23, where code 1 has
// to give about 23.976.
constexpr float Frame_Rates[16] = {0,     24000.0f / 1001, 24, 25, 30000.0f / 1001, 30, 50, 60000.0f / 1001,
                                   60,    0,               0,  0,  0,               0,  0,  0};

struct Fraction {
    std::uint64_t Numerator, Denominator;
};
// Stops at code 8, where Frame_Rates has 16 entries: a higher code falls past the end and gets the
// same zero fraction as code 0. A rate added to one table belongs in the other too.
constexpr Fraction Frame_Rate_Fractions[9] = {{0, 0},       {24000, 1001}, {24, 1}, {25, 1}, {30000, 1001},
                                              {30, 1},      {50, 1},       {60000, 1001}, {60, 1}};

constexpr float Pixel_Aspects[16] = {0,      1.0f,   0.6735f, 0.7031f, 0.7615f, 0.8055f, 0.8437f, 0.8935f,
                                     0.9375f, 0.9815f, 1.0255f, 1.0695f, 1.125f, 1.1575f, 1.2015f, 0};

constexpr float Display_Aspects[16] = {0, 1.0f, 4.0f / 3, 16.0f / 9, 2.21f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

constexpr const char16_t* Chroma_Formats[4] = {u"", u"4:2:0", u"4:2:2", u"4:4:4"};
constexpr const char16_t* Video_Formats[8] = {u"Component", u"PAL", u"NTSC", u"SECAM", u"MAC", u"", u"", u""};
constexpr const char16_t* Picture_Letters[8] = {u"", u"I", u"P", u"B", u"D", u"", u"", u""};

constexpr const char16_t* Profiles[8] = {u"0",    u"High",   u"Spatially Scalable", u"SNR Scalable",
                                         u"Main", u"Simple", u"6",                  u"7"};
constexpr const char16_t* Levels[16] = {u"0",         u"1", u"2",    u"3", u"High", u"4", u"High 1440", u"5",
                                        u"Main",      u"6", u"Low",  u"7", u"8",    u"9", u"10",        u"11"};

// Carries its own code because the values, 0x82 to 0x8E with gaps, do not serve as an index.
struct Escape_Row {
    std::uint8_t Value;
    const char16_t* Name;
};
constexpr Escape_Row Escape_Names[] = {
    {0x82, u"4:2:2@High"},      {0x85, u"4:2:2@Main"},           {0x8A, u"Multi-view@High"},
    {0x8B, u"Multi-view@High-1440"}, {0x8D, u"Multi-view@Main"}, {0x8E, u"Multi-view@Low"},
};

} // namespace

float Mpegv_Frame_Rate_Value(std::uint8_t frame_rate_code) { return At(Frame_Rates, frame_rate_code, 0.0f); }

bool Mpegv_Frame_Rate_Fraction(std::uint8_t frame_rate_code, std::uint64_t& numerator, std::uint64_t& denominator)
{
    // A zero denominator marks a code without a rate, whether it came from entry 0 or from the
    // fallback. The outputs are then left untouched, so a caller has to test the result before
    // using them.
    const Fraction rate = At(Frame_Rate_Fractions, frame_rate_code, Fraction{0, 0});
    if (rate.Denominator == 0)
        return false;
    numerator = rate.Numerator;
    denominator = rate.Denominator;
    return true;
}

float Mpegv_Pixel_Aspect_Value(std::uint8_t aspect_ratio_information)
{
    return At(Pixel_Aspects, aspect_ratio_information, 0.0f);
}

float Mpegv_Display_Aspect_Value(std::uint8_t aspect_ratio_information)
{
    return At(Display_Aspects, aspect_ratio_information, 0.0f);
}

const char16_t* Mpegv_Chroma_Format_Name(std::uint8_t chroma_format) { return At(Chroma_Formats, chroma_format, u""); }
const char16_t* Mpegv_Video_Format_Name(std::uint8_t video_format) { return At(Video_Formats, video_format, u""); }
const char16_t* Mpegv_Picture_Type_Letter(std::uint8_t picture_coding_type)
{
    return At(Picture_Letters, picture_coding_type, u"");
}
const char16_t* Mpegv_Profile_Name(std::uint8_t profile) { return At(Profiles, profile, u""); }
const char16_t* Mpegv_Level_Name(std::uint8_t level) { return At(Levels, level, u""); }

const char16_t* Mpegv_Profile_Escape_Name(std::uint8_t profile_and_level_indication)
{
    // A plain scan, so the rows need no particular order.
    for (const Escape_Row& row : Escape_Names)
        if (row.Value == profile_and_level_indication)
            return row.Name;
    return u"";
}

} // namespace QuorvintaLib
