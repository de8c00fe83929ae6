#include "parsers/text/File_OtherText.h"

#include <algorithm>
#include <string_view>

#include "util/TextList.h"

namespace QuorvintaLib {

namespace {

using OrnLib::TextList;

constexpr std::uint64_t Smallest_Buffer = 512;
constexpr std::size_t Fewest_Characters = 256;
constexpr std::size_t Most_Characters = 4096;
constexpr std::size_t Lines_Looked_At = 32;
// The head decoded in either text form holds everything within these bytes: a longer
// buffer cannot change the verdict.
constexpr std::uint64_t Decided_Buffer = 2 * Most_Characters + 2;

enum class Length_Rule { Exactly, More_Than, At_Least };

// The line has the length the rule asks and the characters of the mask, '?' standing
// for any character.
bool Shaped(const WideText& line, Length_Rule rule, std::size_t length, std::u16string_view mask)
{
    const bool sized = rule == Length_Rule::Exactly    ? line.size() == length
                       : rule == Length_Rule::More_Than ? line.size() > length
                                                        : line.size() >= length;
    if (!sized || line.size() < mask.size())
        return false;
    for (std::size_t i = 0; i < mask.size(); ++i)
        if (mask[i] != u'?' && line[i] != mask[i])
            return false;
    return true;
}

bool Has_Line(const TextList& lines, const char16_t* text)
{
    return lines.Index_Where(WideText(text), u"==") != TextList::npos;
}

bool Sub_Rip(const TextList& l)
{
    return l[0] == u"1" && Shaped(l[1], Length_Rule::Exactly, 29, u"00:??:??,??? --> 00:??:??,") && Has_Line(l, u"2");
}
bool Sub_Station(const TextList& l)
{
    return l[0] == u"[Script Info]" && Has_Line(l, u"ScriptType: v4.00") && Has_Line(l, u"[V4 Styles]");
}
bool Advanced_Sub_Station(const TextList& l)
{
    return l[0] == u"[Script Info]" && Has_Line(l, u"ScriptType: v4.00+") && Has_Line(l, u"[V4+ Styles]");
}
bool Adobe_Encore(const TextList& l) { return Shaped(l[0], Length_Rule::More_Than, 24, u"00:??:??:?? 00:??:??:?? "); }
bool Aq_Title(const TextList& l) { return Shaped(l[0], Length_Rule::Exactly, 11, u"-->> 0") && !l[1].empty(); }
bool Captions_32(const TextList& l)
{
    return Shaped(l[0], Length_Rule::More_Than, 28, u"00:??:??:?? , 00:??:??:?? , ");
}
bool Captions_Inc(const TextList& l)
{
    return l[0] == u"*Timecode type: PAL/EBU" && l[1].empty()
           && Shaped(l[2], Length_Rule::Exactly, 23, u"00:??:??:?? 00:??:??:");
}
bool Cheeta(const TextList& l) { return l[0].size() > 1 && l[0][0] == u'*' && Has_Line(l, u"** Caption Number 1"); }
bool Cpc_Captioning(const TextList& l)
{
    return Shaped(l[0], Length_Rule::More_Than, 10, u"~CPC?????~") && Shaped(l[1], Length_Rule::At_Least, 9, u"00:??:??:");
}

struct Pattern_Row {
    const char16_t* Format;
    const char16_t* Information;
    const char16_t* Codec;
    bool (*Test)(const TextList& lines);
    char16_t Opens_With; // the first character of the first line, which every match needs
};

// Tested in this order; the first that matches names the file.
constexpr Pattern_Row Patterns[] = {
    {u"SubRip", u"", u"SubRip", Sub_Rip, u'1'},
    {u"SSA", u"SubStation Alpha", u"SSA", Sub_Station, u'['},
    {u"ASS", u"Advanced SubStation Alpha", u"ASS", Advanced_Sub_Station, u'['},
    {u"Adobe encore DVD", u"", u"Adobe", Adobe_Encore, u'0'},
    {u"AQTitle", u"", u"AQTitle", Aq_Title, u'-'},
    {u"Captions 32", u"", u"Caption 32", Captions_32, u'0'},
    {u"Captions Inc", u"", u"Captions inc", Captions_Inc, u'*'},
    {u"Cheeta", u"", u"", Cheeta, u'*'},
    {u"CPC Captioning", u"", u"CPC Captioning", Cpc_Captioning, u'~'},
};

// Whether the head may open with the first character of a pattern in either text form
// Decode_Head may choose (8-bit text, where a byte below 0x80 is that character, or
// UTF-16 little-endian, its byte-order mark dropped), or with a quote, inside which the
// list's first line begins. Any other head matches no pattern: it is declined without
// being decoded, which a file that arrives in small blocks would otherwise pay at
// every block.
bool May_Open_A_Pattern(const std::uint8_t* bytes, std::uint64_t length)
{
    const auto opens = [](char16_t first) {
        return first == u'"' || std::any_of(std::begin(Patterns), std::end(Patterns),
                                            [&](const Pattern_Row& row) { return row.Opens_With == first; });
    };
    const std::uint64_t skip = length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
    if (length > skip && opens(char16_t(bytes[skip])))
        return true;
    if (length < 2)
        return false;
    char16_t unit = char16_t(bytes[0] | bytes[1] << 8);
    if (unit == u'\uFEFF')
        unit = length >= 4 ? char16_t(bytes[2] | bytes[3] << 8) : u'\0';
    return opens(unit);
}

// The head of the buffer as text: in the local code page, else as UTF-16 little-endian;
// empty when neither gives enough characters. A byte-order mark is no character of the
// first line. With `whole`, the buffer is the whole input, whatever its size: its 8-bit
// text is taken unless the decoding stopped at a zero byte before its end (UTF-16).
WideText Decode_Head(const std::uint8_t* bytes, std::uint64_t length, bool whole)
{
    WideText text;
    std::uint64_t skip = 0;
    if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        skip = 3;
    const std::size_t decoded = std::size_t(std::min<std::uint64_t>(length - skip, Most_Characters));
    text.Decode_Local_Counted(reinterpret_cast<const char*>(bytes + skip), decoded);
    if (text.size() >= Fewest_Characters || (whole && !text.empty() && text.size() == decoded))
        return text;
    const std::size_t units = std::size_t(std::min<std::uint64_t>(length / 2, Most_Characters + 1));
    std::u16string wide(units, u'\0');
    for (std::size_t i = 0; i < units; ++i)
        wide[i] = char16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    text.Decode_Wide_Counted(wide.data(), units);
    if (!text.empty() && text[0] == u'\uFEFF')
        text.erase(0, 1);
    if (text.size() < Fewest_Characters && !whole)
        text.clear();
    return text;
}

} // namespace

void File_OtherText::On_Raw_Buffer()
{
    const std::uint64_t length = Sat_Sub(Element_Length, Element_Cursor);
    // A short file is looked at once it is all buffered; a longer one once its head is.
    const bool whole = Input_Size != All_Ones && Sat_Add(Buffer_Start, Buffer_Length) >= Input_Size;
    if (length < Smallest_Buffer && !whole) {
        Ask_More_Data();
        return;
    }
    // A verdict against the file waits until more bytes can change nothing: the head
    // decodes in full, or the input ends. The first lines of a file that arrives in small
    // blocks are the same as those of a file read at once.
    const bool final = length >= Decided_Buffer || whole;
    const auto decline = [&] {
        if (final)
            Refuse_Format();
        else
            Ask_More_Data();
    };

    const std::uint8_t* const head = Buffer + Parse_Offset + Element_Cursor;
    if (!May_Open_A_Pattern(head, length))
        return decline();
    WideText text = Decode_Head(head, length, whole && length < Decided_Buffer);
    if (text.empty())
        return decline();
    if (text.size() > Most_Characters)
        text.resize(Most_Characters);

    const char16_t* separator = text.find(u"\r\n") != WideText::npos ? u"\r\n"
                                : text.find(u'\r') != WideText::npos ? u"\r"
                                : text.find(u'\n') != WideText::npos ? u"\n"
                                                                     : nullptr;
    if (!separator)
        return decline();
    TextList lines;
    lines.Use_Separator(0, WideText(separator));
    lines.Split(text);
    lines.resize(Lines_Looked_At);

    const auto found = std::find_if(std::begin(Patterns), std::end(Patterns),
                                    [&](const Pattern_Row& row) { return row.Test(lines); });
    if (found == std::end(Patterns))
        return decline();
    Confirm_Format();
    if (!Is_Child) {
        Put_Field_Named(Stream_General, 0, "Format", WideText(found->Format), true);
        Put_Field_Named(Stream_General, 0, "Format/Info", WideText(found->Information), true);
    }
    const auto text_stream = std::uint32_t(Create_Stream(Stream_Text));
    Put_Field_Named(Stream_Text, text_stream, "Format", WideText(found->Format));
    Put_Field_Named(Stream_Text, text_stream, "Codec", WideText(found->Codec));
    Pass_Rest_Of_Element();
    Enough_Seen();
}

} // namespace QuorvintaLib
