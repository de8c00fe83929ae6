// File_Ac3: the dialogue normalisation, heavy compression and dynamic-range words of
// AC-3 and E-AC-3 frames: the first frame's values and, over all frames read, the power
// average, extremes and count of each. Every field is an extra field of Audio stream 0
// kept out of the default report.
#include "parsers/audio/File_Ac3.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "parsers/audio/Ac3_Tables.h"

namespace QuorvintaLib {

namespace {

// Turns the loudness words of each sound syncframe into histograms, one counter per code value,
// and converts codes to decibels only when fields are written. Count_Levels fills the histograms
// and keeps the first frame's words, so it must run before that frame is counted. The two Write
// methods later read this state, format numbers with Fixed and store each result through
// Put_Hidden. Histograms keep memory constant however long the stream is.
std::string Fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string result = text;
    // A text made only of zeros, point and sign is a rounded zero: -0.004 at two decimals prints
    // as -0.00 and becomes 0.00.
    if (result.find_first_not_of("-0.") == std::string::npos && result[0] == '-')
        result.erase(0, 1); // no "-0"
    return result;
}

} // namespace

// The field is put first so that its row exists; the row is then found by name and its options
// cell overwritten. Without an extras grid the field keeps its default options.
void File_Ac3::Put_Hidden(const char* name, const WideText& value)
{
    Put_Field_Named(Stream_Audio, 0, name, value);
    StreamExtraGrid* extras = Stream_Extras ? Stream_Extras->Of(Stream_Audio, 0) : nullptr;
    if (!extras)
        return;
    const WideText key = WideText::Text_Of_Utf8(name);
    for (OrnLib::TextList& row : *extras)
        if (row.size() >= Extra_Cell_Count && row[0] == key)
            row[3] = u"N NT";
}

void File_Ac3::Count_Levels(std::uint8_t dialnorm, bool compre, std::uint8_t compr, bool dynrnge,
                            std::uint8_t dynrng)
{
    // Frame_Count is still 0 while the first frame is being handled, so these values are set once
    // and later frames leave them alone.
    if (Frame_Count == 0) {
        First_Dialnorm = dialnorm;
        First_Compr_Present = compre;
        if (compre)
            First_Compr = compr;
        First_Dynrng_Present = dynrnge;
        if (dynrnge)
            First_Dynrng = dynrng;
    }
    // Each array is made on first use, and make_unique starts its counters at zero.
    if (!Dialnorm_Counts)
        Dialnorm_Counts = std::make_unique<std::array<std::uint64_t, 32>>();
    ++(*Dialnorm_Counts)[dialnorm & 31];
    if (compre) {
        if (!Compr_Counts)
            Compr_Counts = std::make_unique<std::array<std::uint64_t, 256>>();
        ++(*Compr_Counts)[compr];
    }
    // A frame without the word is counted as code 0, which is 0 dB, so the dynrng average covers
    // all counted frames, while compr covers just those that carry it.
    if (dynrnge)
        Dynrng_Seen = true;
    if (!Dynrng_Counts)
        Dynrng_Counts = std::make_unique<std::array<std::uint64_t, 256>>();
    ++(*Dynrng_Counts)[dynrnge ? dynrng : 0];
}

void File_Ac3::Write_First_Level_Fields()
{
    const std::string dialnorm = std::to_string(Dialnorm_To_dB(First_Dialnorm));
    Put_Hidden("dialnorm", WideText::Text_Of_Utf8(dialnorm));
    Put_Hidden("dialnorm/String", WideText::Text_Of_Utf8(dialnorm + " dB"));
    if (First_Compr_Present) {
        const std::string compr = Fixed(Compr_To_dB(First_Compr), 2);
        Put_Hidden("compr", WideText::Text_Of_Utf8(compr));
        Put_Hidden("compr/String", WideText::Text_Of_Utf8(compr + " dB"));
    }
    if (First_Dynrng_Present) {
        const std::string dynrng = Fixed(Dynrng_To_dB(First_Dynrng), 2);
        Put_Hidden("dynrng", WideText::Text_Of_Utf8(dynrng));
        Put_Hidden("dynrng/String", WideText::Text_Of_Utf8(dynrng + " dB"));
    }
    Put_Hidden("bsid", WideText::Text_Of_U64(Bsid));
}

void File_Ac3::Write_Level_Statistics()
{
    if (Count_Items(Stream_Audio) == 0)
        return;
    const auto put = [this](const std::string& name, const std::string& value, bool with_string) {
        Put_Hidden(name.c_str(), WideText::Text_Of_Utf8(value));
        if (with_string)
            Put_Hidden((name + "/String").c_str(), WideText::Text_Of_Utf8(value + " dB"));
    };
    if (Dialnorm_Counts) {
        // The extremes start at the opposite ends of the range 1 to 31, so the first value found
        // replaces both.
        int high = 1, low = 31;
        std::uint64_t count = 0;
        double power = 0;
        for (int i = 0; i < 32; ++i) {
            const std::uint64_t c = (*Dialnorm_Counts)[std::size_t(i)];
            if (c == 0)
                continue;
            // Code 0 is reserved and counts as 31, that is -31 dB.
            const int v = i == 0 ? 31 : i;
            high = std::max(high, v);
            low = std::min(low, v);
            count += c;
            // Levels are averaged as power, not as decibels: two frames at 27 and one at 31 give
            // about -27.97, written as -28.
            power += double(c) * std::pow(10.0, -v / 10.0);
        }
        if (count != 0) {
            put("dialnorm_Average", Fixed(10 * std::log10(power / double(count)), 0), true);
            // The signs swap the extremes: the highest code is the quietest level, hence the
            // minimum.
            put("dialnorm_Minimum", std::to_string(-high), true);
            put("dialnorm_Maximum", std::to_string(-low), true);
            put("dialnorm_Count", std::to_string(count), false);
        }
    }
    // Compr and dynrng share the statistic, each with its conversion and starting extremes.
    const auto gains = [&](const char* word, const std::array<std::uint64_t, 256>& counts, double (*to_db)(std::uint8_t),
                           double minimum, double maximum) {
        std::uint64_t count = 0;
        double power = 0;
        for (int value = 0; value < 256; ++value) {
            const std::uint64_t n = counts[std::size_t(value)];
            if (n == 0)
                continue;
            const double g = to_db(std::uint8_t(value));
            minimum = std::min(minimum, g);
            maximum = std::max(maximum, g);
            count += n;
            power += double(n) * std::pow(10.0, g / 10.0);
        }
        if (count == 0)
            return;
        const std::string name = word;
        put(name + "_Average", Fixed(10 * std::log10(power / double(count)), 2), true);
        put(name + "_Minimum", Fixed(minimum, 2), true);
        put(name + "_Maximum", Fixed(maximum, 2), true);
        put(name + "_Count", std::to_string(count), false);
    };
    // The starting minimum is the top of the word's range and the starting maximum its bottom, so
    // the first counted code replaces both.
    if (Compr_Counts)
        gains("compr", *Compr_Counts, Compr_To_dB, 47.89, -48.16);
    // Without Dynrng_Seen the array holds nothing but the zeros counted for absent words, and no
    // statistic is written.
    if (Dynrng_Counts && Dynrng_Seen)
        gains("dynrng", *Dynrng_Counts, Dynrng_To_dB, 23.95, -24.08);
}

} // namespace QuorvintaLib
