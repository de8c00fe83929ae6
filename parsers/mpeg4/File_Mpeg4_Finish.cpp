// File_Mpeg4: the finish. The track records become stream fields: the edit-list delay,
// durations, frame counts, stream sizes and frame rates here; the track parsers, the
// time codes, the corrections and what follows the tracks in File_Mpeg4_Finish_Parsers.cpp;
// the referenced files and the commercial names in their own files.
#include "parsers/mpeg4/File_Mpeg4.h"

#include <algorithm>
#include <cmath>

#include "config/Options_PerFile.h"
#include "framework/Stream_Catalog.h"
#include "parsers/disc/File__Linked_Files.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint32_t Rate_One = 0x10000; // 16.16

// Milliseconds as text, no decimals; what rounds to zero is "0", never "-0".
WideText Ms_Text(double seconds)
{
    const double ms = seconds * 1000;
    return WideText::Text_Of_F64(std::fabs(ms) <= 0.5 ? 0.0 : ms, 0);
}

} // namespace

// A name that the catalog of the stream's kind does not hold is dropped silently, so timing code
// can offer the same fields for every kind of track. Calls that go straight to Put_Field_Named, as
// for "Duration_FirstFrame", bypass this check.
void File_Mpeg4::Put_Track_Field(const Mpeg4_Track& track, const char* name, const WideText& value, bool replace)
{
    // The kind is tested first, so a track without a stream never reaches the catalog.
    if (track.StreamKind >= Stream_None || QuorvintaLib::Catalog_Of(track.StreamKind).Find(WideText::Construct_Utf8(name)) < 0)
        return;
    Put_Field_Named(StreamCategory(track.StreamKind), track.StreamPos, name, value, replace);
}

WideText File_Mpeg4::Track_Field(const Mpeg4_Track& track, const char* name) const
{
    if (track.StreamKind >= Stream_None)
        return WideText();
    return Read_Field_Named(StreamCategory(track.StreamKind), track.StreamPos, name);
}

// May run more than once: ReferenceFiles_Pending sends a call to the references alone, and
// Tracks_Finished keeps the track pass from running twice. That matters because finishing changes
// the records themselves, such as tkhd_Duration and Edit_List, and adds to the Delay already
// written.
void File_Mpeg4::On_Conclude()
{
    Atom_Pass_Done = true;
    // The referenced files still deliver: they are stepped, and named once done.
    if (ReferenceFiles_Pending) {
        ReferenceFiles->Process_References();
        if (!(Config && Config->Frame_Pending))
            Fill_Commercial_Names();
        return;
    }
    // A conclusion paused by a frame delivered in next-packet mode runs again: the tracks
    // are finished once.
    if (Tracks_Finished)
        return;
    Tracks_Finished = true;
    // This relies on the exact text that Read_Caption_Data writes as the General format; the two
    // must change together.
    if (Read_Field_Named(Stream_General, 0, "Format") == u"Final Cut EIA-608") {
        Conclude_Caption_Tracks();
        return;
    }

    Forget_Last_Stream();
    // Time codes are associated in a pass of their own, over the whole map, before the timing of
    // the first track is finished.
    for (auto& [id, track] : Tracks)
        if (track.TimeCode)
            Associate_TimeCode(id);
    for (auto& [id, track] : Tracks) {
        // Writes without a stream named go to the track's.
        Last_Kind = StreamCategory(std::min<std::uint32_t>(track.StreamKind, Stream_None));
        Last_Position = track.StreamKind < Stream_None ? std::int32_t(track.StreamPos) : -1;
        // Timing comes before the merge, so Finish_Media_Timing has to look into the track's
        // parser itself for what the merge has not yet brought over.
        Finish_Track_Timing(track);
        if (track.Parser)
            Merge_Track_Parser(track);
        Correct_Picture_And_Sound(track);
    }
    // Needs the whole loop behind it: it reads the Duration of the finished streams and the
    // Empty_Edit_Track_End gathered by Finish_Edit_Delay.
    Finish_Movie_Duration();
    Finish_After_Tracks();
}

