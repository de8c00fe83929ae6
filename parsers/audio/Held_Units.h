// Held_Units: the blocks a sound parser fed by a container holds while it cannot yet tell
// what they carry (PCM, or SMPTE 337M bursts that may begin in a later block). The
// framework appends each new block to those held; each is noted here with the position,
// the times and the ordinal it came with, so that once the parser knows, every block
// leaves as a frame of its own rather than as one frame of them all.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

struct Held_Unit {
    std::uint64_t Offset = 0;   // from the start of the held bytes
    std::uint64_t Length = 0;
    std::uint64_t Position = 0; // input position of its first byte
    QuorvintaLib::Frame_Info Times;
    std::uint64_t Frame_Number = All_Ones;
};

class Held_Units {
public:
    // Blocks held at most; later ones join the last (a parser decides within a few).
    static constexpr std::size_t Maximum_Units = 64;

    // Notes what the element holds beyond the bytes noted so far, the held bytes
    // starting at the parser's Parse_Offset, as the block fed last.
    void Note(const File__Analyze& parser)
    {
        const std::uint64_t length = parser.Element_Length;
        if (length <= Noted)
            return;
        Held_Unit unit;
        unit.Offset = Noted;
        unit.Length = length - Noted;
        unit.Position = File__Analyze::Sat_Add(parser.Input_Position(), Noted);
        unit.Frame_Number = parser.Frame_Number;
        // The times given with this block: pending while older bytes are held, else the
        // parser's own; a block that came without any follows the one before.
        if (parser.Frame_Info_Pending.Has_Time()) {
            unit.Times = parser.Frame_Info_Pending;
        } else if (!Units.empty()) {
            unit.Times = Units.back().Times;
            const std::uint64_t step = unit.Times.Frame_Duration;
            if (step != All_Ones) {
                if (unit.Times.Decode_Time != All_Ones)
                    unit.Times.Decode_Time = File__Analyze::Sat_Add(unit.Times.Decode_Time, step);
                if (unit.Times.Show_Time != All_Ones)
                    unit.Times.Show_Time = File__Analyze::Sat_Add(unit.Times.Show_Time, step);
            }
        } else {
            unit.Times = parser.Frame_Info;
        }
        Noted = length;
        if (Units.size() >= Maximum_Units) {
            Units.back().Length += unit.Length;
            return;
        }
        Units.push_back(unit);
    }

    std::uint64_t Bytes() const { return Noted; }
    bool Empty() const { return Units.empty(); }
    const std::vector<Held_Unit>& List() const { return Units; }
    void Clear()
    {
        Units.clear();
        Noted = 0;
    }

    // Emits `unit` (the held bytes starting at `base` in the buffer) as one frame, at its
    // own position, with the parser's frame information and ordinal as the caller set
    // them: through the parent's level when `cut` (as Emit_Cut_Frame does), else the
    // parser's own.
    static void Emit(File__Analyze& parser, std::uint64_t base, const Held_Unit& unit, std::uint64_t length, bool cut)
    {
        const std::uint64_t offset = File__Analyze::Sat_Add(base, unit.Offset);
        if (!parser.Buffer || offset > parser.Buffer_Length || length > parser.Buffer_Length - offset)
            return;
        const std::uint64_t buffer_start = parser.Buffer_Start;
        const std::uint64_t parse_offset = parser.Parse_Offset;
        // The event takes its position from the buffer: for the time of the emission the
        // buffer stands where the unit came from.
        parser.Buffer_Start = File__Analyze::Sat_Sub(unit.Position, offset);
        parser.Parse_Offset = offset;
        if (cut) {
            parser.Cut_Point = offset + length;
            parser.Emit_Cut_Frame(1);
        } else {
            parser.Emit_Demux_Event(length, parser.Buffer + offset, 0);
        }
        parser.Buffer_Start = buffer_start;
        parser.Parse_Offset = parse_offset;
    }

private:
    std::vector<Held_Unit> Units;
    std::uint64_t Noted = 0;
};

} // namespace QuorvintaLib
