// File_Id3v2: from a frame read to its field. The custom mapping first, then the frame
// table's rule; the descriptions that some taggers give TXXX frames have their own rows.
#include <array>
#include <string_view>

#include "config/Options_Global.h"
#include "parsers/audio/File_Id3v2.h"

namespace QuorvintaLib {

namespace {

// What is done with the value of a frame whose description has a row below. Drop writes nothing,
// Date_1601 and Count parse the value as an unsigned integer, and Number parses it as a
// floating-point value.
enum class Special_Action : std::uint8_t { Drop, Replace, Date_1601, Count, Number };

// One row ties a description to the field it fills. Field may be null just for Drop, whose case
// does not use it; Digits matters to Number alone; Audio selects stream 0 of Stream_Audio instead
// of Stream_General.
struct Special_Description {
    std::u16string_view Description;
    Special_Action Action;
    const char* Field;
    bool Audio;
    std::uint8_t Digits;
    bool Any_Case; // the replay gain descriptions: writers use either case
};

// Compared exactly, case included, but for the replay gain ones.
constexpr std::array<Special_Description, 14> Special_Descriptions = {{
    {u"AccurateRipResult", Special_Action::Drop, nullptr, false, 0, false},
    {u"AccurateRipDiscID", Special_Action::Drop, nullptr, false, 0, false},
    {u"CT_GAPLESS_DATA", Special_Action::Drop, nullptr, false, 0, false},
    {u"DISCNUMBER", Special_Action::Replace, "Part/Position", false, 0, false},
    {u"DISCTOTAL", Special_Action::Replace, "Part/Position_Total", false, 0, false},
    {u"TRACKTOTAL", Special_Action::Replace, "Track/Position_Total", false, 0, false},
    {u"first_played_timestamp", Special_Action::Date_1601, "Played_First_Date", false, 0, false},
    {u"last_played_timestamp", Special_Action::Date_1601, "Played_Last_Date", false, 0, false},
    {u"added_timestamp", Special_Action::Date_1601, "Added_Date", false, 0, false},
    {u"play_count", Special_Action::Count, "Played_Count", false, 0, false},
    {u"replaygain_album_gain", Special_Action::Number, "Album_ReplayGain_Gain", false, 2, true},
    {u"replaygain_album_peak", Special_Action::Number, "Album_ReplayGain_Peak", false, 6, true},
    {u"replaygain_track_gain", Special_Action::Number, "ReplayGain_Gain", true, 2, true},
    {u"replaygain_track_peak", Special_Action::Number, "ReplayGain_Peak", true, 6, true},
}};

// The frame id as the custom mapping names it: up to four characters, most significant
// byte first, ending at a zero byte; "(empty)" when none.
WideText Mapping_Name(std::uint64_t id)
{
    // The id is taken as left-aligned in 32 bits: 0x54495432 gives "TIT2" and 0x54503100 gives
    // "TP1", while a zero top byte ends the loop at once and gives "(empty)".
    WideText name;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = char16_t(id >> shift & 0xFF);
        if (c == 0)
            break;
        name.push_back(c);
    }
    return name.empty() ? WideText(u"(empty)") : name;
}

// Equal but for the case of A-Z and a-z; `lower` is in lower case.
bool Same_Ascii_Letters(std::u16string_view lower, const WideText& text)
{
    // The folding works in place, so it is done on a copy and the frame's own text keeps its case.
    WideText folded = text;
    return folded.Lowercase_In_Place() == lower;
}

} // namespace

// Text of up to 8 characters, such as "2004" or "2004-05", comes back unchanged. Longer text gets
// the "UTC " prefix, and a 'T' between date and time becomes a space: "2004-05-06T07:08:09" gives
// "UTC 2004-05-06 07:08:09".
WideText File_Id3v2::Normalise_Timestamp(const WideText& text)
{
    if (text.size() <= 8)
        return text;
    WideText out = u"UTC " + text;
    // Index 10 is the place just after "YYYY-MM-DD". In `out` it has moved by the 4 characters of
    // the prefix.
    if (text.size() > 10 && text[10] == u'T')
        out[4 + 10] = u' ';
    return out;
}

void File_Id3v2::Write_Ruled_Text(const Frame_Row& row, const WideText& text)
{
    Put_Field_Named(row.Audio ? Stream_Audio : Stream_General, 0, row.Field, text);
}

// The first text, the description, serves as the field's name and the second as its value, so a
// frame with fewer than two texts writes nothing.
void File_Id3v2::Write_Described()
{
    if (Frame_Texts.size() < 2)
        return;
    Put_Field_Named(Stream_General, 0, Frame_Texts[0].Encode_Utf8().c_str(), Frame_Texts[1]);
}