// Empty_Edit_Track_End is in movie time units and still includes the empty edit. With a movie
// scale of 600, an empty edit of 600 and a track header of 6600, the track itself lasts 10000 ms
// but the movie 11000 ms. A General Duration already present is kept.
void File_Mpeg4::Finish_Movie_Duration()
{
    // A track that starts after an empty edit ends that much later than its duration
    // says: the movie runs to the end of the latest track, not of the longest.
    if (Empty_Edit_Track_End == 0 || mvhd_TimeScale == 0 || !Read_Field_Named(Stream_General, 0, "Duration").empty())
        return;
    // Held in milliseconds to compare with the Duration fields, then turned back into seconds for
    // Ms_Text.
    double longest = double(Empty_Edit_Track_End) / mvhd_TimeScale * 1000;
    for (StreamCategory kind : {Stream_Video, Stream_Audio, Stream_Text, Stream_Menu})
        for (std::uint32_t position = 0; position < Count_Items(kind); ++position)
            longest = std::max(longest, Read_Field_Named(kind, position, "Duration").Parse_F64());
    Put_Field_Named(Stream_General, 0, "Duration", Ms_Text(longest / 1000));
}

void File_Mpeg4::Conclude_Caption_Tracks()
{
    // The nested movie of a caption track: its two caption fields become Text streams.
    for (auto& [id, track] : Tracks) {
        File__Analyze* parser = track.Parser.get();
        if (!parser)
            continue;
        // Keep_Parsing is tested again further down because Populate_Streams runs in between and
        // may have changed it.
        if (!parser->Is_Done() && !parser->Keep_Parsing) {
            if (!parser->Is_Populated())
                parser->Populate_Streams();
            if (!parser->Keep_Parsing && parser->Parse_Speed != 1.0f)
                parser->Conclude_Parsing();
        }
        // A caption field in which no text was found gets no stream.
        if (parser->Count_Items(Stream_Text) == 0)
            continue;
        const std::int32_t created = Create_Stream(Stream_Text);
        if (created < 0)
            continue;
        const auto position = std::uint32_t(created);
        // Read_Caption_Data files "cdat" under track 1 and "cdt2" under track 2, which gives 608-1
        // and 608-2.
        Put_Field_Named(Stream_Text, position, "ID", id == 1 ? u"608-1" : u"608-2");
        Put_Field_Named(Stream_Text, position, "MuxingMode", u"Final Cut");
        Absorb_Parser_Stream(0, parser, Stream_Text, position, true);
    }
}

// ---- Timing of a track ----------------------------------------------------------------------

void File_Mpeg4::Finish_Track_Timing(Mpeg4_Track& track)
{
    if (track.StreamKind >= Stream_None)
        return; // no stream to write into
    // Must come first: it may take an empty edit off tkhd_Duration, and Finish_Media_Timing
    // compares the media's length with the shortened value.
    Finish_Edit_Delay(track);

    const std::uint32_t scale = track.mdhd_TimeScale;
    // In a fragmented file the summed sample durations replace whatever duration was there.
    // Finish_Media_Timing then finds both fields filled and leaves them alone.
    if (IsFragmented && scale != 0) {
        Put_Track_Field(track, "Duration", Ms_Text(double(track.stts_Duration) / scale), true);
        Put_Track_Field(track, "FrameCount", WideText::Text_Of_U64(track.stts_FrameCount), true);
    }
    if (mvhd_TimeScale != 0 && scale != 0 && !track.TimeCode)
        Finish_Media_Timing(track);
    Finish_Frame_Rate(track);
    // The media header's own duration is reported only where it disagrees with the sum of the
    // sample table.
    if (!IsFragmented && track.mdhd_Duration != track.stts_Duration && scale != 0)
        Put_Field_Named(StreamCategory(track.StreamKind), track.StreamPos, "mdhd_Duration",
                        Ms_Text(double(track.mdhd_Duration) / scale));
}

