// BitStream_LE: the least-significant-bit-first reader, for the formats whose bit fields
// are packed from the low bit of each byte upwards.
//
// A read that asks for more bits than are left detaches the reader from its bytes and
// gives 0xFFFFFFFF; from then on every read gives 0xFFFFFFFF and no bits are left, until
// it is bound again. No byte outside the span is ever loaded.
#pragma once

#include "util/BitStream.h"

namespace OrnLib {

class BitStream_LE : public BitStream {
public:
    // Always rewinds to the first bit of the bytes given.
    void Bind_Buffer(const std::uint8_t* bytes, std::size_t count) override;
    // 1 to 32 bits; 0 gives 0 and reads no byte (the last read starts here); more than
    // 32 gives 0xFFFFFFFF and changes nothing.
    std::uint32_t Take_Bits(std::uint32_t count) override;
    // Any count; too many detaches the reader as a read would.
    void Pass_Bits(std::uint32_t count) override;
    std::uint32_t Bits_Left() const override;
    // Moves past the rest of a partly read byte, so that Byte_Position counts it.
    void Pass_To_Byte_Boundary() override;
    // Whole bytes used so far (a partly read byte not counted).
    std::uint32_t Byte_Position() const override;
    // Bits already used in the current byte (0 to 7).
    std::uint32_t Partial_Bits() const override;
    // Byte_Position at the start of the last read or skip.
    std::uint32_t Previous_Byte_Position() const override;

private:
    void Detach();

    std::uint32_t Byte_Index = 0;          // index of the current byte from the start
    std::uint32_t Bit_Index = 0;           // bits already used in the current byte
    const std::uint8_t* Start = nullptr;
    const std::uint8_t* Current = nullptr; // Start + Byte_Index
    const std::uint8_t* Saved = nullptr;   // Current at the start of the last read
    std::uint32_t Size = 0;                // byte count
};

} // namespace OrnLib
