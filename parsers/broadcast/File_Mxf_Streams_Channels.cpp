// File_Mxf: three essences that give more than one stream of their own. Two mono tracks
// joined into one channel grouping become the streams the grouping found, in place of
// the two per-track streams; DV video carries its own audio (IEC 61834), which becomes
// Audio streams of the file; captions found in a video essence become Text streams
// tied to the video.
#include "parsers/broadcast/File_Mxf.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace QuorvintaLib {

namespace {

WideText Decimal(std::uint64_t value) { return WideText::Text_Of_U64(value); }

// The first fields of every kind are bookkeeping ("Count" to "StreamOrder"), written by
// the stream tables themselves.
constexpr std::size_t First_Content_Field = 8;

} // namespace

std::uint32_t File_Mxf::Essence_Video_Position(const Essence& essence, std::uint32_t created) const
{
    // The element number, counted from 0, names the Video stream; a number that names
    // none (no element number known, or more than the streams) stands for the stream
    // made for the essence.
    const std::int64_t position = std::int64_t(essence.StreamPos) - (Element_Numbers_From_One ? 1 : 0);
    if (position < 0 || position >= std::int64_t(Count_Items(Stream_Video)))
        return created;
    return std::uint32_t(position);
}

// ---- Channel pairs -----------------------------------------------------------------------

bool File_Mxf::Merge_Channel_Pair(std::uint32_t track_number, Essence& essence, const Framework_List& frameworks)
{
    File__Analyze* parser = essence.Parser.get();
    const StreamCategory kind = Last_Kind;
    if (!parser || kind == Stream_None || kind == Stream_General || Last_Position < 0)
        return false;
    const std::uint32_t created = std::uint32_t(Last_Position);

    // The pair is the essence before this one and the two streams the two tracks made;
    // without them there is nothing to merge.
    const auto self = Essences.find(track_number);
    if (self == Essences.end() || self == Essences.begin())
        return false;
    Essence& previous = std::prev(self)->second;
    const std::int64_t pair = (essence.StreamPos_Initial & 1) ? std::int64_t(essence.StreamPos) - 1 : essence.StreamPos;
    if (pair < 0 || pair + 1 >= std::int64_t(Count_Items(kind)))
        return false;
    const std::uint32_t p = std::uint32_t(pair);

    Erase_Field_Named(kind, created, "StreamSize");
    if (kind == Stream_Audio)
        Erase_Field_Named(kind, created, "Format_Settings_Sign");
    const StreamRow kept_values = Stream_Values->Kinds[kind][created];
    StreamExtraGrid kept_extras;
    if (const StreamExtraGrid* extras = Stream_Extras ? Stream_Extras->Of(kind, created) : nullptr)
        kept_extras = *extras;

    essence.StreamPos = previous.StreamPos;
    for (auto& [uid, descriptor] : Descriptors) {
        if (descriptor.LinkedTrackID == 0xFFFFFFFF)
            continue;
        if (descriptor.LinkedTrackID == previous.TrackID)
            descriptor.StreamPos = previous.StreamPos;
        else if (descriptor.LinkedTrackID == essence.TrackID)
            descriptor.StreamPos = essence.StreamPos;
    }
    const WideText group = Decimal(previous.TrackID) + u" / " + Decimal(essence.TrackID);

    Remove_Stream(kind, p + 1);
    Remove_Stream(kind, p);
    const std::uint32_t count = parser->Count_Items(kind);
    for (std::uint32_t j = 0; j < count; ++j) {
        const std::int32_t inserted = Create_Stream(kind, p + j);
        if (inserted < 0)
            break;
        const std::uint32_t at = std::uint32_t(inserted);
        Absorb_Parser_Stream(j, parser, kind, at);
        const WideText absorbed = Read_Field_Named(kind, at, "ID");
        Put_Field_Named(kind, at, "ID", absorbed.empty() ? group : WideText(group + u"-" + absorbed), true);
        for (std::size_t field = First_Content_Field; field < kept_values.size(); ++field)
            if (!kept_values[field].empty() && Read_Field(kind, at, std::int32_t(field)).empty())
                Put_Field(kind, at, std::int32_t(field), kept_values[field]);
        for (const OrnLib::TextList& extra : kept_extras)
            if (extra.size() >= 2 && !extra[0].empty() && Read_Field_Named(kind, at, extra[0].Encode_Utf8().c_str()).empty())
                Put_Field_Named(kind, at, extra[0].Encode_Utf8().c_str(), extra[1]);
        Write_Languages(kind, at, frameworks);
    }

    // The two tracks' streams became `count`: the essences from this one on move.
    const std::int64_t shift = std::int64_t(count) - 2;
    for (auto it = self; it != Essences.end(); ++it) {
        const File__Analyze* later = it->second.Parser.get();
        if (later && later->Count_Items(Stream_Audio) > 0)
            it->second.StreamPos = std::int32_t(std::clamp<std::int64_t>(
                std::int64_t(it->second.StreamPos) + shift, std::numeric_limits<std::int32_t>::min(),
                std::numeric_limits<std::int32_t>::max()));
    }
    return true;
}

