// File_Mk: segment information, seek head, cues, tags, chapters and attachments, and the
// chapter and attachment output of the fill.
#include "parsers/containers/File_Mk.h"

#include <algorithm>

#include "config/Options_Global.h"
#include "util/Unsigned128.h"

namespace QuorvintaLib {

namespace {

// Seconds from 1970-01-01 to 2001-01-01, the origin of DateUTC.
constexpr std::int64_t Date_Origin_S1970 = 978307200;
// Divisor that turns the nanoseconds of DateUTC into seconds.
constexpr std::uint64_t Ns_Per_Second = 1000000000;
constexpr std::uint64_t Ns_Per_Ms = 1000000;

// What the first name of a SimpleTag becomes; a null field writes nothing.
struct Tag_Rename {
    // Compared exactly and case-sensitively with the name as read from the file.
    const char16_t* Name;
    const char16_t* Field;
    // Looked at for first names only; the renames of nested names leave the value as it is.
    bool Utc_Prefix;
};
constexpr Tag_Rename First_Name_Renames[] = {
    {u"BITSPS", nullptr, false},
    {u"BPS", nullptr, false},
    {u"COMPATIBLE_BRANDS", nullptr, false},
    {u"CREATION_TIME", u"Encoded_Date", true},
    {u"DATE_DIGITIZED", u"Mastered_Date", true},
    {u"ENCODED_BY", u"EncodedBy", false},
    {u"ENCODER", u"Encoded_Library", false},
    {u"FPS", nullptr, false},
    {u"LANGUAGE", u"Language", false},
    {u"MAJOR_BRAND", nullptr, false},
    {u"MINOR_VERSION", nullptr, false},
    {u"ORIGINAL_MEDIA_TYPE", u"OriginalSourceForm", false},
    {u"STEREO_MODE", nullptr, false},
    {u"TERMS_OF_USE", u"TermsOfUse", false},
};
// Read_Tag_String turns Field into text here without a null test, so a row in this table must name
// a field. Dropping a tag by a null field works for first names only.
constexpr Tag_Rename Later_Name_Renames[] = {
    {u"BARCODE", u"BarCode", false},
    {u"COMMENT", u"Comment", false},
    {u"URL", u"Url", false},
};

// Returns null when no row matches; callers then keep the name from the file unchanged.
template <std::size_t N> const Tag_Rename* Find_Rename(const Tag_Rename (&table)[N], const WideText& name)
{
    for (const Tag_Rename& row : table)
        if (name == row.Name)
            return &row;
    return nullptr;
}

// Stream kinds searched for the track a tag is aimed at. Stream_General is left out because it is
// where a tag goes when nothing here matches.
constexpr StreamCategory Tag_Target_Kinds[] = {Stream_Video, Stream_Audio, Stream_Text,
                                               Stream_Chapters, Stream_Image, Stream_Menu};

} // namespace

// ---- Segment and segment information ------------------------------------------------------

void File_Mk::Open_Segment()
{
    // Seek positions are counted from this point, so it has to be set before a seek head inside
    // the segment is read.
    Segment_Data_Start = Input_Position();
    Segment_End = Element_Stack[Level].End;
    Segment_Level = Level;
}

// Read_Element_Body sets Stay_In_Element before it calls this, so clearing it is enough to have
// the whole list passed over.
void File_Mk::Open_Info_Or_Tracks()
{
    // Read only before the first cluster: no track is added or changed once blocks count.
    if (Clusters_Reached)
        Stay_In_Element = false;
}

void File_Mk::Read_Timecode_Scale()
{
    const std::uint64_t value = Read_Unsigned();
    if (Sound())
        Timecode_Scale = value;
}

void File_Mk::Read_Segment_Duration()
{
    const double value = Read_Float();
    if (Sound())
        Segment_Duration = value;
}

// The element holds signed nanoseconds counted from 2001. A value of 86400000000000 gives 86400
// seconds, plus 978307200 makes 978393600, which is 2001-01-02 00:00:00 UTC.
void File_Mk::Read_Date_Utc()
{
    std::uint64_t bits = 0;
    Take_U64_BE(bits);
    if (!Sound())
        return;
    // Both operands are made signed because dates before 2001 are negative, and an unsigned
    // division would turn them into huge positive values. Dividing before adding the origin keeps
    // the sum far inside 64 bits.
    const std::int64_t seconds = std::int64_t(bits) / std::int64_t(Ns_Per_Second) + Date_Origin_S1970;
    if (seconds < 0 || seconds > std::int64_t(0xFFFFFFFF))
        return; // before 1970 or past what the date text covers
    WideText date;
    date.Format_Date_S1970(std::uint32_t(seconds));
    Put_Field_Named(Stream_General, 0, "Encoded_Date", date);
}

void File_Mk::Read_Title()
{
    const WideText text = Read_Utf8();
    if (Sound())
        Put_Field_Named(Stream_General, 0, "Title", text);
}

void File_Mk::Read_Muxing_App()
{
    const WideText text = Read_Utf8();
    if (Sound())
        Put_Field_Named(Stream_General, 0, "Encoded_Library", text);
}

void File_Mk::Read_Writing_App()
{
    const WideText text = Read_Utf8();
    if (Sound())
        Put_Field_Named(Stream_General, 0, "Encoded_Application", text);
}

void File_Mk::Read_Segment_Uid()
{
    const OrnLib::Unsigned128 value = Read_Unsigned128();
    if (!Sound())
        return;
    const std::string decimal = value.Format_Radix(10);
    Put_Field_Named_Std_Text(Stream_General, 0, "UniqueID", decimal);
    // The second form shows both radixes: a UID of 16 gives "16 (0x10)".
    Put_Field_Named_Std_Text(Stream_General, 0, "UniqueID/String", decimal + " (0x" + value.Format_Radix(16) + ")");
}

// ---- Seek head and cues -------------------------------------------------------------------

void File_Mk::Open_Seek_Head() { Seek_Positions.clear(); }

// Positions in the file are relative to the segment's data. With Segment_Data_Start 48, a stored
// 4096 becomes the absolute offset 4144. The sum saturates, so a huge value cannot wrap round to a
// small offset.
void File_Mk::Read_Seek_Position()
{
    const std::uint64_t value = Read_Unsigned();
    if (Sound())
        Seek_Positions.push_back(Sat_Add(Segment_Data_Start, value));
}

void File_Mk::Skip_Whole_List() { Stay_In_Element = false; }

// ---- Tags ---------------------------------------------------------------------------------

void File_Mk::Open_Tags() { Tag_Names.clear(); }

// All_Ones means that no track UID was read. Resetting it per Tag keeps the target of one tag from
// reaching the next.
void File_Mk::Open_Tag() { Tag_Track_Uid = All_Ones; }

void File_Mk::Read_Tag_Track_Uid()
{
    const std::uint64_t value = Read_Unsigned();
    if (Sound())
        Tag_Track_Uid = value;
}

void File_Mk::Read_Tag_Name()
{
    const WideText name = Read_Utf8();
    if (!Sound())
        return;
    // The name of a SimpleTag at level 4 sits at index 0, one nested in it at index 1...
    const std::size_t depth = Level > 5 ? Level - 5 : 0;
    // Drops the names left by an earlier sibling and whatever was nested in it. With {"A", "B"}
    // held, a new name at level 5 has depth 0, so both go and the list becomes just the new name.
    if (Tag_Names.size() > depth)
        Tag_Names.resize(depth);
    Tag_Names.push_back(name);
}

// Builds a field name from the path that Read_Tag_Name keeps, then puts the value on the targeted
// stream. The path {"CREATION_TIME"} gives Encoded_Date with "UTC " before the value; {"ACTOR",
// "URL"} gives "ACTOR/Url". The name must have been read before its string.
void File_Mk::Read_Tag_String()
{
    WideText value = Read_Utf8();
    if (!Sound() || Tag_Names.empty())
        return;
    WideText field_name = Tag_Names[0];
    if (const Tag_Rename* rename = Find_Rename(First_Name_Renames, field_name)) {
        // A null field drops the string, also when it belongs to a tag nested under that first
        // name.
        if (!rename->Field)
            return;
        field_name = rename->Field;
        if (rename->Utc_Prefix)
            value = WideText(u"UTC ") + value;
    }
    for (std::size_t i = 1; i < Tag_Names.size(); ++i) {
        const Tag_Rename* rename = Find_Rename(Later_Name_Renames, Tag_Names[i]);
        field_name += u"/";
        field_name += rename ? WideText(rename->Field) : Tag_Names[i];
    }

    StreamCategory kind = Stream_General;
    std::uint32_t position = 0;
    // Without a UID, or with UID 0, the tag describes the file as a whole and stays on the first
    // General stream.
    if (Tag_Track_Uid != All_Ones && Tag_Track_Uid != 0) {
        // Read_Track_Uid stores UniqueID as text made by the same function, so comparing the texts
        // compares the numbers.
        const WideText uid = WideText::Text_Of_U64(Tag_Track_Uid);
        for (StreamCategory candidate : Tag_Target_Kinds)
            for (std::uint32_t s = 0, n = Count_Items(candidate); s < n; ++s)
                if (Read_Field_Named(candidate, s, "UniqueID") == uid) {
                    // The search goes on after a match, so the last matching stream wins. If no
                    // stream carries the UID, as when Tags come before Tracks, the tag stays on
                    // General.
                    kind = candidate;
                    position = s;
                }
    }
    Put_Field_Named(kind, position, field_name.Encode_Local().c_str(), value, true);
    // The track readers write through this same pair, so the current stream moves here.
    // Open_Track_Entry forgets it before a new track begins.
    Last_Kind = kind;
    Last_Position = std::int32_t(position);
}

// ---- Chapters -----------------------------------------------------------------------------

void File_Mk::Open_Edition()
{
    // The size before the append is the index of the new edition. Indices are kept rather than
    // pointers because a growing vector may move its elements.
    Edition_Index = std::uint32_t(Editions.size());
    Editions.emplace_back();
}

void File_Mk::Open_Chapter_Atom()
{
    if (Edition_Index >= Editions.size())
        return;
    Mk_Edition& edition = Editions[Edition_Index];
    Atom_Index = std::uint32_t(edition.size());
    edition.emplace_back();
}

void File_Mk::Open_Chapter_Display()
{
    // The edition is tested first, since its atom list may be indexed only once the edition is
    // known to exist.
    if (Edition_Index >= Editions.size() || Atom_Index >= Editions[Edition_Index].size())
        return;
    auto& displays = Editions[Edition_Index][Atom_Index].Displays;
    Display_Index = std::uint32_t(displays.size());
    displays.emplace_back();
}

// Kept in nanoseconds; Write_Chapters scales it down. An atom whose start is All_Ones gets no line
// there.
void File_Mk::Read_Chapter_Time_Start()
{
    const std::uint64_t value = Read_Unsigned();
    if (Sound() && Edition_Index < Editions.size() && Atom_Index < Editions[Edition_Index].size())
        Editions[Edition_Index][Atom_Index].Start_Time = value;
}

namespace {

// Returns null if one of the three indices is out of range, so a text outside an open display is
// dropped. The pointer holds only until one of the vectors grows.
Mk_ChapterDisplay* Display_At(std::vector<Mk_Edition>& editions, std::uint32_t edition, std::uint32_t atom,
                              std::uint32_t display)
{
    if (edition >= editions.size() || atom >= editions[edition].size()
        || display >= editions[edition][atom].Displays.size())
        return nullptr;
    return &editions[edition][atom].Displays[display];
}

} // namespace

void File_Mk::Read_Chap_String()
{
    const WideText text = Read_Utf8();
    if (!Sound())
        return;
    if (Mk_ChapterDisplay* display = Display_At(Editions, Edition_Index, Atom_Index, Display_Index))
        display->Text = text;
}

void File_Mk::Read_Chap_Language()
{
    const WideText text = Read_Local_Text();
    if (!Sound())
        return;
    if (Mk_ChapterDisplay* display = Display_At(Editions, Edition_Index, Atom_Index, Display_Index))
        display->Language = text;
}

// Makes one Menu stream per edition, with one field per timed atom: the field's name is the start
// time, its value the joined display texts.
void File_Mk::Write_Chapters()
{
    if (Timecode_Scale == 0 || Editions.empty())
        return;
    static const std::u16string_view separator = u" - ";
    for (const Mk_Edition& edition : Editions) {
        const auto position = std::uint32_t(Create_Stream(Stream_Menu));
        // Item count taken before the chapters are added; the count taken after the loop closes
        // the range that holds them.
        Put_Field_Named_U32(Stream_Menu, position, "Chapters_Pos_Begin", Count_Items(Stream_Menu, position), true);
        for (const Mk_ChapterAtom& atom : edition) {
            if (atom.Start_Time == All_Ones)
                continue;
            WideText text;
            for (const Mk_ChapterDisplay& display : atom.Displays) {
                // A display without a language gets its text alone, with no colon before it. Two
                // displays shortened to "en" and "fr" give "en:Intro - fr:Debut".
                if (!display.Language.empty()) {
                    text += Global_Options().Shorten_Language_Code(display.Language);
                    text += u":";
                }
                text += display.Text;
                text += separator;
            }
            // Only the separator after the last display goes: an atom without display
            // has an empty text.
            if (text.size() >= separator.size() && std::u16string_view(text).substr(text.size() - separator.size()) == separator)
                text.resize(text.size() - separator.size());
            WideText name;
            // The division cuts off parts below a millisecond: 61500900000 ns gives 61500 ms.
            name.Format_Duration_Ms(atom.Start_Time / Ns_Per_Ms);
            Put_Field_Named(Stream_Menu, position, name.Encode_Utf8().c_str(), text);
        }
        Put_Field_Named_U32(Stream_Menu, position, "Chapters_Pos_End", Count_Items(Stream_Menu, position), true);
    }
}

// ---- Attachments --------------------------------------------------------------------------

void File_Mk::Open_Attached_File() { Attachments.emplace_back(); }

// The tree enters this element as a list, so this runs without waiting for the attached bytes.
// "Yes" records that data exists; a description replaces it whichever of the two comes first.
void File_Mk::Read_File_Data()
{
    Stay_In_Element = false; // the attached bytes are never read
    if (!Attachments.empty() && Attachments.back().empty())
        Attachments.back() = u"Yes";
}

void File_Mk::Read_File_Description()
{
    const WideText text = Read_Local_Text();
    if (Sound() && !text.empty() && !Attachments.empty())
        Attachments.back() = text;
}

void File_Mk::Write_Attachments()
{
    for (const WideText& attachment : Attachments) {
        // Only the copy is lowercased for the search, so "Front Cover" is recognised as a cover
        // and still written in its own case.
        WideText lower = attachment;
        lower.Lowercase_In_Place();
        const bool cover = lower.find(u"cover") != std::u16string::npos;
        Put_Field_Named(Stream_General, 0, cover ? "Cover" : "Attachment", attachment);
    }
}

} // namespace QuorvintaLib
