// File_MpegPs: payload delivery. For every packet of a wanted elementary stream, the
// payload goes to the receiver as a demux event (parser id 2 with the stream_id, and a
// level of its own, parser id 0x70, for a sub-stream), then to the stream's parsers, of
// which the first to recognise its format stays. Also the re-feed of pull mode, the
// MVC payloads waiting for their base view, the SL packet header, and the duplicate
// queries asked of the elementary parsers.
#include "parsers/mpeg_systems/File_MpegPs.h"

#include "config/Options_Global.h"
#include "config/Options_PerFile.h"
#include "parsers/video/File_Avc.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint8_t Sub_Stream_Parser_Id = 0x70;
constexpr std::uint32_t Mvc_First_Capacity = 0x20000;   // 128 KiB
constexpr std::uint32_t Mvc_Doubling_Limit = 0x1000000; // 16 MiB

bool Has_Parsers(const MpegPs_StreamTable& table, std::uint8_t index)
{
    const MpegPs_StreamRecord* record = table.Find(index);
    return record && !record->Parsers.empty();
}

} // namespace

// ---- Stream levels -----------------------------------------------------------------------

bool File_MpegPs::Push_Sub_Stream_Level(std::uint8_t id)
{
    if (Level_Count == 0 || Level_Count >= Level_Chain_Size)
        return false;
    const std::uint32_t own = Level_Count - 1;
    Saved_Level_Id = Level_Ids[own];
    Level_Ids[own] = Element_Id; // the stream_id of the packet
    Level_Id_Digits[Level_Count] = 2;
    Level_Source_Ids[Level_Count] = Sub_Stream_Parser_Id;
    ++Level_Count;
    Element_Id = id;
    return true;
}

void File_MpegPs::Pop_Sub_Stream_Level(bool pushed)
{
    if (!pushed)
        return;
    --Level_Count;
    Element_Id = Level_Ids[Level_Count - 1];
    Level_Ids[Level_Count - 1] = Saved_Level_Id;
}

// ---- Per packet class --------------------------------------------------------------------

void File_MpegPs::Remember_Refeed(std::uint8_t table, std::uint8_t index)
{
    if (Config && Config->Frame_Pending) {
        Refeed_Table = table;
        Refeed_Id = index;
    }
}

void File_MpegPs::Deliver_Private_Stream_1(MpegPs_StreamRecord& sub)
{
    const std::uint64_t header = Private1_Header_Size;
    const bool header_inside = header <= Element_Length;
    const std::uint8_t* payload = Buffer + Parse_Offset;
    if (Tables->Streams_Private1.Want_Payload[Private1_Sub_Id]) {
        if (header != 0) {
            // The sub-stream on a level of its own, its header left out.
            const bool pushed = Push_Sub_Stream_Level(Private1_Sub_Id);
            if (header_inside)
                Emit_Demux_Event(Element_Length - header, payload + header, 0);
            Pop_Sub_Stream_Level(pushed);
        } else {
            Emit_Demux_Event(Element_Length, payload, 0);
        }
    }
    if (header_inside)
        Element_Cursor = header;
    const bool pushed = header != 0 && Push_Sub_Stream_Level(Private1_Sub_Id);
    Feed_Stream_Parsers(sub, &Expected_Private1);
    Pop_Sub_Stream_Level(pushed);
    Remember_Refeed(1, Private1_Sub_Id);
}

void File_MpegPs::Deliver_Audio_Or_Video(MpegPs_StreamRecord& record, std::uint8_t* expected)
{
    // An elementary parser that cuts the frames delivers them itself; the dependent view
    // of an MVC pair goes out behind its base view.
    const File__Analyze* first = record.First_Parser();
    const bool dependent_view = Ts_Stream_Type == 0x20 && Mvc_Pending;
    if ((!first || !first->Cut_Frames) && !dependent_view)
        Emit_Demux_Event(Element_Length, Buffer + Parse_Offset, 0);
    Feed_Stream_Parsers(record, expected);
    Remember_Refeed(0, Stream_Id);
}

void File_MpegPs::Deliver_Sl_Stream(MpegPs_StreamRecord& record)
{
    Emit_Demux_Event(Element_Length, Buffer + Parse_Offset, 0);
    if (Sl_Config)
        Read_Sl_Packet_Header();
    Feed_Stream_Parsers(record, &Expected_Sl);
    Remember_Refeed(0, 0xFA);
}

