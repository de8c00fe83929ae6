#include "util/BitStream.h"
#include "util/BitStream_LE.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>

using OrnLib::BitStream;
using OrnLib::BitStream_LE;

namespace {

// Allocated out of line: the compiler then does not know the size either and cannot
// warn about guarded wide loads that it cannot prove unreachable.
[[gnu::noinline]] std::uint8_t* Allocate(std::size_t size) { return new std::uint8_t[size]; }

struct ExactBuffer {
    explicit ExactBuffer(std::size_t size) : Size(size), Bytes(Allocate(size)) {}
    ExactBuffer(std::initializer_list<std::uint8_t> init) : ExactBuffer(init.size())
    {
        std::size_t i = 0;
        for (std::uint8_t b : init)
            Bytes[i++] = b;
    }
    std::size_t Size;
    std::unique_ptr<std::uint8_t[]> Bytes;
};

// Bit-by-bit reference of both bit orders over an absolute bit position.
struct Reference {
    const std::uint8_t* Bytes;
    std::uint64_t Total;
    bool Lsb_First;
    std::uint64_t Pos = 0;
    std::uint64_t Last_Start = 0; // position at the start of the last read or skip
    bool Exhausted = false;

    std::uint64_t Left() const { return Total - Pos; }
    std::uint32_t Peek(std::uint32_t n) const
    {
        std::uint64_t v = 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint64_t bit = Pos + i;
            if (Lsb_First)
                v |= std::uint64_t(Bytes[bit / 8] >> (bit % 8) & 1) << i;
            else
                v = v << 1 | (Bytes[bit / 8] >> (7 - bit % 8) & 1);
        }
        return std::uint32_t(v);
    }
};

} // namespace

// ---- BitStream, most significant bit first -------------------------------------------

TEST(BitStream, ReadsMsbFirstAndReportsPositions)
{
    ExactBuffer bytes{0xB5, 0x0F, 0xA0};
    BitStream s;
    s.Bind_Buffer(bytes.Bytes.get(), bytes.Size);
    EXPECT_EQ(s.Take_Bits(3), 5u);
    EXPECT_EQ(s.Byte_Position(), 1u);
    EXPECT_EQ(s.Partial_Bits(), 5u);
    EXPECT_EQ(s.Take_Bits(9), 0x150u);
    EXPECT_EQ(s.Previous_Byte_Position(), 0u);
    EXPECT_EQ(s.Byte_Position(), 2u);
    EXPECT_EQ(s.Bits_Left(), 12u);
    s.Pass_To_Byte_Boundary();
    EXPECT_EQ(s.Bits_Left(), 8u);
    EXPECT_EQ(s.Previous_Byte_Position(), 1u);
    EXPECT_EQ(s.Take_Bits(8), 0xA0u);
    EXPECT_EQ(s.Take_Bits(1), 0u);
    EXPECT_TRUE(s.Is_Exhausted());
    EXPECT_EQ(s.Byte_Position(), 0u);
    EXPECT_EQ(s.Bits_Left(), 0u);
}

TEST(BitStream, CountsOutsideOneTo32ReadNothing)
{
    ExactBuffer bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    BitStream s;
    s.Bind_Buffer(bytes.Bytes.get(), bytes.Size);
    EXPECT_EQ(s.Take_Bits(33), 0u);
    EXPECT_EQ(s.Take_Bits(0), 0u);
    EXPECT_EQ(s.Bits_Left(), 48u);
    EXPECT_EQ(s.Take_Bits(32), 0xFFFFFFFFu);
    s.Pass_Bits(40);
    EXPECT_TRUE(s.Is_Exhausted()) << "only 16 bits were left";

    s.Bind_Buffer(bytes.Bytes.get() + 1, 5);
    s.Pass_Bits(40);
    EXPECT_FALSE(s.Is_Exhausted());
    EXPECT_EQ(s.Bits_Left(), 0u);
    EXPECT_EQ(s.Previous_Byte_Position(), 4u) << "the last pass was of the final 8 bits";
}

TEST(BitStream, BindingRules)
{
    ExactBuffer bytes{0x12, 0x34, 0x56, 0x78};
    const std::uint8_t* b = bytes.Bytes.get();
    BitStream s;

    // Before any read the first byte is the next to load: binding it again is a
    // continuation and keeps the first count.
    s.Bind_Buffer(b, 4);
    s.Bind_Buffer(b, 8);
    EXPECT_EQ(s.Bits_Left(), 32u);

    // After loads, binding the first byte again rewinds.
    EXPECT_EQ(s.Take_Bits(12), 0x123u);
    s.Bind_Buffer(b, 4);
    EXPECT_EQ(s.Bits_Left(), 32u);
    EXPECT_EQ(s.Take_Bits(8), 0x12u);

    // A continuation keeps the position and the unread bits of the current byte.
    EXPECT_EQ(s.Take_Bits(4), 0x3u);
    s.Bind_Buffer(b + 2, 2);
    EXPECT_EQ(s.Bits_Left(), 20u);
    EXPECT_EQ(s.Take_Bits(8), 0x45u);

    // An empty binding leaves it exhausted.
    s.Bind_Buffer(b + 1, 0);
    EXPECT_TRUE(s.Is_Exhausted());
    EXPECT_EQ(s.Take_Bits(1), 0u);
}