// ---- DV audio --------------------------------------------------------------------------------

void File_Mxf::Fill_Dv_Audio(File__Analyze* parser, std::uint32_t video_position)
{
    if (Read_Field_Named(Stream_General, 0, "Recorded_Date").empty())
        Put_Field_Named(Stream_General, 0, "Recorded_Date", parser->Read_Field_Named(Stream_General, 0, "Recorded_Date"));
    const WideText video_format = Read_Field_Named(Stream_Video, video_position, "Format");
    const WideText video_duration = Read_Field_Named(Stream_Video, video_position, "Duration");
    for (std::uint32_t j = 0, count = parser->Count_Items(Stream_Audio); j < count; ++j) {
        Forget_Last_Stream();
        const std::int32_t created = Create_Stream(Stream_Audio);
        parser->Enough_Seen();
        if (created < 0)
            break;
        const std::uint32_t a = std::uint32_t(created);
        if (Material_Time_Code_Known())
            Write_Container_Delay(Stream_Audio, a, true);
        Absorb_Parser_Stream(j, parser, Stream_Audio, a);
        const WideText muxing = Read_Field_Named(Stream_Audio, a, "MuxingMode");
        Put_Field_Named(Stream_Audio, a, "MuxingMode", muxing.empty() ? video_format : WideText(video_format + u" / " + muxing),
                        true);
        Put_Field_Named(Stream_Audio, a, "Duration", video_duration);
        Put_Field_Named(Stream_Audio, a, "StreamSize_Encoded", u"0");
        const std::uint32_t last_video = Count_Items(Stream_Video) - 1;
        const WideText own_id = Read_Field_Named(Stream_Audio, a, "ID");
        Put_Field_Named(Stream_Audio, a, "ID", Read_Field_Named(Stream_Video, last_video, "ID") + u"-" + own_id, true);
        Put_Field_Named(Stream_Audio, a, "ID/String",
                        Read_Field_Named(Stream_Video, last_video, "ID/String") + u"-" + own_id, true);
        Put_Field_Named(Stream_Audio, a, "Title", Read_Field_Named(Stream_Video, last_video, "Title"), true);
    }
}

// ---- Captions --------------------------------------------------------------------------------

void File_Mxf::Fill_Caption_Streams(File__Analyze* parser, const Track* track, const Framework_List& frameworks)
{
    const std::uint32_t video = std::uint32_t(Last_Position);
    const WideText video_duration = Read_Field_Named(Stream_Video, video, "Duration");
    const Descriptor* ancillary = nullptr;
    for (const auto& [uid, descriptor] : Descriptors)
        if (descriptor.Data_Kind == 7) {
            ancillary = &descriptor;
            break;
        }
    for (std::uint32_t j = 0, count = parser->Count_Items(Stream_Text); j < count; ++j) {
        Forget_Last_Stream();
        const std::int32_t created = Create_Stream(Stream_Text);
        parser->Enough_Seen();
        if (created < 0)
            break;
        const std::uint32_t t = std::uint32_t(created);
        if (Material_Time_Code_Known())
            Write_Container_Delay(Stream_Text, t, true);
        Absorb_Parser_Stream(j, parser, Stream_Text, t);
        Put_Field_Named(Stream_Text, t, "Duration", video_duration);
        const WideText own_id = Read_Field_Named(Stream_Text, t, "ID");
        if (Read_Field_Named(Stream_Text, t, "MuxingMode").find(u"Ancillary") != WideText::npos) {
            // Captions of SMPTE 436M ancillary data: named after the data track.
            if (ancillary) {
                const WideText id = Decimal(ancillary->LinkedTrackID) + u"-" + own_id;
                Put_Field_Named(Stream_Text, t, "ID", id, true);
                Put_Field_Named(Stream_Text, t, "ID/String", id, true);
                Put_Field_Named(Stream_Text, t, "Title", track ? track->TrackName : WideText(), true);
            }
        } else {
            const std::uint32_t last_video = Count_Items(Stream_Video) - 1;
            Put_Field_Named(Stream_Text, t, "ID", Read_Field_Named(Stream_Video, last_video, "ID") + u"-" + own_id, true);
            Put_Field_Named(Stream_Text, t, "ID/String",
                            Read_Field_Named(Stream_Video, last_video, "ID/String") + u"-" + own_id, true);
            Put_Field_Named(Stream_Text, t, "Title", Read_Field_Named(Stream_Video, last_video, "Title"), true);
        }
        Write_Languages(Stream_Text, t, frameworks);
    }
}

} // namespace QuorvintaLib
