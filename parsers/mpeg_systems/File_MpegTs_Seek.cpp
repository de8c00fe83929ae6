// File_MpegTs: seeking by byte offset, proportion, time or frame number through the
// frame index of the PES PIDs (Mpeg_Frame_Seek), and the refinement of a time seek
// after every PES feed.
#include "parsers/mpeg_systems/File_MpegTs.h"

#include "parsers/mpeg_systems/File_MpegPs.h"

namespace QuorvintaLib {

namespace {

const Frame_Index* Index_Of(File__Analyze& nested)
{
    const auto* parser = dynamic_cast<const File_MpegTs*>(&nested);
    return parser ? &parser->Frame_Index : nullptr;
}

// The frame goes to the PES parser of the PID, or waits for the one made later.
void Hand_On_Frame(File__Analyze& seeking, std::uint64_t pid, std::uint64_t frame)
{
    auto& parser = static_cast<File_MpegTs&>(seeking);
    if (pid >= MpegTs_StreamState::Pid_Count)
        return;
    File_MpegPs* pes = parser.Stream_State ? File_MpegTs::Pes_Parser_Of(parser.Stream_State->Pid(pid)) : nullptr;
    parser.Seek_Frame_Pid = std::uint16_t(pid);
    if (pes)
        pes->Next_Frame_Number = frame;
    else
        parser.Pes_Frame_Numbers[std::uint16_t(pid)] = frame;
}

// The PES starts the measuring run met, in place of the few this parser met so far.
void Streams_Of(File__Analyze& seeking, File__Analyze& nested)
{
    if (const auto* measured = dynamic_cast<const File_MpegTs*>(&nested))
        static_cast<File_MpegTs&>(seeking).Pes_Starts = measured->Pes_Starts;
}

const Mpeg_Seek_Rules Rules = [] {
    Mpeg_Seek_Rules rules;
    // Read at the least, the stream parsers stop reading pictures once their stream is
    // described (MPEG-2 video does), so that the index would hold only the first
    // random-access point: the measuring run reads the whole input, as for a program
    // stream.
    rules.Measure_Whole_Input = true;
    rules.Last_Entry_When_Beyond = true;
    rules.Any_Stream_When_Missing = true;
    rules.Round_Time = true;
    rules.Bracket_By_Cursor = true;
    rules.Nested_Index = &Index_Of;
    rules.Nested_Streams = &Streams_Of;
    rules.Hand_On_Frame = &Hand_On_Frame;
    return rules;
}();

} // namespace

int File_MpegTs::Serve_Seek_Request(std::uint64_t method, std::uint64_t value, std::uint64_t stream_id)
{
    return Mpeg_Frame_Seek(*this, Frame_Index, Seek, Rules).Serve(method, value, stream_id);
}

void File_MpegTs::Refine_Seek()
{
    if (Seek.Refining())
        Mpeg_Frame_Seek(*this, Frame_Index, Seek, Rules).Refine(Packet_Offset, Pid == Seek.Stream_Id);
}

} // namespace QuorvintaLib
