// File_Mpeg4: the media data atom (ISO/IEC 14496-12 8.1.1) and the delivery of its
// samples. The atom pass passes over every "mdat"; once the samples are listed (see
// File_Mpeg4_Sample_Map.cpp) each one is read as an element of its own, sent as a frame
// event of its track with its decoding time, duration, ordinal and key-frame mark, and
// then given to the track's parser.
#include "parsers/mpeg4/File_Mpeg4.h"

#include <algorithm>
#include <cmath>

#include "config/Options_PerFile.h"
#include "parsers/mpeg4/File_Mpeg4_TimeCode.h"

namespace QuorvintaLib {

void File_Mpeg4::Read_Media_Data()
{
    // Next-packet mode hands control back when the media data is reached: the first time
    // (the opening ends there), and once the samples are listed. The later media data of
    // the atom pass (a fragmented movie's, one per fragment) holds no frame to deliver
    // yet: a pause there would be a pull without a frame, and would leave a seek asked
    // meanwhile without the fragments' tables that place its target.
    if (Config && Config->Read_NextPacket() && Config->Has_Event_Receiver() && (mdat_Start == All_Ones || mdat_Pos_Built))
        Config->Frame_Pending = true;
    if (!Is_Recognised()) {
        Confirm_Format();
        Put_Field_Named(Stream_General, 0, "Format", u"QuickTime"); // a file type's "MPEG-4" stays
    }

    const std::uint64_t start = Sat_Sub(Input_Position(), Header_Length);
    const std::uint64_t end = Element_Stack[Level].End;
    if (Read_Field_Named(Stream_General, 0, "HeaderSize").empty()) {
        Put_Field_Named_U64(Stream_General, 0, "HeaderSize", start);
        Put_Field_Named_U64(Stream_General, 0, "DataSize", Sat_Sub(end, start));
        if (Input_Size != All_Ones && end <= Input_Size)
            Put_Field_Named_U64(Stream_General, 0, "FooterSize", Input_Size - end);
        Put_Field_Named(Stream_General, 0, "IsStreamable", moov_Position != All_Ones ? u"Yes" : u"No");
    }

    // The media data met again once the samples are listed (after a seek before the first
    // of them): its content is read as samples.
    if (mdat_Pos_Built && !mdat_Pos.empty() && mdat_Pos.begin()->first < end) {
        mdat_Pos_Reading = true;
        Go_To_Next_Sample();
        return;
    }

    if (mdat_Start == All_Ones) {
        // A resume point at the parent's level: the framework then calls Return_After_End
        // each time the reading reaches the end of the input, which is where the samples
        // are listed and their reading starts. The reading never comes back to it.
        --Level;
        Parse_Offset -= Header_Length;
        Save_Resume_Point();
        Parse_Offset += Header_Length;
        ++Level;
        mdat_Start = start;
    }
    if (Input_Position() > mdat_End)
        mdat_End = end;
    // The samples are read after the atom pass, from the sample tables.
    Pass_Container();
}

void File_Mpeg4::Go_To_Next_Sample()
{
    std::uint64_t target = mdat_Pos_Current == mdat_Pos.end() ? Input_Size : mdat_Pos_Current->first;
    if (target > Input_Size)
        target = Input_Size;
    if (target == Element_Stack[Level].End)
        return; // the next sample follows this one
    if (!Is_Recognised())
        Confirm_Format(); // a jump is refused before recognition
    // A jump to the input's end ends the pass: the framework calls Return_After_End.
    Jump_To_Offset(target);
}

bool File_Mpeg4::Is_Sync_Sample(Mpeg4_Track& track, std::uint64_t number)
{
    if (track.stss.empty())
        return !track.Non_Sync_Seen; // no sync-sample table: every sample is one
    // A sorted copy is searched: a track of a million samples must not walk its table
    // once per sample. The marks are those of a search of the table itself.
    if (track.stss_Sorted.size() != track.stss.size()) {
        track.stss_Sorted = track.stss;
        std::sort(track.stss_Sorted.begin(), track.stss_Sorted.end());
    }
    return std::binary_search(track.stss_Sorted.begin(), track.stss_Sorted.end(), number);
}

void File_Mpeg4::Read_Sample()
{
    if (!Current_Element_Is_Whole()) {
        Ask_More_Data();
        return;
    }
    if (Element_Id > 0xFFFFFFFFu)
        return; // the bytes between two samples
    const auto id = std::uint32_t(Element_Id);
    const auto found = Tracks.find(id);
    if (found == Tracks.end())
        return; // the framework passes over it
    Mpeg4_Track& track = found->second;

    if (track.StreamKind != Stream_Menu && track.StreamKind != Stream_None) {
        Frame_Number = track.stts_FramePos;
        Frame_Info.Decode_Time = All_Ones;
        Frame_Info.Frame_Duration = All_Ones;
        if (track.stts_Durations_Pos < track.stts_Durations.size()) {
            const Mpeg4_Stts_Duration& range = track.stts_Durations[track.stts_Durations_Pos];
            Frame_Info.Decode_Time = Mpeg4_Decode_Time(range, track.stts_FramePos, track.mdhd_TimeScale,
                                                       std::uint64_t(std::max<std::int64_t>(TimeCode_Delay, 0)));
            Frame_Info.Frame_Duration = Mpeg4_Ticks_To_Ns(range.SampleDuration, track.mdhd_TimeScale);
            ++track.stts_FramePos;
            if (track.stts_FramePos >= range.Pos_End)
                ++track.stts_Durations_Pos;
        } else {
            ++track.stts_FramePos;
        }
        Frame_Mark = Is_Sync_Sample(track, Frame_Number) ? 1 : 0;
        Demux_Level = track.Demux_Level;
        Emit_Demux_Event(Element_Length, Buffer + Parse_Offset, 0);
    }

    if (track.Parser) {
        File__Analyze* parser = track.Parser.get();
        Copy_Frame_Info_To(*parser);
        Feed_Child_Rest_Of_Element(parser);
        if (!track.TimeCode_Delay_Done && parser->Is_Recognised())
            Take_TimeCode_Delay(id, track);
    } else {
        Pass_Bytes(Element_Length);
    }
    // The ordinal was this sample's (the track parser took it): the container counts no
    // frames of its own.
    Frame_Number = All_Ones;
    Go_To_Next_Sample();
}

void File_Mpeg4::Take_TimeCode_Delay(std::uint32_t track_id, Mpeg4_Track& track)
{
    track.TimeCode_Delay_Done = true;
    const auto* time_code = dynamic_cast<const File_Mpeg4_TimeCode*>(track.Parser.get());
    if (track.StreamKind != Stream_Menu || !time_code || time_code->FirstFrame == File_Mpeg4_TimeCode::Unset
        || !track.TimeCode)
        return;
    const bool referenced = std::any_of(Tracks.begin(), Tracks.end(),
                                        [track_id](const auto& other) { return other.second.TimeCode_TrackID == track_id; });
    if (!referenced)
        return;
    // A time code with negative times holds its first frame sign-extended: taken as signed.
    TimeCode_FirstFrame = std::int64_t(time_code->FirstFrame);
    if (track.TimeCode->TimeScale == 0)
        return;
    const double ns = double(TimeCode_FirstFrame) * 1000000000.0 * double(track.TimeCode->FrameDuration)
                      / double(track.TimeCode->TimeScale);
    const double rounded = std::floor(ns + 0.5);
    // Far past any real time code: a bound rather than an undefined conversion.
    constexpr double Limit = 9.2e18;
    TimeCode_Delay = std::int64_t(std::clamp(rounded, -Limit, Limit));
}

} // namespace QuorvintaLib