void File_MpegPs::Deliver_Extension_Stream(MpegPs_StreamRecord& record)
{
    const std::uint8_t extension = Stream_Id_Extension;
    MpegPs_StreamTable& table = Tables->Streams_Extension;
    // The extension part of a core stream (0x72 after 0x71 or 0x76) goes with the core.
    const bool core_0x71 = Has_Parsers(table, 0x71);
    const bool core_0x76 = Has_Parsers(table, 0x76);
    const bool folded = extension == 0x72 && (core_0x71 || core_0x76);
    if (table.Want_Payload[extension]) {
        const std::uint8_t id = folded ? (core_0x76 ? 0x76 : 0x71) : extension;
        const bool pushed = Push_Sub_Stream_Level(id);
        Emit_Demux_Event(Element_Length, Buffer + Parse_Offset, folded ? 1 : 0);
        Pop_Sub_Stream_Level(pushed);
    }
    if (!folded) {
        Feed_Stream_Parsers(record, &Expected_Extension);
        Remember_Refeed(2, extension);
        return;
    }
    const std::uint64_t start = Element_Cursor;
    for (std::uint8_t core : {std::uint8_t(0x71), std::uint8_t(0x76)}) {
        MpegPs_StreamRecord* target = table.Find(core);
        if (!target || target->Parsers.empty())
            continue;
        Element_Cursor = start;
        Feed_Stream_Parsers(*target, &Expected_Extension);
        Remember_Refeed(2, core);
    }
}

// ---- Feeding a record --------------------------------------------------------------------

void File_MpegPs::Copy_Packet_Times(MpegPs_StreamRecord& sub)
{
    // Only the time stamps this packet's header carried: another sub-stream's times
    // kept in the stream_id's record are not this one's.
    MpegPs_StreamTable& table = Stream_Id == 0xBD ? Tables->Streams_Private1 : Tables->Streams_Extension;
    const std::uint8_t index = Stream_Id == 0xBD ? Private1_Sub_Id : Stream_Id_Extension;
    const bool last_wanted = Tables->Streams.Want_Last_Time[Stream_Id];
    const bool first_wanted = Want_First_Times && table.Want_First_Time[index];
    const std::uint64_t offset = Input_Position();
    if (Packet_Pts != None) {
        if (last_wanted) {
            sub.Last_Pts = Packet_Pts;
            sub.Last_Pts_Offset = offset;
        }
        if (first_wanted) {
            sub.First_Pts = Packet_Pts;
            sub.First_Pts_Offset = offset;
        }
    }
    if (Packet_Dts != None) {
        if (last_wanted) {
            sub.Last_Dts = Packet_Dts;
            sub.Last_Dts_Offset = offset;
        }
        if (first_wanted)
            sub.First_Dts = Packet_Dts;
    }
    if (first_wanted && (Packet_Pts != None || Packet_Dts != None))
        table.Want_First_Time.reset(index);
}

