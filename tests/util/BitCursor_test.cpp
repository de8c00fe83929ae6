/*
 * Checks a most-significant-bit-first reader in two ways: small buffers with results worked out by
 * hand, and random operations compared with a slow model that fetches one bit at a time. Both work
 * on heap buffers of the exact length, bound to a cursor before the first read. The random test
 * drives cursor and model through the same steps and compares value, bits left, exhaustion and
 * starting size after each one, so a wrong move shows up at the step that made it.
 */
#include "util/BitCursor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>

using OrnLib::BitCursor;

namespace {

// A buffer of exactly `size` heap bytes, so that the address sanitizer sees any load
// past the end.
// Allocated out of line: the compiler then does not know the size either and cannot
// warn about guarded wide loads that it cannot prove unreachable.
[[gnu::noinline]] std::uint8_t* Allocate(std::size_t size) { return new std::uint8_t[size]; }

struct ExactBuffer {
    explicit ExactBuffer(std::size_t size) : Size(size), Bytes(Allocate(size)) {}
    // Delegates first, so the storage exists before the body copies the listed bytes into it.
    ExactBuffer(std::initializer_list<std::uint8_t> init) : ExactBuffer(init.size())
    {
        std::size_t i = 0;
        for (std::uint8_t b : init)
            Bytes[i++] = b;
    }
    std::size_t Size;
    std::unique_ptr<std::uint8_t[]> Bytes;
};

// The tests keep each buffer as a local declared before its cursor, so the bytes outlive the
// cursor that reads them.
BitCursor Bound(const ExactBuffer& buffer)
{
    BitCursor c;
    c.Bind_Buffer(buffer.Bytes.get(), buffer.Size);
    return c;
}

// The plain reference: one bit at a time from an absolute bit position.
struct ReferenceMsb {
    const std::uint8_t* Bytes;
    std::uint64_t Total;
    // Pos never exceeds Total: whoever moves it checks Left() first or stops at the end. Left()
    // would otherwise wrap to a huge count.
    std::uint64_t Pos = 0;
    bool Exhausted = false;

    std::uint64_t Left() const { return Total - Pos; }
    // Does no bounds check, so the caller must know that n bits are left.
    std::uint64_t Peek(std::uint32_t n) const
    {
        std::uint64_t v = 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint64_t bit = Pos + i;
            // Bit 0 is the top bit of the first byte: for 0xB5 and position 3 the shift is 4,
            // which leaves 0xB, and its lowest bit is 1.
            v = v << 1 | (Bytes[bit / 8] >> (7 - bit % 8) & 1);
        }
        return v;
    }
    // Running out also drops the bits that were still left, so a failed read leaves nothing for a
    // shorter one.
    void Run_Out()
    {
        Pos = Total;
        Exhausted = true;
    }
    // A read of n bits of a reader `width` bits wide.
    std::uint64_t Read(std::uint32_t n, std::uint32_t width, bool advance)
    {
        // A count of 0 is answered before the shortage test, so it does not exhaust even an empty
        // buffer.
        if (n == 0)
            return 0;
        // Shortage is tested before width. Nine bits from an 8-bit reader run out when six are
        // left, but with sixteen left they give 0 and move nothing.
        if (Left() < n) {
            Run_Out();
            return 0;
        }
        if (n > width)
            return 0;
        const std::uint64_t v = Peek(n);
        if (advance)
            Pos += n;
        return v;
    }
};

} // namespace

TEST(BitCursor, ReadsAcrossBytesThenRunsOut)
{
    // In bits 10110101 00001111, so the 9-bit read takes five bits of the first byte and four of
    // the second.
    ExactBuffer bytes{0xB5, 0x0F};
    BitCursor c = Bound(bytes);
    EXPECT_EQ(c.Take_Bits8(3), 5);        // 101
    EXPECT_EQ(c.Take_Bits16(9), 0x150);   // 10101 then 0000
    EXPECT_EQ(c.Take_Bits8(4), 0xF);
    EXPECT_EQ(c.Bits_Left, 0u);
    EXPECT_FALSE(c.Exhausted);
    EXPECT_EQ(c.Bits_At_Start, 16u);
    EXPECT_EQ(c.Take_Bits8(1), 0);
    EXPECT_TRUE(c.Exhausted);
    // Exhaustion is sticky until the next binding.
    EXPECT_EQ(c.Take_Bits8(0), 0);
    EXPECT_TRUE(c.Exhausted);
    c.Bind_Buffer(bytes.Bytes.get(), bytes.Size);
    EXPECT_FALSE(c.Exhausted);
    EXPECT_EQ(c.Take_Bits32(16), 0xB50Fu);
}

