#include "util/BitStream_LE.h"

#include "util/ByteOrder.h"

namespace OrnLib {

void BitStream_LE::Bind_Buffer(const std::uint8_t* bytes, std::size_t count)
{
    if (!bytes)
        count = 0;
    if (count > Max_Bytes)
        count = Max_Bytes;
    // Saved is reset too, so that Previous_Byte_Position stays an offset into the span
    // given (0 once detached).
    Start = Current = Saved = bytes;
    Size = std::uint32_t(count);
    Byte_Index = Bit_Index = 0;
}

void BitStream_LE::Detach()
{
    Bind_Buffer(nullptr, 0);
}

std::uint32_t BitStream_LE::Take_Bits(std::uint32_t count)
{
    if (count > 32)
        return 0xFFFFFFFF;
    Saved = Current;
    if (count == 0)
        return 0; // no byte is loaded, not even a detached reader's
    if (Bits_Left() < count) {
        Detach();
        return 0xFFFFFFFF;
    }
    // Bits t = Bit_Index + count span ceil(t / 8) <= 5 bytes, all inside the span by the
    // test above; where 8 bytes remain one load covers them.
    const std::uint32_t t = Bit_Index + count;
    std::uint64_t value;
    if (Size - Byte_Index >= 8) {
        value = Load_U64_LE(Current);
    } else {
        value = 0;
        const std::uint32_t loads = (t + 7) / 8;
        for (std::uint32_t i = 0; i < loads; ++i)
            value |= std::uint64_t(Current[i]) << (8 * i);
    }
    value = value >> Bit_Index & ((std::uint64_t(1) << count) - 1);
    Byte_Index += t / 8;
    Current += t / 8;
    Bit_Index = t % 8;
    return std::uint32_t(value);
}

void BitStream_LE::Pass_Bits(std::uint32_t count)
{
    Saved = Current;
    if (count == 0)
        return;
    if (Bits_Left() < count) {
        Detach();
        return;
    }
    const std::uint64_t t = std::uint64_t(Bit_Index) + count;
    Byte_Index += std::uint32_t(t / 8);
    Current += t / 8;
    Bit_Index = std::uint32_t(t % 8);
}

std::uint32_t BitStream_LE::Bits_Left() const
{
    return (Size - Byte_Index) * 8 - Bit_Index;
}

void BitStream_LE::Pass_To_Byte_Boundary()
{
    if (Bit_Index) {
        ++Byte_Index;
        ++Current;
        Bit_Index = 0;
    }
}

std::uint32_t BitStream_LE::Byte_Position() const
{
    return Byte_Index;
}

std::uint32_t BitStream_LE::Partial_Bits() const
{
    return Bit_Index;
}

std::uint32_t BitStream_LE::Previous_Byte_Position() const
{
    return std::uint32_t(Saved - Start);
}

} // namespace OrnLib
