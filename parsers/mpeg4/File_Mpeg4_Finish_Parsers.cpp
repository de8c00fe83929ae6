// File_Mpeg4: the finish of each track after its timing: the time code carried into the
// tracks that use it, the track parser concluded and its streams merged (channel pairs,
// Final Cut captions, DV and DVCPRO HD video, sound and captions carried in video), the
// clean aperture and pixel aspect, plain stereo QuickTime sound; and after the tracks,
// the vendor, the media type of sound-only files and the referenced files.
#include "parsers/mpeg4/File_Mpeg4.h"

#include "config/Options_PerFile.h"
#include "framework/Stream_Catalog.h"
#include "parsers/disc/File__Linked_Files.h"
#include "parsers/mpeg4/File_Mpeg4_Names.h"

namespace QuorvintaLib {

namespace {

const char16_t* Yes_No(bool value) { return value ? u"Yes" : u"No"; }

} // namespace

// Works in three steps: settles which tracks name a time code, decides whether this one applies to
// all of them, then writes its delay into the streams concerned.
void File_Mpeg4::Associate_TimeCode(std::uint32_t track_id)
{
    const Mpeg4_Track& time_code = Tracks[track_id];
    // One track naming a time code: it is every track's.
    std::size_t naming = 0;
    std::uint32_t named = No_Track;
    for (const auto& [id, track] : Tracks)
        if (track.TimeCode_TrackID != No_Track) {
            // The variable keeps the last reference met, which is unambiguous because it is used
            // only when the count is exactly one.
            ++naming;
            named = track.TimeCode_TrackID;
        }
    if (naming == 1)
        for (auto& [id, track] : Tracks)
            track.TimeCode_TrackID = named;

    // Stays true when no track names this time code. Its delay then goes to every track that has a
    // stream, not just to the ones that refer to it.
    bool to_all = true;
    for (const auto& [id, track] : Tracks)
        to_all = to_all && track.TimeCode_TrackID != track_id;
    // The delay comes from the time code track's own parser, and is empty text when that track has
    // none.
    const WideText delay =
        time_code.Parser ? time_code.Parser->Read_Field_Named(Stream_General, 0, "Delay") : WideText();
    for (const auto& [id, track] : Tracks) {
        if (track.StreamKind >= Stream_None || (!to_all && track.TimeCode_TrackID != track_id))
            continue;
        const StreamCategory kind = StreamCategory(track.StreamKind);
        if (kind == Stream_Video) {
            const Mpeg4_TimeCode_Info& info = *time_code.TimeCode;
            Put_Field_Named(kind, track.StreamPos, "Delay_Settings", WideText(u"DropFrame=") + Yes_No(info.DropFrame));
            Put_Field_Named(kind, track.StreamPos, "Delay_Settings", WideText(u"24HourMax=") + Yes_No(info.H24_Max));
            Put_Field_Named(kind, track.StreamPos, "Delay_Settings",
                            WideText(u"IsVisual=") + Yes_No(time_code.TimeCode_IsVisual));
        }
        Put_Field_Named(kind, track.StreamPos, "Delay", delay);
        Put_Field_Named(kind, track.StreamPos, "Delay_Source", u"Container");
    }
}

// Concludes the track's parser, then merges its streams into the track's. Container values that
// the merge could replace are read beforehand and put back or compared afterwards, so the order of
// the blocks matters.
void File_Mpeg4::Merge_Track_Parser(Mpeg4_Track& track)
{
    File__Analyze& parser = *track.Parser;
    if (Parse_Speed <= 1.0f) {
        parser.Populate_Streams();
        parser.Reset_Position();
    }
    Conclude_Child(this, &parser);
    // Checked only after the parser is concluded, so a track without a stream still has its parser
    // finished.
    if (track.StreamKind >= Stream_None)
        return;
    const StreamCategory kind = StreamCategory(track.StreamKind);

    if (kind == Stream_General) {
        // A parser of the whole movie (an MPEG-1 system handler): its streams go to the
        // other tracks' streams.
        for (const auto& [id, other] : Tracks)
            if (other.StreamKind != Stream_General && other.StreamKind < Stream_None)
                Absorb_Parser_Stream(0, &parser, StreamCategory(other.StreamKind), other.StreamPos, true);
        return;
    }

    WideText frame_rate, frame_rate_mode, duration, delay;
    if (kind == Stream_Video) {
        // Erasing these five fields from the parser before the merge leaves it nothing to put over
        // the picture values the track already has.
        if (Read_Field_Named(Stream_Video, 0, "CodecID/Hint") == u"DVCPRO HD")
            for (const char* field : {"FrameRate", "Width", "Height", "DisplayAspectRatio", "PixelAspectRatio"})
                parser.Erase_Field_Named(Stream_Video, 0, field);
        // These four are read before the merge because afterwards the track's stream may hold the
        // parser's values instead.
        frame_rate = Track_Field(track, "FrameRate");
        frame_rate_mode = Track_Field(track, "FrameRate_Mode");
        duration = Track_Field(track, "Duration");
        delay = Track_Field(track, "Delay");
        // With the track's width gone, the width the DV parser found is the one that remains after
        // the merge.
        if (parser.Read_Field_Named(Stream_Video, 0, "Format") == u"DV" && Track_Field(track, "Width") == u"1080")
            Erase_Field_Named(kind, track.StreamPos, "Width");
    }

    const WideText parser_format = parser.Read_Field_Named(Stream_General, 0, "Format");
    // These formats may yield several streams for one track, so the track's stream is replaced
    // instead of filled in. A channel grouping without any audio stream takes the plain merge.
    if ((parser_format == u"ChannelGrouping" && parser.Count_Items(Stream_Audio) > 0)
        || parser_format == u"Final Cut EIA-608" || parser_format == u"Final Cut CDP")
        Merge_Grouped_Streams(track, parser);
    else
        Absorb_Parser_Stream(0, &parser, kind, track.StreamPos, true);

    if (kind == Stream_Video) {
        Put_Field_Named(kind, track.StreamPos, "Duration", duration, true);
        // The container's frame rate is put back only if it had one and the merge changed it. The
        // mode goes with it, so that rate and mode come from the same source.
        if (!frame_rate.empty() && frame_rate != Track_Field(track, "FrameRate")) {
            Put_Field_Named(kind, track.StreamPos, "FrameRate", frame_rate, true);
            Put_Field_Named(kind, track.StreamPos, "FrameRate_Mode", frame_rate_mode, true);
        }
        if (!delay.empty() && delay != Track_Field(track, "Delay")) {
            // What the video carries takes the container's delay.
            for (StreamCategory carried : {Stream_Audio, Stream_Text})
                for (std::uint32_t p = 0; p < Count_Items(carried); ++p) {
                    if (Read_Field_Named(carried, p, "MuxingMode_MoreInfo") != u"Muxed in Video #1")
                        continue;
                    for (const char* field : {"Delay", "Delay_Settings", "Delay_Source", "Delay_Original",
                                              "Delay_Original_Settings", "Delay_Original_Source"})
                        Put_Field_Named(carried, p, field, Track_Field(track, field), true);
                }
        }
    }
    if (kind == Stream_Audio) {
        const WideText format = Track_Field(track, "Format");
        // These are lossy codings, whose compressed data has no fixed bit depth per sample.
        if (format == u"AAC" || format == u"MPEG Audio" || format == u"Vorbis")
            Erase_Field_Named(kind, track.StreamPos, "BitDepth");
    }
    // Comes after the duration is restored, because the split copies the track's Duration to the
    // streams it makes.
    if (kind == Stream_Video && (parser.Count_Items(Stream_Audio) > 0 || parser.Count_Items(Stream_Text) > 0))
        Split_Streams_Carried_In_Video(track, parser);
}

void File_Mpeg4::Merge_Grouped_Streams(Mpeg4_Track& track, File__Analyze& parser)
{
    const StreamCategory kind = StreamCategory(track.StreamKind);
    // Erased before the fields are saved below: the size is that of the whole track, and would
    // otherwise be copied to each of the streams that replace it.
    Erase_Field_Named(kind, track.StreamPos, "StreamSize");
    if (kind == Stream_Audio)
        Erase_Field_Named(kind, track.StreamPos, "Format_Settings_Sign");

    // What the track's stream says, for the streams that take its place.
    const std::size_t catalog_rows = QuorvintaLib::Catalog_Of(kind).Rows();
    // Indexed by catalog row, so each value can be written back to the same row of a new stream.
    // The copy is needed because the stream itself is removed below.
    std::vector<WideText> saved(catalog_rows);
    for (std::size_t i = 0; i < catalog_rows; ++i)
        saved[i] = Read_Field(kind, track.StreamPos, std::int32_t(i));
    StreamExtraGrid saved_extras;
    if (Stream_Extras && track.StreamPos < Stream_Extras->Kinds[kind].size())
        saved_extras = Stream_Extras->Kinds[kind][track.StreamPos];

    std::uint32_t first;
    WideText id;
    const std::uint32_t grouped = parser.Count_Items(kind);
    if (parser.Read_Field_Named(Stream_General, 0, "Format") == u"ChannelGrouping") {
        // The pair: the track's stream and the one before or after it.
        first = track.StreamPos & ~1u;
        id = Read_Field_Named(kind, first, "ID") + u" / " + Read_Field_Named(kind, first + 1, "ID");
        // The higher position goes first. Removing the lower one first would shift its partner
        // down and make first + 1 point at another stream.
        Remove_Stream(kind, first + 1);
        Remove_Stream(kind, first);
        // Two streams go and the parser's audio streams come. With four of them the change is +2,
        // so a later track at position 4 moves to 6; with one it is -1, and 4 becomes 3.
        const std::int64_t moved = std::int64_t(parser.Count_Items(Stream_Audio)) - 2;
        bool later = false;
        for (auto& [other_id, other] : Tracks) {
            if (&other == &track) {
                later = true;
                continue;
            }
            // Only audio tracks that come after this one in the order of Tracks are moved, and a
            // position never drops below zero.
            if (later && other.StreamKind == Stream_Audio)
                other.StreamPos = std::uint32_t(std::max<std::int64_t>(0, std::int64_t(other.StreamPos) + moved));
        }
    } else {
        first = track.StreamPos;
        // The ID has to be read before the stream that holds it is removed.
        id = Read_Field_Named(kind, first, "ID");
        Remove_Stream(kind, first);
    }
    // The track's own stream is now the first of the merged ones.
    track.StreamPos = first;

    for (std::uint32_t f = 0; f < grouped; ++f) {
        // A negative result means no stream was created, and that parser stream is skipped.
        const std::int32_t created = Create_Stream(kind, first + f);
        if (created < 0)
            continue;
        const auto position = std::uint32_t(created);
        Absorb_Parser_Stream(f, &parser, kind, position, true);
        // The parser's own ID is read after the merge has written it, then prefixed: "3 / 4" and
        // "1" give "3 / 4-1".
        Put_Field_Named(kind, position, "ID", id + u"-" + Read_Field_Named(kind, position, "ID"), true);
        // Saved values fill only the rows still empty after the merge, so whatever the parser
        // found takes precedence.
        for (std::size_t i = 0; i < catalog_rows; ++i)
            if (!saved[i].empty() && Read_Field(kind, position, std::int32_t(i)).empty())
                Put_Field(kind, position, std::int32_t(i), saved[i]);
        // An extra field is a list with its name first and its value second; shorter or nameless
        // lists are skipped.
        for (const OrnLib::TextList& extra : saved_extras)
            if (extra.size() >= 2 && !extra[0].empty())
                Put_Field_Named(kind, position, extra[0].Encode_Utf8().c_str(), extra[1], true);
    }
}

void File_Mpeg4::Split_Streams_Carried_In_Video(Mpeg4_Track& track, File__Analyze& parser)
{
    // Sound and captions inside the video (DV audio, captions in the picture data) become
    // streams of their own, timed and sourced as the track is.
    Absorb_Streams_Carried_In_Video(parser, track.StreamPos, [&](StreamCategory kind, std::uint32_t position) {
        Put_Field_Named(kind, position, "Duration", Track_Field(track, "Duration"));
        // The carried stream's bytes already lie within the video track, so it adds none of its
        // own.
        Put_Field_Named(kind, position, "StreamSize_Encoded", u"0");
        Put_Field_Named(kind, position, "Source", Track_Field(track, "Source"));
        Put_Field_Named(kind, position, "Source_Info", Track_Field(track, "Source_Info"));
    });
}

void File_Mpeg4::Correct_Picture_And_Sound(Mpeg4_Track& track)
{
    if (track.StreamKind >= Stream_None)
        return;
    const StreamCategory kind = StreamCategory(track.StreamKind);
    const std::uint32_t position = track.StreamPos;
    if (track.CleanAperture_Width != 0) {
        // Keeps the old value only when it differs. A width of 720 with a clean aperture of 704
        // gives Width_Original 720 and Width 704; equal values leave both fields untouched.
        const auto correct = [&](const char* field, const char* original, float value) {
            const WideText text = WideText::Text_Of_F32(value, 0);
            const WideText current = Track_Field(track, field);
            if (current == text)
                return;
            Put_Track_Field(track, original, current, true);
            Put_Track_Field(track, field, text, true);
        };
        correct("Width", "Width_Original", track.CleanAperture_Width);
        correct("Height", "Height_Original", track.CleanAperture_Height);
    }
    // Zero means no ratio was given. Otherwise the old ratios are erased before the new one is
    // written with three decimals, so 4/3 becomes "1.333".
    if (track.PixelAspectRatio != 0) {
        Erase_Field_Named(kind, position, "DisplayAspectRatio");
        Erase_Field_Named(kind, position, "PixelAspectRatio");
        Put_Track_Field(track, "PixelAspectRatio", WideText::Text_Of_F32(track.PixelAspectRatio, 3), true);
        // The comparison is between texts, after rounding. An original equal to the current value
        // tells nothing more and is removed.
        if (Track_Field(track, "PixelAspectRatio_Original") == Track_Field(track, "PixelAspectRatio"))
            Erase_Field_Named(kind, position, "PixelAspectRatio_Original");
        if (Track_Field(track, "DisplayAspectRatio_Original") == Track_Field(track, "DisplayAspectRatio")) {
            Erase_Field_Named(kind, position, "DisplayAspectRatio_Original");
            Erase_Field_Named(kind, position, "DisplayAspectRatio_Original/String");
        }
    }
    // The layout is assumed only for two-channel sound in a QuickTime file, and only when neither
    // positions nor layout are known yet.
    if (kind == Stream_Audio && Track_Field(track, "Channel(s)") == u"2" && Track_Field(track, "ChannelPositions").empty()
        && Track_Field(track, "ChannelLayout").empty()
        && Read_Field_Named(Stream_General, 0, "Format_Profile") == u"QuickTime") {
        Put_Field_Named(kind, position, "ChannelPositions", u"Front: L R", true);
        Put_Field_Named(kind, position, "ChannelLayout", u"L R", true);
    }
}

void File_Mpeg4::Finish_After_Tracks()
{
    // Both all zeros and all ones count as no vendor, and then no library fields are written.
    if (Vendor != 0 && Vendor != 0xFFFFFFFF) {
        const WideText name = Mpeg4_Handler_Vendor_Name(Vendor);
        Put_Field_Named(Stream_General, 0, "Encoded_Library",
                        Vendor_Version.empty() ? name : WideText(name + u" " + Vendor_Version));
        Put_Field_Named(Stream_General, 0, "Encoded_Library/Name", name);
        Put_Field_Named(Stream_General, 0, "Encoded_Library/Version", Vendor_Version);
    }
    if (Count_Items(Stream_Video) == 0 && Count_Items(Stream_Image) == 0 && Count_Items(Stream_Audio) > 0)
        Put_Field_Named(Stream_General, 0, "InternetMediaType", u"audio/mp4", true);

    Add_Referenced_Files();
    // Tested only after the referenced files have been added. Without any, nothing is left to wait
    // for and the commercial names are filled at once.
    if (!ReferenceFiles) {
        Fill_Commercial_Names();
        return;
    }
    // A seek taken before the movie was read goes to the referenced files once they are
    // open.
    if (Kept_Seek.Kept) {
        // Cleared as it is handed over, so the same seek is not passed on twice.
        Kept_Seek.Kept = false;
        ReferenceFiles->Seek_Once_Open(Kept_Seek.Method, Kept_Seek.Value, Kept_Seek.Stream_Id);
    }
    ReferenceFiles->Process_References();
    if (Config && Config->Read_NextPacket() && !ReferenceFiles->Entry_List.empty())
        ReferenceFiles_Pending = true; // the names wait until the files have delivered
    else
        Fill_Commercial_Names();
}

} // namespace QuorvintaLib
