#include "framework/Frame_Index.h"

#include <algorithm>
#include <atomic>

namespace QuorvintaLib {

namespace {

std::atomic<Frame_Index_Codec*> Codec{nullptr};

bool Same_Known(std::uint64_t a, std::uint64_t b) { return a != ~std::uint64_t(0) && a == b; }

bool Same_Point(const Frame_Index_Entry& a, const Frame_Index_Entry& b)
{
    return a.StreamOffset == b.StreamOffset || Same_Known(a.FrameNumber, b.FrameNumber) || Same_Known(a.Dts, b.Dts);
}

} // namespace

Frame_Index_Codec* Registered_Frame_Index_Codec() { return Codec.load(); }
void Register_Frame_Index_Codec(Frame_Index_Codec* codec) { Codec.store(codec); }

void Frame_Index_Stream::Add_Entry(const Frame_Index_Entry& entry)
{
    auto at = std::lower_bound(Entries.begin(), Entries.end(), entry.StreamOffset,
                               [](const Frame_Index_Entry& e, std::uint64_t offset) { return e.StreamOffset < offset; });
    std::size_t index = std::size_t(at - Entries.begin());
    // Entries arrive mostly in order: a point already known is one of the two neighbours.
    if (index < Entries.size() && Same_Point(Entries[index], entry)) {
        Entries[index].Continuous |= entry.Continuous;
    } else if (index > 0 && Same_Point(Entries[index - 1], entry)) {
        --index;
        Entries[index].Continuous |= entry.Continuous;
    } else {
        Entries.insert(Entries.begin() + std::ptrdiff_t(index), entry);
    }
    // Two additions with no position reset between them: the stream ran on from the
    // earlier point to this one, so the earlier point can be jumped to directly.
    if (Cursor_Placed && index > 0) {
        Entries[index - 1].Continuous = 1;
        Continuity_Marked = true;
    }
    Cursor = std::uint32_t(index + 1);
    Cursor_Placed = true;
    Changed = true;
}

} // namespace QuorvintaLib
