// The VBR headers of the first MPEG audio frames (Xing or Info with the LAME extension,
// VBRI) and the encoder signatures that frames carry. Offsets are from the frame body,
// after the 4-byte header; numbers are big-endian.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "parsers/audio/File_Mpega.h"
#include "parsers/audio/Mpega_Tables.h"

namespace QuorvintaLib {

namespace {

// "LAME3.100" as (3, 100); false for a text that is not "LAME" and a version number.
bool Lame_Version(const WideText& text, std::uint32_t& major, std::uint32_t& minor)
{
    if (text.size() < 6 || text.compare(0, 4, u"LAME") != 0)
        return false;
    std::size_t i = 4;
    auto number = [&](std::uint32_t& out) {
        const std::size_t first = i;
        out = 0;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && i - first < 6)
            out = out * 10 + std::uint32_t(text[i++] - u'0');
        return i > first;
    };
    if (!number(major) || i >= text.size() || text[i] != u'.')
        return false;
    ++i;
    return number(minor);
}

// Whether an encoder version text is older than LAME 3.90, whose tags have no settings.
// Versions compare as numbers (3.100 is after 3.90); other texts in character order.
bool Before_Lame_3_90(const WideText& text)
{
    std::uint32_t major = 0, minor = 0;
    if (Lame_Version(text, major, minor))
        return major < 3 || (major == 3 && minor < 90);
    return text.substr(0, 8) < WideText(u"LAME3.90");
}

std::size_t Find(const std::uint8_t* body, std::size_t size, std::string_view what)
{
    const std::string_view haystack(reinterpret_cast<const char*>(body), size);
    return haystack.find(what);
}

WideText Local_Text(const std::uint8_t* bytes, std::size_t count)
{
    std::size_t n = 0;
    while (n < count && bytes[n])
        ++n;
    WideText out;
    out.Decode_Local_Counted(reinterpret_cast<const char*>(bytes), n);
    return out;
}

WideText Utf8_Text(const std::uint8_t* bytes, std::size_t count)
{
    std::size_t n = 0;
    while (n < count && bytes[n])
        ++n;
    return WideText::Text_Of_Utf8_Counted(reinterpret_cast<const char*>(bytes), n);
}

void Strip_Runs(WideText& text, char16_t c)
{
    const std::size_t first = text.find_first_not_of(c);
    if (first == WideText::npos) {
        text.clear();
        return;
    }
    text.erase(text.find_last_not_of(c) + 1);
    text.erase(0, first);
}

std::u16string Decimal(std::uint64_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

bool File_Mpega::Read_Xing_Header()
{
    const std::uint64_t side = Header.Version == 3 ? (Header.Mode == 3 ? 17 : 32) : (Header.Mode == 3 ? 9 : 17);
    if (Element_Length <= side + 128)
        return false;
    const std::uint8_t* body = Buffer + Parse_Offset;
    const bool xing = std::memcmp(body + side, "Xing", 4) == 0;
    const bool info = std::memcmp(body + side, "Info", 4) == 0;
    if (!xing && !info)
        return false;

    Element_Cursor = 0;
    Pass_Bytes(side + 4);
    std::uint32_t flags_word = 0;
    Take_U32_BE(flags_word);
    const std::uint8_t flags = std::uint8_t(flags_word);
    const bool frames = flags & 1, bytes = flags & 2, table = flags & 4, quality = flags & 8, extension = flags & 16;
    const std::uint64_t needed = 8 + 4 * (std::uint64_t(frames) + bytes + quality) + (table ? 100 : 0)
                                 + (extension ? 348 : 0);
    if (Element_Length - side < needed)
        return false;
    std::uint32_t announced = 0;
    if (frames) {
        Take_U32_BE(announced);
        Vbr_Frame_Count = announced;
    }
    if (bytes) {
        std::uint32_t value = 0;
        Take_U32_BE(value);
        const std::uint64_t frame_length = Element_Length + 4;
        if (value > frame_length)
            Audio_Size = value - frame_length; // the bytes after this frame
    }
    if (table)
        Pass_Bytes(100);
    if (quality)
        Take_U32_BE(Vbr_Quality);

    WideText next;
    Look_Text_Local(4, next);
    if (extension || next == u"LAME" || next == u"GOGO" || next == u"L3.9")
        Read_Lame_Tag();
    if (info) {
        // Described as CBR; the count of an Info header counts the frames all the same.
        if (frames)
            Info_Frame_Count = announced;
        Vbr_Frame_Count = 0;
    }
    SamplingRate_Counts.clear();
    Mode_Counts.clear();
    return true;
}

bool File_Mpega::Read_Vbri_Header()
{
    if (Element_Length <= 64)
        return false;
    const std::uint8_t* body = Buffer + Parse_Offset;
    if (std::memcmp(body + 32, "VBRI", 4) != 0 || body[36] != 0 || body[37] != 1)
        return false;
    Element_Cursor = 0;
    Pass_Bytes(32 + 4 + 2 + 2 + 2);
    std::uint32_t byte_count = 0;
    Take_U32_BE(byte_count);
    Take_U32_BE(Vbr_Frame_Count);
    std::uint16_t entries = 0, scale = 0, entry_size = 0;
    Take_U16_BE(entries);
    Take_U16_BE(scale);
    Take_U16_BE(entry_size);
    Pass_Bytes(2);
    // The table is passed with the bounded skip, whatever its entry size.
    Pass_Bytes(std::uint64_t(entries) * entry_size);
    Audio_Size = byte_count;
    SamplingRate_Counts.clear();
    Mode_Counts.clear();
    return true;
}

void File_Mpega::Read_Lame_Tag()
{
    // The version text is the first 9 bytes ("LAME3.100", "LAME3.99r"): compared as a
    // number it needs all of them, though the 8-byte form is what compares as text.
    WideText version;
    Look_Text_Local(Element_Cursor + 9 <= Element_Length ? 9 : 8, version);
    if (version.compare(0, 5, u"L3.99") == 0)
        version.insert(1, u"AME");
    if (Before_Lame_3_90(version) || Element_Cursor >= Element_Length) {
        // An older tag holds only the encoder text, which ends at the first byte that is
        // not printable ASCII.
        std::string raw;
        Take_Bytes_Narrow(20, raw);
        std::size_t n = 0;
        while (n < raw.size() && raw[n] >= 0x20 && raw[n] <= 0x7E)
            ++n;
        Encoded_Library_Text.Decode_Local_Counted(raw.data(), n);
        return;
    }
    Take_Text_Local(9, Encoded_Library_Text);
    std::uint8_t revision_method = 0, lowpass = 0, flags = 0, bit_rate = 0, bits = 0;
    Take_U8(revision_method);
    const std::uint8_t revision = revision_method >> 4, method = revision_method & 0x0F;
    if (revision <= 2) {
        BitRate_Mode_Text = Mpega_Lame_Method_Mode[method];
        if (method == 1 || method == 8)
            Vbr_Frame_Count = 0;
    }
    Take_U8(lowpass);
    Pass_Bytes(4 + 2 + 2);
    Take_U8(flags);
    Take_U8(bit_rate);
    Pass_Bytes(3);
    Take_U8(bits);
    const std::uint8_t stereo = (bits >> 2) & 7;
    Pass_Bytes(1 + 2 + 4 + 2 + 2);
    if (!Current_Element_Is_Sound())
        return;

    WideText& settings = Encoded_Library_Settings_Text;
    settings += u"-m ";
    settings += Mpega_Lame_Stereo_Letter[stereo];
    if (Vbr_Quality <= 100) {
        settings += u" -V " + Decimal((100 - Vbr_Quality) / 10);
        settings += u" -q " + Decimal((100 - Vbr_Quality) % 10);
    }
    if (lowpass) {
        settings += u" -lowpass " + Decimal(lowpass / 10);
        if (lowpass % 10)
            settings += u"." + Decimal(lowpass % 10);
    }
    switch (method) {
    case 2:
    case 9: settings += u" --abr"; break;
    case 3: settings += u" --vbr-old"; break;
    case 4: settings += u" --vbr-new"; break;
    case 5: settings += u" --vbr-mt"; break;
    default: break;
    }
    if (bit_rate != 0 && bit_rate != 255) {
        switch (method) {
        case 1:
        case 8: settings += u" -b " + Decimal(bit_rate); break;
        case 2:
        case 9:
            BitRate_Nominal_Text = Decimal(std::uint64_t(bit_rate) * 1000);
            settings += u" " + Decimal(bit_rate);
            break;
        case 3:
        case 4:
        case 5:
            BitRate_Minimum_Text = Decimal(std::uint64_t(bit_rate) * 1000);
            settings += u" -b " + Decimal(bit_rate);
            break;
        default: break;
        }
    }
}

bool File_Mpega::Detect_Encoder()
{
    const std::uint8_t* body = Buffer + Parse_Offset;
    const std::size_t size = std::size_t(Element_Length);
    std::size_t p = Find(body, size, "LAME");
    if (p != std::string_view::npos && p + 8 <= size) {
        // The version text runs to the first byte that is not printable ASCII (the
        // ancillary data after it is binary), at most 20 bytes and never past the frame;
        // the padding runs around it go. A "LAME" with no version number after it is
        // left for a later frame, which may hold the whole text.
        const std::size_t count = std::min<std::size_t>(20, size - p);
        std::size_t n = 0;
        while (n < count && body[p + n] >= 0x20 && body[p + n] <= 0x7E)
            ++n;
        WideText text = Local_Text(body + p, n);
        Strip_Runs(text, u'A');
        Strip_Runs(text, u'U');
        Strip_Runs(text, u'\u00AA');
        if (text.size() > 4 && text.compare(0, 4, u"LAME") == 0 && text[4] >= u'0' && text[4] <= u'9') {
            Encoded_Library_Text = text;
            return true;
        }
    }
    p = Find(body, size, "RCA mp3PRO Encoder");
    if (p != std::string_view::npos && p + 23 < size) {
        Encoded_Library_Text = u"RCA " + Utf8_Text(body + p + 18, 5);
        return true;
    }
    p = Find(body, size, "THOMSON mp3PRO Encoder");
    if (p != std::string_view::npos && p + 29 < size) {
        Encoded_Library_Text = u"Thomson " + Utf8_Text(body + p + 22, 6);
        return true;
    }
    if (Find(body, size, "MPGE") != std::string_view::npos) {
        Encoded_Library_Text = u"Gogo <3.0";
        return true;
    }
    if (Find(body, size, "GOGO") != std::string_view::npos) {
        Encoded_Library_Text = u"Gogo >=3.0";
        return true;
    }
    return false;
}

} // namespace QuorvintaLib
