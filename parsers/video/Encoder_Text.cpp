/*
 * Locates printable text in raw bytes by a strict four-byte opening and a looser continuation; a
 * separate step trims stray leading characters.
 */
#include "parsers/video/Encoder_Text.h"

namespace QuorvintaLib {

namespace {

bool Starts_Text(std::uint8_t b)
{
    // Punctuation such as "-", "." or "/" cannot open the text, though Extends_Text accepts it
    // later.
    return b == '"' || b == '\'' || b == '(' || (b >= 0x30 && b <= 0x3F) || (b >= 0x41 && b <= 0x7D);
}
bool Continues_Start(std::uint8_t b) { return Starts_Text(b) || b == ' ' || b == ')'; }
bool Extends_Text(std::uint8_t b) { return b == '\r' || b == '\n' || (b >= 0x20 && b <= 0x3F) || (b >= 0x41 && b <= 0x7D); }

} // namespace

bool Find_Encoder_Text(const std::uint8_t* b, std::uint64_t n, std::uint64_t& start, std::uint64_t& end)
{
    start = 0;
    while (start + 4 <= n
           && !(Starts_Text(b[start]) && Continues_Start(b[start + 1]) && Continues_Start(b[start + 2])
                && Continues_Start(b[start + 3])))
        ++start;
    // Fewer than four bytes also end here; on false, end stays unwritten.
    if (start + 4 > n)
        return false;
    end = start + 4;
    while (end < n && Extends_Text(b[end]))
        ++end;
    return true;
}

void Trim_Encoder_Text(OrnLib::WideText& text)
{
    // "xencoder" loses its "x"; index 1 then holds "nco", which ends the loop.
    while (text.size() > 3 && text.compare(1, 3, u"enc") == 0)
        text.erase(0, 1);
    while (text.size() > 5 && text.compare(3, 3, u"MPE") == 0)
        text.erase(0, 1);
}

} // namespace QuorvintaLib
