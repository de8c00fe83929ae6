// File_Gxf: the streams built from the tracks when parsing ends.
#include "parsers/broadcast/File_Gxf.h"

#include <vector>

#include "config/Options_PerFile.h"
#include "parsers/broadcast/File_Gxf_TimeCode.h"

namespace QuorvintaLib {

namespace {


// Removes `suffix` when its first occurrence in `name` ends it.
bool Remove_Final_Suffix(WideText& name, std::u16string_view suffix)
{
    // find gives the first occurrence, so a name that repeats the suffix is left whole: in
    // "clip.M0.M0" it returns 4, and 4 + 3 is not the length 10.
    const std::size_t at = name.find(suffix);
    if (at == WideText::npos || at + suffix.size() != name.size())
        return false;
    name.erase(at);
    return true;
}

} // namespace

// Works in two passes over the tracks and then completes the first video stream. Names are trimmed
// and mono tracks merged for the whole list before any stream is built, because Fill_Track_Streams
// skips tracks that a merge has marked and may take a title from the track after the one it fills.
void File_Gxf::On_Conclude()
{
    // The loops here and in Merge_Mono_Tracks index Tracks up to Track_Count, so both sizes have
    // to agree.
    if (Tracks.size() != Track_Count)
        return;
    const bool merge_mono = Config && Config->Read_Audio_MergeMonoStreams();
    for (std::uint8_t i = 0; i < Track_Count; ++i) {
        Gxf_Track& track = Tracks[i];
        if (Gxf_Is_Video_Type(track.Media_Type)) {
            // The server's media file names end in .M0 (MPEG) or .H0; the stream is
            // named without it.
            if (!Remove_Final_Suffix(track.Media_File_Name, u".M0"))
                Remove_Final_Suffix(track.Media_File_Name, u".H0");
        } else if (Gxf_Is_Audio_Type(track.Media_Type) && merge_mono) {
            Merge_Mono_Tracks(i);
        }
    }

    for (std::uint8_t i = 0; i < Track_Count; ++i)
        Fill_Track_Streams(Tracks[i], i);

    if (!First_Field_Known || !Last_Field_Known || Material_Last_Field <= Material_First_Field
        || Count_Items(Stream_Video) == 0)
        return;
    // Both end fields count, hence the + 1, and a field left over from a whole frame is dropped.
    // Fields 0 to 499 at 2 per frame give 500 / 2 = 250 frames, which at a rate of 25 is a
    // Duration of 10000 ms.
    const std::uint64_t frames =
        (std::uint64_t(Material_Last_Field) - Material_First_Field + 1) / Video_Fields_Per_Frame;
    Put_Field_Named(Stream_Video, 0, "FrameCount", WideText::Text_Of_U64(frames));
    const double rate = Gxf_Frame_Rate(Tracks[0].Frame_Rate_Code);
    if (rate != 0)
        Put_Field_Named(Stream_Video, 0, "Duration", WideText::Text_Of_F64(double(frames) / rate * 1000, 0));
    if (Read_Field_Named(Stream_Video, 0, "Format") == u"MPEG Video") {
        const WideText nominal = Read_Field_Named(Stream_Video, 0, "BitRate_Nominal");
        if (!nominal.empty())
            Put_Field_Named(Stream_Video, 0, "BitRate", nominal);
    }
}

// Makes the track named with .A0 the lead and folds later tracks with the same base name into it.
// The number in a later name must equal its distance from the lead: with "clip.A0" at track 2,
// track 4 joins only as "clip.A2". A track that does not match is passed over without ending the
// search.
void File_Gxf::Merge_Mono_Tracks(std::uint8_t track_index)
{
    Gxf_Track& track = Tracks[track_index];
    WideText base = track.Media_File_Name;
    if (!Remove_Final_Suffix(base, u".A0"))
        return;
    // The value of one of the summed fields of a track: its parser's, or, where that
    // is empty (parsers described by the media type alone), the track's own.
    const auto value_of = [](const Gxf_Track& t, const char* name) -> std::uint64_t {
        WideText value;
        if (t.Parser && t.Parser->Count_Items(Stream_Audio) > 0)
            value = t.Parser->Read_Field_Named(Stream_Audio, 0, name);
        if (value.empty()) {
            const auto found = t.Infos.find(name);
            if (found != t.Infos.end())
                value = found->second;
        }
        // All_Ones stands for "no value", which keeps a missing field apart from a real 0.
        return value.empty() ? All_Ones : value.Parse_U64();
    };
    for (std::uint8_t j = track_index + 1; j < Track_Count; ++j) {
        Gxf_Track& other = Tracks[j];
        if (other.Media_File_Name != base + u".A" + WideText::Text_Of_U32(j - track_index))
            continue;
        track.Media_File_Name = base;
        File__Analyze* parser = track.Parser.get();
        if (parser && other.Parser && parser->Count_Items(Stream_Audio) > 0)
            for (const char* name : {"Channel(s)", "BitRate"}) {
                const std::uint64_t mine = value_of(track, name), theirs = value_of(other, name);
                if (mine == All_Ones && theirs == All_Ones)
                    continue;
                // One missing side counts as 0; with both missing the field was left alone above.
                // The sum goes into the lead's parser, where value_of finds it for the next match,
                // so three one-channel tracks add up as 1 + 1 = 2, then 2 + 1 = 3.
                const std::uint64_t sum = Sat_Add(mine == All_Ones ? 0 : mine, theirs == All_Ones ? 0 : theirs);
                parser->Put_Field_Named(Stream_Audio, 0, name, WideText::Text_Of_U64(sum), true);
            }
        // This mark makes Fill_Track_Streams return early, so the merged track gets no streams of
        // its own.
        other.Media_Type = 0xFF;
    }
}

void File_Gxf::Fill_Track_Streams(Gxf_Track& track, std::uint8_t track_index)
{
    File__Analyze* parser = track.Parser.get();
    if (track.Media_Type == 0xFF || !parser || !parser->Is_Recognised())
        return;
    Forget_Last_Stream();
    if (Parse_Speed <= 1.0f) {
        parser->Populate_Streams();
        parser->Reset_Position();
    }
    Conclude_Child(this, parser);
    // A time-code track stops here, after its parser is concluded: File_Gxf_TimeCode fills a video
    // and an audio stream merely to carry its delay, and absorbing them would add streams with no
    // content behind them.
    if (Time_Code_Starts.count(track_index) || !track.Emits_Streams)
        return;

    // The container's delays: one per time-code track, else the material's first field.
    std::vector<WideText> delays;
    if (Time_Code_Starts.empty()) {
        const double rate = Gxf_Frame_Rate(Tracks[0].Frame_Rate_Code);
        // The field number is cut to whole frames before it becomes milliseconds: first field 51
        // at 2 fields per frame is frame 25, or 1000 ms at a rate of 25. Without a known rate no
        // delay is given.
        if (rate != 0)
            delays.push_back(WideText::Text_Of_F64(double(First_Field() / Video_Fields_Per_Frame) / rate * 1000, 0));
    } else {
        for (const auto& entry : Time_Code_Starts) {
            const std::int64_t start = Time_Code_Start(entry.first);
            // A negative start means that the track yielded no time code, while 0 is a valid
            // delay.
            if (start >= 0)
                delays.push_back(WideText::Text_Of_S64(start));
        }
    }
    const auto put_delays = [&](StreamCategory kind, std::uint32_t position) {
        for (const WideText& delay : delays) {
            Put_Field_Named(kind, position, "Delay", delay);
            Put_Field_Named(kind, position, "Delay_Source", u"Container");
        }
    };
    const WideText id = WideText::Text_Of_U32(track_index);

    if (parser->Count_Items(Stream_Video) > 0) {
        const std::uint32_t position = std::uint32_t(Create_Stream(Stream_Video));
        put_delays(Stream_Video, position);
        Absorb_Parser_Stream(0, parser, Stream_Video, position, true);
        Put_Field_Named(Stream_Video, position, "ID", id, true);
        Put_Field_Named(Stream_Video, position, "Title", track.Media_File_Name);
        // Its Text streams are made once, below, with their IDs, delays and titles.
        Last_Kind = Stream_Video;
        Last_Position = std::int32_t(position);
    }

    const std::uint32_t audio_count = parser->Count_Items(Stream_Audio);
    for (std::uint32_t j = 0; j < audio_count; ++j) {
        const std::uint32_t position = std::uint32_t(Create_Stream(Stream_Audio));
        put_delays(Stream_Audio, position);
        Absorb_Parser_Stream(j, parser, Stream_Audio, position, false);
        WideText ids = id;
        if (track.Paired_With_Next)
            ids += u" / " + WideText::Text_Of_U32(track_index + 1u);
        // The parser's own IDs have to be read before the puts below replace them.
        const WideText absorbed_id = Read_Field_Named(Stream_Audio, position, "ID");
        const WideText absorbed_id_text = Read_Field_Named(Stream_Audio, position, "ID/String");
        // The track number comes first, then the parser's ID if it has one: a pair on tracks 2 and
        // 3 gets "2 / 3", or "2 / 3-1" when the parser calls its stream 1.
        Put_Field_Named(Stream_Audio, position, "ID", absorbed_id.empty() ? ids : ids + u"-" + absorbed_id, true);
        Put_Field_Named(Stream_Audio, position, "ID/String",
                        absorbed_id.empty() ? ids : ids + u"-" + absorbed_id_text, true);
        Put_Field_Named(Stream_Audio, position, "Title", track.Media_File_Name);
        // A pair has two media files, so the second name is put as well; the bound matters when
        // the last track is flagged as paired.
        if (track.Paired_With_Next && track_index + 1u < Track_Count)
            Put_Field_Named(Stream_Audio, position, "Title", Tracks[track_index + 1].Media_File_Name);
        // The track's own values only fill gaps. What the parser reported, including the sums
        // written by Merge_Mono_Tracks, takes precedence.
        for (const auto& [name, value] : track.Infos)
            if (Read_Field_Named(Stream_Audio, position, name.c_str()).empty())
                Put_Field_Named(Stream_Audio, position, name.c_str(), value);
    }

    const std::uint32_t text_count = parser->Count_Items(Stream_Text);
    for (std::uint32_t j = 0; j < text_count; ++j) {
        const std::uint32_t position = std::uint32_t(Create_Stream(Stream_Text));
        Absorb_Parser_Stream(j, parser, Stream_Text, position, true);
        const WideText absorbed_id = Read_Field_Named(Stream_Text, position, "ID");
        // Text IDs start with the ancillary track's number, not with that of the track whose
        // parser found the text.
        const WideText text_id = WideText::Text_Of_U32(Ancillary_Track_Id) + u"-" + absorbed_id;
        Put_Field_Named(Stream_Text, position, "ID", text_id, true);
        Put_Field_Named(Stream_Text, position, "ID/String", text_id, true);
        // The delays come from the newest video stream, which is this track's own if it has just
        // made one above. With no video stream at all, empty values are put instead.
        const std::uint32_t video_count = Count_Items(Stream_Video);
        for (const char* name : {"Delay", "Delay_Source", "Delay_Original", "Delay_Original_Source"})
            Put_Field_Named(Stream_Text, position, name,
                            video_count ? Read_Field_Named(Stream_Video, video_count - 1, name) : WideText(), true);
        Put_Field_Named(Stream_Text, position, "Title", track.Media_File_Name);
    }
    if (text_count > 0)
        Forget_Last_Stream();
}

} // namespace QuorvintaLib
