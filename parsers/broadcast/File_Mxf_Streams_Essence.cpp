// File_Mxf: the streams of one track's essence. Its sub-parser is concluded and its
// streams are copied into streams of this parser; what only the container knows is
// added: the delays of the material time code and of the system items, the track ID,
// the track name, the language of the descriptive metadata and the stream size.
#include "parsers/broadcast/File_Mxf.h"

namespace QuorvintaLib {

namespace {

WideText Decimal(std::uint64_t value) { return WideText::Text_Of_U64(value); }

} // namespace

void File_Mxf::Write_Container_Delay(StreamCategory kind, std::uint32_t position, bool replace_source)
{
    if (kind != Stream_Video && kind != Stream_Audio && kind != Stream_Text)
        return;
    Put_Field_Named(kind, position, "Delay", WideText::Text_Of_F64(Start_Delay * 1000, 0), true);
    Put_Field_Named(kind, position, "Delay_Source", u"Container", replace_source);
}

void File_Mxf::Write_Languages(StreamCategory kind, std::uint32_t position, const Framework_List& frameworks)
{
    for (const Unsigned128& uid : frameworks) {
        const auto found = Dms1_Frameworks.find(uid);
        if (found != Dms1_Frameworks.end())
            Put_Field_Named(kind, position, "Language", found->second.Language, true);
    }
}

void File_Mxf::Fill_Essence(std::uint32_t track_number, const Unsigned128& track_uid)
{
    const auto found = Essences.find(track_number);
    if (found == Essences.end() || found->second.Stream_Finish_Done || !found->second.Parser)
        return;
    Essence& essence = found->second;
    const Parser_Ptr held = essence.Parser; // kept alive whatever the records do meanwhile
    File__Analyze* parser = held.get();

    const auto track_found = Tracks.find(track_uid);
    const Track* track = track_found != Tracks.end() ? &track_found->second : nullptr;
    Framework_List frameworks;
    if (track && track->TrackID != 0xFFFFFFFF) {
        const auto listed = Walk_Frameworks_By_Track.find(track->TrackID);
        if (listed != Walk_Frameworks_By_Track.end())
            frameworks = listed->second;
    }

    if (Parse_Speed <= 1.0f) {
        parser->Populate_Streams();
        parser->Reset_Position();
    }
    Conclude_Child(this, parser);

    // The stream: of the first kind the sub-parser describes, else of the essence's, else
    // of its descriptor's.
    Last_Kind = Stream_None;
    Last_Position = -1;
    StreamCategory kind = essence.StreamKind;
    if (parser->Count_Items(Stream_Video) > 0)
        kind = Stream_Video;
    else if (parser->Count_Items(Stream_Audio) > 0)
        kind = Stream_Audio;
    else if (parser->Count_Items(Stream_Text) > 0)
        kind = Stream_Text;
    else if (kind == Stream_None) {
        const Descriptor* descriptor = Descriptor_Linked_To(essence.TrackID);
        if (!descriptor || descriptor->StreamKind == Stream_None)
            return; // no stream: another track of the same number may try again
        kind = descriptor->StreamKind;
    }
    const std::int32_t created = Create_Stream(kind);
    if (created < 0 || Last_Kind != kind)
        return;
    const std::uint32_t position = std::uint32_t(created);
    if (Descriptor* descriptor = Descriptor_Linked_To(essence.TrackID))
        if (descriptor->StreamKind != Stream_None)
            descriptor->StreamPos = created;

    for (const auto& [name, value] : essence.Infos)
        Put_Field_Named(kind, position, name.c_str(), value, true);
    if (Material_Time_Code_Known())
        Write_Container_Delay(kind, position, false);
    if (SDTI_Start_Ms != -1)
        Put_Field_Named(kind, position, "Delay_SDTI", WideText::Text_Of_S64(SDTI_Start_Ms));
    if (SystemScheme1_Start_Ms != -1)
        Put_Field_Named(kind, position, "Delay_SystemScheme1", WideText::Text_Of_S64(SystemScheme1_Start_Ms));

    // Whether this parser named the stream itself: the sub-parser's own IDs are prefixed
    // with the track's, a pair's group ID is not.
    bool named_here = !Read_Field_Named(kind, position, "ID").empty();
    const bool grouped = parser->Read_Field_Named(Stream_General, 0, "Format") == u"ChannelGrouping"
                         && parser->Count_Items(Stream_Audio) > 0;
    if (grouped && Merge_Channel_Pair(track_number, essence, frameworks)) {
        named_here = Last_Kind != Stream_None && Last_Position >= 0
                     && !Read_Field_Named(Last_Kind, std::uint32_t(Last_Position), "ID").empty();
    } else {
        const std::uint32_t count = parser->Count_Items(kind);
        if (count > 0)
            Absorb_Parser_Stream(0, parser, kind, position);
        Write_Languages(kind, position, frameworks);
        for (std::uint32_t j = 1; j < count; ++j) {
            const std::int32_t further = Create_Stream(kind);
            if (further >= 0)
                Absorb_Parser_Stream(j, parser, kind, std::uint32_t(further));
        }
    }

    Fill_Essence_Id(parser, track_number, track_uid, named_here);

    if (Last_Kind == Stream_Video && Last_Position >= 0) {
        const std::uint32_t video_position = Essence_Video_Position(essence, std::uint32_t(Last_Position));
        if (Read_Field_Named(Stream_Video, std::uint32_t(Last_Position), "Format") == u"DV") {
            Fill_Dv_Audio(parser, video_position);
            Last_Kind = Stream_Video;
            Last_Position = std::int32_t(video_position);
        }
        if (parser->Count_Items(Stream_Text) > 0) {
            Fill_Caption_Streams(parser, track, frameworks);
            Last_Kind = Stream_Video;
            Last_Position = std::int32_t(video_position);
        }
    }

    if (Last_Kind != Stream_None && Last_Position >= 0
        && Count_Items(Stream_Audio) + Count_Items(Stream_Video) == 1 && essence.Stream_Size != All_Ones)
        Put_Field_Named(Last_Kind, std::uint32_t(Last_Position), "StreamSize", Decimal(essence.Stream_Size));
    // A constant-size index gives every edit unit one size, and so every element of the
    // unit (SMPTE 377M): the essence is its element's length times the edit units, a size
    // known exactly however little of the body was read.
    const std::uint64_t units = Constant_Size_Index() ? Edit_Units_Of_Track(track) : 0;
    if (Last_Kind != Stream_None && Last_Position >= 0 && !grouped && !essence.Element_Sizes_Differ && essence.Element_Size != All_Ones && essence.Element_Size != 0 && units != 0
        && Sat_Mul(essence.Element_Size, units) != All_Ones)
        Put_Field_Named(Last_Kind, std::uint32_t(Last_Position), "StreamSize",
                        Decimal(Sat_Mul(essence.Element_Size, units)), true);
    essence.Stream_Finish_Done = true;
}

void File_Mxf::Fill_Essence_Id(File__Analyze* parser, std::uint32_t track_number, const Unsigned128& track_uid,
                               bool named_here)
{
    if (Last_Kind == Stream_None || Last_Position < 0)
        return;
    const StreamCategory kind = Last_Kind;
    const std::uint32_t last = std::uint32_t(Last_Position);
    if (named_here && kind != Stream_Text)
        return;

    // The track's TrackID (a package that lists the track names the same record), else
    // the track number with its hexadecimal form.
    const auto track_found = Tracks.find(track_uid);
    const Track* track = track_found != Tracks.end() ? &track_found->second : nullptr;
    WideText id;
    WideText id_text;
    if (track && track->TrackID != 0xFFFFFFFF) {
        id = Decimal(track->TrackID);
    } else {
        id = Decimal(track_number);
        id_text = WideText::Text_Of_U32(track_number, 16);
        id_text.Uppercase_In_Place();
    }

    // Every stream the sub-parser gave of this kind, the last one created last.
    const std::uint32_t count = parser->Count_Items(kind);
    const std::uint32_t span = count > 0 ? count - 1 : 0;
    for (std::uint32_t p = last >= span ? last - span : 0; p <= last; ++p) {
        const WideText previous = Read_Field_Named(kind, p, "ID");
        Put_Field_Named(kind, p, "ID", previous.empty() ? id : id + u"-" + previous, true);
        if (!id_text.empty())
            Put_Field_Named(kind, p, "ID/String", id_text, true);
        if (track && !track->TrackName.empty())
            Put_Field_Named(kind, p, "Title", track->TrackName);
    }
}

} // namespace QuorvintaLib
