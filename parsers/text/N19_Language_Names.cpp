/*
 * Maps a two-character language code to a name by searching a constant table. The code is checked
 * and narrowed to 8-bit characters first, then compared with each row until one matches. Whatever
 * the input, the result is a string literal: never null, and not to be freed by the caller.
 */
#include "parsers/text/N19_Language_Names.h"

#include <algorithm>
#include <iterator>

namespace QuorvintaLib {

namespace {

struct Language_Row {
    // Two characters and the terminating zero; the search compares only the first two.
    char Code[3];
    const char* Name;
};

// Sorted by code; 04 and 70 both give "hr", 24 and 54 both "sr".
constexpr Language_Row Languages[] = {
    {"01", "sq"}, {"02", "br"}, {"03", "ca"}, {"04", "hr"}, {"05", "cy"}, {"06", "cs"}, {"07", "da"},
    {"08", "de"}, {"09", "en"}, {"0A", "es"}, {"0B", "eo"}, {"0C", "et"}, {"0D", "eu"}, {"0E", "fo"},
    {"0F", "fr"}, {"10", "fy"}, {"11", "ga"}, {"12", "gd"}, {"13", "gl"}, {"14", "is"}, {"15", "it"},
    {"16", "Lappish"}, {"17", "la"}, {"18", "lv"}, {"19", "lb"}, {"1A", "lt"}, {"1B", "hu"}, {"1C", "mt"},
    {"1D", "nl"}, {"1E", "no"}, {"1F", "oc"}, {"20", "pl"}, {"21", "pt"}, {"22", "ro"}, {"23", "Romansh"},
    {"24", "sr"}, {"25", "sk"}, {"26", "sl"}, {"27", "fi"}, {"28", "sv"}, {"29", "tr"}, {"2A", "Flemish"},
    {"2B", "wa"}, {"45", "zu"}, {"46", "vi"}, {"47", "uz"}, {"48", "ur"}, {"49", "uk"}, {"4A", "th"},
    {"4B", "te"}, {"4C", "tt"}, {"4D", "ta"}, {"4E", "Tadzhik"}, {"4F", "sw"}, {"50", "Sranan Tongo"},
    {"51", "so"}, {"52", "si"}, {"53", "sn"}, {"54", "sr"}, {"55", "Ruthenian"}, {"56", "ru"}, {"57", "qu"},
    {"58", "ps"}, {"59", "Punjabi"}, {"5A", "fa"}, {"5B", "Papamiento"}, {"5C", "or"}, {"5D", "ne"},
    {"5E", "nr"}, {"5F", "mr"}, {"60", "mo"}, {"61", "ms"}, {"62", "mg"}, {"63", "mk"}, {"64", "Laotian"},
    {"65", "kr"}, {"66", "km"}, {"67", "kk"}, {"68", "kn"}, {"69", "jp"}, {"6A", "id"}, {"6B", "hi"},
    {"6C", "he"}, {"6D", "ha"}, {"6E", "Gurani"}, {"6F", "Gujurati"}, {"70", "hr"}, {"71", "ka"},
    {"72", "ff"}, {"73", "Dari"}, {"74", "Churash"}, {"75", "zh"}, {"76", "my"}, {"77", "bg"}, {"78", "bn"},
    {"79", "be"}, {"7A", "bm"}, {"7B", "az"}, {"7C", "as"}, {"7D", "hy"}, {"7E", "ar"}, {"7F", "am"},
};
// 43 rows for 01 to 2B and 59 for 45 to 7F; codes 00 and 2C to 44 have no row.
static_assert(std::size(Languages) == 102);

} // namespace

const char* N19_LanguageNames(const OrnLib::WideText& code)
{
    // The size test must come first, as it keeps both index accesses in range. The 0x7F limit
    // stops a wide character from turning into a digit when narrowed: 0x0130 would become 0x30,
    // the character 0.
    if (code.size() != 2 || code[0] > 0x7F || code[1] > 0x7F)
        return "";
    const char key[3] = {char(code[0]), char(code[1]), 0};
    // The match is exact, so 0A gives es while 0a finds no row.
    const auto* found = std::find_if(std::begin(Languages), std::end(Languages), [&](const Language_Row& row) {
        return row.Code[0] == key[0] && row.Code[1] == key[1];
    });
    return found != std::end(Languages) ? found->Name : "";
}

} // namespace QuorvintaLib
