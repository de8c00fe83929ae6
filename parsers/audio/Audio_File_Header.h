// What the small audio file parsers share for their file header: the signature test at
// the start of the buffer, and, for the tracker modules whose header is read in
// On_Raw_Buffer, the skip over its variable parts: a header that runs past the buffer
// waits for more bytes while the file goes on (the result must not depend on the block
// sizes); only a header that runs past the end of the file is distrusted.
#pragma once

#include <cstdint>
#include <cstring>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

// Skips `n` bytes of the header when they are in the buffer, else waits for more or
// distrusts the header; false when the header cannot go on in this buffer.
inline bool Tracker_Skip(File__Analyze& parser, std::uint64_t n)
{
    if (parser.Element_Cursor <= parser.Element_Length && n <= parser.Element_Length - parser.Element_Cursor) {
        parser.Element_Cursor += n;
        return true;
    }
    if (File__Analyze::Sat_Add(parser.Buffer_Start, parser.Buffer_Length) < parser.Input_Size)
        parser.Ask_More_Data();
    else
        parser.Distrust_Whole_Element();
    return false;
}

// Bytes `text` at `offset` of the buffer's unparsed part, when it holds them.
inline bool Header_Bytes_At(const File__Analyze& parser, std::uint64_t offset, const char* text, std::size_t length)
{
    const std::uint64_t available = File__Analyze::Sat_Sub(parser.Buffer_Length, parser.Parse_Offset);
    return offset + length <= available && std::memcmp(parser.Buffer + parser.Parse_Offset + offset, text, length) == 0;
}

// The header's signature test: false (more data) with fewer than `needed` bytes, the
// format refused when `matches` is false.
inline bool Header_Signature_Check(File__Analyze& parser, std::uint64_t needed, bool matches)
{
    if (File__Analyze::Sat_Sub(parser.Buffer_Length, parser.Parse_Offset) < needed)
        return false;
    if (matches)
        return true;
    parser.Refuse_Format();
    return false;
}

} // namespace QuorvintaLib
