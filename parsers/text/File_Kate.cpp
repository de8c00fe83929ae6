/*
 * Takes the fields of a Kate identification header in order and fills one Text stream from them.
 * Each packet body goes to Read_Identification_Header, which confirms the format only once a
 * header was read whole; after that, packets are passed over. The category code is turned into
 * readable text by a table lookup on its way to Language_More.
 */
#include "parsers/text/File_Kate.h"

#include <algorithm>
#include <iterator>

namespace QuorvintaLib {

namespace {

struct Category_Row {
    const char16_t* Category;
    const char16_t* Name;
};

// Codes are compared whole, so the order of the rows does not matter, even for K-SLD-I and
// K-SLD-T.
constexpr Category_Row Categories[] = {
    {u"CC", u"Closed caption"},
    {u"SUB", u"Subtitles"},
    {u"TAD", u"Textual audio descriptions"},
    {u"KTV", u"Karaoke"},
    {u"TIK", u"Ticker text"},
    {u"AR", u"Active regions"},
    {u"NB", u"Semantic annotations"},
    {u"META", u"Metadata, mostly machine-readable"},
    {u"TRX", u"Transcript"},
    {u"LRC", u"Lyrics"},
    {u"LIN", u"Linguistic markup"},
    {u"CUE", u"Cue points"},
    {u"K-SLD-I", u"Slides, as images"},
    {u"K-SLD-T", u"Slides, as text"},
};

} // namespace

WideText Kate_CategoryNames(const WideText& category)
{
    const auto* found = std::find_if(std::begin(Categories), std::end(Categories),
                                     [&](const Category_Row& row) { return category == row.Category; });
    return found != std::end(Categories) ? WideText(found->Name) : category;
}

void File_Kate::Read_Identification_Header()
{
    if (Is_Recognised()) {
        Pass_Whole_Element(); // the header was read: later packets are content
        return;
    }
    std::uint8_t version_major, version_minor, header_count, text_encoding;
    std::uint16_t value_1, value_2;
    WideText language, category;
    // The reads add up to 64 bytes (9 + 4 + 7 + 4 + 8 + 32); changing one width shifts all the
    // fields after it.
    Pass_Bytes(1 + 7 + 1); // packet type, "kate" and three zero bytes, reserved
    Take_U8(version_major);
    Take_U8(version_minor);
    Take_U8(header_count);
    Take_U8(text_encoding);
    Pass_Bytes(3 + 4);     // directionality, reserved, granule shift; reserved
    Take_U16_LE(value_1);
    Take_U16_LE(value_2);
    Pass_Bytes(8);         // granule rate numerator and denominator
    Take_Text_Utf8(16, language);
    Take_Text_Utf8(16, category);
    // Tested before anything is confirmed or created, so a header cut short leaves no stream
    // behind.
    if (!Current_Element_Is_Sound())
        return;

    Confirm_Format();
    const auto text = std::uint32_t(Create_Stream(Stream_Text));
    Put_Field_Named(Stream_Text, text, "Format", u"Kate");
    Put_Field_Named(Stream_Text, text, "Codec", u"Kate");
    Put_Field_Named(Stream_Text, text, "Language", language);
    Put_Field_Named(Stream_Text, text, "Language_More", Kate_CategoryNames(category));
    Enough_Seen();
}

} // namespace QuorvintaLib
