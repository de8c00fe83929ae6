#include "framework/Frame_Index.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace QuorvintaLib {

namespace {

std::atomic<Frame_Index_Codec*> Codec{nullptr};

constexpr std::uint64_t Absent = ~std::uint64_t(0);

bool Present(std::uint64_t value) { return value != Absent; }

} // namespace

Frame_Index_Codec* Registered_Frame_Index_Codec() { return Codec.load(); }
void Register_Frame_Index_Codec(Frame_Index_Codec* codec) { Codec.store(codec); }

bool Read_Frame_Index_Bytes(const std::uint8_t* bytes, std::size_t length, Frame_Index_Stream& out)
{
    Frame_Index_Codec* codec = Codec.load();
    if (!codec || !bytes || length == 0)
        return false;
    Frame_Index_Stream read;
    if (!codec->Read_Index(bytes, length, read))
        return false;
    out = std::move(read);
    return true;
}

void Frame_Index_Stream::Add_Entry(const Frame_Index_Entry& entry)
{
    // The first point since a reset is placed by offset; equal offsets are passed over so
    // that the point lands after what is already known there.
    if (!Cursor_Placed) {
        const auto after = std::upper_bound(
            Entries.begin(), Entries.end(), entry.StreamOffset,
            [](std::uint64_t offset, const Frame_Index_Entry& e) { return offset < e.StreamOffset; });
        Cursor = std::uint32_t(after - Entries.begin());
    }
    // A cursor set from outside never points past the list.
    if (Cursor > Entries.size())
        Cursor = std::uint32_t(Entries.size());

    if (Cursor > 0) {
        Frame_Index_Entry& previous = Entries[Cursor - 1];
        if (Present(entry.FrameNumber) && entry.FrameNumber == previous.FrameNumber) {
            Cursor_Placed = true; // already indexed
            return;
        }
        if ((Present(entry.Dts) && entry.Dts == previous.Dts) || entry.StreamOffset == previous.StreamOffset) {
            if (Present(entry.FrameNumber) && entry.FrameNumber < previous.FrameNumber) {
                previous.FrameNumber = entry.FrameNumber;
                previous.Dts = entry.Dts;
            }
            Cursor_Placed = true;
            return;
        }
    }

    // Two points with no jump between them: the parse ran from the earlier to this one.
    if (Cursor_Placed && Cursor > 0) {
        Entries[Cursor - 1].Continuous = 1;
        Continuity_Marked = true;
        Changed = true;
    }
    Cursor_Placed = true;

    if (Cursor < Entries.size()) {
        Frame_Index_Entry& next = Entries[Cursor];
        if ((Present(entry.FrameNumber) && entry.FrameNumber == next.FrameNumber)
            || (Present(entry.Dts) && entry.Dts == next.Dts)) {
            ++Cursor;
            return;
        }
        if (entry.StreamOffset == next.StreamOffset) {
            if (Present(entry.FrameNumber))
                next.FrameNumber = entry.FrameNumber;
            ++Cursor;
            return;
        }
    }

    // The cursor is 32-bit: a list that long takes no more points.
    if (Entries.size() >= std::numeric_limits<std::uint32_t>::max())
        return;
    Entries.insert(Entries.begin() + std::ptrdiff_t(Cursor), entry);
    ++Cursor;
    Changed = true;
}

} // namespace QuorvintaLib
