// File_MpegPs: the PES packet length, the packet header in its MPEG-1 (ISO/IEC 11172-1
// 2.4.3.3) and MPEG-2 (ISO/IEC 13818-1 2.4.3.7) forms, the time stamps made monotonic
// across the wrap of the 33-bit clock, and the packets that do not fit in the buffer.
#include "parsers/mpeg_systems/File_MpegPs.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint64_t Wrap = 1ull << 33;      // the 33-bit clock
constexpr std::uint64_t Half_Wrap = 1ull << 32;

// The stream_ids whose packets carry no PES header after the length.
bool Has_Pes_Header(std::uint8_t stream_id)
{
    switch (stream_id) {
    case 0xBB: // system_header
    case 0xBC: // program_stream_map
    case 0xBE: // padding_stream
    case 0xBF: // private_stream_2
    case 0xF0: // ECM
    case 0xF1: // EMM
    case 0xF2: // DSMCC
    case 0xF8: // ITU-T H.222.1 type E
    case 0xFF: // program_stream_directory
        return false;
    default:
        return true;
    }
}

// The 33-bit value of a 5-byte time stamp: bits 32-30, 29-15 and 14-0 between marker bits.
std::uint64_t Time_Stamp_Of(std::uint64_t bytes)
{
    const std::uint64_t b0 = bytes >> 32 & 0xFF;
    const std::uint64_t b1 = bytes >> 24 & 0xFF;
    const std::uint64_t b2 = bytes >> 16 & 0xFF;
    const std::uint64_t b3 = bytes >> 8 & 0xFF;
    const std::uint64_t b4 = bytes & 0xFF;
    return (b0 >> 1 & 0x07) << 30 | b1 << 22 | (b2 >> 1) << 15 | b3 << 7 | b4 >> 1;
}

// 90 kHz to nanoseconds; all ones stays for "none".
std::uint64_t Nanoseconds_Of(std::uint64_t ticks)
{
    const unsigned __int128 ns = static_cast<unsigned __int128>(ticks) * 1000000u / 90u;
    return ns >= All_Ones ? All_Ones - 1 : std::uint64_t(ns);
}

} // namespace

// ---- Length and element size -------------------------------------------------------------

bool File_MpegPs::Read_Pes_Packet_Header()
{
    std::uint16_t packet_length;
    Take_U16_BE(packet_length);
    if (!Current_Element_Is_Sound())
        return false;

    // A packet that would end at or beyond the end of the file ends there; an end that
    // lies before the packet's own header bytes leaves no length, not a wrapped one.
    std::uint64_t length = packet_length;
    const std::uint64_t packet_start = Input_Position();
    if (length != 0 && Input_Size != All_Ones && Sat_Add(packet_start, length + 6) >= Input_Size) {
        const std::uint64_t to_end = Sat_Sub(Input_Size, packet_start);
        length = to_end >= 6 ? (to_end - 6) & 0xFFFF : 0;
    }
    const std::uint64_t packet_size = length + 6;
    const std::uint64_t in_buffer = Buffer_Length - Parse_Offset;
    const bool audio_or_video = Stream_Id >= 0xC0 && Stream_Id <= 0xEF;
    // Whole packets are waited for when frames are cut, and always except for audio and
    // video, whose rest may follow in the next buffer: before the header is read, so
    // that a header read again later records nothing twice.
    if (length != 0 && packet_size > in_buffer && (Cut_Frames || !audio_or_video))
        return false;

    Packet_Size = length != 0 ? packet_size : 0;
    if (Has_Pes_Header(Stream_Id)) {
        if (Mpeg_Version == 1)
            Read_Pes_Header_Mpeg1();
        else if (Mpeg_Version == 2)
            Read_Pes_Header_Mpeg2();
    }
    if (!Current_Element_Is_Sound())
        return false;

    if (length == 0) {
        // The packet runs to the next start code, or to the end of the file.
        const std::uint64_t from = std::max<std::uint64_t>(Scan_Offset, Parse_Offset + Element_Cursor);
        bool found;
        const std::uint64_t end = Next_Start_Code(from, found);
        if (!found) {
            if (Sat_Add(Buffer_Start, Buffer_Length) >= Input_Size) {
                Scan_Offset = 0;
                Set_Element_Total_Size(in_buffer);
                return true;
            }
            if (Cut_Frames) {
                Scan_Offset = end;
                return false;
            }
            // The rest is parsed from the next buffer on, up to the next start code. What
            // may begin a start code stays for the next buffer to tell.
            Unbounded_Packet = true;
        }
        Scan_Offset = 0;
        Set_Element_Total_Size(end - Parse_Offset);
        return true;
    }
    if (packet_size <= in_buffer || Element_Cursor >= packet_size) {
        Set_Element_Total_Size(packet_size);
        return true;
    }
    // An audio or video packet cut by the buffer end: its rest goes to the same stream
    // at the start of the next buffer.
    Scan_Offset = 0;
    Set_Element_Total_Size(in_buffer);
    Continuation_Bytes = std::uint16_t(packet_size - in_buffer);
    return true;
}

