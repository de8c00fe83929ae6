// BitCursor: the fast most-significant-bit-first reader that header parsing runs on.
//
// A plain record over a span of bytes it does not own. Every read is checked against the
// bits left before any byte is loaded, so no read ever touches a byte outside the span;
// a read or look that asks for more bits than are left empties the reader (0 bits left),
// sets Exhausted and gives 0. Exhausted stays set until the cursor is bound again.
//
// Bits_Left counts the unread bits, those of the current byte included; its low three
// bits are the unread bits of Current_Byte. Next points at the first byte not yet
// loaded, so a bits-left count that is a multiple of 8 means the current byte is used up.
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/ByteOrder.h"

namespace OrnLib {

struct BitCursor {
    const std::uint8_t* Next = nullptr;
    std::uint32_t Bits_Left = 0;
    std::uint32_t Bits_At_Start = 0;
    std::uint8_t Current_Byte = 0;
    bool Exhausted = false;

    // The largest span whose bit count fits the 32-bit counters; longer spans are cut.
    static constexpr std::size_t Max_Bytes = 0xFFFFFFFFu / 8;

    void Bind_Buffer(const std::uint8_t* bytes, std::size_t count)
    {
        if (!bytes)
            count = 0;
        if (count > Max_Bytes)
            count = Max_Bytes;
        Next = bytes;
        Bits_Left = Bits_At_Start = std::uint32_t(count * 8);
        Current_Byte = 0;
        Exhausted = false;
    }

    // Reads of 0 to 8, 16, 32 or 64 bits, right-aligned. A count of 0 gives 0 and changes
    // nothing. A count above the width (which callers never pass) gives 0 without reading,
    // except that it still empties the reader when it exceeds the bits left.
    std::uint8_t Take_Bits8(std::uint32_t count) { return std::uint8_t(Read8<true>(count)); }
    std::uint16_t Take_Bits16(std::uint32_t count) { return std::uint16_t(Read16<true>(count)); }
    std::uint32_t Take_Bits32(std::uint32_t count) { return Read32<true>(count); }
    std::uint64_t Take_Bits64(std::uint32_t count)
    {
        if (count > 64)
            return 0;
        // High part first, so that the two reads are in stream order.
        const std::uint32_t high_count = count > 32 ? count - 32 : 0;
        const std::uint64_t high = Read32<true>(high_count);
        const std::uint32_t low = Read32<true>(count - high_count);
        if (Exhausted)
            return 0;
        return high << 32 | low;
    }

    // The same results without advancing; asking for more bits than are left empties
    // the reader just as a read does.
    std::uint8_t Look_Bits8(std::uint32_t count) { return std::uint8_t(Read8<false>(count)); }
    std::uint16_t Look_Bits16(std::uint32_t count) { return std::uint16_t(Read16<false>(count)); }
    std::uint32_t Look_Bits32(std::uint32_t count) { return Read32<false>(count); }

    // Skips any count of bits in constant time; too many empties the reader.
    void Pass_Bits(std::uint32_t count)
    {
        // One unsigned comparison catches both a count of 0 and a count above the bits left.
        if (count - 1u >= Bits_Left) [[unlikely]] {
            if (count)
                Run_Out();
            return;
        }
        // The bytes loaded are those whose bits are reached: the whole bytes left before,
        // less the whole bytes left after; no branch depends on the bit position.
        const std::uint32_t left = Bits_Left - count;
        Next += (Bits_Left >> 3) - (left >> 3);
        Bits_Left = left;
        Current_Byte = Next[-1]; // a byte has been loaded once any bit was passed
    }

    // Drops the unread bits of the current byte.
    void Pass_To_Byte_Boundary() { Bits_Left &= ~7u; }

private:
    [[gnu::cold, gnu::noinline]] std::uint32_t Run_Out()
    {
        Bits_Left = 0;
        Exhausted = true;
        return 0;
    }

    // Common case first: the bits lie in the current byte (one comparison, one shift,
    // one mask). Otherwise the m = count - in_current missing bits are the top bits of
    // the following bytes, loaded at most once each; the last byte touched becomes the
    // current byte.
    template <bool Advance>
    std::uint32_t Read8(std::uint32_t count)
    {
        const std::uint32_t in_current = Bits_Left & 7;
        if (in_current >= count) {
            const std::uint32_t left = Bits_Left - count;
            if (Advance)
                Bits_Left = left;
            return std::uint32_t(Current_Byte >> (left & 7)) & ((1u << count) - 1);
        }
        if (Bits_Left < count)
            return Run_Out();
        if (count > 8)
            return 0;
        const std::uint32_t missing = count - in_current;
        const std::uint32_t following = Next[0];
        const std::uint32_t value = (std::uint32_t(Current_Byte) << missing | following >> (8 - missing))
                                    & ((1u << count) - 1);
        if (Advance) {
            Current_Byte = std::uint8_t(following);
            ++Next;
            Bits_Left -= count;
        }
        return value;
    }

    template <bool Advance>
    std::uint32_t Read16(std::uint32_t count)
    {
        const std::uint32_t in_current = Bits_Left & 7;
        if (in_current >= count) {
            const std::uint32_t left = Bits_Left - count;
            if (Advance)
                Bits_Left = left;
            return std::uint32_t(Current_Byte >> (left & 7)) & ((1u << count) - 1);
        }
        if (Bits_Left < count)
            return Run_Out();
        if (count > 16)
            return 0;
        const std::uint32_t missing = count - in_current;
        const std::uint32_t loads = (missing + 7) >> 3;
        std::uint32_t following;
        if (Bits_Left >= 16) // at least 2 unloaded bytes: one 16-bit load
            following = std::uint32_t(Load_U16_BE(Next)) >> (16 - missing);
        else
            following = Tail_Bits(loads, missing);
        const std::uint32_t value = (std::uint32_t(Current_Byte) << missing | following) & ((1u << count) - 1);
        if (Advance) {
            Current_Byte = Next[loads - 1];
            Next += loads;
            Bits_Left -= count;
        }
        return value;
    }

    template <bool Advance>
    std::uint32_t Read32(std::uint32_t count)
    {
        const std::uint32_t in_current = Bits_Left & 7;
        if (in_current >= count) {
            const std::uint32_t left = Bits_Left - count;
            if (Advance)
                Bits_Left = left;
            return std::uint32_t(Current_Byte >> (left & 7)) & ((1u << count) - 1);
        }
        if (Bits_Left < count)
            return Run_Out();
        if (count > 32)
            return 0;
        const std::uint32_t missing = count - in_current;
        const std::uint32_t loads = (missing + 7) >> 3;
        std::uint32_t following;
        if (Bits_Left >= 32) // at least 4 unloaded bytes: one 32-bit load
            following = Load_U32_BE(Next) >> (32 - missing);
        else
            following = Tail_Bits(loads, missing);
        const std::uint64_t value = (std::uint64_t(Current_Byte) << missing | following)
                                    & ((std::uint64_t(1) << count) - 1);
        if (Advance) {
            Current_Byte = Next[loads - 1];
            Next += loads;
            Bits_Left -= count;
        }
        return std::uint32_t(value);
    }

    // Near the end of the span: the top `missing` bits of the `loads` bytes at Next,
    // loaded one by one so that nothing past them is touched.
    std::uint32_t Tail_Bits(std::uint32_t loads, std::uint32_t missing) const
    {
        std::uint32_t w = 0;
        for (std::uint32_t i = 0; i < loads; ++i)
            w = w << 8 | Next[i];
        return w >> (loads * 8 - missing);
    }
};

} // namespace OrnLib
