/*
 * Decodes in one left-to-right pass, reading digits through Hex_Value, and never scans its own
 * output again: "%2541" gives "%41", not "A".
 */
#include "util/Unescape_Url_Text.h"

namespace OrnLib {

namespace {

int Hex_Value(char16_t unit)
{
    if (unit >= u'0' && unit <= u'9')
        return unit - u'0';
    if (unit >= u'a' && unit <= u'f')
        return unit - u'a' + 10;
    if (unit >= u'A' && unit <= u'F')
        return unit - u'A' + 10;
    return -1;
}

} // namespace

WideText Unescape_Url_Text(const WideText& text)
{
    WideText out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t unit = text[i];
        if (unit == u'%' && i + 2 < text.size()) {
            int high = Hex_Value(text[i + 1]);
            int low = Hex_Value(text[i + 2]);
            // In "%4G" low is -1, so only the "%" is copied below and "4G" follows as plain units.
            if (high >= 0 && low >= 0 && (high | low) != 0) {
                out.push_back(char16_t(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(unit == u'+' ? u' ' : unit);
    }
    return out;
}

} // namespace OrnLib
