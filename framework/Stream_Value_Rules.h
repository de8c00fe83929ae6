// Pure value rules of the stream tables: the readable forms of durations, sizes and
// rates, the snapping of frame rates, bit rates and aspect ratios to their standard
// values, language-code normalisation, URL password removal and overflow-checked
// arithmetic. Nothing here touches a parser or a table: the field writers of
// File__Analyze read the stored texts, call these and write the results back.
#pragma once

#include "util/WideText.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace QuorvintaLib {

using OrnLib::WideText;

// ---- Texts -----------------------------------------------------------------------

// The tag separator that joins list items of derived fields (" / ").
inline constexpr char16_t Tag_Separator_Text[] = u" / ";

// Every "\r\n", then "\r", then "\n" becomes " / "; one trailing " / " is dropped.
bool Has_Line_Break(const WideText& value);
WideText Line_Breaks_To_Separators(const WideText& value);

// Splits on a separator the way a default list split does for texts without quotes:
// an empty text gives no item, a separator at the very end gives no empty last item
// unless keep_last_empty is set (a list with one item per stream, whose last streams
// have no value, ends in empty items that must keep their places).
std::vector<WideText> Split_Items(const WideText& text, const WideText& separator, bool keep_last_empty = false);
WideText Join_Items(const std::vector<WideText>& items, const WideText& separator);
// The number of items Split_Items gives with keep_last_empty, without making them.
std::size_t Item_Count(const WideText& text, const WideText& separator);

// ---- Overflow-checked arithmetic ----------------------------------------------------

std::optional<std::int64_t> Checked_Sub(std::int64_t a, std::int64_t b);
std::optional<std::int64_t> Checked_Mul(std::int64_t a, std::int64_t b);
std::optional<std::uint64_t> Checked_Mul(std::uint64_t a, std::uint64_t b);

// ---- Durations ------------------------------------------------------------------

struct Duration_Words {  // the translated unit words "h", "mn", "s", "ms"
    WideText Hours, Minutes, Seconds, Milliseconds;
};
struct Duration_Texts {
    WideText Short, Long, Clock;
};
// Milliseconds, 64-bit throughout: a duration past 2^31 ms still gives its true text.
Duration_Texts Duration_Texts_Of(std::int64_t milliseconds, const Duration_Words& words);

// ---- Sizes ----------------------------------------------------------------------

struct Size_Scale {
    float Amount = 0;
    int Steps = 0;             // powers of 1024 taken out
    const char16_t* Unit = u" Byte";
    bool Is_Count = true;      // " Byte" is a count (plural forms), the rest measures
    int Decimals[4] = {0, 0, 0, 0};  // for "/String1" to "/String4"
};
Size_Scale Scale_Size(std::int64_t bytes);

// ---- Bit rates and frequencies ----------------------------------------------------

// The exact texts of the common audio rates ("44.1" for 44100 Hz), or empty.
WideText Exact_Audio_Kilo_Text(bool is_sampling_rate, bool is_pcm_like_bit_rate, std::uint64_t value);
bool Is_Pcm_Like_Format(const WideText& format);
struct Kilo_Form {
    WideText Amount;
    char16_t Prefix = 0;  // 'K', 'M' or 0 for the catalog unit unchanged
};
Kilo_Form Kilo_Form_Of(std::uint64_t value);
// " bps" with 'K' gives " Kbps".
WideText Prefixed_Unit(const WideText& unit, char16_t prefix);

// ---- Snapping ---------------------------------------------------------------------

// The standard frame rate whose window holds the rate, or the rate itself.
double Snap_Frame_Rate_Value(double rate);
// Bit rates of AVC intra profiles close to 56064000 or 113664000 bit/s.
std::uint64_t Snap_Avc_Bit_Rate_Value(std::uint64_t bit_rate);

enum class Audio_Rate_Family { None, Mpeg_Audio, Ac3, Dts, Aac, Pcm, Adpcm };
struct Audio_Rate_Facts {
    WideText Format;        // the stream's "Format"
    WideText Codec;         // the stream's "Codec"
    WideText Codec_String;  // the stream's "Codec/String"
    WideText Codec_Name;    // column 1 of the codec table for "Codec"
    WideText Codec_Format;  // column 4 of the codec table for "Codec"
};
Audio_Rate_Family Audio_Rate_Family_Of(const Audio_Rate_Facts& facts);
std::uint64_t Snap_Audio_Bit_Rate_Value(Audio_Rate_Family family, std::uint64_t bit_rate);

// Pixel aspect ratios close to the common ratios of ITU-R BT.601 sampling (12/11,
// 10/11, 16/11, 40/33 ...) become those ratios; the windows are tried in order.
float Snap_Pixel_Aspect_Ratio(float ratio);

// "16:9", "4:3", "2.35:1" ... for a display aspect ratio, or null when none fits.
const char16_t* Display_Aspect_Ratio_Name(float ratio);

// ---- Languages --------------------------------------------------------------------

struct Language_Lookups {
    std::function<WideText(const WideText&)> Shorten;    // 3-letter code to 2-letter
    std::function<WideText(const WideText&)> Lengthen;   // 2-letter code to 3-letter
    std::function<WideText(const WideText&)> Find_Code;  // English name to code
    std::function<WideText(const WideText&)> Translate;  // interface-language term
};
// Normalises every " / " entry of a language value: "ENG" gives "en", "French" gives
// "fr", "und" and "mis" give nothing; further "-" parts are kept as they are.
WideText Normalize_Language(const WideText& value, const Language_Lookups& lookups);
struct Language_Texts {
    WideText Name, Code2, Code3, Tag;  // for "/String1" to "/String4"
};
Language_Texts Language_Texts_Of(const WideText& normalized, const Language_Lookups& lookups);

// ---- URLs -------------------------------------------------------------------------

// Removes the ":password" of the user information of a URL's authority (RFC 3986,
// section 3.2.1). The user information ends at the last "@" before the authority's
// end (the first "/", "?" or "#" after "//"), so a password holding "@" goes too and
// an "@" in the path or query is never taken for it.
WideText Remove_Url_Password(const WideText& url);

} // namespace QuorvintaLib
