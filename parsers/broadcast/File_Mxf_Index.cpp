// File_Mxf: index table segments (SMPTE 377M), read into Index_Segments.
#include "parsers/broadcast/File_Mxf.h"

#include <algorithm>
#include <iterator>

namespace QuorvintaLib {

void File_Mxf::Read_Index_Table_Segment()
{
    ++Index_Generation; // the positions from the index are reckoned again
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

// ---- Positions from the index ------------------------------------------------------------

namespace QuorvintaLib {

std::uint64_t File_Mxf::Metadata_Before(std::uint64_t position)
{
    if (Metadata_Prefix_Generation != Partition_Generation) {
        Metadata_Prefix_Generation = Partition_Generation;
        Metadata_Prefix.assign(1, 0);
        for (const Partition& partition : Partitions)
            Metadata_Prefix.push_back(Sat_Add(Metadata_Prefix.back(),
                                              Sat_Add(Sat_Add(partition.Pack_Size, partition.Header_Byte_Count),
                                                      partition.Index_Byte_Count)));
    }
    // The partitions are kept sorted by position.
    const auto after = std::upper_bound(Partitions.begin(), Partitions.end(), position,
                                        [](std::uint64_t value, const Partition& p) { return value < p.Position; });
    return Metadata_Prefix[std::size_t(after - Partitions.begin())];
}

std::size_t File_Mxf::Find_Constant_Segment(std::uint64_t position, std::uint64_t origin, bool with_system_items,
                                            std::uint64_t& before, std::uint64_t& units)
{
    const std::uint64_t step = System_Item_Step();
    const std::uint64_t key[2] = {Index_Generation, step};
    if (!std::equal(std::begin(key), std::end(key), std::begin(Segment_Sums_Key))) {
        std::copy(std::begin(key), std::end(key), std::begin(Segment_Sums_Key));
        const std::size_t count = Index_Segments.size();
        Segment_Units_Before.assign(count + 1, 0);
        Segment_First_Empty = count;
        for (int with = 0; with < 2; ++with) {
            Segment_Before[with].assign(count + 1, 0);
            Segment_End[with].assign(count, 0);
        }
        for (std::size_t i = 0; i < count; ++i) {
            const Index_Segment& segment = Index_Segments[i];
            if (segment.IndexDuration == 0 && Segment_First_Empty == count)
                Segment_First_Empty = i;
            const std::uint64_t span = Sat_Mul(segment.IndexDuration, segment.EditUnitByteCount);
            for (int with = 0; with < 2; ++with) {
                Segment_End[with][i] = Sat_Add(Segment_Before[with][i], span);
                Segment_Before[with][i + 1] = Sat_Add(Segment_End[with][i], with ? step : 0);
            }
            Segment_Units_Before[i + 1] = Sat_Add(Segment_Units_Before[i], segment.IndexDuration);
        }
    }
    // Before the first segment of zero duration the ends rise: the first one past the
    // position is found by halving.
    const std::vector<std::uint64_t>& ends = Segment_End[with_system_items ? 1 : 0];
    std::size_t low = 0;
    std::size_t high = Segment_First_Empty;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (position < Sat_Add(origin, ends[middle]))
            high = middle;
        else
            low = middle + 1;
    }
    before = Segment_Before[with_system_items ? 1 : 0][low];
    units = Segment_Units_Before[low];
    return low;
}

void File_Mxf::Note_System_Item_Start(std::uint64_t position)
{
    if (System_Item_Starts[0] == All_Ones) {
        System_Item_Starts[0] = position;
        System_Item_Partition = Partitions_Pos;
    } else if (System_Item_Starts[1] == All_Ones && position > System_Item_Starts[0]
               && Partitions_Pos == System_Item_Partition) {
        System_Item_Starts[1] = position;
    }
}

std::uint64_t File_Mxf::System_Item_Step()
{
    if (System_Item_Size == 0)
        return 0;
    // An index may give the positions of whole content packages, system item included
    // (as most writers do), or of the essence alone with the system item left out
    // (SMPTE 377M's reading): the distance between the first two system items, which is
    // the first content package, tells which one this file's index does.
    if (Index_Counts_System_Item == 0 && System_Item_Starts[1] != All_Ones && !Index_Segments.empty()) {
        const Index_Segment& first = Index_Segments.front();
        std::uint64_t step = All_Ones;
        if (first.EditUnitByteCount != 0)
            step = first.EditUnitByteCount;
        else if (first.Entries.size() >= 2 && first.Entries[1].StreamOffset >= first.Entries[0].StreamOffset)
            step = first.Entries[1].StreamOffset - first.Entries[0].StreamOffset;
        if (step != All_Ones)
            Index_Counts_System_Item = step == System_Item_Starts[1] - System_Item_Starts[0] ? 1 : 2;
    }
    return Index_Counts_System_Item == 1 ? 0 : System_Item_Size;
}

void File_Mxf::Refresh_Entry_Order()
{
    const std::uint64_t step = System_Item_Step();
    const std::uint64_t key[3] = {Index_Generation, step, Input_Size};
    if (std::equal(std::begin(key), std::end(key), std::begin(Entry_Order_Key)))
        return;
    std::copy(std::begin(key), std::end(key), std::begin(Entry_Order_Key));

    // Position of entry k of segment j: the system items of the edit units before it,
    // then its offset.
    auto at = [this, step](std::size_t j, std::size_t k) {
        const Index_Segment& segment = Index_Segments[j];
        return Sat_Add(Sat_Mul(step, Sat_Add(segment.IndexStartPosition, k)), segment.Entries[k].StreamOffset);
    };
    Entry_Order_Limit.assign(Index_Segments.size(), 0);
    for (std::size_t j = 0; j < Index_Segments.size(); ++j) {
        const std::size_t count = Index_Segments[j].Entries.size();
        std::size_t limit = count;
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint64_t current = at(j, k);
            std::uint64_t previous = 0;
            if (k > 0)
                previous = at(j, k - 1);
            else if (j > 0 && !Index_Segments[j - 1].Entries.empty())
                previous = at(j - 1, Index_Segments[j - 1].Entries.size() - 1);
            std::uint64_t next = Input_Size;
            if (k + 1 < count)
                next = at(j, k + 1);
            else if (j + 1 < Index_Segments.size() && !Index_Segments[j + 1].Entries.empty())
                next = at(j + 1, 0);
            if (previous > current || current > next) {
                limit = k;
                break;
            }
        }
        Entry_Order_Limit[j] = limit;
    }
    Entry_Segment_First.clear();
    Entry_Segments_Rise = true;
    for (std::size_t j = 0; j < Index_Segments.size() && Entry_Segments_Rise; ++j) {
        Entry_Segments_Rise = !Index_Segments[j].Entries.empty() && (j == 0 || at(j, 0) > Entry_Segment_First.back());
        if (Entry_Segments_Rise)
            Entry_Segment_First.push_back(at(j, 0));
    }
}

bool File_Mxf::Search_Index_Segment(std::size_t j, std::uint64_t offset, Entry_Hit& hit) const
{
    const std::uint64_t step = Entry_Order_Key[1];
    auto at = [this, step](std::size_t segment, std::size_t k) {
        const Index_Segment& s = Index_Segments[segment];
        return Sat_Add(Sat_Mul(step, Sat_Add(s.IndexStartPosition, k)), s.Entries[k].StreamOffset);
    };
    const std::size_t segments = Index_Segments.size();
    const Index_Segment& segment = Index_Segments[j];
    if (segment.Entries.empty() || offset < at(j, 0))
        return false;
    const bool next_has_entries = j + 1 < segments && !Index_Segments[j + 1].Entries.empty();
    if (next_has_entries && offset >= at(j + 1, 0))
        return false;
    // The entries before the first one out of order rise: the last of them that starts
    // at or before the offset is the one that may cover it. Past that point the segment
    // is abandoned, as a walk from its start would abandon it there.
    const std::size_t limit = Entry_Order_Limit[j];
    if (limit == 0)
        return false;
    std::size_t low = 0;
    std::size_t high = limit; // the answer lies in [low, high)
    while (high - low > 1) {
        const std::size_t middle = low + (high - low) / 2;
        if (at(j, middle) <= offset)
            low = middle;
        else
            high = middle;
    }
    const std::size_t k = low;
    const std::size_t count = segment.Entries.size();
    const std::uint64_t next = k + 1 < count ? at(j, k + 1) : next_has_entries ? at(j + 1, 0) : Input_Size;
    if (offset >= next)
        return false;
    hit.Segment = j;
    hit.Entry = k;
    hit.Unit = Sat_Add(segment.IndexStartPosition, k);
    hit.Next = next;
    hit.Prediction_Flags = segment.Entries[k].Prediction_Flags;
    hit.Last_Of_Last = j + 1 == segments && k + 1 == count;
    return true;
}

bool File_Mxf::Find_Index_Entry(std::uint64_t offset, Entry_Hit& hit)
{
    Refresh_Entry_Order();
    if (Entry_Segments_Rise) {
        // Each segment starts after the one before: only the last that starts at or
        // before the offset can hold it.
        const auto after = std::upper_bound(Entry_Segment_First.begin(), Entry_Segment_First.end(), offset);
        return after != Entry_Segment_First.begin()
               && Search_Index_Segment(std::size_t(after - Entry_Segment_First.begin()) - 1, offset, hit);
    }
    // Segments in another order are tried one after the other, as far as a bound that
    // keeps a file of many such segments from costing their count at every element.
    const std::size_t segments = std::min<std::size_t>(Index_Segments.size(), Maximum_Unordered_Segments);
    for (std::size_t j = 0; j < segments; ++j)
        if (Search_Index_Segment(j, offset, hit))
            return true;
    return false;
}

} // namespace QuorvintaLib
