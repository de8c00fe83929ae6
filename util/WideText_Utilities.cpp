// WideText utilities: spans, replacing, case, stripping and the relational test.
#include "util/WideText.h"

namespace OrnLib {

namespace {

// Case folding of the 26 ASCII letters only, as the "C" locale does; accented letters
// and every other unit stay as they are.
char16_t Ascii_Lower(char16_t u)
{
    return (u >= u'A' && u <= u'Z') ? char16_t(u + (u'a' - u'A')) : u;
}

char16_t Ascii_Upper(char16_t u)
{
    return (u >= u'a' && u <= u'z') ? char16_t(u - (u'a' - u'A')) : u;
}

template <typename T>
bool Compare(std::u16string_view op, const T& left, const T& right, bool& matched)
{
    matched = true;
    if (op == u"==")
        return left == right;
    if (op == u"<")
        return left < right;
    if (op == u"<=")
        return left <= right;
    if (op == u">=")
        return left >= right;
    if (op == u">")
        return left > right;
    if (op == u"!=" || op == u"<>")
        return left != right;
    matched = false;
    return false;
}

std::u16string Folded_Copy(const WideText& text)
{
    std::u16string copy(text.c_str()); // up to the first zero unit
    for (char16_t& u : copy)
        u = Ascii_Lower(u);
    return copy;
}

// Whether two texts are equal after folding, each taken up to its first zero unit as
// Folded_Copy takes it, compared in place: the walk stops at the first difference or
// zero unit, so that a long text is not measured to be told from a short one.
bool Folded_Equal(const WideText& left, const WideText& right)
{
    const char16_t* a = left.c_str();
    const char16_t* b = right.c_str();
    for (; *b != 0; ++a, ++b)
        if (Ascii_Lower(*a) != Ascii_Lower(*b))
            return false; // a zero unit of `left` ends it here too
    return *a == 0;
}

} // namespace

char16_t WideText::Char_At_Growing(std::size_t index)
{
    if (index > size())
        resize(index);
    return c_str()[index];
}

WideText WideText::Between(std::u16string_view start_marker, std::u16string_view end_marker,
                           std::size_t start_position, unsigned options) const
{
    std::size_t start = find(start_marker, start_position);
    if (start == npos)
        return WideText();
    start += start_marker.size();
    if (end_marker.empty())
        return WideText(substr(start));
    std::size_t end = find(end_marker, start);
    if (end != npos)
        return WideText(substr(start, end - start));
    if (options & Option_To_End)
        return WideText(substr(start));
    return WideText();
}

std::size_t WideText::Replace_Text(std::u16string_view find_text, std::u16string_view replacement,
                                   std::size_t start_position, unsigned options)
{
    if (find_text.empty())
        return 0;
    std::size_t count = 0;
    std::size_t position = start_position;
    while ((position = find(find_text, position)) != npos) {
        replace(position, find_text.size(), replacement);
        // Searching on behind the inserted replacement never meets it again, so a
        // replacement that holds the text to find cannot loop.
        position += replacement.size();
        ++count;
        if (!(options & Option_Replace_All))
            break;
    }
    return count;
}

bool WideText::Is_Digits() const
{
    if (empty())
        return false;
    for (char16_t u : *this)
        if (u < u'0' || u > u'9')
            return false;
    return true;
}

WideText& WideText::Lowercase_In_Place()
{
    for (char16_t& u : *this)
        u = Ascii_Lower(u);
    return *this;
}

WideText& WideText::Uppercase_In_Place()
{
    for (char16_t& u : *this)
        u = Ascii_Upper(u);
    return *this;
}

WideText& WideText::Strip_Leading(char16_t unit)
{
    std::size_t n = 0;
    while (n < size() && (*this)[n] == unit)
        ++n;
    erase(0, n);
    return *this;
}

WideText& WideText::Strip_Trailing(char16_t unit)
{
    std::size_t n = size();
    while (n > 0 && (*this)[n - 1] == unit)
        --n;
    resize(n);
    return *this;
}

// The text itself stands on the left, the other text on the right. Two digit strings
// compare as numbers (and know no "IN"); anything else compares as text after folding
// the ASCII letters. Operators must match exactly.
bool WideText::Test_Relation(std::u16string_view operator_text, const WideText& other) const
{
    bool matched;
    if (Is_Digits() && other.Is_Digits())
        return Compare(operator_text, Parse_S64(), other.Parse_S64(), matched);

    // Equality, the test most callers make (a line looked up in a list), needs no copies.
    if (operator_text == u"==")
        return Folded_Equal(*this, other);
    if (operator_text == u"!=" || operator_text == u"<>")
        return !Folded_Equal(*this, other);
    std::u16string left = Folded_Copy(*this);
    std::u16string right = Folded_Copy(other);
    bool result = Compare(operator_text, left, right, matched);
    if (matched)
        return result;
    if (operator_text == u"IN")
        return left.find(right) != std::u16string::npos;
    return false;
}

} // namespace OrnLib