// ---- Time stamps -------------------------------------------------------------------------

std::uint64_t File_MpegPs::Take_Time_Stamp(std::uint64_t value, bool is_dts)
{
    MpegPs_StreamTable& streams = Tables->Streams;
    MpegPs_StreamRecord& record = streams[Stream_Id];
    const std::uint64_t packet_offset = Input_Position();
    if (streams.Want_Last_Time[Stream_Id]) {
        std::uint64_t& last = is_dts ? record.Last_Dts : record.Last_Pts;
        if (last == None)
            last = value;
        // The 33-bit counter wrapped: as many wraps as bring the value within 2^32 below
        // the last one.
        if (value + Half_Wrap < last) {
            const std::uint64_t wraps = (last - value - Half_Wrap) / Wrap + 1;
            value = wraps > (All_Ones - value) / Wrap ? All_Ones - 1 : value + wraps * Wrap;
        }
        last = value;
        (is_dts ? record.Last_Dts_Offset : record.Last_Pts_Offset) = packet_offset;
    }
    if (Want_First_Times && streams.Want_First_Time[Stream_Id]) {
        if (is_dts) {
            record.First_Dts = value;
        } else {
            record.First_Pts = value;
            record.First_Pts_Offset = packet_offset;
        }
    }
    (is_dts ? Packet_Dts : Packet_Pts) = value;
    return value;
}

void File_MpegPs::Set_Packet_Times(std::uint64_t pts, std::uint64_t dts, bool recorded)
{
    // With a PTS alone, the frame is decoded when it is shown.
    Frame_Info.Show_Time = Nanoseconds_Of(pts);
    Frame_Info.Decode_Time = Nanoseconds_Of(dts != None ? dts : pts);
    Pts_Seen = true;
    // The first time stamps were taken with the last of the header.
    if (recorded && Want_First_Times)
        Tables->Streams.Want_First_Time.reset(Stream_Id);
}

// ---- MPEG-2 PES header -------------------------------------------------------------------

