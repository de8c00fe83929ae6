// File_MpegPs: seeking by byte offset, proportion, time or frame number through the
// frame index of the video streams (Mpeg_Frame_Seek), and the refinement of a time seek
// after every feed of an elementary parser.
#include "parsers/mpeg_systems/File_MpegPs.h"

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

const Mpeg_Seek_Rules Rules = [] {
    Mpeg_Seek_Rules rules;
    rules.Nested_Index = &Index_Of;
    rules.Hand_On_Frame = &Hand_On_Frame;
    return rules;
}();

} // namespace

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
