/*
 * Converts between bytes and Base64 text through a 24-bit group: three bytes are regrouped as four
 * 6-bit values, and back. Encoding indexes Alphabet and decoding inverts it with Value_Of, so the
 * two must keep the same order. Nothing is kept between calls.
 */
#include "config/Base64.h"

#include <cstdint>

namespace QuorvintaLib {

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Value_Of(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

} // namespace

std::string Encode_Base64(std::string_view Bytes)
{
    std::string out;
    // Rounds up to whole groups, which is the exact output length: 4 bytes give (4 + 2) / 3 * 4 =
    // 8 characters.
    out.reserve((Bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= Bytes.size(); i += 3) {
        // char may be signed; the cast through uint8_t keeps a byte such as 0xFF from spreading
        // ones over its neighbours. "Man" packs to 0x4D616E, which splits into 19, 22, 5, 46, or
        // "TWFu".
        std::uint32_t v = std::uint32_t(std::uint8_t(Bytes[i])) << 16
                        | std::uint32_t(std::uint8_t(Bytes[i + 1])) << 8
                        | std::uint8_t(Bytes[i + 2]);
        out.push_back(Alphabet[v >> 18 & 63]);
        out.push_back(Alphabet[v >> 12 & 63]);
        out.push_back(Alphabet[v >> 6 & 63]);
        out.push_back(Alphabet[v & 63]);
    }
    std::size_t rest = Bytes.size() - i;
    if (rest) {
        // Absent bytes count as zero bits: "M" alone gives 19 and 16, then two pads, "TQ==".
        std::uint32_t v = std::uint32_t(std::uint8_t(Bytes[i])) << 16;
        if (rest == 2)
            v |= std::uint32_t(std::uint8_t(Bytes[i + 1])) << 8;
        out.push_back(Alphabet[v >> 18 & 63]);
        out.push_back(Alphabet[v >> 12 & 63]);
        out.push_back(rest == 2 ? Alphabet[v >> 6 & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::string Decode_Base64(std::string_view Text)
{
    std::string out;
    out.reserve(Text.size() / 4 * 3 + 2);
    std::uint32_t bits = 0;
    int count = 0; // 6-bit values gathered in the current group
    for (char c : Text) {
        int v = Value_Of(c);
        if (v < 0)
            break; // "=" padding or a character outside the alphabet ends the data
        bits = bits << 6 | std::uint32_t(v);
        if (++count == 4) {
            out.push_back(char(bits >> 16 & 0xFF));
            out.push_back(char(bits >> 8 & 0xFF));
            out.push_back(char(bits & 0xFF));
            bits = 0;
            count = 0;
        }
    }
    // A partial group: two characters carry one byte, three carry two.
    if (count == 2) {
        // The 12 bits hold one byte and four spare low bits, which are dropped: "TQ" gathers 1232,
        // and 1232 >> 4 is 77, "M".
        out.push_back(char(bits >> 4 & 0xFF));
    } else if (count == 3) {
        out.push_back(char(bits >> 10 & 0xFF));
        out.push_back(char(bits >> 2 & 0xFF));
    }
    return out;
}

} // namespace QuorvintaLib