void File_MpegPs::Read_Pes_Header_Mpeg2()
{
    // The three fixed bytes must lie inside the packet.
    if (Packet_Size != 0 && Element_Cursor + 3 >= Packet_Size) {
        Distrust_Whole_Element();
        return;
    }
    std::uint8_t marker_byte;
    Look_U8(marker_byte);
    if (!Current_Element_Is_Sound())
        return;
    if ((marker_byte & 0xC0) != 0x80) {
        Distrust_Whole_Element();
        return;
    }
    std::uint8_t flags;
    std::uint8_t header_data_length;
    Pass_Bytes(1);
    Take_U8(flags);
    Take_U8(header_data_length);
    if (!Current_Element_Is_Sound())
        return;
    const std::uint64_t header_end = Element_Cursor + header_data_length;
    // A header longer than its packet would take the next packet's bytes.
    if (Packet_Size != 0 && header_end > Packet_Size) {
        Distrust_Whole_Element();
        return;
    }
    if (header_end > Element_Length) {
        Distrust_Current_Element(); // waits, unless the input ends in the buffer
        return;
    }

    const std::uint8_t pts_dts_flags = flags >> 6;
    if (pts_dts_flags >= 2) {
        std::uint64_t pts_bytes = 0;
        std::uint64_t dts_bytes = 0;
        Take_U40_BE(pts_bytes);
        if (pts_dts_flags == 3)
            Take_U40_BE(dts_bytes);
        if (!Current_Element_Is_Sound())
            return;
        // '0010' or '0011' and marker bits (2.4.3.7): a wrong bit distrusts the packet.
        auto markers_good = [](std::uint64_t b) {
            return (b >> 32 & 0xC1) == 0x01 && (b >> 16 & 0x01) && (b & 0x01);
        };
        if (!markers_good(pts_bytes) || (pts_dts_flags == 3 && !markers_good(dts_bytes))) {
            Distrust_Whole_Element();
            return;
        }
        const std::uint64_t pts = Take_Time_Stamp(Time_Stamp_Of(pts_bytes), false);
        const std::uint64_t dts = pts_dts_flags == 3 ? Take_Time_Stamp(Time_Stamp_Of(dts_bytes), true) : None;
        Set_Packet_Times(pts, dts, true);
    } else if (!From_Ts) {
        Pes_Has_Time = false;
    }

    // The optional fields, inside the header only; their values are not kept.
    auto fits = [this, header_end](std::uint64_t bytes) { return Element_Cursor + bytes <= header_end; };
    static constexpr struct {
        std::uint8_t Flag;
        std::uint8_t Bytes;
    } optional_fields[] = {
        {0x20, 6}, // ESCR
        {0x10, 3}, // ES_rate
        {0x08, 1}, // DSM trick mode
        {0x04, 1}, // additional_copy_info
        {0x02, 2}, // previous_PES_packet_CRC
    };
    bool inside = true;
    for (const auto& field : optional_fields) {
        if (!(flags & field.Flag))
            continue;
        inside = fits(field.Bytes);
        if (!inside)
            break;
        Pass_Bytes(field.Bytes);
    }
    if (inside && (flags & 0x01) && fits(1)) {
        std::uint8_t extension_flags;
        Take_U8(extension_flags);
        const bool private_data = extension_flags & 0x80;
        const bool pack_header_field = extension_flags & 0x40;
        const bool sequence_counter = extension_flags & 0x20;
        const bool p_std_buffer = extension_flags & 0x10;
        const bool extension_2 = extension_flags & 0x01;
        const std::uint64_t needed = 16u * private_data + 1u * pack_header_field + 2u * sequence_counter
                                     + 2u * p_std_buffer + 2u * extension_2;
        if (fits(needed)) {
            if (private_data)
                Pass_Bytes(16);
            if (pack_header_field) {
                std::uint8_t pack_field_length;
                Take_U8(pack_field_length);
                Pass_Bytes(std::min<std::uint64_t>(pack_field_length, Sat_Sub(header_end, Element_Cursor)));
            }
            if (sequence_counter && fits(2))
                Pass_Bytes(2);
            if (p_std_buffer && fits(2))
                Pass_Bytes(2);
            if (extension_2 && fits(2)) {
                std::uint8_t field_length;
                std::uint8_t extension_id;
                Take_U8(field_length);
                Take_U8(extension_id);
                if (Current_Element_Is_Sound() && !(extension_id & 0x80))
                    Stream_Id_Extension = extension_id & 0x7F;
                const std::uint64_t rest = (field_length & 0x7F) > 0 ? (field_length & 0x7F) - 1u : 0u;
                Pass_Bytes(std::min<std::uint64_t>(rest, Sat_Sub(header_end, Element_Cursor)));
            }
        }
    }
    // The stuffing bytes up to the header end.
    if (Current_Element_Is_Sound() && Element_Cursor < header_end)
        Pass_Bytes(header_end - Element_Cursor);
}

// ---- MPEG-1 packet header ----------------------------------------------------------------

void File_MpegPs::Read_Pes_Header_Mpeg1()
{
    std::uint8_t byte = 0xFF;
    while (Current_Element_Is_Sound()) {
        Look_U8(byte);
        if (byte != 0xFF)
            break;
        Pass_Bytes(1); // stuffing_byte
    }
    if (!Current_Element_Is_Sound())
        return;
    if ((byte & 0xC0) == 0x40) {
        Pass_Bytes(2); // '01', STD_buffer_scale, STD_buffer_size
        Look_U8(byte);
        if (!Current_Element_Is_Sound())
            return;
    }
    const std::uint8_t prefix = byte >> 4;
    if (prefix != 0x2 && prefix != 0x3) {
        Take_U8(byte);
        if (Current_Element_Is_Sound() && byte != 0x0F)
            Distrust_Whole_Element();
        else if (!From_Ts)
            Pes_Has_Time = false;
        return;
    }
    std::uint64_t pts_bytes = 0;
    std::uint64_t dts_bytes = 0;
    Take_U40_BE(pts_bytes);
    if (prefix == 0x3)
        Take_U40_BE(dts_bytes);
    if (!Current_Element_Is_Sound())
        return;
    // The markers after the 15-bit parts (2.4.3.3).
    auto markers_good = [](std::uint64_t b) { return (b >> 16 & 0x01) && (b & 0x01); };
    if (!markers_good(pts_bytes) || (prefix == 0x3 && !markers_good(dts_bytes))) {
        Distrust_Whole_Element();
        return;
    }
    std::uint64_t pts = Time_Stamp_Of(pts_bytes);
    std::uint64_t dts = None;
    // A private or extended stream's PTS alone is not recorded in the MPEG-1 form.
    const bool recorded = prefix == 0x3 || (Stream_Id != 0xBD && Stream_Id != 0xFD);
    if (recorded)
        pts = Take_Time_Stamp(pts, false);
    if (prefix == 0x3)
        dts = Take_Time_Stamp(Time_Stamp_Of(dts_bytes), true);
    Set_Packet_Times(pts, dts, recorded);
}

} // namespace QuorvintaLib
