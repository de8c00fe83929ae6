// Start-code element framing, shared by the MPEG-style video parsers.
#include "parsers/video/Start_Code_Framing.h"

#include <algorithm>

#include "framework/File__Analyze.h"
#include "framework/Start_Code_Search.h"

namespace QuorvintaLib {

void Start_Code_Framing::Read_Element_Header(File__Analyze& parser, bool whole_buffer_elements, int head_code)
{
    std::uint8_t start_code = 0;
    parser.Pass_Bytes(3);
    parser.Take_U8(start_code);
    // Parse_Offset still has to be the first byte of the prefix here, since the search measures
    // from it. The id is set only once the end is known.
    if (!Find_Element_End(parser, whole_buffer_elements, head_code)) {
        parser.Ask_More_Data();
        return;
    }
    parser.Set_Element_Id(start_code);
}

bool Start_Code_Framing::Find_Element_End(File__Analyze& parser, bool whole_buffer_elements, int head_code)
{
    const std::uint8_t* b = parser.Buffer;
    const std::uint64_t n = parser.Buffer_Length;
    const std::uint64_t start = parser.Parse_Offset;
    // A search left unfinished by an earlier call goes on where it stopped. The prefix
    // and the start-code byte after it must both be in the buffer.
    const std::uint64_t from = parser.Scan_Offset ? parser.Scan_Offset : File__Analyze::Sat_Add(start, 4);
    const bool head = head_code >= 0 && start < n && n - start >= 4 && b[start + 3] == head_code;
    // A prefix 20 bytes in still fits below this limit with its code byte, 24 bytes in all. One
    // byte farther it does not, and the element is cut to its head.
    const std::uint64_t limit = head ? std::min(n, File__Analyze::Sat_Add(start, Head_Reach + 4)) : n;
    std::uint64_t p = Find_Start_Code_Prefix(b, from, limit, 4);
    if (head && p - start > Head_Reach) {
        parser.Set_Element_Total_Size(Head_Size);
        parser.Scan_Offset = 0;
        return true;
    }
    if (p + 4 > limit) {
        // An input of unknown size (all ones) never counts as ended here, so its last element
        // waits for more data unless whole buffers are handed over.
        const bool buffer_ends_input =
            parser.Input_Size != All_Ones && File__Analyze::Sat_Add(parser.Buffer_Start, n) >= parser.Input_Size;
        if (!whole_buffer_elements && !buffer_ends_input) {
            parser.Scan_Offset = p;
            return false;
        }
        // With no start code to come, the element takes the rest of the buffer.
        p = n;
    }
    parser.Set_Element_Total_Size(p - parser.Parse_Offset);
    parser.Scan_Offset = 0;
    return true;
}

bool Start_Code_Framing::Skip_Unwanted_Start_Codes(File__Analyze& parser, const bool* wanted)
{
    const std::uint8_t* b = parser.Buffer;
    std::uint64_t& offset = parser.Parse_Offset;
    auto prefix_at = [&] { return b[offset] == 0 && b[offset + 1] == 0 && b[offset + 2] == 1; };
    // Four bytes are required because the one after the prefix is the index into `wanted`.
    while (offset <= parser.Buffer_Length && parser.Buffer_Length - offset >= 4 && prefix_at()) {
        if (wanted[b[offset + 3]])
            return true;
        // The element is not read: on to the next start code.
        offset += 4;
        parser.In_Sync = false;
        if (!parser.Sync_On_Start_Code()) {
            if (parser.Input_Size != All_Ones
                && File__Analyze::Sat_Add(parser.Buffer_Start, parser.Buffer_Length) >= parser.Input_Size) {
                // At the end of the input no more data can come, so the parser is declared
                // synchronised again and true is returned, where false would ask for data.
                parser.In_Sync = true;
                return true;
            }
            return false;
        }
        if (parser.Buffer_Length - offset < 4)
            return false;
    }
    // Three bytes may be a prefix whose code byte has not arrived yet, so wait before giving up
    // the position.
    if (offset <= parser.Buffer_Length && parser.Buffer_Length - offset == 3)
        return false;
    parser.Distrust_Current_Element();
    return parser.Sync_On_Start_Code();
}

bool Start_Code_Framing::Verify_Sync_Point(File__Analyze& parser, const bool* wanted, int seek_code)
{
    const std::uint64_t n = parser.Buffer_Length;
    if (parser.Parse_Offset > n || n - parser.Parse_Offset < 3)
        return false;
    // Loss of synchronisation is reported through this flag and not through the result: the
    // function still returns true, and false is kept for a lack of data.
    if (!Is_Start_Code_Prefix(parser.Buffer + parser.Parse_Offset))
        parser.In_Sync = false;
    if (parser.In_Sync && !Skip_Unwanted_Start_Codes(parser, wanted))
        return false;
    // Read only now, because the skip above may have moved the offset.
    const std::uint64_t at = parser.Parse_Offset;
    if (parser.In_Sync && at <= n && n - at >= 4 && parser.Buffer[at + 3] == seek_code)
        parser.Add_Index_Entry();
    return true;
}

bool Start_Code_Framing::Find_Demux_Unit_End(File__Analyze& parser, std::uint8_t frame_code,
                                             std::uint8_t sequence_code, std::uint64_t& end, std::uint64_t& searched)
{
    const std::uint8_t* b = parser.Buffer;
    const std::uint64_t n = parser.Buffer_Length;
    const std::uint64_t at = parser.Parse_Offset;
    if (at > n || n - at < 4 || !Is_Start_Code_Prefix(b + at))
        return false;
    const std::uint8_t first = b[at + 3];
    // Between units Sequence_Restart tells that the last one ended at a start code after its
    // frame, which lets a bare frame open a unit. During the search below it tells that the unit's
    // own frame was met.
    if (first != sequence_code && !(first == frame_code && parser.Sequence_Restart))
        return false;

    // Zero means a new search. Any other value is where an earlier call stopped, and the flag then
    // keeps what that call had learnt.
    if (parser.Cut_Point == 0) {
        parser.Cut_Point = at;
        parser.Sequence_Restart = false; // no frame met yet in this unit
    }
    // A new search meets the unit's own first code again: a sequence header has no effect, a frame
    // sets the flag. With a sequence header at 0 and frames at 40 and 900, the one at 40 sets the
    // flag and the one at 900 is the end.
    std::uint64_t p = parser.Cut_Point;
    end = All_Ones;
    while (p + 4 <= n) {
        p = Find_Start_Code_Prefix(b, p, n, 4);
        if (p + 4 > n)
            break;
        const std::uint8_t code = b[p + 3];
        if (parser.Sequence_Restart) {
            if (code == frame_code || code == sequence_code) {
                end = p;
                break;
            }
        } else if (code == frame_code) {
            parser.Sequence_Restart = true; // the unit's frame
        }
        // Steps off the prefix just examined, or the search would find it again.
        ++p;
    }
    searched = p;
    return true;
}

Start_Code_Framing::Settled Start_Code_Framing::Settle_Frame_End(File__Analyze& parser, std::uint64_t& end,
                                                                  std::uint64_t searched, bool vouched)
{
    const std::uint64_t n = parser.Buffer_Length;
    if (end == All_Ones) {
        const bool buffer_ends_input =
            parser.Input_Size != All_Ones && File__Analyze::Sat_Add(parser.Buffer_Start, n) >= parser.Input_Size;
        if (!buffer_ends_input) {
            parser.Cut_Point = searched; // the search resumes here
            return Settled::Wait;
        }
        end = n;
    }
    parser.Cut_Point = end; // on the way back after a pause, the same end is found again
    if (!parser.Is_Recognised()) {
        if (!vouched && !parser.Is_Child) {
            parser.Reset_Demux_Span();
            return Settled::Dropped;
        }
        parser.Confirm_Format();
        if (parser.Config && parser.Config->Frame_Pending)
            return Settled::Wait;
    }
    return Settled::Cut;
}

bool Start_Code_Framing::Sequence_Header_Vouches(const File__Analyze& parser, std::uint64_t at)
{
    const std::uint8_t* b = parser.Buffer;
    const std::uint64_t n = parser.Buffer_Length;
    // The fixed part of the header is 12 bytes with its start code, and a further start code has
    // to follow. Too little data also answers false.
    if (at > n || n - at < 12 + 4)
        return false;
    const std::uint8_t* h = b + at + 4;
    // Two 12-bit sizes share the middle byte: 2D 02 40 gives 0x2D0 = 720 across and 0x240 = 576
    // down.
    const std::uint32_t horizontal_size = std::uint32_t(h[0]) << 4 | h[1] >> 4;
    const std::uint32_t vertical_size = std::uint32_t(h[1] & 0x0F) << 8 | h[2];
    const std::uint8_t aspect_ratio_information = h[3] >> 4;
    const std::uint8_t frame_rate_code = h[3] & 0x0F;
    const bool marker_bit = (h[6] & 0x20) != 0;
    if (horizontal_size == 0 || vertical_size == 0 || aspect_ratio_information == 0 || frame_rate_code == 0
        || !marker_bit)
        return false;
    // load_intra_quantiser_matrix is the next to last bit of the eighth byte, and
    // load_non_intra_quantiser_matrix the bit after it, or the last of the intra matrix.
    std::uint64_t length = 12;
    if (h[7] & 2)
        length += 64;
    // The matrix may reach past the buffer, and its last byte is read next.
    if (n - at < length)
        return false;
    // This flag is in byte 11 without an intra matrix and in byte 75 with one, in both cases the
    // last byte counted so far. The header is thus 12, 76 or 140 bytes long.
    if (b[at + length - 1] & 1)
        length += 64;
    return n - at >= length + 3 && Is_Start_Code_Prefix(b + at + length);
}

} // namespace QuorvintaLib
