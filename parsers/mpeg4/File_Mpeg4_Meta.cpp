// File_Mpeg4: the metadata atoms (ISO/IEC 14496-12 8.11.1 and the iTunes and QuickTime
// item lists): the handler that names the scheme, the key table of keyed metadata, the
// item list whose "data" atoms carry typed values, and the XML atoms. An item's value
// becomes a General field named after its code or its key.
#include "parsers/mpeg4/File_Mpeg4.h"

#include <string_view>

#include "config/Base64.h"
#include "parsers/mpeg4/File_Mpeg4_Names.h"

namespace QuorvintaLib {

namespace {

// The code is given as a number because its first byte, 0xA9, lies outside ASCII. Only the UTF-8
// branch of Take_Meta_Value tests for it, to have the text formatted as a date.
constexpr std::uint32_t Date_Item = 0xA9646179; // "(c)day"

// Types of a "data" atom (the low 24 bits of its type indicator).
constexpr std::uint32_t Data_Implicit = 0;
constexpr std::uint32_t Data_Utf8 = 1;
constexpr std::uint32_t Data_Utf16 = 2;
constexpr std::uint32_t Data_Local = 3;
constexpr std::uint32_t Data_Jpeg = 13;
constexpr std::uint32_t Data_Png = 14;
constexpr std::uint32_t Data_Signed = 21;
// Take_Meta_Value rejects larger types before it reads the locale. It compares all 32 bits read,
// so a nonzero top byte also makes a type unknown.
constexpr std::uint32_t Data_Last_Known = 23;

// A text shorter than the prefix compares unequal, so no length test is needed first.
bool Starts_With(const WideText& text, std::u16string_view prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// "a / b": the two parts; the second empty when there is no separator.
std::pair<WideText, WideText> Split_At_Separator(const WideText& value)
{
    // Only the first separator splits: "a / b / c" gives "a" and "b / c".
    const std::size_t at = value.find(u" / ");
    if (at == WideText::npos)
        return {value, WideText()};
    return {WideText(value.substr(0, at)), WideText(value.substr(at + 3))};
}

} // namespace

// Zero matches no scheme, so a handler read in an earlier metadata atom cannot govern this one:
// until Read_Meta_Handler runs, keys are distrusted and values are dropped.
void File_Mpeg4::Enter_Movie_Meta() { meta_hdlr_Type = 0; }

// Keyed values are paired with meta_Keys by counting, so the count restarts with each list.
void File_Mpeg4::Enter_Item_List() { ilst_Key_Index = 0; }

void File_Mpeg4::Read_Meta_Handler()
{
    std::uint32_t version_flags, pre_defined;
    Take_U32_BE(version_flags);
    Take_U32_BE(pre_defined);
    Take_U32_BE(meta_hdlr_Type);
    // An atom that ends before these 12 bytes is accepted as it is, since the scheme has already
    // been taken.
    if (Sat_Sub(Element_Length, Element_Cursor) >= 12)
        Pass_Bytes(12); // reserved
    Pass_Rest_Of_Element(); // the name
}

void File_Mpeg4::Read_Meta_Keys()
{
    std::uint32_t version_flags;
    Take_U32_BE(version_flags);
    // The handler must have been read before the key table; under another scheme, or with none
    // read yet, the table is distrusted.
    if (meta_hdlr_Type != Code4("mdta")) {
        Distrust_Current_Element();
        return;
    }
    Pass_Bytes(4); // entry count: the key atoms follow
}

void File_Mpeg4::Read_Meta_Key()
{
    if (meta_hdlr_Type != Code4("mdta")) {
        Distrust_Current_Element();
        return;
    }
    std::string key;
    Take_Bytes_Narrow(Element_Length, key);
    // The position in meta_Keys is what ties a key to its value later, so the keys must be
    // appended in file order.
    if (Current_Element_Is_Sound())
        meta_Keys.push_back(std::move(key));
}

// A name left by an earlier free-form item must not label the values of this one.
void File_Mpeg4::Read_Meta_Item() { Freeform_Name.clear(); }

void File_Mpeg4::Read_Meta_Bxml()
{
    std::uint32_t version_flags;
    Take_U32_BE(version_flags);
    if (meta_hdlr_Type == Code4("mp7b"))
        Pass_Rest_Of_Element();
    else
        Distrust_Current_Element();
}

void File_Mpeg4::Read_Meta_Xml()
{
    std::uint32_t version_flags;
    Take_U32_BE(version_flags);
    if (meta_hdlr_Type == Code4("mp7t"))
        Pass_Rest_Of_Element();
    else
        Distrust_Current_Element();
}

void File_Mpeg4::Put_Cover(const std::uint8_t* bytes, std::uint64_t length)
{
    // The check precedes the encoding, so an element already found unsound sets neither cover
    // field.
    if (!Current_Element_Is_Sound())
        return;
    const std::string base64 = Encode_Base64(std::string_view(reinterpret_cast<const char*>(bytes), std::size_t(length)));
    Put_Field_Named_Std_Text(Stream_General, 0, "Cover_Data", base64);
    Put_Field_Named(Stream_General, 0, "Cover", u"Yes");
}

// Returns true when the value, which may be a placeholder text, is left for Put_Meta_Value to
// store. Returns false when there is nothing more to store: the numbers, genre or cover were
// written here, or the content was unusable.
bool File_Mpeg4::Take_Meta_Value(std::uint32_t item, WideText& value)
{
    std::uint32_t type;
    Take_U32_BE(type);
    // These two items have one fixed binary layout, so the type they declare is overridden and
    // they always take the implicit branch.
    if (item == Code4("disk") || item == Code4("trkn")) {
        type = Data_Implicit;
    } else if (type > Data_Last_Known) {
        value = u"Unknown kind of value!";
        return true;
    }
    std::uint32_t locale = 0;
    // Computed before the locale is read, hence the 4 bytes taken off: with 10 bytes of content
    // and the cursor at 4, the value is 2 bytes long.
    const std::uint64_t left_after_locale = Sat_Sub(Sat_Sub(Element_Length, Element_Cursor), 4);
    auto rest = [this] { return Sat_Sub(Element_Length, Element_Cursor); };
    auto take_cover = [this, &rest] {
        const std::uint64_t length = rest();
        // The address has to be taken before the rest is passed, because passing moves the cursor.
        const std::uint8_t* bytes = Buffer + Parse_Offset + Element_Cursor;
        Pass_Rest_Of_Element();
        Put_Cover(bytes, length);
    };

    switch (type) {
    case Data_Implicit:
        Take_U32_BE(locale);
        if (item == Code4("trkn") || item == Code4("disk")) {
            std::uint16_t number, total;
            // After the locale come two skipped bytes, the number, the total and two more skipped
            // bytes: 00 00 00 03 00 0C 00 00 gives position 3 of 12.
            Pass_Bytes(2);
            Take_U16_BE(number);
            Take_U16_BE(total);
            Pass_Bytes(2);
            if (!Current_Element_Is_Sound())
                return false;
            const bool track = item == Code4("trkn");
            // Zero means the number is not given, so no field is written; the total is treated the
            // same way.
            if (number != 0)
                Put_Field_Named(Stream_General, 0, track ? "Track/Position" : "Part/Position",
                                WideText::Text_Of_U16(number), true);
            if (total != 0)
                Put_Field_Named(Stream_General, 0, track ? "Track/Position_Total" : "Part/Position_Total",
                                WideText::Text_Of_U16(total), true);
            return false;
        }
        if (item == Code4("gnre")) {
            // Only a two-byte genre is understood; a stored 18 is written as 17.
            if (rest() == 2) {
                std::uint16_t genre;
                Take_U16_BE(genre);
                // ID3v1 genres, counted from 1.
                if (genre != 0 && Current_Element_Is_Sound())
                    Put_Field_Named(Stream_General, 0, "Genre", WideText::Text_Of_U16(std::uint16_t(genre - 1)));
            } else {
                Pass_Rest_Of_Element();
            }
            return false;
        }
        if (item == Code4("covr")) {
            take_cover();
            return false;
        }
        Pass_Rest_Of_Element();
        value = u"(Binary)";
        return true;
    case Data_Utf8:
        Take_U32_BE(locale);
        if (item == Date_Item) {
            std::string bytes;
            Take_Bytes_Narrow(rest(), bytes);
            value.Format_Date_Text(bytes.data(), bytes.size());
        } else {
            Take_Text_Utf8(rest(), value);
        }
        return true;
    case Data_Utf16:
        value = u"UTF-16 encoding not yet supported";
        return true;
    case Data_Local:
        Take_U32_BE(locale);
        Take_Text_Local(rest(), value);
        return true;
    case Data_Jpeg:
    case Data_Png:
        Take_U32_BE(locale);
        if (item == Code4("covr")) {
            take_cover();
            return false;
        }
        value = u"(Binary)";
        return true;
    case Data_Signed: {
        Take_U32_BE(locale);
        const std::uint64_t length = left_after_locale;
        // Other widths, such as 3 bytes, are not decoded and yield the placeholder text below.
        if (length == 1 || length == 2 || length == 4 || length == 8) {
            std::uint64_t number = 0;
            for (std::uint64_t i = 0; i < length; ++i) {
                std::uint8_t byte;
                Take_U8(byte);
                number = number << 8 | byte;
            }
            // Sign-extended from the width stored.
            const unsigned shift = unsigned(64 - 8 * length);
            // A single byte FE is shifted left by 56 and back again, which copies its sign bit
            // downwards and gives -2. Eight bytes need no shift.
            value = WideText::Text_Of_S64(std::int64_t(number << shift) >> shift);
        } else {
            value = u"Unknown kind of integer value!";
        }
        return true;
    }
    case 22:
        Pass_Bytes(4);
        return true;
    case 23:
        Pass_Bytes(8);
        return true;
    default:
        value = u"Unknown kind of value!";
        return true;
    }
}

void File_Mpeg4::Read_Meta_Item_Data()
{
    // The "data" atom carries no name of its own: the item's code is the identifier of the atom
    // around it.
    const auto item = std::uint32_t(Id_Of_Element_At_Depth(Level - 1));
    WideText value;
    if (!Take_Meta_Value(item, value))
        return;
    Put_Meta_Value(item, std::move(value));
}

// The handler decides how a value is named: "mdir" by item code or free-form name, "mdta" by key
// and then also by item code, "meta" by item code alone. Under any other handler the value is
// dropped.
void File_Mpeg4::Put_Meta_Value(std::uint32_t item, WideText value)
{
    const bool sound = Current_Element_Is_Sound();
    auto put_by_code = [&] {
        const std::string name = Mpeg4_Metadata_Field_Name(item, false).Name;
        if (sound && !name.empty())
            Put_Field_Named(Stream_General, 0, name.c_str(), value, true);
    };

    if (meta_hdlr_Type == Code4("mdir")) {
        if (!sound)
            return;
        std::string name = item == Code4("----") ? Mpeg4_Metadata_Key_Field_Name(Freeform_Name)
                                                 : Mpeg4_Metadata_Field_Name(item, false).Name;
        const std::uint32_t audio = Last_Stream_Position();
        // The encoder's name belongs to the audio stream: "Nero AAC codec / 1.5" becomes library
        // name and version there. Clearing the name keeps the text from also being written to
        // General below.
        if (name == "Encoded_Application" && Starts_With(value, u"Nero AAC codec")) {
            const auto [library, version] = Split_At_Separator(value);
            Put_Field_Named(Stream_Audio, audio, "Encoded_Library/Name", library, true);
            Put_Field_Named(Stream_Audio, audio, "Encoded_Library/Version", version, true);
            name.clear();
        } else if (name == "cdec" && Starts_With(value, u"ndaudio ")) {
            // From "ndaudio 1.5 / -q 0.5", dropping the 8 characters of "ndaudio " leaves version
            // "1.5", and "-q 0.5" becomes the settings.
            const auto [version, settings] = Split_At_Separator(value);
            Put_Field_Named(Stream_Audio, audio, "Encoded_Library/Name", u"Nero AAC codec", true);
            Put_Field_Named(Stream_Audio, audio, "Encoded_Library/Version", WideText(version.substr(8)), true);
            Put_Field_Named(Stream_Audio, audio, "Encoded_Library_Settings", settings, true);
            name.clear();
        } else if (name == "Compilation") {
            // Any value other than "1" becomes an empty text.
            value = value == u"1" ? WideText(u"Yes") : WideText();
        } else if (name == "BPM" && value == u"0") {
            value.clear();
        }
        if (!name.empty())
            Put_Field_Named(Stream_General, 0, name.c_str(), value, true);
        return;
    }

    if (meta_hdlr_Type == Code4("mdta")) {
        if (!meta_Keys.empty()) {
            // The index is capped at the last key: with three keys, a fifth value is still named
            // by the third.
            if (sound) {
                // Keyed items are matched with the keys by their order.
                const std::string& key = meta_Keys[std::min<std::size_t>(ilst_Key_Index, meta_Keys.size() - 1)];
                // The table's name is a fallback, used only when none of the keys tested below
                // matches.
                const std::string name = Mpeg4_Metadata_Key_Field_Name(key);
                if (key == "com.apple.quicktime.version" || key == "com.apple.quicktime.player.version")
                    Vendor_Version = value.Between(u" ", u"", 0, WideText::Option_To_End);
                else if (key == "com.apple.quicktime.comment")
                    Put_Field_Named(Stream_General, 0, "Comment", value, true);
                else if (key == "com.apple.quicktime.description")
                    Put_Field_Named(Stream_General, 0, "Description", value, true);
                else if (key == "com.apple.finalcutstudio.media.uuid")
                    Put_Field_Named(Stream_General, 0, "Media/UUID", value);
                else if (key == "com.apple.finalcutstudio.media.history.uuid")
                    Put_Field_Named(Stream_General, 0, "Media/History/UUID", value);
                else if (!name.empty())
                    Put_Field_Named(Stream_General, 0, name.c_str(), value, true);
            }
            // An unsound value is counted too; otherwise each value after it would be paired with
            // the key before its own.
            ++ilst_Key_Index;
        }
        // This runs even when a key has already named the value, so an item whose code is also
        // known fills that field as well.
        put_by_code();
        return;
    }

    if (meta_hdlr_Type == Code4("meta"))
        put_by_code();
}

} // namespace QuorvintaLib