// Returns true when the description has a row, which means the frame is dealt with even if nothing
// was written. On false, Write_Frame_Field goes on to Write_Described, which uses the description
// itself as the field name.
bool File_Id3v2::Write_Special_Description()
{
    if (Frame_Texts.size() < 2 || Frame_Texts[0].empty())
        return false;
    for (const Special_Description& special : Special_Descriptions) {
        // "REPLAYGAIN_TRACK_GAIN" matches its row because that row folds case; "discnumber" does
        // not match "DISCNUMBER" and is left to Write_Described.
        if (special.Any_Case ? !Same_Ascii_Letters(special.Description, Frame_Texts[0])
                             : special.Description != Frame_Texts[0])
            continue;
        const StreamCategory kind = special.Audio ? Stream_Audio : Stream_General;
        const WideText& value = Frame_Texts[1];
        switch (special.Action) {
        case Special_Action::Drop: break;
        case Special_Action::Replace: Put_Field_Named(kind, 0, special.Field, value, true); break;
        case Special_Action::Date_1601: {
            // 100-nanosecond units since 1601-01-01.
            WideText date;
            // Ten thousand units of 100 ns make one millisecond: 116444736000000000 becomes
            // 11644473600000 ms, which is 1970-01-01.
            date.Format_Date_Ms1601(value.Parse_U64() / 10000);
            Put_Field_Named(kind, 0, special.Field, date);
            break;
        }
        case Special_Action::Count: Put_Field_Named_U64(kind, 0, special.Field, value.Parse_U64()); break;
        case Special_Action::Number:
            // The number is parsed and printed again with the row's digits, 2 for gains and 6 for
            // peaks, so the field does not keep the writer's own formatting.
            Put_Field_Named(kind, 0, special.Field, WideText::Text_Of_F64(value.Parse_F64(), special.Digits), true);
            break;
        }
        // Drop comes here too: returning false for it would let Write_Described write the very
        // field it is meant to suppress.
        return true;
    }
    return false;
}

void File_Id3v2::Write_Frame_Field()
{
    const Options_Global& options = Global_Options();
    const WideText id_name = Mapping_Name(Element_Id);
    // A mapped frame returns before the table is consulted, so its text is written as it stands,
    // without the rule, and a frame that has no table row can still be mapped.
    if (options.Has_Mapped_Field(u"Id3v2", id_name)) {
        Put_Field_Named(Stream_General, 0, options.Mapped_Field_Name(u"Id3v2", id_name).Encode_Local().c_str(),
                        Frame_Text);
        return;
    }
    const Frame_Row* row = Find_Frame(Major_Version, Element_Id);
    if (!row)
        return;

    switch (row->Rule) {
    case Frame_Rule::Plain: Write_Ruled_Text(*row, Frame_Text); break;
    case Frame_Rule::Genre: {
        WideText genre = Frame_Text;
        // ID3v2.3 references an ID3v1 genre as "(n)", possibly followed by a refinement.
        if (!genre.empty() && genre[0] == u'(') {
            // "(17)" has its close at index 3 and gives "17"; "(4)Eurodisco" gives "4", without
            // the refinement. With no closing parenthesis the genre becomes empty.
            const std::size_t close = genre.find(u')', 1);
            genre = close == WideText::npos ? WideText() : WideText(genre.substr(1, close - 1));
        }
        if (genre == u"0" || genre == u"255")
            genre.clear();
        Write_Ruled_Text(*row, genre);
        break;
    }
    // "3/12" writes "3" to the row's field and "12" to Total_Field. An empty side is skipped, so
    // "/12" writes just the total, which goes to the General stream whatever the row's Audio says.
    case Frame_Rule::Split: {
        OrnLib::TextList parts;
        parts.Use_Separator(0, u"/");
        parts.Split(Frame_Text);
        if (!parts.empty() && !parts[0].empty())
            Write_Ruled_Text(*row, parts[0]);
        if (parts.size() > 1 && !parts[1].empty())
            Put_Field_Named(Stream_General, 0, row->Total_Field, parts[1]);
        break;
    }
    case Frame_Rule::Timestamp: Write_Ruled_Text(*row, Normalise_Timestamp(Frame_Text)); break;
    // No field is written at this point: the year is kept in a member, as are the day, month, hour
    // and minute below, because the parts of one date arrive in separate frames.
    case Frame_Rule::Year: Year = Frame_Text; break;
    case Frame_Rule::Day_Month:
        // Four characters are read as DDMM: "2512" gives day 25 and month 12. Any other length
        // cannot be cut that way and is written to the row's field as a timestamp.
        if (Frame_Text.size() == 4) {
            Day = Frame_Text.substr(0, 2);
            Month = Frame_Text.substr(2, 2);
        } else {
            Write_Ruled_Text(*row, Normalise_Timestamp(Frame_Text));
        }
        break;
    case Frame_Rule::Hour_Minute:
        // Read as HHMM: "1830" gives hour 18 and minute 30. Other lengths are written unchanged.
        if (Frame_Text.size() == 4) {
            Hour = Frame_Text.substr(0, 2);
            Minute = Frame_Text.substr(2, 2);
        } else {
            Write_Ruled_Text(*row, Frame_Text);
        }
        break;
    // The presence of the frame is the information; its text is not looked at.
    case Frame_Rule::Yes: Write_Ruled_Text(*row, u"Yes"); break;
    case Frame_Rule::Described_Special:
        if (Write_Special_Description())
            break;
        // A description without a row is handled like that of an ordinary described frame.
        [[fallthrough]];
    case Frame_Rule::Described: Write_Described(); break;
    case Frame_Rule::Not_Written: break;
    }
}

} // namespace QuorvintaLib