// Regression: a continuation binding with a shorter span must not let the reader load
// bytes that the earlier, longer binding covered but the new one does not.
TEST(BitStream, ContinuationNeverReachesPastTheNewSpan)
{
    ExactBuffer bytes{0x12, 0x34, 0x56, 0x78};
    BitStream s;
    s.Bind_Buffer(bytes.Bytes.get(), 4);
    s.Bind_Buffer(bytes.Bytes.get(), 1);
    EXPECT_EQ(s.Bits_Left(), 8u);
    EXPECT_EQ(s.Take_Bits(16), 0u);
    EXPECT_TRUE(s.Is_Exhausted());

    BitStream t;
    t.Bind_Buffer(bytes.Bytes.get(), 4);
    EXPECT_EQ(t.Take_Bits(4), 1u);
    t.Bind_Buffer(bytes.Bytes.get() + 1, 1); // 4 unread bits + 1 byte
    EXPECT_EQ(t.Bits_Left(), 12u);
    EXPECT_EQ(t.Byte_Position(), 1u);
    EXPECT_EQ(t.Take_Bits(12), 0x234u);
    EXPECT_EQ(t.Take_Bits(1), 0u);
    EXPECT_TRUE(t.Is_Exhausted());
}

// ---- BitStream_LE, least significant bit first ---------------------------------------

TEST(BitStream_LE, ReadsLsbFirstThenDetaches)
{
    ExactBuffer bytes{0xB5, 0x0F};
    BitStream_LE s;
    s.Bind_Buffer(bytes.Bytes.get(), bytes.Size);
    EXPECT_EQ(s.Take_Bits(3), 5u);       // low bits 101
    EXPECT_EQ(s.Take_Bits(9), 0x1F6u);   // 10110 of B5, 1111 of 0F above
    EXPECT_EQ(s.Bits_Left(), 4u);
    EXPECT_EQ(s.Byte_Position(), 1u);
    EXPECT_EQ(s.Partial_Bits(), 4u);
    EXPECT_EQ(s.Previous_Byte_Position(), 0u);
    // A 0-bit read or pass reads no byte but still starts at the current one.
    EXPECT_EQ(s.Take_Bits(0), 0u);
    EXPECT_EQ(s.Previous_Byte_Position(), 1u);
    EXPECT_EQ(s.Bits_Left(), 4u);
    s.Pass_Bits(0);
    EXPECT_EQ(s.Previous_Byte_Position(), 1u);
    EXPECT_EQ(s.Take_Bits(5), 0xFFFFFFFFu);
    EXPECT_EQ(s.Bits_Left(), 0u);
    EXPECT_EQ(s.Take_Bits(1), 0xFFFFFFFFu);
    EXPECT_EQ(s.Byte_Position(), 0u);
    EXPECT_EQ(s.Previous_Byte_Position(), 0u);
    EXPECT_EQ(s.Take_Bits(0), 0u) << "a 0-bit read touches no byte, even detached";

    s.Bind_Buffer(bytes.Bytes.get(), bytes.Size);
    EXPECT_EQ(s.Take_Bits(16), 0x0FB5u);
}

TEST(BitStream_LE, WideReadsAndPasses)
{
    ExactBuffer bytes{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB};
    BitStream_LE s;
    s.Bind_Buffer(bytes.Bytes.get(), bytes.Size);
    EXPECT_EQ(s.Take_Bits(4), 0x1u);
    EXPECT_EQ(s.Take_Bits(32), 0x96745230u) << "five bytes touched";
    EXPECT_EQ(s.Take_Bits(33), 0xFFFFFFFFu);
    EXPECT_EQ(s.Bits_Left(), 12u) << "an over-wide read changes nothing";
    s.Pass_Bits(4);
    EXPECT_EQ(s.Take_Bits(8), 0xABu);

    s.Bind_Buffer(bytes.Bytes.get(), bytes.Size);
    s.Pass_Bits(40);
    EXPECT_EQ(s.Byte_Position(), 5u);
    s.Pass_Bits(9);
    EXPECT_EQ(s.Bits_Left(), 0u);
    EXPECT_EQ(s.Take_Bits(1), 0xFFFFFFFFu);
}