// Two shapes of edit list are understood: one edit covering the track, or an empty edit followed
// by one that fills the rest, both at normal rate. Any other list adds no delay of its own, but
// the Delay fields are still written. A needed time scale of zero returns before anything is
// written.
void File_Mpeg4::Finish_Edit_Delay(Mpeg4_Track& track)
{
    std::vector<Mpeg4_Edit>& edits = track.Edit_List;
    const bool header_fits = track.tkhd_Duration <= 0xFFFFFFFFu;
    // Repeated identical entries covering the track count as one.
    if (edits.size() >= 2 && header_fits && edits[0].Duration == track.tkhd_Duration) {
        bool same = true;
        for (std::size_t i = 1; i < edits.size() && same; ++i)
            same = edits[i].Duration == edits[i - 1].Duration && edits[i].Delay == edits[i - 1].Delay
                   && edits[i].Rate == edits[i - 1].Rate;
        if (same)
            edits.resize(1);
    }

    double delay = 0; // seconds
    if (edits.size() == 1 && header_fits && edits[0].Duration == track.tkhd_Duration && edits[0].Rate == Rate_One) {
        // The media starts that far into the track: a negative delay.
        if (track.mdhd_TimeScale == 0)
            return; // no time to give it
        // An edit's Delay counts in media units, unlike its Duration, which counts in movie units.
        // A Delay of 1024 at a media scale of 48000 gives about -21 ms.
        delay = -double(edits[0].Delay) / track.mdhd_TimeScale;
    } else if (edits.size() == 2 && header_fits && edits[0].Delay == All_Ones
               && Sat_Add(edits[0].Duration, edits[1].Duration) == track.tkhd_Duration && edits[0].Rate == Rate_One
               && edits[1].Rate == Rate_One) {
        // An empty edit first: the media starts that late.
        if (mvhd_TimeScale == 0)
            return;
        delay = double(edits[0].Duration) / mvhd_TimeScale;
        // Taken before the subtraction below, so that it keeps the end of the track on the movie's
        // time line.
        Empty_Edit_Track_End = std::max(Empty_Edit_Track_End, track.tkhd_Duration);
        track.tkhd_Duration -= edits[0].Duration;
        // The track header's duration counted the empty edit: the track lasts this long.
        Put_Track_Field(track, "Duration", Ms_Text(double(track.tkhd_Duration) / mvhd_TimeScale), true);
    }

    const bool media = track.StreamKind == Stream_Video || track.StreamKind == Stream_Audio
                       || track.StreamKind == Stream_Text;
    // A delay already on the stream is added, not replaced: 1000 ms there and -21 ms from the edit
    // list give 979 ms.
    if (media)
        delay += Track_Field(track, "Delay").Parse_F64() / 1000;
    const WideText source = Track_Field(track, "Delay_Source");
    // The earlier delay and its source are saved here because the two writes below overwrite them.
    if (!source.empty() && source != u"Container") {
        Put_Track_Field(track, "Delay_Original", Track_Field(track, "Delay"), false);
        Put_Track_Field(track, "Delay_Original_Source", source, false);
    }
    Put_Track_Field(track, "Delay", Ms_Text(delay), true);
    Put_Track_Field(track, "Delay_Source", u"Container", true);
}