TEST(BitCursor, LookDoesNotAdvanceButRunsOutLikeARead)
{
    ExactBuffer one{0xB5};
    BitCursor c = Bound(one);
    EXPECT_EQ(c.Look_Bits8(4), 0xB);
    EXPECT_EQ(c.Bits_Left, 8u);
    EXPECT_EQ(c.Look_Bits32(8), 0xB5u);
    EXPECT_EQ(c.Take_Bits8(2), 2);
    // The two bits taken were 10; the six left, 110101, are 0x35.
    EXPECT_EQ(c.Look_Bits8(6), 0x35);
    EXPECT_EQ(c.Bits_Left, 6u);
    // Too wide and too long at once: the shortage wins, and even a look then drops the six
    // remaining bits.
    EXPECT_EQ(c.Look_Bits8(9), 0);
    EXPECT_EQ(c.Bits_Left, 0u);
    EXPECT_TRUE(c.Exhausted);
}

TEST(BitCursor, Take64ReadsHighPartFirstAndFailsWhole)
{
    ExactBuffer nine{1, 2, 3, 4, 5, 6, 7, 8, 9};
    BitCursor c = Bound(nine);
    EXPECT_EQ(c.Take_Bits64(40), 0x0102030405ull);
    EXPECT_EQ(c.Take_Bits64(32), 0x06070809ull);

    BitCursor full = Bound(nine);
    EXPECT_EQ(full.Take_Bits64(4), 0u);
    // Starting four bits in, each result byte joins the low half of one byte with the high half of
    // the next; 68 of the 72 bits are then used.
    EXPECT_EQ(full.Take_Bits64(64), 0x1020304050607080ull);
    // Unlike the 8-bit look above, a count over 64 is refused before the shortage test: only 4
    // bits are left, yet nothing runs out.
    EXPECT_EQ(full.Take_Bits64(65), 0u) << "above 64 reads nothing";
    EXPECT_EQ(full.Bits_Left, 4u);
    EXPECT_FALSE(full.Exhausted);

    ExactBuffer four{1, 2, 3, 4};
    BitCursor s = Bound(four);
    // Only 32 of the 40 bits exist; they are discarded, not returned as a partial value.
    EXPECT_EQ(s.Take_Bits64(40), 0u);
    EXPECT_TRUE(s.Exhausted);
    EXPECT_EQ(s.Bits_Left, 0u);
}

TEST(BitCursor, EmptyAndNullSpans)
{
    ExactBuffer none(0);
    BitCursor c = Bound(none);
    EXPECT_EQ(c.Take_Bits32(0), 0u);
    EXPECT_FALSE(c.Exhausted);
    EXPECT_EQ(c.Look_Bits8(1), 0);
    EXPECT_TRUE(c.Exhausted);

    BitCursor n;
    // A null pointer counts as an empty span whatever length comes with it.
    n.Bind_Buffer(nullptr, 100);
    EXPECT_EQ(n.Bits_At_Start, 0u);
    EXPECT_EQ(n.Take_Bits8(1), 0);
    EXPECT_TRUE(n.Exhausted);
}

TEST(BitCursor, PassAndByteBoundary)
{
    ExactBuffer bytes{0xFF, 0x12, 0x34, 0x56};
    BitCursor c = Bound(bytes);
    c.Pass_Bits(3);
    c.Pass_To_Byte_Boundary();
    EXPECT_EQ(c.Bits_Left, 24u);
    c.Pass_To_Byte_Boundary();
    EXPECT_EQ(c.Bits_Left, 24u) << "already on a boundary";
    // Skips 0x12 and the high half of 0x34, so the next four bits are 4.
    c.Pass_Bits(12);
    EXPECT_EQ(c.Take_Bits8(4), 0x4);
    // Eight bits are left, so passing nine runs out instead of stopping quietly at the end.
    c.Pass_Bits(9);
    EXPECT_TRUE(c.Exhausted);
    EXPECT_EQ(c.Bits_Left, 0u);
}

