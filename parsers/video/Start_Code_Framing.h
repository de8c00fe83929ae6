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
    // Position of the first 00 00 01 prefix at or after `from` that has `needed` bytes
    // (prefix included) in the `size` bytes of `buffer`; when there is none, the position
    // where the search stopped, which is the place to resume it once more bytes came
    // (fewer than `needed` bytes are left there). Steps two bytes at a time.
    static std::uint64_t Find_Prefix(const std::uint8_t* buffer, std::uint64_t from, std::uint64_t size,
                                     std::uint64_t needed)
    {
        std::uint64_t p = from;
        while (p + needed <= size) {
            if (buffer[p] == 0 && buffer[p + 1] == 0 && buffer[p + 2] == 1)
                break;
            // A prefix's first zero lies on an even step from here or one byte before it.
            p += 2;
            while (p < size && buffer[p] != 0)
                p += 2;
            if (p >= size || buffer[p - 1] == 0)
                --p;
        }
        return p;
    }
    // Called with the element offset on a 00 00 01 prefix: reads the start-code byte,
    // finds the element's end and sets its id, or has the element wait for more data.
    // `whole_buffer_elements`: the creator hands over whole frames, so a buffer without
    // a further start code ends the element.
    static void Read_Element_Header(File__Analyze& parser, bool whole_buffer_elements);
    // Sets the total size of the element being opened (its 4-byte start code included)
    // from the next start code that is followed by its start-code byte; false when the
    // end is not in the buffer yet (the search resumes where it stopped).
    static bool Find_Element_End(File__Analyze& parser, bool whole_buffer_elements);
};

} // namespace QuorvintaLib