// Compares the length of the media, from the sample table, with the length in the track header.
// When they agree the tables fill the plain fields; otherwise the tables fill the Source_ fields,
// and frame count and size are worked out again for the edited length. The caller ensures that
// both time scales are nonzero.
void File_Mpeg4::Finish_Media_Timing(Mpeg4_Track& track)
{
    const StreamCategory kind = StreamCategory(track.StreamKind);
    const std::uint32_t position = track.StreamPos;
    const double scale = track.mdhd_TimeScale;

    // A lone first or last sample of another duration, as a difference in milliseconds.
    auto lone = [&](std::uint64_t duration, std::size_t entry) -> WideText {
        // A duration of zero means that no lone sample was recorded, and an entry beyond the table
        // leaves nothing to compare with; both give empty text.
        if (duration == 0 || entry >= track.stts.size())
            return WideText();
        // The unsigned difference wraps and is then read as signed, so a shorter sample comes out
        // negative: 512 against 1024 is -512, about -10.7 ms at a scale of 48000.
        const auto difference = std::int32_t(std::uint32_t(duration - track.stts[entry].SampleDuration));
        return WideText::Text_Of_F64(double(difference) * 1000 / scale, 0);
    };
    const WideText first_frame = lone(track.stts_Duration_FirstFrame, 1);
    // A lone first sample occupies entry 0, so the usual duration is then in entry 1; without one
    // it is in entry 0.
    const WideText last_frame = lone(track.stts_Duration_LastFrame, first_frame.empty() ? 0 : 1);

    const double media_seconds = double(track.stts_Duration) / scale;
    // One movie unit of slack each way absorbs rounding in the header. At a scale of 600, a header
    // of 6000 accepts media from 9.998 to 10.002 seconds.
    const double header_min = (double(track.tkhd_Duration) - 1) / mvhd_TimeScale;
    const double header_max = (double(track.tkhd_Duration) + 1) / mvhd_TimeScale;
    // Sound counted in samples: its frames are not frames.
    const bool single_sample_run = track.stts.size() == 1 && track.stts[0].SampleDuration == 1 && scale >= 100;

    if (IsFragmented || media_seconds == 0 || (header_min <= media_seconds && media_seconds <= header_max)) {
        if (Track_Field(track, "Duration").empty())
            Put_Track_Field(track, "Duration", Ms_Text(media_seconds), false);
        Put_Field_Named(kind, position, "Duration_FirstFrame", first_frame);
        Put_Field_Named(kind, position, "Duration_LastFrame", last_frame);
        if (!single_sample_run && Track_Field(track, "FrameCount").empty() && track.stts_FrameCount != 0)
            Put_Track_Field(track, "FrameCount", WideText::Text_Of_U64(track.stts_FrameCount), false);
        bool encoded = false;
        if (track.Parser) {
            const File__Analyze& parser = *track.Parser;
            // More than 2 percent of padding also marks the size as the encoded one: 300 padding
            // bytes in 10000 fed are 3 percent.
            encoded = !parser.Read_Field_Named(kind, position, "BitRate_Encoded").empty()
                      || (parser.Bytes_Fed != 0 && double(parser.Padding_Bytes) / double(parser.Bytes_Fed) > 0.02);
        }
        if (track.stsz_StreamSize != 0)
            Put_Track_Field(track, encoded ? "StreamSize_Encoded" : "StreamSize",
                            WideText::Text_Of_U64(track.stsz_StreamSize), false);
        return;
    }

    // The media runs longer or shorter than the track header says: the tables describe
    // the source, the header the track as edited.
    Put_Track_Field(track, "Source_Duration", Ms_Text(media_seconds), false);
    Put_Field_Named(kind, position, "Source_Duration_FirstFrame", first_frame);
    Put_Field_Named(kind, position, "Source_Duration_LastFrame", last_frame);
    if (!single_sample_run && track.stts_FrameCount != 0)
        Put_Track_Field(track, "Source_FrameCount", WideText::Text_Of_U64(track.stts_FrameCount), false);
    if (track.stsz_StreamSize != 0)
        Put_Track_Field(track, "Source_StreamSize", WideText::Text_Of_U64(track.stsz_StreamSize), false);
    const double header_seconds = double(track.tkhd_Duration) / mvhd_TimeScale;
    Put_Track_Field(track, "Duration", Ms_Text(header_seconds), true);
    // Replaced with empty text, since a last frame measured on the source does not describe the
    // edited track.
    Put_Track_Field(track, "Duration_LastFrame", WideText(), true);

    std::uint64_t frames = 0;
    if (track.stts_Min != 0 && track.stts_Min == track.stts_Max) {
        // With one constant sample duration a division is enough: 10 seconds at a scale of 30000
        // and 1001 units per frame give 299.7, so 300 frames.
        frames = Round_Half_Up(header_seconds * scale / track.stts_Min);
    } else {
        // Otherwise the table is walked up to the edited length in media units. For a goal of
        // 30000 and entries of 10 samples of 1000 and 100 samples of 2000, the first gives 10
        // frames and the remaining 20000 units give 10 more, so 20. A table that ends before the
        // goal counts all its samples.
        const std::uint64_t goal = Round_Half_Up(scale * double(track.tkhd_Duration) / mvhd_TimeScale);
        std::uint64_t running = 0;
        for (const Mpeg4_Time_To_Sample& entry : track.stts) {
            const std::uint64_t span = std::uint64_t(entry.SampleCount) * entry.SampleDuration;
            if (Sat_Add(running, span) >= goal) {
                if (entry.SampleDuration != 0)
                    frames = Sat_Add(frames, Round_Half_Up(double(goal - running) / entry.SampleDuration));
                break;
            }
            // Cannot overflow, because the sum was just found to be below the goal.
            running += span;
            frames = Sat_Add(frames, entry.SampleCount);
        }
    }
    if (!single_sample_run)
        Put_Track_Field(track, "FrameCount", WideText::Text_Of_U64(frames), true);
    if (!track.stsz_Total.empty()) {
        // When more frames are wanted than the table has sizes, no size is written, as a partial
        // sum would be too small.
        if (frames <= track.stsz_Total.size()) {
            std::uint64_t size = 0;
            for (std::size_t i = 0; i < frames; ++i)
                size = Sat_Add(size, track.stsz_Total[i]);
            const bool encoded = !Track_Field(track, "BitRate_Encoded").empty();
            Put_Track_Field(track, encoded ? "StreamSize_Encoded" : "StreamSize", WideText::Text_Of_U64(size), false);
        }
    } else {
        const unsigned __int128 sample = static_cast<unsigned __int128>(track.stsz_Sample_Size) * track.stsz_Sample_Multiplier;
        // A sample size above the 64-bit range is not multiplied further; below it, the product
        // with a 64-bit frame count fits in 128 bits. The result is then capped at All_Ones.
        const unsigned __int128 total = sample > All_Ones ? sample : sample * frames;
        Put_Track_Field(track, "StreamSize", WideText::Text_Of_U64(total > All_Ones ? All_Ones : std::uint64_t(total)),
                        true);
    }
}

