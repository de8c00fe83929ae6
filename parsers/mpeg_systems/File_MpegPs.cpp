// File_MpegPs: construction, synchronisation on start codes, the fast skipping of
// packets nobody needs, the element header (start code and stream_id), the measuring of
// packets that run to the next start code, the per-buffer hook and the reset after a
// jump.
#include "parsers/mpeg_systems/File_MpegPs.h"

#include "config/Options_PerFile.h"
#include "framework/Start_Code_Search.h"
#include "framework/Sync_Search.h"

namespace QuorvintaLib {

namespace {

// No synchronisation within this many bytes: not a program stream.
constexpr std::uint64_t Sync_Search_Limit = 0x10000;

// A start code of the systems layer: 00 00 01 and a stream_id of at least this
// (ISO/IEC 13818-1 2.5.3); lower values are start codes of the video layer.
constexpr std::uint8_t Least_System_Id = 0xB9;

bool Is_Prefix(const std::uint8_t* p) { return p[0] == 0x00 && p[1] == 0x00 && p[2] == 0x01; }

// The stream_ids a PES stream may start with: video, audio, private_stream_1, the
// SL-packetised and the extended streams.
bool Starts_Pes(std::uint8_t stream_id)
{
    return (stream_id >= 0xC0 && stream_id <= 0xEF) || stream_id == 0xBD || stream_id == 0xFA || stream_id == 0xFD;
}

// After a search that found no start code: keeps only what may begin one.
std::uint64_t Trim_Tail(const std::uint8_t* b, std::uint64_t n, std::uint64_t p)
{
    if (p > n)
        p = n;
    if (n - p == 3 && !Is_Prefix(b + p))
        ++p;
    if (n - p == 2 && !(b[p] == 0x00 && b[p + 1] == 0x00))
        ++p;
    if (n - p == 1 && b[p] != 0x00)
        ++p;
    return p;
}

} // namespace

File_MpegPs::File_MpegPs()
{
    Parser_Name = u"MpegPs";
    Level_Id_Digits[0] = 2; // the stream_id, in 2 hexadecimal digits
    Level_Source_Ids[0] = 2; // parser id of the demux events
    Demux_Level = 2;         // container
    Needs_Sync = true;
    Scan_Limit = Sync_Search_Limit;
    // A program stream may go on for long before its streams are described.
    Give_Up_Limit = All_Ones;
    Trust_Multiplier = 2;
    Save_Resume_Point();
}

File_MpegPs::~File_MpegPs() = default;

// ---- Input start and file header ---------------------------------------------------------

void File_MpegPs::On_Input_Start() { Cut_Frames = Config && Config->Read_Demux_Unpacketize(); }

bool File_MpegPs::Check_File_Header() { return Refuse_Foreign_Containers(); }

// ---- Synchronisation ---------------------------------------------------------------------

std::uint64_t File_MpegPs::Next_Start_Code(std::uint64_t from, bool& found) const
{
    // A start code with its stream_id; when there is none, the search stops where the
    // last 3 bytes begin.
    const std::uint64_t n = Buffer_Length;
    const std::uint64_t p = n >= 4 && from <= n - 4 ? Find_Start_Code_Id(Buffer, from, n - 3, Least_System_Id) : from;
    found = p + 4 <= n;
    return found ? p : Trim_Tail(Buffer, Buffer_Length, p);
}

bool File_MpegPs::Find_Sync_Point()
{
    bool found;
    Parse_Offset = Next_Start_Code(Parse_Offset, found);
    // A start code counts once it is seen whole: the first synchronisation decides from
    // its 4 bytes whether the input is a PES stream, whatever the block sizes.
    return found;
}

void File_MpegPs::On_First_Sync()
{
    Feed_Deferred(); // the tables, and the parsers in them, are made anew
    Clean_Tail_Of = nullptr;
    Private1_Sub_Id = 0;
    Private1_Header_Size = 0;
    Private1_Dvd_Form = false;
    Expected_Video = Expected_Audio = Expected_Private1 = Expected_Private2 = Expected_Extension = Expected_Sl = 0xFF;
    Mux_Rate = 0;

    Tables = std::make_unique<MpegPs_StreamTables>();
    MpegPs_StreamTable& streams = Tables->Streams;
    streams.Want_Payload.set(0xBA); // pack headers are parsed
    Stream_Id_Extension = 0x55;

    // An input that starts with a PES start code is a bare PES stream.
    if (Buffer_Start == 0 && Buffer_Length >= 4 && Is_Prefix(Buffer) && Starts_Pes(Buffer[3])) {
        From_Ts = true;
        Mpeg_Version = 2;
        streams.Want_Payload.set(Buffer[3]);
    }
    if (From_Ts) {
        for (std::uint8_t stream_id : {0xBD, 0xBF, 0xFA, 0xFD})
            streams.Want_All(stream_id);
        for (unsigned stream_id = 0xC0; stream_id <= 0xEF; ++stream_id)
            streams.Want_All(std::uint8_t(stream_id));
    }
}

bool File_MpegPs::Verify_Sync_Point()
{
    const std::uint8_t* b = Buffer;
    const std::uint64_t n = Buffer_Length;
    if (Skip_Scan_Pending) {
        // Inside a skipped packet that runs to the next start code.
        bool found;
        Parse_Offset = Next_Start_Code(Parse_Offset, found);
        if (!found)
            return false;
        Skip_Scan_Pending = false;
    }
    // Stuffing between packets, and zero bytes before a start code (all but the last two
    // of a run of zeros, which may begin one); a packet mostly begins right away, so each
    // search runs only where a run begins.
    if (Parse_Offset < n && b[Parse_Offset] == 0xFF)
        Parse_Offset = First_Other_Than(b, Parse_Offset + 1, n, 0xFF);
    if (Parse_Offset < n && n - Parse_Offset >= 3 && b[Parse_Offset] == 0x00 && b[Parse_Offset + 1] == 0x00
        && b[Parse_Offset + 2] == 0x00)
        Parse_Offset = First_Other_Than(b, Parse_Offset + 3, n, 0x00) - 2;
    if (Parse_Offset >= n || n - Parse_Offset < 3)
        return false;
    if (!Is_Prefix(b + Parse_Offset)) {
        In_Sync = false; // searched again from here
        return true;
    }
    return Skip_Unwanted_Packets();
}

bool File_MpegPs::Skip_Unwanted_Packets()
{
    const std::uint8_t* b = Buffer;
    const std::uint64_t n = Buffer_Length;
    std::uint64_t& p = Parse_Offset;
    const MpegPs_StreamTable& streams = Tables->Streams;
    while (p < n && n - p >= 4) {
        if (!Is_Prefix(b + p))
            break;
        const std::uint8_t stream_id = b[p + 3];
        if (streams.Want_Payload[stream_id]) {
            if (stream_id != 0xBD || !Private1_Dvd_Form)
                return true;
            // A DVD sub-stream is parsed when it is new or wanted: its id is the first
            // payload byte, after the PES header.
            if (n - p <= 8)
                return false;
            const std::uint64_t sub_at = p + 9 + b[p + 8];
            if (sub_at >= n)
                return false;
            const std::uint8_t sub_id = b[sub_at];
            const MpegPs_StreamRecord* sub = Tables->Streams_Private1.Find(sub_id);
            if (!sub || sub->Packet_Count == 0 || Tables->Streams_Private1.Want_Payload[sub_id])
                return true;
        }
        if (streams.Want_Last_Time[stream_id]) {
            // The last time stamps are wanted: a packet that carries one is parsed.
            static constexpr std::uint8_t no_header[] = {0xB9, 0xBA, 0xBB, 0xBC, 0xBE, 0xBF,
                                                          0xF0, 0xF1, 0xF2, 0xF8, 0xFF};
            bool has_header = true;
            for (std::uint8_t id : no_header)
                has_header = has_header && id != stream_id;
            if (has_header && Mpeg_Version == 1) {
                std::uint64_t q = p + 6;
                while (q < n && b[q] == 0xFF)
                    ++q;
                if (q >= n)
                    return false;
                if (b[q] & 0xF0)
                    return true;
            } else if (has_header && Mpeg_Version == 2) {
                if (n - p <= 7)
                    return false;
                if (b[p + 7] & 0xC0)
                    return true;
            }
        }

        // The packet is passed over.
        if (stream_id == 0xB9 || stream_id == 0xBA) {
            bool found;
            p = Next_Start_Code(p + 4, found);
            if (!found) {
                Skip_Scan_Pending = true;
                return false;
            }
            continue;
        }
        if (n - p < 6)
            return false;
        const std::uint64_t length = std::uint64_t(b[p + 4]) << 8 | b[p + 5];
        if (length != 0) {
            p += length + 6;
            // A packet that ends past the buffer: the framework goes on at its end.
            if (p >= n)
                return false;
            while (p < n && b[p] == 0xFF)
                ++p;
            while (p < n && n - p >= 3 && b[p] == 0x00 && b[p + 1] == 0x00 && b[p + 2] == 0x00)
                ++p;
        } else {
            // No length: the packet runs to the next start code.
            bool found;
            p = Next_Start_Code(p + 6, found);
            if (!found) {
                Skip_Scan_Pending = true;
                return false;
            }
        }
        if (p < n && n - p < 4)
            p = Trim_Tail(b, n, p);
    }
    // What is left can only begin a start code: the next buffer tells. (Losing the
    // synchronisation here would make the trust spent on what follows depend on where
    // the blocks end.)
    if (p >= n || n - p < 4)
        return false;
    // Bytes that are not a start code where a packet should begin.
    Element_Stack[Level].Whole = true;
    Distrust_Current_Element();
    In_Sync = false;
    const bool found = Find_Sync_Point();
    In_Sync = found;
    return found;
}

// ---- Element header ----------------------------------------------------------------------

void File_MpegPs::Read_Element_Header()
{
    Frame_Info.Show_Time = All_Ones;
    Frame_Info.Decode_Time = All_Ones;
    Pes_Started = true;
    Pes_Has_Time = true;
    Packet_Pts = None;
    Packet_Dts = None;
    Pass_Bytes(3);
    Take_U8(Stream_Id);
    const bool done = Stream_Id == 0xB9 || Stream_Id == 0xBA ? Measure_To_Next_Start_Code() : Read_Pes_Packet_Header();
    // A distrusted header leaves an empty element one byte long, which is no packet.
    Header_Read = done && Current_Element_Is_Sound();
    if (done)
        Set_Element_Id(Stream_Id);
    else if (!Current_Entry().Untrusted)
        Ask_More_Data();
}

bool File_MpegPs::Measure_To_Next_Start_Code()
{
    // The scan goes on where an earlier call for the same element stopped.
    const std::uint64_t from = Scan_Offset >= Parse_Offset + 4 ? Scan_Offset : Parse_Offset + 4;
    bool found;
    std::uint64_t end = Next_Start_Code(from, found);
    if (!found) {
        if (Sat_Add(Buffer_Start, Buffer_Length) < Input_Size) {
            Scan_Offset = end;
            return false;
        }
        end = Buffer_Length; // the last element ends with the file
    }
    Scan_Offset = 0;
    Set_Element_Total_Size(end - Parse_Offset);
    return true;
}

// ---- Per buffer --------------------------------------------------------------------------

void File_MpegPs::On_Raw_Buffer()
{
    Feed_Deferred();
    Clean_Tail_Of = nullptr;
    // A parser that delivered a frame in pull mode is fed again first, so that it
    // delivers what it still holds.
    if (Refeed_Table != 0xFF && Tables) {
        MpegPs_StreamRecord* record = Tables->Table(Refeed_Table).Find(Refeed_Id);
        File__Analyze* parser = record ? record->First_Parser() : nullptr;
        if (parser) {
            Feed_Bytes_Child(parser, this, nullptr, 0);
            if (Is_Child && parser->Frame_Number != All_Ones)
                Frame_Number = parser->Frame_Number;
        }
        if (Config && Config->Frame_Pending)
            return;
        Refeed_Table = 0xFF;
    }

    // Progress, of a top-level parser.
    if (!Is_Child && Config && Input_Size != All_Ones && Input_Size != 0) {
        const double read = double(Bytes_Parsed);
        float progress;
        if (Parse_Speed >= 1.0f)
            progress = float(read / double(Input_Size));
        else if (read <= 2.0 * double(Read_Hint))
            progress = float(read / (2.0 * double(Read_Hint)));
        else
            progress = 0.99f;
        Config->Write_Progress(progress);
    }

    // The rest of a packet that did not fit in the last buffer, as far as this buffer
    // holds it: a pass without bytes (a parser resumed after a delivered frame) has none.
    if (Continuation_Bytes != 0 && Tables) {
        const std::uint64_t at = Sat_Add(Parse_Offset, Element_Cursor);
        const std::uint64_t held = Buffer && at < Buffer_Length ? Buffer_Length - at : 0;
        const std::uint64_t left = std::min(Sat_Sub(Element_Length, Element_Cursor), held);
        const std::uint64_t taken = std::min<std::uint64_t>(Continuation_Bytes, left);
        Read_Continuation(taken);
        Continuation_Bytes = std::uint16_t(Continuation_Bytes - taken);
    }
    if (Unbounded_Packet && Tables) {
        Pes_Started = true;
        Pes_Has_Time = false;
        const std::uint64_t at = Sat_Add(Parse_Offset, Element_Cursor);
        if (Buffer && at <= Buffer_Length) {
            bool found;
            const std::uint64_t end = Next_Start_Code(at, found);
            Read_Continuation(end > at ? end - at : 0);
            if (found)
                Unbounded_Packet = false;
        }
    }
}

void File_MpegPs::Read_Continuation(std::uint64_t length)
{
    if (length == 0)
        return;
    // The bytes as one element of the same stream: not a new packet.
    const std::uint64_t start = Element_Cursor;
    const std::uint64_t saved_length = Element_Length;
    const std::uint64_t saved_id = Element_Id;
    Parse_Offset += start;
    Element_Cursor = 0;
    Element_Length = length;
    Push_Element();
    Current_Entry().Whole = true;
    Element_Id = Stream_Id;
    In_Continuation = true;
    Header_Read = true;
    Read_Element_Body();
    In_Continuation = false;
    Pop_Element();
    Current_Entry().Untrusted = false;
    Current_Entry().Waiting = false;
    Element_Id = saved_id;
    Parse_Offset -= start;
    Element_Length = saved_length;
    Element_Cursor = start + length;
}

// ---- Reset after a jump ------------------------------------------------------------------

void File_MpegPs::On_Position_Reset()
{
    Feed_Deferred();
    Clean_Tail_Of = nullptr;
    Want_First_Times = false;
    // The numbers the measured sub-streams deliver from the landing on (a reset without a
    // jump restarts at 0).
    if (!From_Ts)
        Hand_On_Sub_Stream_Starts(Jump_Pending() ? Wanted_Position : 0);
    if (Tables) {
        Tables->Streams.Want_Payload.reset(0xBB);
        for (std::uint8_t number = 0; number < 3; ++number) {
            MpegPs_StreamTable& table = Tables->Table(number);
            table.Want_First_Time.reset();
            for (auto& [index, record] : table.Records) {
                record.Last_Pts = record.Last_Pts_Offset = None;
                record.Last_Dts = record.Last_Dts_Offset = None;
                for (auto& parser : record.Parsers) {
                    if (!parser)
                        continue;
                    // The frame number a seek left for the stream. The PES of a
                    // transport stream PID carries one stream, in whichever table (AC-3
                    // and DTS are private stream 1 sub-streams): it has the PID's number.
                    if (From_Ts)
                        parser->Next_Frame_Number = Frame_Number;
                    else if (number == 1 && Pending_Sub_Frame_Numbers.count(index))
                        parser->Next_Frame_Number = Pending_Sub_Frame_Numbers[index];
                    else if (number != 0)
                        parser->Next_Frame_Number = Next_Frame_Number;
                    else if (Is_Child)
                        parser->Next_Frame_Number = Frame_Number;
                    parser->Reset_Position();
                }
            }
        }
    }
    // What remains waits for the sub-stream's parser, made after the jump.
    if (Tables)
        for (auto& [index, record] : Tables->Streams_Private1.Records)
            if (!record.Parsers.empty())
                Pending_Sub_Frame_Numbers.erase(index);
    Next_Frame_Number = All_Ones;
    Unbounded_Packet = false;
    Continuation_Bytes = 0;
    Skip_Scan_Pending = false;
    Pes_Started = false;
}

} // namespace QuorvintaLib
