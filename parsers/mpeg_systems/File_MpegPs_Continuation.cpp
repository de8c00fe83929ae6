// File_MpegPs: the payload of a transport packet that only continues the PES packet being
// read. Most packets of a video PID are such: the PES packet of a picture spans hundreds
// of them. Fed as any block, each one goes through a whole pass of this parser (the
// buffer set up, the continuation read, a search for the next packet in nothing, the
// buffer discarded) before its bytes reach the stream's parser. When nothing in this
// parser's state needs that pass, the payload goes to the continuation directly, with
// every count and position a feed would leave; otherwise it is fed as usual.
#include "parsers/mpeg_systems/File_MpegPs.h"

#include "config/Options_PerFile.h"

namespace QuorvintaLib {

bool File_MpegPs::Feed_Continuation(const File__Analyze& parent, const std::uint8_t* bytes, std::size_t length)
{
    // Where the slice lies in the input, as the feed of a child places it.
    const std::uint64_t start = Sat_Add(parent.Buffer_Start, Sat_Add(parent.Parse_Offset, parent.Element_Cursor));
    const std::uint64_t end = Sat_Add(start, length);
    // The pass does more than the continuation when bytes are held or skipped, the file
    // header or the synchronisation is still to come, frames are delivered or demuxed
    // (pieces, pull mode, a parser to feed again), a seek is being refined, the payload
    // is held back, new times wait for the stream parser, the input size changed, or the
    // slice reaches the end of the input or of the level being read.
    if (!bytes || length == 0 || !Tables || !From_Ts || !Is_Child || !Keep_Parsing || Is_Done() || !In_Sync
        || Header_Pending || Buffer || Buffer_Length != 0 || Held_Count != 0 || Parse_Offset != 0 || Level != 0
        || Overflow_Depth != 0 || Skip_Until != All_Ones || Skip_Scan_Pending || Demux_Mask != 0 || (Config && Config->Frame_Pending)
        || Refeed_Table != 0xFF || Hold_Delivery || Seek.Refining() || Frame_Info_Next.Decode_Time != All_Ones
        || Input_Size != parent.Input_Size || length < Minimum_Pass_Bytes || end >= Input_Size
        || end >= Element_Stack[0].End)
        return false;
    // The whole slice continues the packet: one of known length that goes on at least to
    // its end, or one without length in which no start code, nor what may begin one at
    // its end, shows that it ends here.
    if (Continuation_Bytes != 0 ? Unbounded_Packet || Continuation_Bytes < length : !Unbounded_Packet)
        return false;
    if (Unbounded_Packet) {
        Buffer = bytes;
        Buffer_Length = length;
        bool found;
        const bool goes_on = Next_Start_Code(0, found) == length;
        if (!goes_on) {
            Buffer = nullptr;
            Buffer_Length = 0;
            return false;
        }
    }

    // A wanted video stream, the format confirmed: what reading the continuation comes
    // to is known without the dispatch on the stream_id.
    MpegPs_StreamRecord* video = nullptr;
    if (Stream_Id >= 0xE0 && Stream_Id <= 0xEF && Is_Recognised() && Tables->Streams.Want_Payload[Stream_Id])
        video = Tables->Streams.Find(Stream_Id);

    // The feed of a child: the slice, its place, the parent's packet flags and frame number.
    Wanted_Position = All_Ones;
    Buffer_Start = start;
    Pieces_Buffer_Start = start;
    Pes_Started = parent.Pes_Started;
    Pes_Has_Time = parent.Pes_Has_Time;
    if (parent.Frame_Number != All_Ones)
        Frame_Number = parent.Frame_Number;
    Frame_Count_This_Block = 0;
    Bytes_Fed = Sat_Add(Bytes_Fed, length);
    Buffer = bytes;
    Buffer_Length = length;
    Set_Trust_Budget(length);

    // The pass: the continuation as the per-buffer hook reads it, then what the pass does
    // once it has found nothing more in the buffer.
    In_Pass = true;
    Element_Cursor = 0;
    Element_Length = length;
    Element_Stack[0].Waiting = false;
    if (Continuation_Bytes != 0) {
        Continue_Packet(video, length);
        Continuation_Bytes = std::uint16_t(Continuation_Bytes - length);
    } else {
        Pes_Started = true;
        Pes_Has_Time = false;
        Continue_Packet(video, length);
    }
    Parse_Offset = Sat_Add(Parse_Offset, Element_Cursor);
    Element_Cursor = 0;
    Element_Length = 0;
    In_Pass = false;
    Bytes_Parsed = Sat_Add(Bytes_Parsed, Parse_Offset);
    On_Pass_Done();
    // Every byte was parsed: nothing is kept for the next block.
    Discard_Buffer();
    return true;
}

void File_MpegPs::Continue_Packet(MpegPs_StreamRecord* video, std::uint64_t length)
{
    if (!video) {
        Read_Continuation(length);
        return;
    }
    // Read_Continuation at the buffer start, with the body a continuation of a video
    // packet reads: no packet counted, the payload delivered.
    const std::uint64_t saved_id = Element_Id;
    Push_Element();
    Current_Entry().Whole = true;
    Element_Id = Stream_Id;
    In_Continuation = true;
    Deliver_Audio_Or_Video(*video, &Expected_Video);
    In_Continuation = false;
    Header_Read = false;
    Pop_Element();
    Current_Entry().Untrusted = false;
    Current_Entry().Waiting = false;
    Element_Id = saved_id;
    Element_Length = length;
    Element_Cursor = length;
}

} // namespace QuorvintaLib
