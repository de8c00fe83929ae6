// File_Mpeg4: the track atom, the edit list (ISO/IEC 14496-12 8.6.6), the handler
// reference (8.4.3) that gives a track its stream, the media header (8.4.2), and the
// QuickTime input map and referenced-file alias.
#include "parsers/mpeg4/File_Mpeg4.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "parsers/mpeg4/File_Mpeg4_Names.h"

namespace QuorvintaLib {

namespace {

// The stream a handler type makes, when the stream created last is not of that kind.
struct Handler_Row {
    std::uint32_t Type;
    StreamCategory Kind;
};
constexpr Handler_Row Handler_Streams[] = {
    {Code4("vide"), Stream_Video}, {Code4("soun"), Stream_Audio}, {Code4("clcp"), Stream_Text},
    {Code4("text"), Stream_Text},  {Code4("sbtl"), Stream_Text},  {Code4("subp"), Stream_Text},
};

// Writers put their own name or the handler's kind in the name; neither is a title.
bool Is_Generic_Handler_Name(const WideText& name)
{
    for (const char16_t* word : {u"Handler", u"vide", u"soun"})
        if (name.find(word) != WideText::npos)
            return true;
    return false;
}

} // namespace

void File_Mpeg4::Put_Duration(StreamCategory kind, std::uint32_t position, std::int64_t milliseconds, bool replace)
{
    Put_Field_Named(kind, position, "Duration", WideText::Text_Of_S64(milliseconds), replace);
}

void File_Mpeg4::Read_Track()
{
    if (!Current_Element_Is_Sound())
        return;
    // Until its handler atom creates the track's stream, the fields of the track wait.
    Forget_Last_Stream();
    tkhd_Width = 0;
    tkhd_Height = 0;
    tkhd_DisplayAspectRatio = 0;
    tkhd_Rotation = 0;
    moov_trak_tkhd_TrackID = No_Track;
    Create_Stream(Stream_None);
    Erase_Track(No_Track);
    Put_Field_Named(Stream_None, 0xFFFFFFFF, "StreamOrder", WideText::Text_Of_U64(Tracks.size()));
}

void File_Mpeg4::Read_Edit_List()
{
    std::uint8_t version;
    std::uint32_t flags, count;
    Take_U8(version);
    Take_U24_BE(flags);
    Take_U32_BE(count);
    if (!Current_Element_Is_Sound())
        return;
    // Version 1 has 64-bit segment durations and media times.
    const std::uint64_t entry_size = version == 1 ? 20 : 12;
    Mpeg4_Track& track = Track_Of_Header();
    for (std::uint32_t i = 0; i < count; ++i) {
        if (Element_Length - Element_Cursor < entry_size) {
            // More entries announced than the atom holds: only those read are kept.
            Distrust_Current_Element();
            return;
        }
        Mpeg4_Edit edit;
        if (version == 1) {
            Take_U64_BE(edit.Duration);
            Take_U64_BE(edit.Delay); // -1: an empty edit
        } else {
            std::uint32_t duration, media_time;
            Take_U32_BE(duration);
            Take_U32_BE(media_time);
            edit.Duration = duration;
            edit.Delay = media_time == 0xFFFFFFFF ? All_Ones : media_time;
        }
        Take_U32_BE(edit.Rate);
        track.Edit_List.push_back(edit);
    }
}

void File_Mpeg4::Read_Handler()
{
    std::uint8_t version;
    std::uint32_t flags, component_type, handler_type, manufacturer, component_flags, component_mask;
    Take_U8(version);
    Take_U24_BE(flags);
    Take_U32_BE(component_type);
    Take_U32_BE(handler_type);
    Take_U32_BE(manufacturer);
    Take_U32_BE(component_flags);
    Take_U32_BE(component_mask);

    WideText name;
    if (Element_Cursor < Element_Length) {
        const std::uint64_t left = Element_Length - Element_Cursor;
        std::uint8_t count;
        Look_U8(count);
        if (std::uint64_t(count) + 1 == left) {
            // A QuickTime counted string.
            Pass_Bytes(1);
            Take_Text_Local(count, name);
        } else {
            // A zero-terminated UTF-8 string (ISO/IEC 14496-12); some writers use the
            // local code page.
            std::string bytes;
            Take_Bytes_Narrow(left, bytes);
            name.Decode_Utf8(bytes.c_str());
            if (name.empty())
                name.Decode_Local(bytes.c_str());
        }
    }
    if (Is_Generic_Handler_Name(name))
        name.clear();

    if (!Current_Element_Is_Sound())
        return;
    Put_Field_Named(Last_Kind, Last_Stream_Position(), "Title", name);
    for (const Handler_Row& row : Handler_Streams) {
        if (row.Type != handler_type || Last_Stream_Is(row.Kind))
            continue;
        Create_Stream(row.Kind);
        if (handler_type == Code4("sbtl")) {
            Put_Field_Named(Stream_Text, Last_Stream_Position(), "MuxingMode", u"sbtl");
        } else if (handler_type == Code4("subp")) {
            Expand_Codec_Id(Stream_Text, Last_Stream_Position(), CodecId_Mpeg4, u"subp");
            Put_Field_Named(Stream_Text, Last_Stream_Position(), "Codec", u"subp");
        }
    }
    if (handler_type == Code4("MPEG"))
        mdat_MustParse = true;

    if (manufacturer != 0) {
        if (Vendor == 0)
            Vendor = manufacturer;
        else if (Vendor != manufacturer)
            Vendor = 0xFFFFFFFF; // handlers of different vendors
    }
    Mpeg4_Track& track = Track_Of_Header();
    track.StreamKind = Last_Kind;
    track.StreamPos = Last_Position >= 0 ? std::uint32_t(Last_Position) : 0;
}

void File_Mpeg4::Read_Media_Header()
{
    std::uint8_t version;
    std::uint32_t flags, time_scale;
    std::uint64_t creation, modification, duration;
    std::uint16_t language, quality;
    Take_U8(version);
    Take_U24_BE(flags);
    Take_Versioned(version, creation);
    Take_Versioned(version, modification);
    Take_U32_BE(time_scale);
    Take_Versioned(version, duration);
    Take_U16_BE(language);
    Take_U16_BE(quality);
    if (!Current_Element_Is_Sound())
        return;

    Put_Field_Named(Last_Kind, Last_Stream_Position(), "Language", Mpeg4_Language_Text(language));
    Mpeg4_Track& track = Track_Of_Header();
    track.mdhd_Duration = duration;
    track.mdhd_TimeScale = time_scale;

    // A track header whose duration is the media duration in another time scale (some
    // writers give it in the media's): brought to the movie's, within 1%.
    const double media = double(duration);
    const double header = double(track.tkhd_Duration);
    if (media * 0.99 <= header * 1.01 && media * 1.01 >= header * 0.99 && time_scale != 0
        && time_scale != mvhd_TimeScale && mvhd_TimeScale != 0) {
        track.tkhd_Duration = Round_Half_Up(header / (double(time_scale) / double(mvhd_TimeScale)));
        Erase_Field_Named(Last_Kind, Last_Stream_Position(), "Duration_Source");
        const std::uint64_t ms = Round_Half_Up(double(track.tkhd_Duration) * 1000 / double(mvhd_TimeScale));
        Put_Duration(StreamCategory(Last_Kind), Last_Stream_Position(), std::int64_t(std::min<std::uint64_t>(ms, INT64_MAX)),
                     true);
    }
}

void File_Mpeg4::Read_Input_Map_Entry() { Pass_Bytes(12); } // atom ID, reserved, child count, reserved

void File_Mpeg4::Read_Input_Map_Type()
{
    Pass_Bytes(12);
    Pass_Bytes_Strict(4);
}

void File_Mpeg4::Read_Reference_Url_Alias()
{
    Pass_Bytes(12);
    WideText name;
    Take_Text_Local(Element_Length - std::min(Element_Cursor, Element_Length), name);
    if (Current_Element_Is_Sound())
        Track_Of_Header().File_Name = name;
}

} // namespace QuorvintaLib