void File_MpegPs::Feed_Stream_Parsers(MpegPs_StreamRecord& record, std::uint8_t* expected)
{
    Feed_Deferred(); // before anything else reaches a parser
    if ((Stream_Id == 0xBD || Stream_Id == 0xFD) && !In_Continuation)
        Copy_Packet_Times(record);
    auto& parsers = record.Parsers;
    if (Hold_Delivery) {
        // Only the header's time stamps are wanted from this packet.
        Pass_Rest_Of_Element();
        Element_Cursor = Element_Length;
        Frame_Info.Show_Time = All_Ones;
        Frame_Info.Decode_Time = All_Ones;
        Refine_Seek();
        return;
    }
    if (parsers.size() == 1 && parsers[0] && parsers[0]->Is_Done()) {
        Pass_Rest_Of_Element();
        Refine_Seek();
        return;
    }

    const std::uint8_t* bytes = Buffer + Parse_Offset + Element_Cursor;
    const std::size_t size = Element_Cursor < Element_Length ? std::size_t(Element_Length - Element_Cursor) : 0;
    const std::uint64_t decode_time = Frame_Info.Decode_Time;
    // Candidates that refuse leave the list, the last one too: a record whose
    // candidates all refused keeps no parser.
    const bool candidates = parsers.size() >= 2;
    for (std::size_t i = 0; i < parsers.size(); ++i) {
        File__Analyze* parser = parsers[i].get();
        if (!parser || parser->Is_Done())
            continue;
        if (parser->Takes_Container_Times) {
            if (Frame_Info.Clock_Time != All_Ones)
                parser->Frame_Info_Next.Clock_Time = Frame_Info.Clock_Time;
            if (Frame_Info.Show_Time != All_Ones)
                parser->Frame_Info_Next.Show_Time = Frame_Info.Show_Time;
            if (Frame_Info.Decode_Time != All_Ones)
                parser->Frame_Info_Next.Decode_Time = Frame_Info.Decode_Time;
        }
        parser->Index_Position = Index_Position;
        Feed_Bytes_Child(parser, this, bytes, size);
        if (Continuation_Is_Clean(bytes, size))
            Clean_Tail_Of = parser;
        else if (Clean_Tail_Of == parser)
            Clean_Tail_Of = nullptr;
        if (Is_Child && parser->Frame_Number != All_Ones)
            Frame_Number = parser->Frame_Number;
        if (!Wants_Large_Reads && parser->Wants_Large_Reads) {
            Read_Hint = Read_Hint > All_Ones / 4 ? All_Ones : Read_Hint * 4;
            Wants_Large_Reads = 1; // so that the container hears of it
        }
        if (candidates) {
            if (!parser->Is_Recognised() && parser->Is_Done()) {
                // A candidate that refused.
                parsers.erase(parsers.begin() + std::ptrdiff_t(i));
                --i;
                continue;
            }
            if (parser->Is_Recognised()) {
                // The first to recognise its format stays alone.
                std::unique_ptr<File__Analyze> kept = std::move(parsers[i]);
                parsers.clear();
                parsers.push_back(std::move(kept));
                i = 0;
            }
        }
        if (parsers.size() == 1 && !record.Populated_Counted && parsers[0]->Is_Populated()) {
            // One stream fewer to wait for; a count already at 0 stays there.
            if (*expected != 0)
                --*expected;
            record.Populated_Counted = 1;
        }
    }
    Element_Cursor = Element_Length;
    Frame_Info.Show_Time = All_Ones;
    Frame_Info.Decode_Time = All_Ones;

    // MVC: the dependent view's payload waits for its base view, which sends it after
    // its own.
    if (Mvc_Pending) {
        if (Ts_Stream_Type == 0x1B && Pes_Started && Pes_Has_Time)
            Send_Mvc_Base_View();
        else if (Ts_Stream_Type == 0x20)
            Keep_Mvc_Payload(decode_time, bytes, size);
    }
    Refine_Seek();
}

bool File_MpegPs::Delivery_May_Be_Held() const
{
    if (!Tables || !Is_Populated() || Mvc_Pending || Sl_Config)
        return false;
    const File__Analyze* only = nullptr;
    for (const MpegPs_StreamTable* table : {&Tables->Streams, &Tables->Streams_Private1, &Tables->Streams_Extension})
        for (const auto& [index, record] : table->Records) {
            if (record.Parsers.empty())
                continue;
            if (only || record.Parsers.size() != 1 || index < 0xE0 || index > 0xEF || table != &Tables->Streams)
                return false;
            only = record.Parsers[0].get();
        }
    const auto* avc = dynamic_cast<const File_Avc*>(only);
    return avc && avc->Is_Populated() && !avc->Is_Done() && !avc->Has_Captions();
}

// ---- MVC ---------------------------------------------------------------------------------

void File_MpegPs::Send_Mvc_Base_View()
{
    Mpeg_Mvc_Pending& pending = *Mvc_Pending;
    if (pending.empty() || pending.front().Time == All_Ones)
        return;
    Mpeg_Mvc_Entry entry = std::move(pending.front());
    pending.erase(pending.begin());
    if (!entry.Data.empty())
        Emit_Demux_Event(entry.Size, entry.Data.data(), 1);
}

