// File_Mxf: index table segments (SMPTE 377M), read into Index_Segments.
#include "parsers/broadcast/File_Mxf.h"

namespace QuorvintaLib {

void File_Mxf::Read_Index_Table_Segment()
{
    // The first property of the segment: a segment is known by its position, and one
    // read before (a jump back over it) is not read again.
    if (Element_Cursor == 4) {
        const std::uint64_t position = Element_Start();
        for (const Index_Segment& segment : Index_Segments)
            if (segment.Position == position) {
                Element_Cursor = Element_Length;
                return;
            }
        Index_Segment segment;
        segment.Position = position;
        Index_Segments.push_back(segment);
    }
    if (Index_Segments.empty())
        return;
    Index_Segment& segment = Index_Segments.back();

    switch (Local_Tag) {
    case 0x3C0A:
        Read_InstanceUID();
        Index_SliceCount = 0;
        Index_PosTableCount = 0;
        break;
    case 0x3F05: {
        std::uint32_t value;
        Take_U32_BE(value);
        if (Current_Element_Is_Sound())
            segment.EditUnitByteCount = value;
        break;
    }
    case 0x3F06: // IndexSID
    case 0x3F07: // BodySID
        Pass_Bytes(4);
        break;
    case 0x3F08: {
        std::uint8_t value;
        Take_U8(value);
        if (Current_Element_Is_Sound())
            Index_SliceCount = value;
        break;
    }
    case 0x3F09: // DeltaEntryArray: PosTableIndex, Slice, ElementDelta
        Pass_Batch(6, false);
        break;
    case 0x3F0A:
        Read_Index_Entry_Array();
        break;
    case 0x3F0B: {
        std::uint32_t numerator;
        std::uint32_t denominator;
        Take_U32_BE(numerator);
        Take_U32_BE(denominator);
        if (Current_Element_Is_Sound())
            segment.IndexEditRate = denominator ? double(numerator) / double(denominator) : 0;
        break;
    }
    case 0x3F0C:
        Read_Index_Start_Position();
        break;
    case 0x3F0D: {
        std::uint64_t value;
        Take_U64_BE(value);
        if (Current_Element_Is_Sound())
            segment.IndexDuration = value;
        break;
    }
    case 0x3F0E: {
        std::uint8_t value;
        Take_U8(value);
        if (Current_Element_Is_Sound())
            Index_PosTableCount = value;
        break;
    }
    case 0x8002:
        Pass_Bytes(8);
        break;
    default:
        break;
    }
}

void File_Mxf::Read_Index_Entry_Array()
{
    Index_Segment& segment = Index_Segments.back();
    std::uint32_t count;
    std::uint32_t item_length; // the size follows from the slice and position-table counts
    Take_U32_BE(count);
    Take_U32_BE(item_length);
    const std::uint64_t entry_size = 11 + 4 * std::uint64_t(Index_SliceCount) + 8 * std::uint64_t(Index_PosTableCount);
    // With two entries per edit unit (separately indexed fields), the first of each pair.
    const bool keep_all = segment.IndexDuration == 0 || segment.IndexDuration == count;
    const bool keep_even = segment.IndexDuration == count / 2;
    // The count never drives the loop past the property: a count larger than the bytes
    // there stops at the first entry that does not fit, and an entry read short is not
    // kept.
    for (std::uint32_t i = 0; i < count && Current_Element_Is_Sound() && Item_In_Property(entry_size); ++i) {
        Push_Element();
        Pass_Bytes(2); // TemporalOffset, KeyFrameOffset
        std::uint8_t flags;
        std::uint64_t stream_offset;
        Take_U8(flags);
        Take_U64_BE(stream_offset);
        Pass_Bytes(entry_size - 11); // slice offsets and position-table entries
        Pop_Element();
        if (Current_Element_Is_Sound() && (keep_all || (keep_even && i % 2 == 0)))
            segment.Entries.push_back({stream_offset, std::uint8_t(((flags >> 5) & 1) << 1 | ((flags >> 4) & 1))});
    }
}

void File_Mxf::Read_Index_Start_Position()
{
    std::uint64_t value;
    Take_U64_BE(value);
    if (!Current_Element_Is_Sound())
        return;
    Index_Segments.back().IndexStartPosition = value;
    // A segment that repeats the start of an earlier one replaces it only when that one
    // covered a single edit unit; otherwise the first segment read for the start wins.
    for (std::size_t i = 0; i + 1 < Index_Segments.size(); ++i) {
        if (Index_Segments[i].IndexStartPosition != value)
            continue;
        if (Index_Segments[i].IndexDuration != 1) {
            Index_Segments.pop_back();
            Element_Cursor = Element_Length;
        } else {
            Index_Segments.erase(Index_Segments.begin() + std::ptrdiff_t(i));
        }
        return;
    }
}

} // namespace QuorvintaLib
