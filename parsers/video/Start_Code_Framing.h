// The element header of MPEG-style video elementary streams (ISO/IEC 11172-2,
// 13818-2, 14496-2 and their relatives): every 00 00 01 start code opens one element,
// whose id is the start-code byte after the prefix and which reaches to the next start
// code. The parsers that frame their input this way place these bodies in their own
// Read_Element_Header; they synchronise with File__Analyze::Sync_On_Start_Code and
// keep other containers off with File__Analyze::Refuse_Foreign_Containers.
#pragma once

#include <cstdint>

namespace QuorvintaLib {

class File__Analyze;

struct Start_Code_Framing {
    // Called with the element offset on a 00 00 01 prefix: reads the start-code byte,
    // finds the element's end and sets its id, or has the element wait for more data.
    // `whole_buffer_elements`: the creator hands over whole frames, so a buffer without
    // a further start code ends the element.
    // `head_code`: the start code of elements of which only the head is read (-1: none),
    // see Find_Element_End.
    static void Read_Element_Header(File__Analyze& parser, bool whole_buffer_elements, int head_code = -1);
    // Sets the total size of the element being opened (its 4-byte start code included)
    // from the next start code that is followed by its start-code byte; false when the
    // end is not in the buffer yet (the search resumes where it stopped). An element of
    // start code `head_code` whose end is more than Head_Reach bytes away is cut to its
    // first Head_Size bytes (the synchronisation search skips the rest), and its search
    // goes no farther.
    static constexpr std::uint64_t Head_Reach = 20;
    static constexpr std::uint64_t Head_Size = 16;
    static bool Find_Element_End(File__Analyze& parser, bool whole_buffer_elements, int head_code = -1);
    // From sync verification: moves the buffer position over start codes whose flag in
    // `wanted` (256 entries) is clear; true when it stands on one to read, false when
    // more data is needed.
    static bool Skip_Unwanted_Start_Codes(File__Analyze& parser, const bool* wanted);
    // Sync verification at an element start: false while fewer than 3 bytes are left;
    // off a 00 00 01 prefix the parser is no longer synchronised; synchronised, it skips
    // the start codes `wanted` does not flag (false when more data is needed). A start
    // code of value `seek_code` (-1: none) is a seek point and gets a frame-index entry.
    static bool Verify_Sync_Point(File__Analyze& parser, const bool* wanted, int seek_code);
    // After a frame cutter's search for the frame's end stopped at buffer offset
    // `searched`, with `end` the frame's end or all ones when none was found: without an
    // end the search resumes there with more data, unless the buffer ends the input,
    // which ends the frame. A first frame confirms the format and, when that pauses the
    // parse, is cut on the way back. A top parser whose format is not recognised yet
    // confirms it so only when `vouched` (the unit's own headers are the format's): a
    // stray start code in a file of another format (an ADTS frame's payload) must not
    // make the parser take the file while it is tried on it. A unit that does not vouch
    // is dropped, its elements parsed, and the parse decides the format as it does
    // without frame cutting.
    enum class Settled { Wait, Cut, Dropped };
    static Settled Settle_Frame_End(File__Analyze& parser, std::uint64_t& end, std::uint64_t searched, bool vouched);
    // Whether the MPEG video sequence header at buffer offset `at` (on its 00 00 01 B3)
    // is one (ISO/IEC 13818-2 6.2.2.1): sizes, aspect ratio and frame rate code set, its
    // marker bit, and the next start code right after it and its quantiser matrices.
    static bool Sequence_Header_Vouches(const File__Analyze& parser, std::uint64_t at);
    // From a frame cutter at an element start: false when no demux unit begins there. A
    // unit begins at a sequence header, or at a frame when the last unit ended at one
    // (Cut_Pending_Frame), and runs to the next frame or sequence header after its own
    // frame, so that the headers go out with the frame they precede. Otherwise `end`
    // is that next start code, or all ones when it is not in the buffer yet, and
    // `searched` is where the search stopped (see Settle_Frame_End).
    static bool Find_Demux_Unit_End(File__Analyze& parser, std::uint8_t frame_code, std::uint8_t sequence_code,
                                    std::uint64_t& end, std::uint64_t& searched);
};

} // namespace QuorvintaLib
