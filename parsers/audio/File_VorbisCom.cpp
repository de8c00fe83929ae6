/*
 * Maps a Vorbis comment block onto the fields of the streams chosen by the creator. The header
 * part creates the missing streams, writes the encoder from the vendor string and sets
 * Comments_Left, which each comment then counts down until the parsing can stop. A comment is
 * split at its first equals sign and sent to the cover art, chapter or table handling by its
 * upper-case key. Performer, artist, ensemble and album artist values are only collected on the
 * way, because the fields they go to depend on each other; they are written when the streams are
 * populated.
 */
#include "parsers/audio/File_VorbisCom.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string_view>

#include "config/Options_Global.h"
#include "parsers/audio/Channel_Mask_Texts.h"
#include "parsers/audio/File_Id3v2.h"
#include "util/RowMap.h"

namespace QuorvintaLib {

namespace {

using std::u16string_view;

// What a comment key does; the kind letter of the table says where it writes.
enum class Act : std::uint8_t {
    Put,          // the value, not replacing
    Replace,      // the value, replacing
    Ignore,
    Performer,    // appended to a performer list, written at population
    Artist,
    Ensemble,
    Album_Artist,
    Date_Ms_1000, // a count since 1601, divided by 1000 into milliseconds
    Date_Ms_10000, // the same, divided by 10000
    Language,
    Gain,         // a number, 2 decimals
    Peak,         // a number, 6 decimals
    Count,        // an unsigned number
    Year,         // the date, unless it already holds the value
    Channel_Mask,
};

// Which of the creator's three settings (Codec_Kind, Track_Kind, Tag_Kind) a row writes to. It is
// resolved for each comment, so one table serves every carrier of the block.
enum class Kind : std::uint8_t { Codec, Track, Tag };

// Key must be in upper case, as it is compared whole with the upper-cased key of the comment.
// Field may be null only for actions that do not use it: Ignore, the four lists, Language and
// Channel_Mask.
struct Key_Row {
    u16string_view Key;
    Act Action;
    Kind Target;
    const char* Field;
};

// Searched from the top, so the order of the rows is free as long as no key occurs twice. A key
// starting with COVERART or CHAPTER would have no effect here, because Apply_Comment takes those
// before it looks at the table.
constexpr Key_Row Key_Rows[] = {
    {u"ADDED_TIMESTAMP", Act::Date_Ms_1000, Kind::Tag, "Added_Date"},
    {u"ALBUM", Act::Put, Kind::Tag, "Album"},
    {u"ALBUM ARTIST", Act::Album_Artist, Kind::Tag, nullptr},
    {u"ALBUMARTIST", Act::Album_Artist, Kind::Tag, nullptr},
    {u"ALBUM_COMMENT", Act::Put, Kind::Tag, "Comment"},
    {u"ARTIST", Act::Artist, Kind::Tag, nullptr},
    {u"AUTHOR", Act::Put, Kind::Tag, "WrittenBy"},
    {u"BPM", Act::Put, Kind::Tag, "BPM"},
    {u"BUYCDURL", Act::Ignore, Kind::Tag, nullptr},
    {u"CLASS", Act::Put, Kind::Tag, "ContentType"},
    {u"COMMENT", Act::Put, Kind::Tag, "Comment"},
    {u"COMMENTS", Act::Put, Kind::Tag, "Comment"},
    {u"COMPOSER", Act::Put, Kind::Tag, "Composer"},
    {u"CONDUCTOR", Act::Put, Kind::Tag, "Conductor"},
    {u"CONTACT", Act::Put, Kind::Tag, "Publisher"},
    {u"COPYRIGHT", Act::Put, Kind::Tag, "Copyright"},
    {u"DATE", Act::Replace, Kind::Tag, "Recorded_Date"},
    {u"DESCRIPTION", Act::Put, Kind::Tag, "Description"},
    {u"DISC", Act::Replace, Kind::Tag, "Part"},
    {u"DISCNUMBER", Act::Replace, Kind::Tag, "Part"},
    {u"DISCID", Act::Ignore, Kind::Tag, nullptr},
    {u"ENCODEDBY", Act::Put, Kind::Tag, "EncodedBy"},
    {u"ENCODED-BY", Act::Put, Kind::Tag, "EncodedBy"},
    {u"ENCODER", Act::Put, Kind::Tag, "Encoded_Application"},
    {u"ENCODED_USING", Act::Put, Kind::Tag, "Encoded_Application"},
    {u"ENCODER_URL", Act::Put, Kind::Tag, "Encoded_Application/Url"},
    {u"ENSEMBLE", Act::Ensemble, Kind::Tag, nullptr},
    {u"FIRST_PLAYED_TIMESTAMP", Act::Date_Ms_10000, Kind::Tag, "Played_First_Date"},
    {u"GENRE", Act::Put, Kind::Tag, "Genre"},
    {u"ISRC", Act::Put, Kind::Track, "ISRC"},
    {u"LABEL", Act::Put, Kind::Tag, "Label"},
    {u"LANGUAGE", Act::Language, Kind::Codec, nullptr},
    {u"LAST_PLAYED_TIMESTAMP", Act::Date_Ms_10000, Kind::Track, "Played_Last_Date"},
    {u"LICENCE", Act::Put, Kind::Tag, "TermsOfUse"},
    {u"LICENSE", Act::Put, Kind::Tag, "TermsOfUse"},
    {u"LOCATION", Act::Put, Kind::Tag, "Recorded/Location"},
    {u"LWING_GAIN", Act::Gain, Kind::Track, "ReplayGain_Gain"},
    {u"LYRICS", Act::Put, Kind::Tag, "Lyrics"},
    {u"MUSICBRAINZ_ALBUMID", Act::Ignore, Kind::Tag, nullptr},
    {u"MUSICBRAINZ_ALBUMARTISTID", Act::Ignore, Kind::Tag, nullptr},
    {u"MUSICBRAINZ_ARTISTID", Act::Ignore, Kind::Tag, nullptr},
    {u"MUSICBRAINZ_TRACKID", Act::Ignore, Kind::Tag, nullptr},
    {u"MUSICBRAINZ_DISCID", Act::Ignore, Kind::Tag, nullptr},
    {u"MUSICBRAINZ_SORTNAME", Act::Put, Kind::Tag, "Performer/Sort"},
    {u"ORGANIZATION", Act::Put, Kind::Tag, "Producer"},
    {u"PERFORMER", Act::Performer, Kind::Tag, nullptr},
    {u"PLAY_COUNT", Act::Count, Kind::Track, "Played_Count"},
    {u"RATING", Act::Put, Kind::Track, "Rating"},
    {u"REPLAYGAIN_ALBUM_GAIN", Act::Gain, Kind::Tag, "Album_ReplayGain_Gain"},
    {u"REPLAYGAIN_ALBUM_PEAK", Act::Peak, Kind::Tag, "Album_ReplayGain_Peak"},
    {u"REPLAYGAIN_REFERENCE_LOUDNESS", Act::Ignore, Kind::Tag, nullptr},
    {u"REPLAYGAIN_TRACK_GAIN", Act::Gain, Kind::Codec, "ReplayGain_Gain"},
    {u"REPLAYGAIN_TRACK_PEAK", Act::Peak, Kind::Codec, "ReplayGain_Peak"},
    {u"TITLE", Act::Put, Kind::Tag, "Title"},
    {u"TOTALDISCS", Act::Put, Kind::Tag, "Part/Position_Total"},
    {u"TOTALTRACKS", Act::Put, Kind::Tag, "Track/Position_Total"},
    {u"TRACK_COMMENT", Act::Put, Kind::Track, "Comment"},
    {u"TRACKNUMBER", Act::Put, Kind::Track, "Track/Position"},
    {u"TRACKTOTAL", Act::Put, Kind::Track, "Track/Position_Total"},
    {u"VERSION", Act::Put, Kind::Tag, "Track/More"},
    {u"WAVEFORMATEXTENSIBLE_CHANNEL_MASK", Act::Channel_Mask, Kind::Tag, nullptr},
    {u"YEAR", Act::Year, Kind::Tag, "Recorded_Date"},
};

bool Begins_With(u16string_view text, u16string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool Contains(u16string_view text, u16string_view part) { return text.find(part) != u16string_view::npos; }

// The text between the first `open` and the next `close` after it; empty without both.
WideText Text_Between(const WideText& text, u16string_view open, u16string_view close)
{
    const std::size_t start = text.find(open);
    if (start == WideText::npos)
        return {};
    const std::size_t from = start + open.size();
    // The search starts behind the opening mark, so an earlier closing mark does not count:
    // "a]b[c]" gives "c".
    const std::size_t end = text.find(close, from);
    return end == WideText::npos ? WideText() : WideText(text.substr(from, end - from));
}

// Expects 8 characters, which the caller checks: "20040629" becomes "UTC 2004-06-29".
WideText Utc_Date_Of(const WideText& yyyymmdd)
{
    return WideText(u"UTC ") + yyyymmdd.substr(0, 4) + u"-" + yyyymmdd.substr(4, 2) + u"-" + yyyymmdd.substr(6, 2);
}

// Name, version and date read from the vendor string itself, when the table has no row.
void Derive_Vendor(const WideText& vendor, Vorbis_Vendor& out)
{
    const std::size_t i_word = vendor.find(u" I ");
    if (i_word == WideText::npos) {
        // Ten characters are the least that hold a name of one character, a separator and the 8
        // digits.
        const WideText tail = vendor.size() >= 10 ? WideText(vendor.substr(vendor.size() - 8)) : WideText();
        if (!tail.empty() && tail.Is_Digits() && tail.Parse_U32() > 20000000) {
            // 'Name version YYYYMMDD'
            out.Date = tail;
            // Cuts the date and the character before it. "Foo 1.2 20040629" leaves "Foo 1.2",
            // which is split at its first space into the name "Foo" and the version "1.2". The
            // split needs a digit behind the space and at least two characters there, so "Foo 1"
            // stays whole as the name.
            out.Name = vendor.substr(0, vendor.size() - 9);
            const std::size_t space = out.Name.find(u' ');
            if (space != WideText::npos && space + 2 < out.Name.size() && out.Name[space + 1] >= u'0'
                && out.Name[space + 1] <= u'9') {
                out.Version = out.Name.substr(space + 1);
                out.Name.resize(space);
            }
        } else if (Contains(vendor, u"aoTuV ")) {
            out.Name = u"aoTuV";
            out.Version = Text_Between(vendor, u"aoTuV ", u"[");
            out.Date = Text_Between(vendor, u"[", u"]");
        } else if (Contains(vendor, u"Lancer ")) {
            out.Name = u"Lancer";
            out.Date = Text_Between(vendor, u"[", u"]");
        }
    } else {
        // 'Name I YYYYMMDD [more]'
        out.Name = vendor.substr(0, i_word);
        // Skips the three characters of " I ". "Xiph.Org libVorbis I 20020717" gives the name
        // "Xiph.Org libVorbis" and the date "20020717".
        out.Date = vendor.substr(i_word + 3);
        // More than 9 characters means that text follows the date and its space. "20050304 b 2"
        // gives the version "b.2" and the date "20050304". With a "(" in that text, the version
        // keeps its spaces and the date stays uncut, so the size test at the end passes over it.
        if (out.Date.size() > 9) {
            out.Version = out.Date.substr(9);
            if (!Contains(out.Version, u"(")) {
                std::replace(out.Version.begin(), out.Version.end(), u' ', u'.');
                out.Date.resize(8);
            }
        }
    }
    // Has to come before the date is rewritten: the version then takes the plain digits,
    // "20020717", and the date becomes "UTC 2002-07-17".
    if (out.Version.empty())
        out.Version = out.Date;
    if (out.Date.size() == 8)
        out.Date = Utc_Date_Of(out.Date);
}

// The divisor brings the count to milliseconds: 1000 for microseconds, 10000 for units of 100 ns.
// With 10000, the value 116444736000000000 gives 11644473600000 ms, which is 1970-01-01.
WideText Date_From_1601(const WideText& value, std::uint64_t divisor)
{
    WideText date;
    date.Format_Date_Ms1601(value.Parse_U64() / divisor);
    return date;
}

// Reads the hexadecimal digits from `from` on, up to the first other character.
std::uint32_t Hex_Prefix(const WideText& text, std::size_t from)
{
    // Without any digit the result stays 0.
    std::uint32_t value = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char16_t c = text[i];
        std::uint32_t digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            break;
        value = value << 4 | digit; // only the low 16 bits are kept
    }
    // Longer input keeps its last four digits: "12345" gives 0x2345.
    return value & 0xFFFF;
}

} // namespace

Vorbis_Vendor Vorbis_Vendor_Of(const WideText& vendor)
{
    Vorbis_Vendor out;
    WideText key = vendor;
    // Only the lookup key loses its semicolons. The tests below need the string as given, since
    // two of them look for "AO;" and "BS;" at its start.
    key.erase(std::remove(key.begin(), key.end(), u';'), key.end());
    const std::shared_ptr<const OrnLib::RowMap> table = Global_Options().Encoder_Table_Of(Encoder_Vorbis);
    if (table) {
        // The table gives version and date but no name, so after a hit the name comes only from
        // the tests at the end of this function.
        out.Version = table->Item_Of(key, 1);
        out.Date = table->Item_Of(key, 2);
    }
    // An empty version counts as no row found, whether the table is absent or has nothing for this
    // key.
    if (out.Version.empty())
        Derive_Vendor(vendor, out);

    // Encoders known by their name whatever the rest of the string says; the last match wins.
    if (Contains(vendor, u"libFLAC"))
        out.Name = u"libFLAC";
    if (Contains(vendor, u"libVorbis I"))
        out.Name = u"libVorbis";
    if (Contains(vendor, u"libTheora I"))
        out.Name = u"libTheora";
    if (Begins_With(vendor, u"AO; aoTuV"))
        out.Name = u"aoTuV";
    if (Begins_With(vendor, u"BS; Lancer"))
        out.Name = u"Lancer";
    return out;
}

File_VorbisCom::File_VorbisCom()
{
    Parser_Name = u"VorbisCom";
    // Join puts this separator between the values when the lists are written.
    for (OrnLib::TextList* list : {&Performers, &Artists, &Ensembles, &Album_Artists})
        list->Use_Separator(0, u" / ");
}

void File_VorbisCom::Read_File_Header()
{
    std::uint32_t vendor_length = 0;
    WideText vendor;
    Take_U32_LE(vendor_length);
    Take_Text_Local(vendor_length, vendor);
    // The number of comments announced by the block; Read_Element_Body counts it down to know when
    // to stop.
    Take_U32_LE(Comments_Left);
    if (!Current_Element_Is_Sound())
        return;

    Confirm_Format();
    // Streams are created only where needed: the general one if there is none yet, the others once
    // each even when two kinds are the same. With all three kinds left at Stream_General nothing
    // more is created. Tag_Kind gets no stream of its own here, so one of its kind has to come
    // from these steps or from elsewhere.
    if (Count_Items(Stream_General) == 0)
        Create_Stream(Stream_General);
    if (Codec_Kind != Stream_General)
        Create_Stream(Codec_Kind);
    if (Track_Kind != Stream_General && Track_Kind != Codec_Kind)
        Create_Stream(Track_Kind);

    // A Vorbis stream names its own encoder: only an audio stream takes the library's.
    if (Codec_Kind != Stream_Audio && Begins_With(vendor, u"Xiph.Org libVorbis"))
        vendor.clear();
    Write_Vendor(vendor);
}

void File_VorbisCom::Write_Vendor(const WideText& vendor)
{
    if (vendor.empty())
        return;
    const Vorbis_Vendor encoder = Vorbis_Vendor_Of(vendor);
    Put_Field_Named(Codec_Kind, 0, "Encoded_Library", vendor);
    // The pointers refer to the local encoder, which has to outlive the loop. A part that is empty
    // is unknown and gets no field.
    const std::pair<const char*, const WideText*> parts[] = {
        {"Encoded_Library/Name", &encoder.Name},
        {"Encoded_Library/Version", &encoder.Version},
        {"Encoded_Library/Date", &encoder.Date},
    };
    for (const auto& [name, text] : parts)
        if (!text->empty())
            Put_Field_Named(Codec_Kind, 0, name, *text);
}

void File_VorbisCom::Read_Element_Header()
{
    std::uint32_t length = 0;
    Take_U32_LE(length);
    // The 4 bytes of the length itself belong to the element. The sum is made in 64 bits, so a
    // length near 2^32 does not wrap to a small size.
    Set_Element_Total_Size(std::uint64_t(length) + 4);
}

void File_VorbisCom::Read_Element_Body()
{
    // The count is unsigned: without the test, a block announcing 0 comments but holding one would
    // wrap it to 4294967295 and never reach the end below.
    if (Comments_Left > 0)
        --Comments_Left;
    WideText comment;
    Take_Text_Utf8(Element_Length, comment);
    // An empty result from a comment that has bytes is taken as a failed decoding, unless the
    // first byte is 0, where the text really is empty. The cursor goes back to the start so that
    // the same bytes are read a second time.
    if (Element_Length > 0 && comment.empty() && Buffer[Parse_Offset] != 0) {
        // Not UTF-8: the encoders that wrote such comments used the local code page.
        Element_Cursor = 0;
        Take_Text_Local(Element_Length, comment);
    }
    // Bytes left over mean that the text was not read to its stated length, so the comment is not
    // applied.
    if (Element_Cursor < Element_Length)
        Distrust_Current_Element();
    if (Current_Element_Is_Sound()) {
        const std::size_t equals = comment.find(u'=');
        // Only the first equals sign splits: "A=b=c" gives the key "A" and the value "b=c". A
        // comment without one, or with nothing before it, is dropped.
        if (equals != WideText::npos && equals > 0) {
            // The spelling of the file is kept beside the upper-case key, because an unknown key
            // becomes a field name as it was written.
            const WideText as_written = comment.substr(0, equals);
            WideText key = as_written;
            key.Uppercase_In_Place();
            Apply_Comment(as_written, key, comment.substr(equals + 1));
        }
    }
    // Stands outside the tests above, so a comment that was dropped still counts and the last one
    // ends the parsing in any case.
    if (Comments_Left == 0)
        Enough_Seen();
}

void File_VorbisCom::Apply_Comment(const WideText& key_as_written, const WideText& key, const WideText& value)
{
    // These two families are matched by prefix because their keys carry suffixes or numbers, which
    // the whole-key comparison of the table could not find.
    if (Begins_With(key, u"COVERART")) {
        Apply_Cover_Art(key, value);
        return;
    }
    if (Begins_With(key, u"CHAPTER")) {
        Apply_Chapter(key, value);
        return;
    }
    const auto* row = std::find_if(std::begin(Key_Rows), std::end(Key_Rows),
                                   [&](const Key_Row& r) { return u16string_view(key) == r.Key; });
    if (row == std::end(Key_Rows)) {
        // An unknown key always goes to the general stream, whatever Tag_Kind says.
        Put_Field_Named(Stream_General, 0, key_as_written.Encode_Local().c_str(), value);
        return;
    }
    const StreamCategory kind = row->Target == Kind::Codec ? Codec_Kind
                                : row->Target == Kind::Track ? Track_Kind
                                                             : Tag_Kind;
    switch (row->Action) {
    case Act::Put:
        Put_Field_Named(kind, 0, row->Field, value);
        break;
    case Act::Replace:
        Put_Field_Named(kind, 0, row->Field, value, true);
        break;
    case Act::Ignore:
        break;
    case Act::Performer:
        // A key may be repeated, so the values are gathered in file order and joined later.
        Performers.push_back(value);
        break;
    case Act::Artist:
        Artists.push_back(value);
        break;
    case Act::Ensemble:
        Ensembles.push_back(value);
        break;
    case Act::Album_Artist:
        Album_Artists.push_back(value);
        break;
    case Act::Date_Ms_1000:
    case Act::Date_Ms_10000: {
        const WideText date = Date_From_1601(value, row->Action == Act::Date_Ms_1000 ? 1000 : 10000);
        if (!date.empty())
            Put_Field_Named(kind, 0, row->Field, date);
        break;
    }
    case Act::Language:
        if (Begins_With(value, u"Director")) {
            Put_Field_Named(kind, 0, "Language_More", value);
        } else {
            // A code in brackets is preferred to the full text: "English [eng]" gives "eng", while
            // "eng" alone is used as it is.
            const WideText inside = Text_Between(value, u"[", u"]");
            Put_Field_Named(kind, 0, "Language", inside.empty() ? value : inside);
        }
        break;
    case Act::Gain:
        Put_Field_Named_F64(kind, 0, row->Field, value.Parse_F64(), 2);
        break;
    case Act::Peak:
        Put_Field_Named_F64(kind, 0, row->Field, value.Parse_F64(), 6);
        break;
    case Act::Count:
        Put_Field_Named_U64(kind, 0, row->Field, value.Parse_U64());
        break;
    case Act::Year:
        // YEAR and DATE share one field. After DATE=2004, a YEAR=2004 adds nothing; a DATE that
        // comes later replaces what YEAR wrote.
        if (Read_Field_Named(kind, 0, row->Field) != value)
            Put_Field_Named(kind, 0, row->Field, value);
        break;
    case Act::Channel_Mask:
        Apply_Channel_Mask(value);
        break;
    }
}

void File_VorbisCom::Apply_Channel_Mask(const WideText& value)
{
    // Needs a lower-case "0x" and at least one character behind it: "0x3F" gives the mask 63,
    // while "63" and "0X3F" are ignored. The value keeps its case, unlike the key.
    if (value.size() <= 2 || !Begins_With(value, u"0x"))
        return;
    const std::uint32_t mask = Hex_Prefix(value, 2);
    Put_Field_Named_Std_Text(Stream_Audio, 0, "ChannelPositions", ChannelMask_PositionText(mask));
    Put_Field_Named_Std_Text(Stream_Audio, 0, "ChannelPositions/String2", ChannelMask_CountText(mask));
}

void File_VorbisCom::Apply_Cover_Art(const WideText& key, const WideText& value)
{
    // "COVERART" itself (the picture data) and "COVERARTCOUNT" write nothing.
    if (Begins_With(key, u"COVERARTMIME"))
        Put_Field_Named(Stream_General, 0, "Cover_Mime", value);
    else if (Begins_With(key, u"COVERARTFILELINK"))
        Put_Field_Named(Stream_General, 0, "Cover_Data", WideText(u"file://") + value); // a text, never opened
    else if (Begins_With(key, u"COVERARTTYPE"))
        Put_Field_Named(Stream_General, 0, "Cover_Type", PictureType_Name(value.Parse_U8()));
}

void File_VorbisCom::Apply_Chapter(const WideText& key, const WideText& value)
{
    // The first chapter comment creates the menu. Both positions are field counts of that menu:
    // the beginning is written once, the end again after each chapter comment.
    if (Count_Items(Stream_Menu) == 0) {
        Create_Stream(Stream_Menu);
        Put_Field_Named_U32(Stream_Menu, 0, "Chapters_Pos_Begin", Count_Items(Stream_Menu, 0));
    }
    // A chapter comes as two comments, the time first. CHAPTER01=00:00:00.000 is only remembered;
    // CHAPTER01NAME=Intro then writes a field called "00:00:00.000" with the value "Intro". The
    // numbers are not compared, so a name goes with the last time seen, and a name before any time
    // is dropped.
    if (!Contains(key, u"NAME"))
        Chapter_Time = value;
    else if (!Chapter_Time.empty())
        Put_Field_Named(Stream_Menu, 0, Chapter_Time.Encode_Utf8().c_str(), value);
    Put_Field_Named_U32(Stream_Menu, 0, "Chapters_Pos_End", Count_Items(Stream_Menu, 0), true);
}

void File_VorbisCom::On_Populate_Streams()
{
    const WideText performers = Performers.Join();
    const WideText artists = Artists.Join();
    if (!Performers.empty())
        Put_Field_Named(Tag_Kind, 0, "Performer", performers);
    // Artists take the performer field when no performer was given. With performer "A" and artist
    // "B", "A" is the performer and "B" the composer; when both texts are equal, only the
    // performer is written.
    if (!Artists.empty() && artists != performers)
        Put_Field_Named(Tag_Kind, 0, Performers.empty() ? "Performer" : "Composer", artists);
    if (!Ensembles.empty()) {
        const WideText ensembles = Ensembles.Join();
        // An ensemble that repeats the joined artists or performers adds nothing and is left out.
        if (ensembles != artists && ensembles != performers)
            Put_Field_Named(Tag_Kind, 0, "Accompaniment", ensembles);
    }
    // Follows the choice made for the artists: where they were written as composer beside a
    // different performer, the album artists go to "Album/Composer" as well. With artists alone,
    // or artists equal to the performers, they go to "Album/Performer".
    if (!Album_Artists.empty())
        Put_Field_Named(Tag_Kind, 0, artists == performers || Performers.empty() ? "Album/Performer" : "Album/Composer",
                        Album_Artists.Join());
}

} // namespace QuorvintaLib
