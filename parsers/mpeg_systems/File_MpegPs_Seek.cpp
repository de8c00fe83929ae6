// File_MpegPs: seeking by byte offset, proportion, time or frame number through the
// frame index of the video streams (Mpeg_Frame_Seek), and the refinement of a time seek
// after every feed of an elementary parser.
#include "parsers/mpeg_systems/File_MpegPs.h"

#include <algorithm>

#include "parsers/video/File_Avc.h"
#include "parsers/video/File_AvsV.h"
#include "parsers/video/File_Mpeg4v.h"
#include "parsers/video/File_Mpegv.h"

namespace QuorvintaLib {

namespace {

const Frame_Index* Index_Of(File__Analyze& nested)
{
    const auto* parser = dynamic_cast<const File_MpegPs*>(&nested);
    return parser ? &parser->Frame_Index : nullptr;
}

// The frame goes to the parsers of the stream, or waits for the one made later.
void Hand_On_Frame(File__Analyze& seeking, std::uint64_t stream_id, std::uint64_t frame)
{
    auto& parser = static_cast<File_MpegPs&>(seeking);
    if (stream_id > 0xFF)
        return;
    const std::uint8_t id = std::uint8_t(stream_id);
    MpegPs_StreamRecord* record = parser.Tables ? parser.Tables->Streams.Find(id) : nullptr;
    if (!record || record->Parsers.empty()) {
        parser.Pending_Frame_Numbers[id] = frame;
        return;
    }
    for (auto& sub : record->Parsers)
        if (sub)
            sub->Next_Frame_Number = frame;
}

// The video stream's frames and its last time stamp, as the measuring run saw them.
void End_Of(File__Analyze& nested, std::uint64_t stream_id, std::uint64_t& frames, std::uint64_t& time)
{
    auto* parser = dynamic_cast<File_MpegPs*>(&nested);
    if (!parser || !parser->Tables || stream_id > 0xFF)
        return;
    const MpegPs_StreamRecord* record = parser->Tables->Streams.Find(std::uint8_t(stream_id));
    const File__Analyze* video = record ? record->First_Parser() : nullptr;
    if (!video || video->Frame_Count == 0)
        return;
    const std::uint64_t ticks = record->Last_Pts != MpegPs_StreamRecord::None
                                    ? std::max(record->Last_Pts, record->Last_Dts == MpegPs_StreamRecord::None ? 0 : record->Last_Dts)
                                    : record->Last_Dts;
    if (ticks == MpegPs_StreamRecord::None)
        return;
    frames = video->Frame_Count;
    time = std::uint64_t(static_cast<unsigned __int128>(ticks) * 1000000u / 90u);
}

// The sub-stream packets the measuring run met, of which the seeking parser keeps, for
// each offset of its index (the landings that deliver frames) and for 0 (a restart), the
// number of the first packet at or after it: one entry per index entry, not per packet.
void Sub_Stream_Starts_Of(File_MpegPs& parser, const File_MpegPs& measured)
{
    std::vector<std::uint64_t> landings{0};
    for (const auto& [id, stream] : parser.Frame_Index)
        for (const Frame_Index_Entry& entry : stream.Entries)
            landings.push_back(entry.StreamOffset);
    std::sort(landings.begin(), landings.end());
    landings.erase(std::unique(landings.begin(), landings.end()), landings.end());
    parser.Sub_Stream_Starts.clear();
    for (const auto& [sub_id, starts] : measured.Sub_Stream_Starts) {
        std::vector<Mpeg_Stream_Start>& kept = parser.Sub_Stream_Starts[sub_id];
        for (const std::uint64_t landing : landings) {
            const Mpeg_Stream_Start* start = First_Start_At_Or_After(starts, landing);
            if (!start)
                break;
            kept.push_back({landing, start->Frame});
        }
    }
}

// The codecs the measuring run chose for video streams that name none: a stream met first
// after the jump is then not chosen from a picture's tail, whose slice start codes pass
// for another codec's headers (MPEG-2 slices 0x20 to 0x2F are MPEG-4 Visual VOL starts).
void Streams_Of(File__Analyze& seeking, File__Analyze& nested)
{
    auto& parser = static_cast<File_MpegPs&>(seeking);
    const auto* measured = dynamic_cast<const File_MpegPs*>(&nested);
    if (!measured || !measured->Tables)
        return;
    Sub_Stream_Starts_Of(parser, *measured);
    for (unsigned id = 0xE0; id <= 0xEF; ++id) {
        const MpegPs_StreamRecord* record = measured->Tables->Streams.Find(std::uint8_t(id));
        const File__Analyze* video = record && record->Parsers.size() == 1 ? record->First_Parser() : nullptr;
        if (!video || record->Stream_Type != 0 || !video->Is_Recognised())
            continue;
        if (dynamic_cast<const File_Mpegv*>(video))
            parser.Seek_Video_Codecs[std::uint8_t(id)] = MpegPs_Codec::Mpegv;
        else if (dynamic_cast<const File_Avc*>(video))
            parser.Seek_Video_Codecs[std::uint8_t(id)] = MpegPs_Codec::Avc;
        else if (dynamic_cast<const File_Mpeg4v*>(video))
            parser.Seek_Video_Codecs[std::uint8_t(id)] = MpegPs_Codec::Mpeg4v;
        else if (dynamic_cast<const File_AvsV*>(video))
            parser.Seek_Video_Codecs[std::uint8_t(id)] = MpegPs_Codec::AvsV;
    }
}

const Mpeg_Seek_Rules Rules = [] {
    Mpeg_Seek_Rules rules;
    rules.Measure_Whole_Input = true;
    rules.Nested_Index = &Index_Of;
    rules.Nested_End = &End_Of;
    rules.Nested_Streams = &Streams_Of;
    rules.Hand_On_Frame = &Hand_On_Frame;
    return rules;
}();

} // namespace

void File_MpegPs::Hand_On_Sub_Stream_Starts(std::uint64_t target)
{
    Pending_Sub_Frame_Numbers.clear();
    for (const auto& [sub_id, starts] : Sub_Stream_Starts) {
        // The sub-stream delivers from its first packet at or after the target on.
        if (const Mpeg_Stream_Start* start = First_Start_At_Or_After(starts, target))
            Pending_Sub_Frame_Numbers[sub_id] = start->Frame;
    }
}

int File_MpegPs::Serve_Seek_Request(std::uint64_t method, std::uint64_t value, std::uint64_t stream_id)
{
    return Mpeg_Frame_Seek(*this, Frame_Index, Seek, Rules).Serve(method, value, stream_id);
}

void File_MpegPs::Refine_Seek()
{
    if (Seek.Refining())
        Mpeg_Frame_Seek(*this, Frame_Index, Seek, Rules).Refine(Input_Position(), Stream_Id == Seek.Stream_Id);
}

} // namespace QuorvintaLib
