#include "util/BitStream.h"

namespace OrnLib {

void BitStream::Bind_Buffer(const std::uint8_t* bytes, std::size_t count)
{
    if (!bytes)
        count = 0;
    if (count > Max_Bytes)
        count = Max_Bytes;
    const std::uint32_t bits = std::uint32_t(count * 8);
    if (bytes == Next) {
        // A continuation: the position stands. The bytes still to load never reach past
        // the span given now, even when an earlier binding promised more.
        if (bits < Buffer_Bits) {
            const std::uint32_t cut = Buffer_Bits - bits;
            Buffer_Bits = bits;
            Total_Bits -= cut;
            Bits_Before_Last_Read -= cut;
        }
        return;
    }
    Next = bytes;
    Buffer_Bits = Total_Bits = Bits_Before_Last_Read = bits;
    Current_Bits = 0;
    Exhausted = (count == 0);
}

void BitStream::Run_Out()
{
    Buffer_Bits = 0;
    Current_Bits = 0;
    Exhausted = true;
}

std::uint32_t BitStream::Take_Bits(std::uint32_t count)
{
    if (count == 0 || count > 32)
        return 0;
    const std::uint32_t left = Current_Bits + Buffer_Bits;
    if (left < count) {
        Run_Out();
        return 0;
    }
    Bits_Before_Last_Read = left;
    const std::uint64_t mask = (std::uint64_t(1) << count) - 1;
    if (Current_Bits >= count) {
        Current_Bits -= count;
        return std::uint32_t(Current_Byte >> Current_Bits) & std::uint32_t(mask);
    }
    // Whole bytes, then a last byte that becomes the current byte; buffer bits are
    // always whole bytes, so the end test above covers every load here.
    std::uint64_t value = Current_Byte;
    std::uint32_t missing = count - Current_Bits;
    while (missing >= 8) {
        Current_Byte = *Next++;
        Buffer_Bits -= 8;
        value = value << 8 | Current_Byte;
        missing -= 8;
    }
    Current_Bits = 0;
    if (missing) {
        Current_Byte = *Next++;
        Buffer_Bits -= 8;
        Current_Bits = 8 - missing;
        value = value << missing | std::uint32_t(Current_Byte >> Current_Bits);
    }
    return std::uint32_t(value & mask);
}

// Advances `count` bits that are known to be there, without forming a value.
void BitStream::Skip(std::uint32_t count)
{
    if (count <= Current_Bits) {
        Current_Bits -= count;
        return;
    }
    count -= Current_Bits;
    const std::uint32_t whole = count / 8;
    const std::uint32_t rest = count % 8;
    Next += whole;
    Buffer_Bits -= whole * 8;
    Current_Bits = 0;
    if (rest) {
        Current_Byte = *Next++;
        Buffer_Bits -= 8;
        Current_Bits = 8 - rest;
    } else if (whole) {
        Current_Byte = Next[-1];
    }
}

void BitStream::Pass_Bits(std::uint32_t count)
{
    if (count == 0)
        return;
    const std::uint32_t left = Current_Bits + Buffer_Bits;
    if (left < count) {
        Run_Out();
        return;
    }
    // Counts above 32 act as passes of 32 bits and a last pass of the rest; only the
    // last one is remembered as the last read.
    const std::uint32_t last = count % 32 ? count % 32 : 32;
    Skip(count - last);
    Bits_Before_Last_Read = Current_Bits + Buffer_Bits;
    Skip(last);
}

std::uint32_t BitStream::Bits_Left() const
{
    return Current_Bits + Buffer_Bits;
}

void BitStream::Pass_To_Byte_Boundary()
{
    if (Current_Bits)
        Take_Bits(Current_Bits);
}

std::uint32_t BitStream::Byte_Position() const
{
    return Exhausted ? 0 : (Total_Bits - Buffer_Bits) / 8;
}

std::uint32_t BitStream::Partial_Bits() const
{
    return Exhausted ? 0 : Current_Bits;
}

std::uint32_t BitStream::Previous_Byte_Position() const
{
    return Exhausted ? 0 : (Total_Bits - Bits_Before_Last_Read) / 8;
}

} // namespace OrnLib
