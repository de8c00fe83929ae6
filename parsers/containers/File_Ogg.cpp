// File_Ogg: the file-header guard, synchronisation on pages, the three framings and the
// hand-over of each packet to its logical stream.
#include "parsers/containers/File_Ogg.h"

#include <cstring>

namespace QuorvintaLib {

namespace {

// The first pass ends this far into the file; the end phase reads this much of its end.
constexpr std::uint64_t Pass_Window = 0x40000;
constexpr std::uint64_t Page_Header_Size = 27;
constexpr char Capture_Pattern[] = "OggS";

} // namespace

File_Ogg::File_Ogg()
{
    Parser_Name = u"Ogg";
    Needs_Sync = true;
    Scan_Limit = 0x10000;
}

File_Ogg::~File_Ogg() = default;

Ogg_StreamRecord& File_Ogg::Stream_Of(std::uint64_t serial) { return Streams[serial]; }

// ---- File header and synchronisation ----------------------------------------------------

bool File_Ogg::Check_File_Header()
{
    if (Parse_Offset > Buffer_Length || Buffer_Length - Parse_Offset < 4)
        return false;
    // A RIFF file may carry Ogg pages (a WAVE format of its own): it is left to RIFF.
    if (std::memcmp(Buffer + Parse_Offset, "RIFF", 4) == 0) {
        Enough_Seen();
        return false;
    }
    return true;
}

bool File_Ogg::Find_Sync_Point()
{
    const std::uint8_t* const b = Buffer;
    const std::uint64_t n = Buffer_Length;
    std::uint64_t p = Parse_Offset;
    while (p < n && n - p >= 4) {
        const void* hit = memmem(b + p, std::size_t(n - p), Capture_Pattern, 4);
        if (!hit)
            break;
        p = std::uint64_t(static_cast<const std::uint8_t*>(hit) - b);
        // A page counts only when the next one follows it: its header, its segment
        // table, its payload and the next capture pattern must all be here.
        if (n - p < Page_Header_Size || n - p < Page_Header_Size + b[p + 26]) {
            Parse_Offset = p;
            return false;
        }
        const std::uint8_t segments = b[p + 26];
        std::uint64_t payload = 0;
        for (std::uint8_t i = 0; i < segments; ++i)
            payload += b[p + Page_Header_Size + i];
        const std::uint64_t next = p + Page_Header_Size + segments + payload;
        if (next > n || n - next < 4) {
            Parse_Offset = p;
            return false;
        }
        if (std::memcmp(b + next, Capture_Pattern, 4) == 0) {
            Parse_Offset = p;
            return true;
        }
        ++p;
    }
    // The last bytes may begin a capture pattern: they stay for the next block.
    std::uint64_t keep = n >= 3 && n - 3 > p ? n - 3 : p;
    while (keep < n && std::memcmp(b + keep, Capture_Pattern, std::size_t(n - keep)) != 0)
        ++keep;
    Parse_Offset = keep;
    return false;
}

bool File_Ogg::Verify_Sync_Point()
{
    if (Parse_Offset > Buffer_Length || Buffer_Length - Parse_Offset < 4)
        return false;
    if (std::memcmp(Buffer + Parse_Offset, Capture_Pattern, 4) != 0)
        In_Sync = false;
    return true;
}

// ---- Element header ---------------------------------------------------------------------

void File_Ogg::Read_Element_Header()
{
    if (Sized_Packets) {
        std::uint16_t size = 0;
        Take_U16_BE(size);
        if (!Current_Element_Is_Sound())
            return;
        Packet_Sizes.assign(1, size);
        Set_Element_Id(0);
        Set_Element_Total_Size(std::uint64_t(size) + 2);
        return;
    }
    if (Xiph_Laced) {
        Read_Xiph_Lacing();
        return;
    }
    Read_Page_Header();
}

void File_Ogg::Read_Xiph_Lacing()
{
    // The block is the whole input of a top-level parser; a child is fed it whole.
    const std::uint64_t total = Is_Child ? Element_Length : Sat_Sub(Element_Stack[Level].End, Input_Position());
    Set_Element_Id(0);
    if (!Packet_Sizes.empty()) {
        // The sizes are read once; the same block read again (after a wait for its
        // bytes) passes its lacing again.
        if (Input_Position() == Xiph_Block_Position)
            Pass_Bytes(Xiph_Lacing_Size);
        Set_Element_Total_Size(total);
        return;
    }
    // count + 1 packets; the sizes of the first count are laced (a sum of bytes, each
    // 255 but the last), the last packet is the rest of the block.
    std::uint8_t count = 0;
    Take_U8(count);
    std::vector<std::uint64_t> sizes;
    for (std::uint8_t i = 0; i < count && Current_Element_Is_Sound(); ++i) {
        std::uint64_t size = 0;
        std::uint8_t lace = 255;
        while (lace == 255 && Current_Element_Is_Sound()) {
            Take_U8(lace);
            size += lace;
        }
        sizes.push_back(size);
    }
    if (!Current_Element_Is_Sound())
        return;
    // Laced sizes that add up to more than the block (a damaged or crafted codec private
    // block): the packets that fit are fed, there is no last packet, and the block is
    // distrusted once they are.
    const std::uint64_t header = Element_Cursor;
    Xiph_Block_Position = Input_Position();
    Xiph_Lacing_Size = header;
    std::uint64_t used = header;
    Xiph_Sizes_Overrun = false;
    for (std::uint64_t size : sizes) {
        if (size > total - used) {
            Xiph_Sizes_Overrun = true;
            break;
        }
        used += size;
        Packet_Sizes.push_back(std::uint32_t(size));
    }
    if (!Xiph_Sizes_Overrun)
        Packet_Sizes.push_back(std::uint32_t(total - used));
    Set_Element_Total_Size(total);
}

void File_Ogg::Read_Page_Header()
{
    std::uint8_t header_type = 0;
    std::uint64_t granule_position = 0;
    std::uint32_t serial = 0;
    std::uint8_t segments = 0;
    Pass_Bytes(4); // capture_pattern, checked by the synchronisation
    Pass_Bytes(1); // stream_structure_version
    Take_U8(header_type);
    Take_U64_LE(granule_position);
    Take_U32_LE(serial);
    Pass_Bytes(4); // page_sequence_number
    Pass_Bytes(4); // CRC: a page with a wrong one is used all the same
    Take_U8(segments);
    if (!Current_Element_Is_Sound())
        return;
    if (!Element_Fits(segments)) {
        Distrust_Current_Element(); // read again with more bytes, or untrusted at the end
        return;
    }
    const std::uint8_t* const lacing = Read_Pointer();
    Pass_Bytes(segments);
    // Each lacing value adds to the packet under way; one below 255 ends it. A page
    // without segments keeps the state of the page before: after a packet that ended
    // it holds no part, after one left open a part of 0 bytes. A page whose payload is
    // cut by the block end is read again, header first, at every block: its lacing is
    // walked again only when its values differ from the last page's walked.
    bool complete = Last_Packet_Complete;
    std::uint64_t payload = 0;
    if (segments == 0) {
        Packet_Sizes.assign(complete ? 0 : 1, 0);
    } else {
        if (segments != Lacing_Count || std::memcmp(lacing, Lacing_Values, segments) != 0)
            Walk_Lacing(lacing, segments);
        complete = Lacing_Complete;
        payload = Lacing_Payload;
        Packet_Sizes.assign(Lacing_Sizes.begin(), Lacing_Sizes.end());
    }

    Continued_Packet = header_type & 0x01;
    End_Of_Stream_Page = header_type & 0x04;
    Last_Packet_Complete = complete;
    Set_Element_Id(serial);
    Set_Element_Total_Size(Page_Header_Size + segments + payload);
    Ogg_StreamRecord& record = Stream_Of(serial);
    // All ones: no packet ends on this page (RFC 3533); the last position stays.
    if (granule_position != All_Ones)
        record.Last_Granule = granule_position;
}

void File_Ogg::Walk_Lacing(const std::uint8_t* lacing, std::uint8_t segments)
{
    std::memcpy(Lacing_Values, lacing, segments);
    Lacing_Count = segments;
    Lacing_Sizes.assign(1, 0);
    Lacing_Payload = 0;
    for (std::uint8_t i = 0; i < segments; ++i) {
        const std::uint8_t lace = lacing[i];
        Lacing_Payload += lace;
        Lacing_Sizes.back() += lace;
        Lacing_Complete = lace < 255;
        if (Lacing_Complete)
            Lacing_Sizes.push_back(0);
    }
    if (Lacing_Complete)
        Lacing_Sizes.pop_back();
}

// ---- Element body -----------------------------------------------------------------------

void File_Ogg::Read_Element_Body()
{
    ++Frame_Count;
    Ogg_StreamRecord& record = Stream_Of(Element_Id);
    if (!record.Parser) {
        if (End_Phase)
            return; // a serial first seen at the end describes nothing
        record.Parser = std::make_unique<File_Ogg_SubElement>();
        record.Parser->In_Container = Is_Child;
        Feed_Start_Child(record.Parser.get(), this, Input_Size);
        ++Streams_Wanting_Packets;
    }
    record.Parser->Multiple_Streams = Streams.size() > 1;
    if (record.Wants_Packets)
        Feed_Page_Packets(record);
    if (Xiph_Sizes_Overrun) {
        Xiph_Sizes_Overrun = false;
        Distrust_Whole_Element();
    }

    if (End_Phase)
        return;
    if (Streams_Wanting_Packets != 0 && Sat_Add(Input_Position(), Element_Cursor) <= Pass_Window)
        return;
    End_First_Pass();
}

void File_Ogg::Feed_Page_Packets(Ogg_StreamRecord& record)
{
    File_Ogg_SubElement* const sub = record.Parser.get();
    const std::size_t count = Packet_Sizes.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t part = Packet_Sizes[i];
        const bool ends_packet = i + 1 < count || Last_Packet_Complete;
        // An empty part that ends no packet (a page without segments inside a long
        // packet) is not fed: an empty feed is the end-of-packet mark.
        if (part != 0 || ends_packet)
            Feed_Child_Bytes(sub, part);
        if (ends_packet)
            Feed_Bytes_Child(sub, this, nullptr, 0);
        Continued_Packet = false;
        if (sub->Jump_Pending())
            break;
        if (!Is_Recognised() && sub->Is_Recognised())
            Confirm_Format();
        if (sub->Is_Done() || (End_Of_Stream_Page && i + 1 == count)) {
            --Streams_Wanting_Packets;
            record.Wants_Packets = false;
            break;
        }
    }
}

void File_Ogg::End_First_Pass()
{
    if (Is_Child)
        Enough_Seen();
    else if (Input_Size != All_Ones && Input_Size >= Pass_Window)
        Jump_To_Offset(Input_Size - Pass_Window);
    if (Jump_Pending()) {
        // The granule positions that count are those of the end of the file.
        for (auto& stream : Streams)
            stream.second.Last_Granule = 0;
        In_Sync = false; // the target is not a page start
    }
    End_Phase = true;
}

} // namespace QuorvintaLib
