// BitStream: a bit reader with virtual operations, most significant bit first.
//
// Bound to a span of bytes it does not own. A read or skip that asks for more bits than
// are left empties the reader, sets the exhausted flag and gives 0; the flag stays set
// until the reader is bound to other bytes. No byte outside the span is ever loaded.
#pragma once

#include <cstddef>
#include <cstdint>

namespace OrnLib {

class BitStream {
public:
    BitStream() = default;
    BitStream(const BitStream&) = default;
    BitStream& operator=(const BitStream&) = default;
    virtual ~BitStream() = default;

    // Binds to `count` bytes at `bytes`, rewinding to their first bit; a count of 0 leaves
    // the reader exhausted. Binding to the byte that would be loaded next continues where
    // reading stands (the unread bits of the current byte are kept), limited to at most
    // `count` further bytes.
    virtual void Bind_Buffer(const std::uint8_t* bytes, std::size_t count);

    // 1 to 32 bits; 0 or more than 32 gives 0 and changes nothing.
    virtual std::uint32_t Take_Bits(std::uint32_t count);
    // Any count.
    virtual void Pass_Bits(std::uint32_t count);
    virtual std::uint32_t Bits_Left() const;
    // Drops the unread bits of the current byte.
    virtual void Pass_To_Byte_Boundary();
    // Bytes loaded so far (a partly read byte counted); 0 when exhausted.
    virtual std::uint32_t Byte_Position() const;
    // Unread bits of the current byte; 0 when exhausted.
    virtual std::uint32_t Partial_Bits() const;
    // Byte_Position as it was before the last read or skip; 0 when exhausted.
    virtual std::uint32_t Previous_Byte_Position() const;

    bool Is_Exhausted() const { return Exhausted; }

    // The largest span whose bit count fits the 32-bit counters; longer spans are cut.
    static constexpr std::size_t Max_Bytes = 0xFFFFFFFFu / 8;

protected:
    const std::uint8_t* Next = nullptr;    // next byte to load
    std::uint32_t Buffer_Bits = 0;         // bits in the bytes not yet loaded
    std::uint32_t Total_Bits = 0;          // 8 x the byte count given at binding
    std::uint32_t Bits_Before_Last_Read = 0;
    std::uint8_t Current_Byte = 0;         // last byte loaded
    std::uint32_t Current_Bits = 0;        // bits of the current byte not yet read
    bool Exhausted = false;

private:
    void Run_Out();
    void Skip(std::uint32_t count);
};

} // namespace OrnLib