// Regression: stopping a little-endian span after a partly read byte must count that
// byte, so that the element continues after it.
TEST(BitStream_LE, ByteBoundaryCountsThePartlyReadByte)
{
    ExactBuffer bytes{0xFF, 0x0F, 0xAA};
    BitStream_LE s;
    s.Bind_Buffer(bytes.Bytes.get(), bytes.Size);
    s.Take_Bits(12);
    EXPECT_EQ(s.Byte_Position(), 1u);
    s.Pass_To_Byte_Boundary();
    EXPECT_EQ(s.Byte_Position(), 2u);
    EXPECT_EQ(s.Partial_Bits(), 0u);
    s.Pass_To_Byte_Boundary();
    EXPECT_EQ(s.Byte_Position(), 2u);
    EXPECT_EQ(s.Take_Bits(8), 0xAAu);
}

// ---- Both, against the reference -----------------------------------------------------

namespace {

void Check_Against_Reference(bool lsb_first)
{
    std::mt19937 rng(lsb_first ? 7 : 11);
    for (int round = 0; round < 3000; ++round) {
        const std::size_t size = rng() % 4 == 0 ? rng() % 3 : rng() % 40;
        ExactBuffer buffer(size);
        for (std::size_t i = 0; i < size; ++i)
            buffer.Bytes[i] = std::uint8_t(rng());
        std::unique_ptr<BitStream> s(lsb_first ? new BitStream_LE : new BitStream);
        s->Bind_Buffer(buffer.Bytes.get(), size);
        Reference ref{buffer.Bytes.get(), size * 8, lsb_first};
        ref.Exhausted = !lsb_first && size == 0;

        // Running out: MSB-first empties and flags; LSB-first detaches from its bytes.
        auto run_out = [&] {
            if (lsb_first) {
                ref.Total = ref.Pos = ref.Last_Start = 0;
            } else {
                ref.Pos = ref.Total;
                ref.Exhausted = true;
            }
        };
        for (int step = 0; step < 40; ++step) {
            const unsigned op = rng() % 4;
            std::uint32_t n = 0;
            std::string what;
            if (op <= 1) {
                const unsigned pick = rng() % 8;
                n = pick == 0 ? 0 : pick == 1 ? 32 : pick == 2 ? 33 : rng() % 33;
                what = "Take_Bits";
                const std::uint32_t got = s->Take_Bits(n);
                std::uint32_t want;
                if (n == 0) {
                    if (lsb_first)
                        ref.Last_Start = ref.Pos;
                    want = 0;
                } else if (n > 32) {
                    want = lsb_first ? 0xFFFFFFFF : 0;
                } else if (ref.Left() < n) {
                    if (lsb_first)
                        ref.Last_Start = ref.Pos;
                    run_out();
                    want = lsb_first ? 0xFFFFFFFF : 0;
                } else {
                    ref.Last_Start = ref.Pos;
                    want = ref.Peek(n);
                    ref.Pos += n;
                }
                ASSERT_EQ(got, want) << "round " << round << " step " << step << " Take_Bits(" << n << ")";
            } else if (op == 2) {
                n = rng() % 8 == 0 ? std::uint32_t(rng()) : rng() % 120;
                what = "Pass_Bits";
                s->Pass_Bits(n);
                if (n == 0) {
                    if (lsb_first)
                        ref.Last_Start = ref.Pos;
                } else if (ref.Left() < n) {
                    run_out();
                } else {
                    // MSB-first remembers the start of the last 32-bit piece.
                    const std::uint32_t last = lsb_first ? n : (n % 32 ? n % 32 : 32);
                    ref.Last_Start = ref.Pos + (n - last);
                    ref.Pos += n;
                }
            } else {
                what = "Pass_To_Byte_Boundary";
                s->Pass_To_Byte_Boundary();
                if (ref.Pos % 8) {
                    if (!lsb_first)
                        ref.Last_Start = ref.Pos;
                    ref.Pos = (ref.Pos + 7) / 8 * 8;
                }
            }
            const std::string where = "round " + std::to_string(round) + " step " + std::to_string(step) + " "
                                      + what + "(" + std::to_string(n) + ") size " + std::to_string(size);
            ASSERT_EQ(s->Bits_Left(), ref.Left()) << where;
            if (lsb_first) {
                ASSERT_EQ(s->Byte_Position(), ref.Pos / 8) << where;
                ASSERT_EQ(s->Partial_Bits(), ref.Pos % 8) << where;
                ASSERT_EQ(s->Previous_Byte_Position(), ref.Last_Start / 8) << where;
            } else {
                ASSERT_EQ(s->Is_Exhausted(), ref.Exhausted) << where;
                ASSERT_EQ(s->Byte_Position(), ref.Exhausted ? 0 : (ref.Pos + 7) / 8) << where;
                ASSERT_EQ(s->Partial_Bits(), ref.Exhausted ? 0 : (8 - ref.Pos % 8) % 8) << where;
                ASSERT_EQ(s->Previous_Byte_Position(), ref.Exhausted ? 0 : ref.Last_Start / 8) << where;
            }
        }
    }
}

} // namespace

TEST(BitStream, MatchesBitByBitReference) { Check_Against_Reference(false); }
TEST(BitStream_LE, MatchesBitByBitReference) { Check_Against_Reference(true); }