void File_Mpeg4::Finish_Frame_Rate(Mpeg4_Track& track)
{
    if (track.StreamKind != Stream_Video || track.TimeCode || track.mdhd_TimeScale == 0 || track.stts_Min == 0
        || track.stts_Max == 0)
        return;
    const double rate = track.mdhd_TimeScale;
    // Rates closer than the three decimals shown count as constant. At a scale of 10000000,
    // durations of 333333 and 333334 differ by about 0.0001 frames per second and give CFR.
    if (track.stts_Max != track.stts_Min && rate / track.stts_Min - rate / track.stts_Max >= 0.001) {
        // The longest sample gives the lowest rate: at a scale of 600, durations of 20 and 25 give
        // a maximum of 30.000 and a minimum of 24.000.
        Put_Track_Field(track, "FrameRate_Minimum", WideText::Text_Of_F64(rate / track.stts_Max, 3), true);
        Put_Track_Field(track, "FrameRate_Maximum", WideText::Text_Of_F64(rate / track.stts_Min, 3), true);
        // The mean is weighted by time: ten samples of 20 and ten of 25 make 20 frames in 450
        // units, 26.667 at a scale of 600, not the 27 halfway between the extremes.
        if (track.stts_Duration != 0)
            Put_Track_Field(track, "FrameRate",
                            WideText::Text_Of_F64(rate * double(track.stts_FrameCount) / double(track.stts_Duration), 3),
                            true);
        Put_Track_Field(track, "FrameRate_Mode", u"VFR", true);
    } else {
        Put_Track_Field(track, "FrameRate", WideText::Text_Of_F64(rate / track.stts_Max, 3), true);
        Put_Track_Field(track, "FrameRate_Mode", u"CFR", true);
    }
}

} // namespace QuorvintaLib