void File_MpegPs::Keep_Mvc_Payload(std::uint64_t dts, const std::uint8_t* bytes, std::uint64_t size)
{
    Mpeg_Mvc_Pending& pending = *Mvc_Pending;
    if (pending.empty() || pending.back().Time != dts) {
        // A dependent view whose base view never takes its entries must not hold memory
        // without end: the oldest entry goes.
        std::uint64_t held = 0;
        for (const Mpeg_Mvc_Entry& entry : pending)
            held += entry.Capacity;
        while (!pending.empty()
               && (pending.size() >= Mvc_Pending_Entries_Max || held + Mvc_First_Capacity > Mvc_Pending_Bytes_Max)) {
            held -= pending.front().Capacity;
            pending.erase(pending.begin());
            Global_Options().Deliver_Log_Text(u"MpegPs: MVC dependent-view payload dropped, its base view did not "
                                              u"take it in time",
                                              0);
        }
        pending.emplace_back();
    }
    Mpeg_Mvc_Entry& entry = pending.back();
    if (entry.Capacity == 0) {
        entry.Time = dts;
        entry.Capacity = Mvc_First_Capacity;
        entry.Size = 0;
    }
    if (entry.Size + size > entry.Capacity && entry.Capacity <= Mvc_Doubling_Limit)
        entry.Capacity *= 2;
    if (entry.Size + size <= entry.Capacity) {
        entry.Data.insert(entry.Data.end(), bytes, bytes + size);
        entry.Size += std::uint32_t(size);
    }
}

// ---- SL packet header (ISO/IEC 14496-1 10.2.4) -------------------------------------------

void File_MpegPs::Read_Sl_Packet_Header()
{
    const Mpeg4_SLConfig& c = *Sl_Config;
    Bits_Start();
    bool access_unit_start = false;
    bool ocr_flag = false;
    bool idle = false;
    bool padding = false;
    std::uint8_t padding_bits = 0;
    if (c.useAccessUnitStartFlag)
        Take_Bit(access_unit_start);
    if (c.useAccessUnitEndFlag)
        Pass_Bit();
    if (c.OCRLength > 0)
        Take_Bit(ocr_flag);
    if (c.useIdleFlag)
        Take_Bit(idle);
    if (c.usePaddingFlag)
        Take_Bit(padding);
    if (padding)
        Take_Bits_U8(3, padding_bits);
    // The values are passed over, never read: a length may exceed what a value holds.
    if (!idle && !(padding && padding_bits == 0)) {
        Pass_Bits_Long(c.packetSeqNumLength);
        if (c.degradationPriorityLength > 0) {
            bool degradation_priority;
            Take_Bit(degradation_priority);
            if (degradation_priority)
                Pass_Bits_Long(c.degradationPriorityLength);
        }
        if (ocr_flag)
            Pass_Bits_Long(c.OCRLength);
        if (access_unit_start) {
            if (c.useRandomAccessPointFlag)
                Pass_Bit();
            Pass_Bits_Long(c.AU_seqNumLength);
            bool decoding_time_stamp = false;
            bool composition_time_stamp = false;
            bool instant_bitrate = false;
            if (c.useTimeStampsFlag) {
                Take_Bit(decoding_time_stamp);
                Take_Bit(composition_time_stamp);
            }
            if (c.instantBitrateLength > 0)
                Take_Bit(instant_bitrate);
            if (decoding_time_stamp)
                Pass_Bits_Long(c.timeStampLength);
            if (composition_time_stamp)
                Pass_Bits_Long(c.timeStampLength);
            Pass_Bits_Long(c.AU_Length);
            if (instant_bitrate)
                Pass_Bits_Long(c.instantBitrateLength);
        }
    }
    Bits_Stop();
}

// ---- Duplicate queries -------------------------------------------------------------------

std::uint64_t File_MpegPs::Take_Duplicate_Bytes_At(std::uint32_t target)
{
    if (!Tables)
        return 0;
    for (auto& [index, record] : Tables->Streams.Records)
        for (auto& parser : record.Parsers)
            if (parser)
                if (const std::uint64_t bytes = parser->Take_Duplicate_Bytes_At(target))
                    return bytes;
    return 0;
}

std::uint64_t File_MpegPs::Take_Duplicate_Bytes_Named(const WideText& target)
{
    if (!Tables)
        return 0;
    for (auto& [index, record] : Tables->Streams.Records)
        for (auto& parser : record.Parsers)
            if (parser)
                if (const std::uint64_t bytes = parser->Take_Duplicate_Bytes_Named(target))
                    return bytes;
    return 0;
}

} // namespace QuorvintaLib
