/*
 * Walks an APE tag item by item and writes each value to a General or Audio field. An optional
 * header block is passed first; then each element is either an item or the footer, told apart by
 * the preamble. The element header step leaves the key in Item_Key and the body step reads the
 * value, upper-cases the key and looks it up in the table. The tag size and item count are passed
 * over, so it is the footer that ends the reading.
 */
#include "parsers/audio/File_ApeTag.h"

#include <cctype>
#include <cstring>
#include <string_view>

namespace QuorvintaLib {

namespace {

constexpr std::string_view Preamble = "APETAGEX";

bool Starts_With_Preamble(const std::uint8_t* p, std::uint64_t available)
{
    // The length is tested first so that the comparison cannot run past the buffer.
    return available >= Preamble.size() && std::memcmp(p, Preamble.data(), Preamble.size()) == 0;
}

enum class Key_Rule : std::uint8_t { Plain, Split, Number };

// Audio chooses between Audio and General stream 0. Total_Field is used by the Split rule alone
// and Digits by the Number rule alone. The search stops at the first match, so a second row with
// the same key would have no effect.
struct Key_Row {
    std::string_view Key; // upper-cased
    const char* Field;
    bool Audio;
    Key_Rule Rule;
    const char* Total_Field;
    std::uint8_t Digits;
};

// Any other key names a General field of its own.
constexpr Key_Row Key_Rows[] = {
    {"ALBUM", "Album", false, Key_Rule::Plain, nullptr, 0},
    {"ARTIST", "Performer", false, Key_Rule::Plain, nullptr, 0},
    {"AUTHOR", "WrittenBy", false, Key_Rule::Plain, nullptr, 0},
    {"BAND", "Performer", false, Key_Rule::Plain, nullptr, 0},
    {"COMMENT", "Comment", false, Key_Rule::Plain, nullptr, 0},
    {"COMMENTS", "Comment", false, Key_Rule::Plain, nullptr, 0},
    {"COMPOSER", "Composer", false, Key_Rule::Plain, nullptr, 0},
    {"CONTENTGROUP", "Genre", false, Key_Rule::Plain, nullptr, 0},
    {"CONTENT GROUP DESCRIPTION", "Title", false, Key_Rule::Plain, nullptr, 0},
    {"COPYRIGHT", "Copyright", false, Key_Rule::Plain, nullptr, 0},
    {"DISK", "Part/Position", false, Key_Rule::Split, "Part/Position_Total", 0},
    {"ENCODEDBY", "EncodedBy", false, Key_Rule::Plain, nullptr, 0},
    {"GENRE", "Genre", false, Key_Rule::Plain, nullptr, 0},
    {"MP3GAIN_MINMAX", "MP3Gain, Min/Max", true, Key_Rule::Plain, nullptr, 0},
    {"MP3GAIN_UNDO", "MP3Gain, Undo", true, Key_Rule::Plain, nullptr, 0},
    {"ORIGARTIST", "Original/Performer", false, Key_Rule::Plain, nullptr, 0},
    {"ORIGINAL ALBUM/MOVIE/SHOW TITLE", "Original/Album", false, Key_Rule::Plain, nullptr, 0},
    {"ORIGINAL ARTIST(S)/PERFORMER(S)", "Original/Performer", false, Key_Rule::Plain, nullptr, 0},
    {"REPLAYGAIN_TRACK_GAIN", "ReplayGain_Gain", true, Key_Rule::Number, nullptr, 2},
    {"REPLAYGAIN_TRACK_PEAK", "ReplayGain_Peak", true, Key_Rule::Number, nullptr, 6},
    {"TITLE", "Title", false, Key_Rule::Plain, nullptr, 0},
    {"TRACK", "Track/Position", false, Key_Rule::Split, "Track/Position_Total", 0},
    {"UNSYNCEDLYRICS", "Lyrics", false, Key_Rule::Plain, nullptr, 0},
    {"WWW", "Title/Url", false, Key_Rule::Plain, nullptr, 0},
    {"YEAR", "Recorded_Date", false, Key_Rule::Plain, nullptr, 0},
};

} // namespace

File_ApeTag::File_ApeTag() { Parser_Name = u"ApeTag"; }

// The passes must add up to Block_Size: 8 + 4 * 4 + 8 = 32. Header and footer share this layout,
// so both readers use it.
void File_ApeTag::Skip_Header_Block()
{
    std::uint32_t flags = 0;
    Pass_Bytes(8); // "APETAGEX"
    Pass_Bytes(4); // version
    Pass_Bytes(4); // tag size
    Pass_Bytes(4); // item count
    Take_U32_LE(flags);
    Pass_Bytes(8); // reserved
}

void File_ApeTag::Read_File_Header()
{
    // Two waits are needed: 8 bytes to tell whether a header is present, then 32 to pass it whole.
    // Without a header nothing is consumed and the first item starts here.
    if (Element_Length < Preamble.size()) {
        Ask_More_Data();
        return;
    }
    if (Starts_With_Preamble(Buffer + Parse_Offset, Element_Length)) {
        if (Element_Length < Block_Size) {
            Ask_More_Data();
            return;
        }
        Skip_Header_Block();
    }
    if (!Current_Element_Is_Sound())
        return;
    Confirm_Format();
    Create_Stream(Stream_Audio);
}

// A whole block lets a footer be taken complete and covers the two fixed size and flag words of an
// item, though its key may run further.
bool File_ApeTag::Check_Element_Header() { return Element_Length >= Block_Size; }

void File_ApeTag::Read_Element_Header()
{
    // Must come before the item is decoded, or the preamble's first letters would be taken as a
    // value size.
    if (Starts_With_Preamble(Buffer + Parse_Offset, Element_Length)) {
        Set_Element_Id(Footer_Id);
        Set_Element_Total_Size(Block_Size);
        return;
    }
    std::uint32_t value_size = 0, flags = 0;
    Take_U32_LE(value_size);
    Take_U32_LE(flags);
    const std::uint8_t* p = Buffer + Parse_Offset;
    std::uint64_t end = Element_Cursor;
    while (end < Element_Length && p[end] != 0)
        ++end;
    if (end >= Element_Length) {
        Ask_More_Data(); // the key's zero byte is not in the buffer yet
        return;
    }
    Item_Key.assign(reinterpret_cast<const char*>(p + Element_Cursor), std::size_t(end - Element_Cursor));
    // The key was scanned by hand, so the cursor is moved past it and its zero byte here.
    Element_Cursor = end + 1;
    Set_Element_Id(0);
    // The total includes the bytes already read: key "TITLE" leaves the cursor at 8 + 5 + 1 = 14,
    // so a 10-byte value makes 24. The saturating sum keeps a huge value size from wrapping.
    Set_Element_Total_Size(Sat_Add(value_size, Element_Cursor));
}

void File_ApeTag::Read_Element_Body()
{
    if (Element_Id == Footer_Id) {
        Skip_Header_Block();
        Enough_Seen();
        return;
    }
    WideText value;
    Take_Text_Utf8(Element_Length, value);
    // The cast matters because toupper is undefined for negative char values. A key without a row
    // keeps this upper-cased form as its field name.
    for (char& c : Item_Key)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    for (const Key_Row& row : Key_Rows) {
        if (row.Key != Item_Key)
            continue;
        const StreamCategory kind = row.Audio ? Stream_Audio : Stream_General;
        switch (row.Rule) {
        case Key_Rule::Plain: Put_Field_Named(kind, 0, row.Field, value); break;
        case Key_Rule::Split: {
            // "3/12" under TRACK puts "12" in the total and "3" in the position; without a slash
            // the whole value is the position.
            const std::size_t slash = value.find(u'/');
            if (slash == WideText::npos) {
                Put_Field_Named(kind, 0, row.Field, value);
            } else {
                Put_Field_Named(kind, 0, row.Total_Field, WideText(value.substr(slash + 1)));
                Put_Field_Named(kind, 0, row.Field, WideText(value.substr(0, slash)));
            }
            break;
        }
        case Key_Rule::Number:
            // An empty value writes no field, so no number is made from missing text.
            if (!value.empty())
                Put_Field_Named(kind, 0, row.Field, WideText::Text_Of_F64(value.Parse_F64(), row.Digits), true);
            break;
        }
        return;
    }
    Put_Field_Named(Stream_General, 0, Item_Key.c_str(), value);
}

} // namespace QuorvintaLib
