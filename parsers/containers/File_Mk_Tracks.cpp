// File_Mk: the TrackEntry elements. One stream per video, audio or subtitle track, its
// fields, and the codec setup that chooses the track's sub-parser once TrackType,
// TrackNumber and CodecID are all known, whatever their order.
#include "parsers/containers/File_Mk.h"

#include "config/Options_Global.h"

namespace QuorvintaLib {

namespace {

// Indexed by the StereoMode value, 0 to 14, so the order of the rows is part of their meaning.
// Value 0 gives an empty layout.
constexpr const char16_t* StereoMode_Name[] = {
    u"",
    u"Side by Side (left eye first)",
    u"Top-Bottom (right eye first)",
    u"Top-Bottom (left eye first)",
    u"Checkboard (right eye first)",
    u"Checkboard (left eye first)",
    u"Row Interleaved (right eye first)",
    u"Row Interleaved (left eye first)",
    u"Column Interleaved (right eye first)",
    u"Column Interleaved (left eye first)",
    u"Anaglyph (cyan/red)",
    u"Side by Side (right eye first)",
    u"Anaglyph (green/magenta)",
    u"Both Eyes laced in one block (left eye first)",
    u"Both Eyes laced in one block (right eye first)",
};
// Numbering used when Doc_Type_Version is 2; the same value means something else in the table
// above.
constexpr const char16_t* StereoMode_Name_Legacy[] = {u"", u"Right Eye", u"Left Eye", u"Both Eye"};

// The full 64-bit value is compared with the table size before it is used as an index, so 15 in
// the longer stereo table gives "Unknown" instead of a read past the end.
template <std::size_t N> const char16_t* Name_Of(const char16_t* const (&names)[N], std::uint64_t value)
{
    return value < N ? names[value] : u"Unknown";
}

// Indexed by ContentCompAlgo, 0 to 3.
constexpr const char16_t* Compression_Names[] = {u"zlib", u"bzlib", u"lzo1x", u"Header stripping"};

// The codec setup's choice of sub-parser: the first row that matches.
enum class Match : std::uint8_t { Format, Codec_Id, Codec_Id_Prefix };
// One rule of the codec choice: what to compare, and the settings for the sub-parser if it
// matches. Setup_Codec copies most of these into Mk_Codec_Settings.
struct Setup_Row {
    // Format compares Text with the format name looked up for the codec id; the other two compare
    // it with the codec id itself.
    Match How;
    const char16_t* Text;
    Mk_Codec Codec;          // Count: no sub-parser
    std::uint64_t Frame_Budget; // 0: the parser's own
    bool Whole_Frames;
    std::uint8_t Aac_Mode;
    // Stream kind handed to the parser as Rm_Codec_Private_Kind; 0 leaves that setting at its
    // default.
    std::uint32_t Rm_Kind;
};
// Order matters, since the search stops at the first match. The two A_AAC rows stand before the
// AAC format row, so native ids get Aac_Mode 1 and other ids with that format get 4. The TTA row
// matches but names no parser, which ends the search there.
constexpr Setup_Row Setup_Rows[] = {
    {Match::Format, u"MPEG-4 Visual", Mk_Codec::Mpeg4v, 1, true, 0, 0},
    {Match::Format, u"AVC", Mk_Codec::Avc, 0, true, 0, 0},
    {Match::Format, u"VC-1", Mk_Codec::Vc1, 1, true, 0, 0},
    {Match::Format, u"Dirac", Mk_Codec::Dirac, 1, false, 0, 0},
    {Match::Format, u"MPEG Video", Mk_Codec::Mpegv, 1, true, 0, 0},
    {Match::Format, u"VP8", Mk_Codec::Vp8, 0, false, 0, 0},
    {Match::Format, u"ProRes", Mk_Codec::ProRes, 0, false, 0, 0},
    {Match::Format, u"Theora", Mk_Codec::Ogg, 0, false, 0, 0},
    {Match::Format, u"Vorbis", Mk_Codec::Ogg, 0, false, 0, 0},
    {Match::Codec_Id_Prefix, u"V_REAL/", Mk_Codec::Rm, 0, false, 0, Stream_Video},
    {Match::Format, u"AC-3", Mk_Codec::Ac3, 2, false, 0, 0},
    {Match::Format, u"E-AC-3", Mk_Codec::Ac3, 2, false, 0, 0},
    {Match::Format, u"TrueHD", Mk_Codec::Ac3, 2, false, 0, 0},
    {Match::Format, u"DTS", Mk_Codec::Dts, 2, false, 0, 0},
    {Match::Codec_Id, u"A_AAC", Mk_Codec::Aac, 0, false, 1, 0},
    {Match::Codec_Id_Prefix, u"A_AAC/", Mk_Codec::Aac, 0, false, 1, 0},
    {Match::Format, u"AAC", Mk_Codec::Aac, 0, false, 4, 0},
    {Match::Format, u"MPEG Audio", Mk_Codec::Mpega, 0, false, 0, 0},
    {Match::Format, u"Flac", Mk_Codec::Flac, 0, false, 0, 0},
    {Match::Codec_Id_Prefix, u"A_OPUS", Mk_Codec::Opus, 0, false, 0, 0},
    {Match::Format, u"WavPack", Mk_Codec::Wvpk, 0, false, 0, 0},
    {Match::Format, u"TTA", Mk_Codec::Count, 0, false, 0, 0},
    {Match::Format, u"PCM", Mk_Codec::Pcm, 0, false, 0, 0},
    {Match::Codec_Id_Prefix, u"A_REAL/", Mk_Codec::Rm, 0, false, 0, Stream_Audio},
};

// The profile an "A_AAC/" codec id names.
struct Aac_Profile_Row {
    // Matched as a whole, so "A_AAC/MPEG4/LC" does not also take the rows of its longer SBR and PS
    // forms.
    const char16_t* Codec_Id;
    const char16_t* Profile;
    // Passed to the AAC parser by Setup_Aac_Profile along with the sampling rate and the SBR and
    // PS flags.
    std::uint8_t Object_Type;
    const char16_t* Version; // null: not written
    // Null writes no field and counts as no SBR for the parser; "Yes" is what turns the parser's
    // flag on.
    const char16_t* Sbr;
    const char16_t* Ps;
};
constexpr Aac_Profile_Row Aac_Profiles[] = {
    {u"A_AAC/MPEG2/MAIN", u"Main", 1, u"Version 2", nullptr, nullptr},
    {u"A_AAC/MPEG2/LC", u"LC", 2, u"Version 2", u"No", nullptr},
    {u"A_AAC/MPEG2/LC/SBR", u"HE-AAC / LC", 2, u"Version 2", u"Yes", nullptr},
    {u"A_AAC/MPEG2/SSR", u"SSR", 3, u"Version 2", nullptr, nullptr},
    {u"A_AAC/MPEG4/MAIN", u"Main", 1, u"Version 4", nullptr, nullptr},
    {u"A_AAC/MPEG4/LC", u"LC", 2, u"Version 4", u"No", nullptr},
    {u"A_AAC/MPEG4/LC/SBR", u"HE-AAC / LC", 2, u"Version 4", u"Yes", u"No"},
    {u"A_AAC/MPEG4/LC/SBR/PS", u"HE-AACv2 / HE-AAC / LC", 2, u"Version 4", u"Yes", u"Yes"},
    {u"A_AAC/MPEG4/SSR", u"SSR", 3, u"Version 4", nullptr, nullptr},
    {u"A_AAC/MPEG4/LTP", u"LTP", 4, u"Version 4", nullptr, nullptr},
};

// Case-sensitive. A text equal to the prefix counts, a shorter one does not: "A_AAC" does not
// start with "A_AAC/".
bool Starts_With(const WideText& text, std::u16string_view prefix)
{
    return text.size() >= prefix.size() && std::u16string_view(text).substr(0, prefix.size()) == prefix;
}

} // namespace

// ---- TrackEntry -------------------------------------------------------------------------

void File_Mk::Open_Track_Entry()
{
    // The members reset here collect values until the track's number, type and codec id are all
    // known. Without the reset, a track lacking one of these elements would take over the value of
    // the track before it.
    Codec_Id.clear();
    Codec_Id_Family = CodecId_Matroska;
    // All_Ones stands for "not read yet" in type and number; Setup_Codec waits while either holds
    // it.
    Track_Type = All_Ones;
    Track_Number = All_Ones;
    Display_Width = 0;
    Display_Height = 0;
    Avg_Bytes_Per_Sec = 0;
    Forget_Last_Stream(); // no current stream: fields wait in the pending list
    // Matroska's default for a track without a Language element; Read_Language puts the real one
    // when it is there.
    Put_Field_Named(Stream_None, 0, "Language", u"eng");
    // The number of track records held at this moment, so the first entry of a file gets 0.
    Put_Field_Named(Stream_None, 0, "StreamOrder", WideText::Text_Of_U64(Tracks.size()));
}

// Catches up on what was read before the number was known: the link to the stream, the display
// aspect and the byte rate are copied into the track record here.
void File_Mk::Read_Track_Number()
{
    const std::uint64_t value = Read_Unsigned();
    Track_Number = value;
    if (!Sound())
        return;
    Put_Field_Named(Last_Kind, Position_Of(Last_Position), "ID", WideText::Text_Of_U64(value));
    Mk_TrackRecord& track = Current_Track();
    // If the type came first, its stream exists already and is linked here. If not,
    // Read_Track_Type makes the link later.
    if (Last_Kind != Stream_None) {
        track.Stream_Kind = Last_Kind;
        track.Stream_Pos = Last_Position;
    }
    // Sizes read before the number had no record to go to. 1920 by 1080 gives about 1.778; the
    // test for zero also keeps the division valid.
    if (Display_Width != 0 && Display_Height != 0)
        track.Display_Aspect = float(Display_Width) / float(Display_Height);
    if (Avg_Bytes_Per_Sec != 0)
        track.Avg_Bytes_Per_Sec = Avg_Bytes_Per_Sec;
    // Number, type and codec id each call this pair, so the setup happens with whichever comes
    // last. The replay follows the setup because the setup is what creates the parser.
    Setup_Codec();
    Replay_Codec_Private();
}

void File_Mk::Read_Track_Type()
{
    const std::uint64_t value = Read_Unsigned();
    if (!Sound())
        return;
    Track_Type = value;
    // Matroska numbers video 1, audio 2 and subtitles 17. Other types make no stream, so Last_Kind
    // stays at the Stream_None left by Open_Track_Entry.
    const StreamCategory kind = value == 1 ? Stream_Video : value == 2 ? Stream_Audio : value == 17 ? Stream_Text : Stream_None;
    if (kind != Stream_None)
        Create_Stream(kind);
    // The record is touched only once the number is known; before that, Read_Track_Number does the
    // linking.
    if (Track_Number != All_Ones && Last_Kind != Stream_None) {
        Mk_TrackRecord& track = Current_Track();
        track.Stream_Kind = Last_Kind;
        track.Stream_Pos = Last_Position;
    }
    Setup_Codec();
    Replay_Codec_Private();
}

// Read_Tag_String looks for this field to find the stream a tag is aimed at, so both have to write
// the number as text in the same way.
void File_Mk::Read_Track_Uid()
{
    const std::uint64_t value = Read_Unsigned();
    if (Sound())
        Put_Field_Named(Last_Kind, Position_Of(Last_Position), "UniqueID", WideText::Text_Of_U64(value));
}

void File_Mk::Read_Flag_Default()
{
    const std::uint64_t value = Read_Unsigned();
    if (Sound())
        Current_Track().Flag_Default = value != 0;
}

void File_Mk::Read_Flag_Forced()
{
    const std::uint64_t value = Read_Unsigned();
    if (Sound())
        Current_Track().Flag_Forced = value != 0;
}

void File_Mk::Read_Default_Duration()
{
    const std::uint64_t value = Read_Unsigned();
    if (Sound())
        Current_Track().Default_Duration = value;
}

void File_Mk::Read_Name()
{
    const WideText text = Read_Utf8();
    if (Sound())
        Put_Field_Named(Last_Kind, Position_Of(Last_Position), "Title", text);
}

void File_Mk::Read_Language()
{
    const WideText text = Read_Local_Text();
    if (Sound())
        Put_Field_Named(Last_Kind, Position_Of(Last_Position), "Language", text, true);
}

void File_Mk::Read_Codec_Id()
{
    const WideText text = Read_Local_Text();
    if (!Sound())
        return;
    // Setup_Codec empties this again once it has dealt with the track, so a non-empty value means
    // that a setup is still due.
    Codec_Id = text;
    Setup_Codec();
    Replay_Codec_Private();
}

// ---- Video and Audio ----------------------------------------------------------------------

void File_Mk::Open_Video()
{
    // The pixel readers fill a display size only while it is zero, so a second Video list starts
    // afresh.
    Display_Width = 0;
    Display_Height = 0;
}

void File_Mk::Read_Pixel_Width()
{
    const std::uint64_t value = Read_Unsigned();
    if (!Sound())
        return;
    Put_Field_Named(Last_Kind, Position_Of(Last_Position), "Width", WideText::Text_Of_U64(value), true);
    // The pixel width stands in for the display width until one is given. Pixel 720 and display
    // 1024 end as 1024 in either order: the later DisplayWidth overwrites 720, and an earlier one
    // is not zero, so it stays.
    if (Display_Width == 0)
        Display_Width = value;
}

void File_Mk::Read_Pixel_Height()
{
    const std::uint64_t value = Read_Unsigned();
    if (!Sound())
        return;
    Put_Field_Named(Last_Kind, Position_Of(Last_Position), "Height", WideText::Text_Of_U64(value), true);
    // Same rule as for the width: a display height already read is kept.
    if (Display_Height == 0)
        Display_Height = value;
}

void File_Mk::Read_Display_Width()
{
    const std::uint64_t value = Read_Unsigned();
    if (!Sound())
        return;
    Display_Width = value;
    // Needs both sizes and a known track number. If the number is still to come, Read_Track_Number
    // computes the aspect from the stored sizes. Width 1024 with height 576 gives about 1.778.
    if (Track_Number != All_Ones && value != 0 && Display_Height != 0)
        Current_Track().Display_Aspect = float(value) / float(Display_Height);
}

void File_Mk::Read_Display_Height()
{
    const std::uint64_t value = Read_Unsigned();
    if (!Sound())
        return;
    Display_Height = value;
    // Covers the case where the height is the last of the two sizes to arrive.
    if (Track_Number != All_Ones && value != 0 && Display_Width != 0)
        Current_Track().Display_Aspect = float(Display_Width) / float(value);
}

void File_Mk::Read_Stereo_Mode()
{
    const std::uint64_t value = Read_Unsigned();
    if (!Sound())
        return;
    const std::uint32_t position = Position_Of(Last_Position);
    Put_Field_Named(Last_Kind, position, "MultiView_Count", u"2");
    // The document version chooses the table, so the EBML header must have been read before. Value
    // 1 is "Right Eye" in version 2 and "Side by Side (left eye first)" otherwise.
    Put_Field_Named(Last_Kind, position, "MultiView_Layout",
                    Doc_Type_Version == 2 ? Name_Of(StereoMode_Name_Legacy, value) : Name_Of(StereoMode_Name, value));
}

void File_Mk::Read_Frame_Rate()
{
    const double value = Read_Float();
    if (Sound())
        Current_Track().Frame_Rate = value;
}

void File_Mk::Read_Sampling_Frequency()
{
    const double value = Read_Float();
    if (!Sound())
        return;
    const std::uint32_t position = Position_Of(Last_Position);
    // Written without decimals: 44100.0 becomes "44100".
    Put_Field_Named(Last_Kind, position, "SamplingRate", WideText::Text_Of_F64(value, 0), true);
    // The id is taken from the stream's field because Setup_Codec clears Codec_Id when it is done.
    if (!Starts_With(Read_Field_Named(Last_Kind, position, "CodecID"), u"A_AAC/"))
        return;
    Mk_TrackRecord& track = Current_Track();
    const Mk_Codec_Row& row = Mk_Codec_Row_Slot(track.Codec);
    // Reached when the rate comes after the codec setup. If it comes before, there is no parser
    // yet, and Setup_Aac_Profile picks the rate up from the SamplingRate field.
    if (track.Parser && row.Aac_Config_Fill)
        row.Aac_Config_Fill(*track.Parser, 255, Round_Half_Up(value), false, false);
}

void File_Mk::Read_Output_Sampling_Frequency()
{
    const double value = Read_Float();
    // Goes to the same field as SamplingFrequency, but the AAC parser is not told of this rate.
    if (Sound())
        Put_Field_Named(Last_Kind, Position_Of(Last_Position), "SamplingRate", WideText::Text_Of_F64(value, 0), true);
}

void File_Mk::Read_Channels()
{
    const std::uint64_t value = Read_Unsigned();
    if (Sound())
        Put_Field_Named(Last_Kind, Position_Of(Last_Position), "Channel(s)", WideText::Text_Of_U64(value), true);
}

void File_Mk::Read_Bit_Depth()
{
    const std::uint64_t value = Read_Unsigned();
    if (Sound())
        Put_Field_Named(Last_Kind, Position_Of(Last_Position), "BitDepth", WideText::Text_Of_U64(value), true);
}

// ---- Content encoding ---------------------------------------------------------------------

void File_Mk::Open_Content_Compression()
{
    Current_Track().Compression = 0; // zlib unless ContentCompAlgo says otherwise
    Put_Field_Named(Last_Kind, Position_Of(Last_Position), "MuxingMode", u"zlib", true);
}

void File_Mk::Read_Content_Comp_Algo()
{
    const std::uint64_t value = Read_Unsigned();
    if (!Sound())
        return;
    // The raw number is kept even if it has no name.
    Current_Track().Compression = value;
    const std::size_t names = sizeof Compression_Names / sizeof Compression_Names[0];
    // Values from 4 upwards give an empty text, not "Unknown" as the stereo tables do.
    Put_Field_Named(Last_Kind, Position_Of(Last_Position), "MuxingMode", value < names ? Compression_Names[value] : u"",
                    true);
}

void File_Mk::Read_Content_Comp_Settings()
{
    // What is left of the element after the bytes already consumed; saturating keeps it at 0
    // instead of wrapping.
    const std::uint64_t size = Sat_Sub(Element_Length, Element_Cursor);
    // Taken before Pass_Bytes, which moves the cursor this address is computed from.
    const std::uint8_t* bytes = Buffer + Parse_Offset + Element_Cursor;
    Pass_Bytes(size);
    // The bytes are copied into the record, so they do not depend on the input buffer after this
    // call.
    if (Sound())
        Current_Track().Strip_Header.assign(bytes, bytes + size);
}

// ---- Codec setup ----------------------------------------------------------------------------

void File_Mk::Setup_Codec()
{
    // Called after each of the three elements; returns until the last one is there.
    if (Track_Type == All_Ones || Track_Number == All_Ones || Codec_Id.empty())
        return;
    Mk_TrackRecord& track = Current_Track();
    // A track gets one parser. A repeated element must not replace one that already holds state.
    if (track.Parser)
        return;
    const StreamCategory kind = Last_Kind;
    const std::uint32_t position = Position_Of(Last_Position);
    if (kind == Stream_None) {
        // No stream to describe (buttons, or a type not known): nothing to analyse.
        Codec_Id.clear();
        return;
    }
    // Skipped when the stream already has a CodecID, so an id filled in earlier is not
    // overwritten.
    if (Read_Field_Named(kind, position, "CodecID").empty()) {
        Expand_Codec_Id(kind, position, CodecId_Matroska, Codec_Id);
        Put_Field_Named(kind, position, "Codec", Codec_Id);
    }
    // The family tells which naming scheme the id belongs to. Open_Track_Entry starts each track
    // with the Matroska scheme.
    const WideText& format = Global_Options().Lookup_CodecId(Codec_Id_Family, kind, Codec_Id, 1);

    const Setup_Row* chosen = nullptr;
    for (const Setup_Row& row : Setup_Rows) {
        const bool match = row.How == Match::Format     ? format == row.Text
                           : row.How == Match::Codec_Id ? Codec_Id == row.Text
                                                        : Starts_With(Codec_Id, row.Text);
        if (match) {
            chosen = &row;
            break;
        }
    }
    if (chosen && chosen->Codec != Mk_Codec::Count) {
        Mk_Codec_Settings settings;
        settings.Kind = kind;
        settings.Whole_Frames = chosen->Whole_Frames;
        // AVC under a native Matroska id is stored with a length before each NAL unit; under
        // another id family this stays off.
        settings.Avc_Length_Prefixed = chosen->Codec == Mk_Codec::Avc && Codec_Id_Family == CodecId_Matroska;
        settings.Aac_Mode = chosen->Aac_Mode;
        if (chosen->Rm_Kind != 0)
            settings.Rm_Codec_Private_Kind = chosen->Rm_Kind;
        settings.Codec_Id = Codec_Id;
        track.Parser.reset(Make_Mk_Codec_Parser(chosen->Codec, settings));
        track.Codec = chosen->Codec;
        // The factory's result is tested for null here and below, so a codec without a parser
        // leaves the track described by its container fields alone.
        if (track.Parser && chosen->Frame_Budget != 0)
            track.Parser->Frame_Budget = chosen->Frame_Budget;
        // Has to come after the parser is created, which it configures, and before Codec_Id is
        // cleared, which it reads. The plain "A_AAC" id matches by Codec_Id and carries no profile
        // to set.
        if (chosen->Codec == Mk_Codec::Aac && chosen->How == Match::Codec_Id_Prefix)
            Setup_Aac_Profile();
    }
    if (track.Parser) {
        // The child's stream id is the track number.
        const std::uint64_t element_id = Element_Id;
        // Swapped only for the duration of the call and then restored, because the element now
        // being read still goes by its own id.
        Element_Id = Track_Number;
        Feed_Start_Child(track.Parser.get(), this, Input_Size);
        Element_Id = element_id;
    }
    // Marks the setup as done also when no parser was made, so a later call returns at the first
    // test.
    Codec_Id.clear();
}

// Turns the profile in the codec id into stream fields and a parser configuration.
// "A_AAC/MPEG4/LC/SBR" gives profile "HE-AAC / LC", version 4, SBR "Yes" and PS "No", and calls
// the parser with object type 2, SBR on and PS off.
void File_Mk::Setup_Aac_Profile()
{
    const std::uint32_t position = Position_Of(Last_Position);
    // Stays null for an id not in the table: the profile is then put as empty text, no other
    // profile field is written, and the parser gets object type 0 with both flags off.
    const Aac_Profile_Row* profile = nullptr;
    for (const Aac_Profile_Row& row : Aac_Profiles)
        if (Codec_Id == row.Codec_Id)
            profile = &row;
    Put_Field_Named(Stream_Audio, position, "Format_Profile", profile ? profile->Profile : u"");
    if (profile && profile->Version)
        Put_Field_Named(Stream_Audio, position, "Format_Version", profile->Version);
    if (profile && profile->Sbr)
        Put_Field_Named(Stream_Audio, position, "Format_Settings_SBR", profile->Sbr);
    if (profile && profile->Ps)
        Put_Field_Named(Stream_Audio, position, "Format_Settings_PS", profile->Ps);
    // Uses the rate read so far. One that arrives later is passed on by Read_Sampling_Frequency.
    const std::uint64_t sampling_rate = Read_Field_Named(Stream_Audio, position, "SamplingRate").Parse_U64();
    Mk_TrackRecord& track = Current_Track();
    const Mk_Codec_Row& row = Mk_Codec_Row_Slot(Mk_Codec::Aac);
    // The null tests come first because a text must not be built from a null pointer.
    const bool sbr = profile && profile->Sbr && WideText(profile->Sbr) == u"Yes";
    const bool ps = profile && profile->Ps && WideText(profile->Ps) == u"Yes";
    if (track.Parser && row.Aac_Config_Fill)
        row.Aac_Config_Fill(*track.Parser, profile ? profile->Object_Type : 0, sampling_rate, sbr, ps);
}

} // namespace QuorvintaLib