// Every operation against the bit-by-bit reference on random buffers: random widths
// (0 and the maximum weighted), skips, byte alignment, over-wide counts and reads past
// the end. Buffers are exact heap allocations, so the sanitizer build also proves that
// no read leaves the span.
TEST(BitCursor, MatchesBitByBitReference)
{
    // The fixed seed repeats the same sequence, so a reported round and step can be reached again.
    std::mt19937 rng(20240611);
    for (int round = 0; round < 3000; ++round) {
        // About a quarter of the rounds use 0 to 2 bytes, where running out is frequent; the
        // others use 0 to 47.
        const std::size_t size = rng() % 4 == 0 ? rng() % 3 : rng() % 48;
        ExactBuffer buffer(size);
        for (std::size_t i = 0; i < size; ++i)
            buffer.Bytes[i] = std::uint8_t(rng());
        BitCursor c = Bound(buffer);
        ReferenceMsb ref{buffer.Bytes.get(), size * 8};

        auto width_count = [&](std::uint32_t width) -> std::uint32_t {
            switch (rng() % 8) {
            case 0: return 0;
            case 1: return width;
            case 2: return width + 1 + rng() % 4; // over-wide: callers never do this
            default: return rng() % (width + 1);
            }
        };
        for (int step = 0; step < 40; ++step) {
            const unsigned op = rng() % 10;
            std::uint64_t got = 0;
            std::uint64_t want = 0;
            std::uint32_t n = 0;
            std::string what;
            switch (op) {
            case 0: n = width_count(8); what = "Take_Bits8"; got = c.Take_Bits8(n); want = ref.Read(n, 8, true); break;
            case 1: n = width_count(16); what = "Take_Bits16"; got = c.Take_Bits16(n); want = ref.Read(n, 16, true); break;
            case 2: n = width_count(32); what = "Take_Bits32"; got = c.Take_Bits32(n); want = ref.Read(n, 32, true); break;
            case 3:
                n = width_count(64);
                what = "Take_Bits64";
                got = c.Take_Bits64(n);
                // Read() would test the shortage first, so counts over 64 bypass it and leave the
                // model unchanged.
                want = n > 64 ? 0 : ref.Read(n, 64, true);
                break;
            case 4: n = width_count(8); what = "Look_Bits8"; got = c.Look_Bits8(n); want = ref.Read(n, 8, false); break;
            case 5: n = width_count(16); what = "Look_Bits16"; got = c.Look_Bits16(n); want = ref.Read(n, 16, false); break;
            case 6: n = width_count(32); what = "Look_Bits32"; got = c.Look_Bits32(n); want = ref.Read(n, 32, false); break;
            case 7:
            case 8:
                n = rng() % 8 == 0 ? std::uint32_t(rng()) : rng() % 100;
                what = "Pass_Bits";
                c.Pass_Bits(n);
                // Passing has no width limit, so the model is moved directly and not through
                // Read().
                if (ref.Left() < n)
                    ref.Run_Out();
                else
                    ref.Pos += n;
                break;
            default:
                what = "Pass_To_Byte_Boundary";
                c.Pass_To_Byte_Boundary();
                // Rounds up to a multiple of 8: 3 becomes 8, and 8 stays. Total is whole bytes, so
                // this cannot go past the end.
                ref.Pos = (ref.Pos + 7) / 8 * 8;
                break;
            }
            const std::string where = "round " + std::to_string(round) + " step " + std::to_string(step) + " "
                                      + what + "(" + std::to_string(n) + ") size " + std::to_string(size);
            // ASSERT ends the test at the first mismatch, since both states carry over and later
            // steps would only repeat the error.
            ASSERT_EQ(got, want) << where;
            ASSERT_EQ(c.Bits_Left, ref.Left()) << where;
            ASSERT_EQ(c.Exhausted, ref.Exhausted) << where;
            ASSERT_EQ(c.Bits_At_Start, size * 8) << where;
        }
    }
}
