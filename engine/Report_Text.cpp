#include "engine/Report_Text.h"

#include "config/Base64.h"

namespace QuorvintaLib {

namespace {

bool Is_Ascii_Letter_Or_Digit(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

bool Is_Digit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Characters that XML 1.0 (section 2.2, "Char") does not allow, plus tab, line feed
// and carriage return, which attribute-value and line-end normalisation (sections
// 2.11 and 3.3.3) would not give back as they were. A value holding one is sent as
// Base64 so that it reaches the reader unchanged.
bool Needs_Base64(char16_t c)
{
    return c < 0x20 || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF;
}

const char16_t* Xml_Entity(char16_t c)
{
    switch (c) {
    case u'"': return u"&quot;";
    case u'&': return u"&amp;";
    case u'\'': return u"&apos;";
    case u'<': return u"&lt;";
    case u'>': return u"&gt;";
    default: return nullptr;
    }
}

} // namespace

WideText Xml_Tag_Name(const WideText& Text)
{
    WideText name;
    name.reserve(Text.size() + 1);
    for (char16_t c : Text) {
        switch (c) {
        case u' ': case u'/': case u'(': case u')': case u'*': case u',': case u':': case u'@':
            name.push_back(u'_');
            break;
        default:
            if (Is_Ascii_Letter_Or_Digit(c) || c == u'_')
                name.push_back(c);
        }
    }
    // Checked after the removal: "-3D" would otherwise give "3D", which no XML name
    // may be (XML 1.0, section 2.3, NameStartChar).
    if (!name.empty() && Is_Digit(name[0]))
        name.insert(name.begin(), u'_');
    if (name.empty())
        name = u"Unknown";
    return name;
}

std::size_t Xml_First_Escape(const WideText& Text)
{
    for (std::size_t i = 0; i < Text.size(); ++i)
        if (Xml_Entity(Text[i]) || Needs_Base64(Text[i]))
            return i;
    return Text.size();
}

WideText& Xml_Escape(WideText& Text, bool& Base64)
{
    Base64 = false;
    std::size_t first = Xml_First_Escape(Text);
    if (first == Text.size())
        return Text;
    for (std::size_t i = first; i < Text.size(); ++i)
        if (Needs_Base64(Text[i])) {
            std::string encoded = Encode_Base64(Utf8_Bytes(Text));
            Text.assign(encoded.begin(), encoded.end());
            Base64 = true;
            return Text;
        }
    WideText escaped(Text, 0, first);
    escaped.reserve(Text.size() + 16);
    for (std::size_t i = first; i < Text.size(); ++i) {
        if (const char16_t* entity = Xml_Entity(Text[i]))
            escaped += entity;
        else
            escaped.push_back(Text[i]);
    }
    Text = std::move(escaped);
    return Text;
}

WideText Html_Escape(const WideText& Text)
{
    WideText out;
    out.reserve(Text.size());
    for (char16_t c : Text) {
        switch (c) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'"': out += u"&quot;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

WideText Csv_Field(const WideText& Text, const WideText& Record_Separator)
{
    bool quote = Text.find_first_of(u",\"\r\n") != WideText::npos
              || (!Record_Separator.empty() && Text.find(Record_Separator) != WideText::npos);
    if (!quote)
        return Text;
    WideText out;
    out.reserve(Text.size() + 2);
    out.push_back(u'"');
    for (char16_t c : Text) {
        if (c == u'"')
            out.push_back(u'"');
        out.push_back(c);
    }
    out.push_back(u'"');
    return out;
}

std::string Utf8_Bytes(const WideText& Text)
{
    // Encode_Utf8 stops at a zero unit; a value may hold one in its middle.
    std::string bytes;
    std::size_t start = 0;
    while (start <= Text.size()) {
        std::size_t zero = Text.find(u'\0', start);
        std::size_t end = zero == WideText::npos ? Text.size() : zero;
        bytes += WideText(Text, start, end - start).Encode_Utf8();
        if (zero == WideText::npos)
            break;
        bytes.push_back('\0');
        start = zero + 1;
    }
    return bytes;
}

WideText Report_Line_Ends(const WideText& Text, bool Literal, const WideText& Separator)
{
    // Escape sequences first, then real line breaks: a real CR followed by the
    // sequence backslash n thus stays one line end, as replacing in that order does.
    WideText step;
    if (Literal) {
        step.reserve(Text.size());
        for (std::size_t i = 0; i < Text.size(); ++i) {
            if (Text[i] == u'\\' && i + 1 < Text.size()) {
                if (Text.compare(i, 4, u"\\r\\n") == 0) {
                    step.push_back(u'\n');
                    i += 3;
                    continue;
                }
                if (Text[i + 1] == u'r' || Text[i + 1] == u'n') {
                    step.push_back(u'\n');
                    ++i;
                    continue;
                }
            }
            step.push_back(Text[i]);
        }
    }
    const WideText& source = Literal ? step : Text;
    WideText out;
    out.reserve(source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
        char16_t c = source[i];
        if (c == u'\r') {
            if (i + 1 < source.size() && source[i + 1] == u'\n')
                ++i;
            out += Separator;
        } else if (c == u'\n') {
            out += Separator;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace QuorvintaLib
