// File_MpegPs: the payload of a transport packet that only continues the PES packet being
// read. Most packets of a video PID are such: the PES packet of a picture spans hundreds
// of them. Fed as any block, each one goes through a whole pass of this parser (the
// buffer set up, the continuation read, a search for the next packet in nothing, the
// buffer discarded) before its bytes reach the stream's parser. When nothing in this
// parser's state needs that pass, the payload goes to the continuation directly, with
// every count and position a feed would leave; otherwise it is fed as usual. An AVC
// parser that only holds what it is fed while it searches the end of a unit is fed
// the payloads without start codes later, several in one block.
#include "parsers/mpeg_systems/File_MpegPs.h"

#include <typeinfo>

#include "config/Options_PerFile.h"
#include "framework/Start_Code_Search.h"
#include "parsers/video/File_Avc.h"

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
    // For a packet without length, the search for any 00 00 01 comes first: the packet
    // ends at one of them, and an AVC parser to which the payload goes searches them too.
    std::uint64_t first_prefix = All_Ones;
    if (Unbounded_Packet) {
        Buffer = bytes;
        Buffer_Length = length;
        if (length >= 4)
            first_prefix = Find_Start_Code_Id(bytes, 0, length - 3, 0);
        // No prefix before the last 3 bytes and a last byte that neither ends one nor may
        // begin one: the packet goes on (the search would end at the slice's end).
        bool found;
        const bool goes_on = (first_prefix == length - 3 && bytes[length - 1] > 1)
                             || Next_Start_Code(first_prefix == All_Ones ? 0 : first_prefix, found) == length;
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
    Continuation_Slice = {bytes, length, first_prefix};
    if (Continuation_Bytes != 0) {
        Continue_Packet(video, length);
        Continuation_Bytes = std::uint16_t(Continuation_Bytes - length);
    } else {
        Pes_Started = true;
        Pes_Has_Time = false;
        Continue_Packet(video, length);
    }
    Continuation_Slice = {};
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
    if (Defer_Video_Payload(*video, length)) {
        // What the delivery leaves in this parser.
        Current_Entry().Untrusted = false;
        Current_Entry().Waiting = false;
        Header_Read = false;
        Element_Length = length;
        Element_Cursor = length;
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

bool File_MpegPs::Continuation_Is_Clean(const std::uint8_t* bytes, std::size_t size)
{
    if (bytes != Continuation_Slice.Bytes || size != Continuation_Slice.Length || size < 4)
        return false;
    if (Continuation_Slice.First_Prefix == All_Ones)
        Continuation_Slice.First_Prefix = Find_Start_Code_Id(bytes, 0, size - 3, 0);
    // None before the last 3 bytes, and a last byte that neither ends 00 00 01 nor may
    // begin a prefix with the bytes after it.
    return Continuation_Slice.First_Prefix == size - 3 && bytes[size - 1] > 1;
}

bool File_MpegPs::Defer_Video_Payload(MpegPs_StreamRecord& video, std::uint64_t length)
{
    // The sole parser of the stream, fed a payload that begins no start code after one
    // that left none to complete, with no time to place and the frame number it has; no
    // MVC payload to keep.
    if (video.Parsers.size() != 1 || !video.Parsers[0] || video.Parsers[0].get() != Clean_Tail_Of
        || Frame_Info.Show_Time != All_Ones || Frame_Info.Decode_Time != All_Ones || Mvc_Pending)
        return false;
    File__Analyze& parser = *video.Parsers[0];
    const std::uint8_t* const bytes = Buffer + Parse_Offset + Element_Cursor;
    const std::size_t size = std::size_t(length);
    if ((Frame_Number != All_Ones && Frame_Number != parser.Frame_Number) || !Continuation_Is_Clean(bytes, size))
        return false;
    const std::uint64_t end = Sat_Add(Input_Position(), Sat_Add(Element_Cursor, size));
    if (Deferred.Parser == &parser) {
        // Nothing reached the parser since it was found to hold them: only the new bytes
        // may differ.
        if (Input_Size != Deferred.Input_Size || end >= Input_Size
            || Sat_Add(Deferred.Held, Deferred.Bytes.size() + size) > parser.Maximum_Held_Bytes)
            return false;
    } else if (Deferred.Parser || typeid(parser) != typeid(File_Avc)
               || !static_cast<const File_Avc&>(parser).Would_Only_Hold(size, end, Input_Size)) {
        return false;
    } else {
        Deferred.Parser = &static_cast<File_Avc&>(parser);
        Deferred.Held = parser.Held_Count;
        Deferred.Input_Size = Input_Size;
    }
    // What the feed would have set in the parser first, and what it leaves.
    if (Frame_Info.Clock_Time != All_Ones)
        Deferred.Clock_Time = Frame_Info.Clock_Time;
    Deferred.Index_Position = Index_Position;
    Deferred.Bytes.insert(Deferred.Bytes.end(), bytes, bytes + size);
    Deferred.End = end;
    Deferred.Frame_Number = Frame_Number;
    Deferred.Pes_Started = Pes_Started;
    Deferred.Pes_Has_Time = Pes_Has_Time;
    parser.Frame_Count_This_Block = 0;
    if (Is_Child && parser.Frame_Number != All_Ones)
        Frame_Number = parser.Frame_Number;
    return true;
}

void File_MpegPs::Feed_Deferred()
{
    File_Avc* const avc = Deferred.Parser;
    if (!avc)
        return;
    Deferred.Parser = nullptr;
    if (Deferred.Clock_Time != All_Ones)
        avc->Frame_Info_Next.Clock_Time = Deferred.Clock_Time;
    Deferred.Clock_Time = All_Ones;
    avc->Index_Position = Deferred.Index_Position;
    // The feed of the last payload, with the ones before it: at the same end, in the same
    // input, with the same packet flags and frame number.
    const std::uint64_t saved_start = Buffer_Start;
    const std::uint64_t saved_offset = Parse_Offset;
    const std::uint64_t saved_cursor = Element_Cursor;
    const std::uint64_t saved_size = Input_Size;
    const std::uint64_t saved_number = Frame_Number;
    const bool saved_started = Pes_Started;
    const bool saved_has_time = Pes_Has_Time;
    Buffer_Start = Deferred.End - Deferred.Bytes.size();
    Parse_Offset = 0;
    Element_Cursor = 0;
    Input_Size = Deferred.Input_Size;
    Frame_Number = Deferred.Frame_Number;
    Pes_Started = Deferred.Pes_Started;
    Pes_Has_Time = Deferred.Pes_Has_Time;
    avc->Expect_Start_Code_Free(Deferred.Bytes.size());
    Feed_Bytes_Child(avc, this, Deferred.Bytes.data(), Deferred.Bytes.size());
    avc->Expect_Start_Code_Free(0);
    Buffer_Start = saved_start;
    Parse_Offset = saved_offset;
    Element_Cursor = saved_cursor;
    Input_Size = saved_size;
    Frame_Number = saved_number;
    Pes_Started = saved_started;
    Pes_Has_Time = saved_has_time;
    Deferred.Bytes.clear();
}

} // namespace QuorvintaLib
