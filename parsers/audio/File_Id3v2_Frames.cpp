// File_Id3v2: the frame readers. Each reads the current frame's body into Frame_Text or
// Frame_Texts (item 0 the description, item 1 the text) and hands it to
// Write_Frame_Field. Text encodings (ID3v2.4.0 section 4): 0 ISO-8859-1, 1 UTF-16 with
// a byte-order mark, 2 UTF-16BE, 3 UTF-8.
#include <array>
#include <string>
#include <string_view>

#include "config/Base64.h"
#include "config/Options_Global.h"
#include "parsers/audio/File_Id3v2.h"

namespace QuorvintaLib {

namespace {

// Values of the encoding byte at the start of a frame. Read_Described_Text tests against Utf8 as
// the highest, so a new value has to keep that true.
constexpr std::uint8_t Latin1 = 0;
constexpr std::uint8_t Utf16 = 1;
constexpr std::uint8_t Utf16_BE = 2;
constexpr std::uint8_t Utf8 = 3;

// Ids in the form Element_Id holds them, the characters as one big-endian number: "TXXX" is 54 58
// 58 58. TXX is the three-byte id of version 2.
constexpr std::uint64_t Id_TCMP = 0x54434D50;
constexpr std::uint64_t Id_TXXX = 0x54585858;
constexpr std::uint64_t Id_TXX = 0x545858;

// COMM descriptions that players store for their own use, not as comments.
constexpr std::array<std::u16string_view, 7> Dropped_Comments = {
    u"iTunes_CDDB_IDs", u"iTunNORM",          u"iTunSMPB",         u"Songs-DB_Tempo",
    u"Songs-DB_Preference", u"MusicMatch_Tempo", u"MusicMatch_Preference",
};

// Indexed by the picture type, so the order is fixed. Types 0 and 17 have no name but keep their
// places, or the names after them would shift.
const char16_t* const Picture_Type_Names[] = {
    u"",                   u"File icon",       u"File icon",          u"Cover (front)",
    u"Cover (back)",       u"Leaflet page",    u"Media",              u"Performer",
    u"Performer",          u"Conductor",       u"Performer",          u"Composer",
    u"Lyricist",           u"Recording Location", u"During recording", u"During performance",
    u"Screen capture",     u"",                u"Illustration",       u"Performer logo",
    u"Publisher logo",
};

} // namespace

WideText PictureType_Name(std::uint8_t type)
{
    // The last named type is 20; a higher one gives an empty text instead of reading past the
    // table.
    if (type < std::size(Picture_Type_Names))
        return Picture_Type_Names[type];
    return {};
}

// ---- Shared pieces -------------------------------------------------------------------------

void File_Id3v2::Take_Text_In(std::uint8_t encoding, std::uint64_t length, WideText& out)
{
    switch (encoding) {
    case Latin1: Take_Text_Latin1(length, out); break;
    case Utf16: Take_Text_Utf16(length, out); break;
    case Utf16_BE: Take_Text_Utf16_BE(length, out); break;
    case Utf8: Take_Text_Utf8(length, out); break;
    // An unknown encoding gives an empty text, but the cursor still moves past the bytes.
    default:
        out.clear();
        Pass_Bytes(length);
        break;
    }
}

void File_Id3v2::Read_Description_By_Length(std::uint8_t encoding)
{
    WideText& description = Frame_Texts.Item_Growing(0);
    const std::uint64_t cursor = Element_Cursor;
    Take_Text_In(encoding, Sat_Sub(Element_Length, Element_Cursor), description);
    // The decoder was given the whole rest of the frame, so the cursor goes back to the start of
    // the description before the stored length is added.
    Element_Cursor = cursor;
    // The description's terminator is not searched: its place follows from the length
    // of the text in the frame's encoding.
    std::uint64_t stored = 0;
    // Text plus terminator, and for Utf16 also the 2-byte mark. "Art" takes 3 + 1 = 4 bytes in
    // Latin1 and Utf8, 2 * 3 + 4 = 10 in Utf16 and 2 * 3 + 2 = 8 in Utf16_BE. An unknown encoding
    // adds nothing, so the cursor stays at the start.
    switch (encoding) {
    case Latin1: stored = description.size() + 1; break;
    case Utf16: stored = 2 * description.size() + 4; break;
    case Utf16_BE: stored = 2 * description.size() + 2; break;
    case Utf8: stored = description.Encode_Utf8().size() + 1; break;
    default: break;
    }
    // Past the frame's end: the read position stays outside it, which the callers see.
    Element_Cursor = Sat_Add(Element_Cursor, stored);
}

// ---- Text and URL frames -------------------------------------------------------------------

void File_Id3v2::Read_Text_Frame()
{
    std::uint8_t encoding = 0;
    Take_U8(encoding);
    Take_Text_In(encoding, Sat_Sub(Element_Length, Element_Cursor), Frame_Text);
    // The compilation flag is stored as a digit: "1" becomes "Yes", and "0" is emptied so that the
    // test below writes no field. Other texts pass unchanged.
    if (Element_Id == Id_TCMP) {
        if (Frame_Text == u"0")
            Frame_Text.clear();
        else if (Frame_Text == u"1")
            Frame_Text = u"Yes";
    }
    if (!Frame_Text.empty())
        Write_Frame_Field();
}

void File_Id3v2::Read_Url_Frame()
{
    // URL frames have no encoding byte: the body is Latin-1 from its first byte.
    Take_Text_Latin1(Sat_Sub(Element_Length, Element_Cursor), Frame_Text);
    Write_Frame_Field();
}

// ---- Description and text ------------------------------------------------------------------

void File_Id3v2::Read_Described_Text()
{
    // Both items are made before the early returns, because the callers index 0 and 1 whatever
    // happens here.
    Frame_Texts.Item_Growing(1);
    if (Element_Length < 4) {
        Pass_Rest_Of_Element();
        return;
    }
    std::uint8_t encoding = 0;
    Take_U8(encoding);
    // The user text frames are the ones read here without a language code; skipping 3 bytes in
    // them would cut into the description.
    if (Element_Id != Id_TXXX && Element_Id != Id_TXX)
        Pass_Bytes(3); // language (ISO 639-2)
    if (encoding > Utf8 || !Current_Element_Is_Sound()) {
        Pass_Rest_Of_Element();
        return;
    }
    const std::uint8_t* p = Buffer + Parse_Offset;
    const std::uint64_t start = Element_Cursor;
    const std::uint64_t unit = encoding == Utf16 || encoding == Utf16_BE ? 2 : 1;
    std::uint64_t end = start;
    // Steps by whole characters, so a two-byte terminator is found only at a character boundary.
    // In the UTF-16 bytes 41 00 00 00 the pair at offset 1 is half of "A" and half of the
    // terminator; the loop tests offsets 0 and 2 and stops at 2.
    while (end + unit <= Element_Length && !(p[end] == 0 && (unit == 1 || p[end + 1] == 0)))
        end += unit;
    if (end + unit > Element_Length) {
        Pass_Rest_Of_Element(); // no terminator inside the frame
        return;
    }
    Take_Text_In(encoding, end - start, Frame_Texts[0]);
    // Passes the terminator, which is as wide as one code unit, so that the text starts on its
    // first byte.
    Pass_Bytes(unit);
    Take_Text_In(encoding, Sat_Sub(Element_Length, Element_Cursor), Frame_Texts[1]);
}

void File_Id3v2::Read_COMM()
{
    Read_Described_Text();
    WideText& description = Frame_Texts[0];
    for (const std::u16string_view dropped : Dropped_Comments)
        if (description == dropped)
            return;
    // This player's mood comment only fills a gap: a Mood field that is already there is kept.
    if (description == u"MusicMatch_Mood") {
        if (!Read_Field_Named(Stream_General, 0, "Mood").empty())
            return;
        description = u"Mood";
    }
    // The description names the field, so a comment without one needs a name here.
    if (description.empty())
        description = u"Comment";
    Write_Frame_Field();
}

void File_Id3v2::Read_TXXX()
{
    Read_Described_Text();
    if (Frame_Texts[0].empty())
        Frame_Texts[0] = u"Comment";
    Write_Frame_Field();
}

void File_Id3v2::Read_USLT()
{
    Read_Described_Text();
    // The description is about to be replaced by the field name, so it is kept in front of the
    // text: "Verse" and "La la" give "Verse: La la" when the separator is left untranslated.
    if (!Frame_Texts[0].empty())
        Frame_Texts[1] = Frame_Texts[0] + Global_Options().Translate_Text(u": ") + Frame_Texts[1];
    Frame_Texts[0] = u"Lyrics";
    Write_Frame_Field();
}

void File_Id3v2::Read_WXXX()
{
    std::uint8_t encoding = 0;
    Take_U8(encoding);
    Read_Description_By_Length(encoding);
    // A description that runs past the frame is cut back to its end. The URL then comes out empty
    // and nothing is written.
    if (Element_Cursor > Element_Length)
        Element_Cursor = Element_Length;
    Take_Text_Latin1(Sat_Sub(Element_Length, Element_Cursor), Frame_Texts.Item_Growing(1));
    if (Frame_Texts[1].empty())
        return;
    if (Frame_Texts[0].empty())
        Frame_Texts[0] = u"URL";
    Write_Frame_Field();
}

// ---- Lyrics ---------------------------------------------------------------------------------

void File_Id3v2::Read_SYLT()
{
    std::uint8_t encoding = 0;
    Take_U8(encoding);
    Pass_Bytes(3 + 1 + 1); // language, time stamp format, content type
    // The first syllable or line only: the decoder stops at its terminator.
    Take_Text_In(encoding, Sat_Sub(Element_Length, Element_Cursor), Frame_Text);
    Write_Frame_Field();
}

// ---- Pictures -------------------------------------------------------------------------------

void File_Id3v2::Read_APIC()
{
    std::uint8_t encoding = 0;
    Take_U8(encoding);
    WideText mime;
    // Version 2 stores a fixed 3-character image format where the later versions have a
    // zero-terminated MIME type. Formats other than these two leave the MIME type empty.
    if (Major_Version == 2) {
        std::string format;
        Take_Bytes_Narrow(3, format);
        if (format == "JPG")
            mime = u"image/jpeg";
        else if (format == "PNG")
            mime = u"image/png";
    } else {
        const std::uint8_t* p = Buffer + Parse_Offset;
        std::uint64_t end = Element_Cursor;
        while (end < Element_Length && p[end] != 0)
            ++end;
        if (end >= Element_Length)
            return; // the MIME type runs to the frame's end
        Take_Text_Latin1(end - Element_Cursor, mime);
        Pass_Bytes(1);
    }
    std::uint8_t type = 0;
    Take_U8(type);
    if (!Current_Element_Is_Sound())
        return;
    Read_Description_By_Length(encoding);
    // Needed before the subtraction below, which would wrap round to a huge length. A cursor
    // exactly at the end passes and gives an empty picture.
    if (Element_Cursor > Element_Length)
        return; // the description runs to the frame's end
    // A view into the buffer, not a copy: it must be encoded before the buffer changes.
    const std::string_view picture(reinterpret_cast<const char*>(Buffer + Parse_Offset + Element_Cursor),
                                   std::size_t(Element_Length - Element_Cursor));
    Element_Cursor = Element_Length;
    Write_Frame_Field();
    Put_Field_Named(Stream_General, 0, "Cover_Description", Frame_Texts[0]);
    Put_Field_Named(Stream_General, 0, "Cover_Type", PictureType_Name(type));
    Put_Field_Named(Stream_General, 0, "Cover_Mime", mime);
    Put_Field_Named(Stream_General, 0, "Cover_Data", WideText::Text_Of_Utf8(Encode_Base64(picture)));
}

// ---- Replay gain (the RGAD frame of the Replay Gain proposal) -------------------------------

void File_Id3v2::Read_RGAD()
{
    float peak = 0;
    Take_F32_BE(peak);
    // Each gain takes 2 bytes, so a single byte left over ends the loop unread.
    while (Current_Element_Is_Sound() && Sat_Sub(Element_Length, Element_Cursor) >= 2) {
        std::uint8_t name = 0;
        bool negative = false;
        std::uint16_t value = 0;
        Bits_Start();
        Take_Bits_U8(3, name);
        Pass_Bits(3); // originator
        Take_Bit(negative);
        Take_Bits_U16(9, value);
        Bits_Stop();
        // The value counts tenths. The word 0x2640 splits into name 1, originator 1, the sign bit
        // set and value 64, which gives a track gain of -6.4.
        float gain = float(value) / 10;
        if (negative)
            gain = -gain;
        // The first gain found stays: a later one for the same field is ignored. Names other than
        // 1 and 2 are read but not written.
        if (name == 1 && Read_Field_Named(Stream_Audio, 0, "ReplayGain_Gain").empty())
            Put_Field_Named_F32(Stream_Audio, 0, "ReplayGain_Gain", gain, 1);
        else if (name == 2 && Read_Field_Named(Stream_General, 0, "Album_ReplayGain_Gain").empty())
            Put_Field_Named_F32(Stream_General, 0, "Album_ReplayGain_Gain", gain, 1);
    }
    // Written only after the gains have been read soundly; a peak of 0 counts as not given.
    if (Current_Element_Is_Sound() && peak != 0 && Read_Field_Named(Stream_Audio, 0, "ReplayGain_Peak").empty())
        Put_Field_Named_F32(Stream_Audio, 0, "ReplayGain_Peak", peak, 6);
}

// ---- Private data ---------------------------------------------------------------------------

void File_Id3v2::Read_PRIV()
{
    const std::uint8_t* p = Buffer + Parse_Offset;
    std::uint64_t end = Element_Cursor;
    while (end < Element_Length && p[end] != 0)
        ++end;
    WideText owner;
    Take_Text_Latin1(end - Element_Cursor, owner);
    Pass_Rest_Of_Element();
}

} // namespace QuorvintaLib
