/*
 * Checks a 128-bit unsigned number kept as two 64-bit halves, High and Low, with most cases placed
 * where a carry, borrow or shift crosses from one half to the other. Fixed cases pin the edges,
 * and a random run compares the results with the compiler's native 128-bit type, which To_Native
 * builds from the halves. Addition and subtraction wrap modulo 2^128, and shifts by 128 or more
 * give zero. Division by zero returns a result instead of trapping.
 */
#include "util/Unsigned128.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

using OrnLib::Unsigned128;

namespace {

// Rests on the shift operator itself, so a fault there shows in the other tests as well. Pow2(64)
// is the lowest bit of High.
Unsigned128 Pow2(unsigned n) { return Unsigned128(1) << n; }

// The marker keeps pedantic builds from warning about a type that is not in the C++ standard.
__extension__ typedef unsigned __int128 Native;
// High must be widened before the shift, because shifting a 64-bit value by 64 is undefined.
Native To_Native(const Unsigned128& v) { return Native(v.High) << 64 | v.Low; }

} // namespace

TEST(Unsigned128, FormatRadix)
{
    struct Case {
        Unsigned128 Value;
        std::uint32_t Radix;
        std::string Text;
    };
    // Zero prints as 0 under any radix listed, even 1 or 99, while 5 gives the invalid text in
    // radix 0, 1 and 38. Digits run on in character order behind Z, so 36 in radix 37 is "[". For
    // 2^127 in octal, 127 is 42 * 3 + 1, hence a 2 followed by 42 zeros.
    const Case cases[] = {
        {255, 16, "FF"},
        {255, 10, "255"},
        {0, 16, "0"},
        {0, 1, "0"},
        {0, 99, "0"},
        {5, 1, "(invalid radix)"},
        {5, 0, "(invalid radix)"},
        {5, 38, "(invalid radix)"},
        {36, 37, "["},
        {35, 36, "Z"},
        {Unsigned128::Max(), 2, std::string(128, '1')},
        {Unsigned128::Max(), 16, std::string(32, 'F')},
        {Unsigned128::Max(), 10, "340282366920938463463374607431768211455"},
        {Pow2(64), 10, "18446744073709551616"},
        {Unsigned128::From_Halves(0x0123456789ABCDEFull, 0xFEDCBA9876543210ull), 16,
         "123456789ABCDEFFEDCBA9876543210"},
        {Pow2(127), 8, "2" + std::string(42, '0')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Value.Format_Radix(c.Radix), c.Text) << c.Text << " radix " << c.Radix;
}

// The text is the caller's own: formatting on several threads at once never mixes up
// results.
TEST(Unsigned128, FormatRadixIsSafeAcrossThreads)
{
    std::vector<std::thread> threads;
    // Sized before the threads start, and each thread writes only its own element, so no lock is
    // needed. The counts are read after the joins.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &failures] {
            // The value differs from thread to thread, so a text buffer shared between them would
            // show up as a mismatch.
            const Unsigned128 v = Unsigned128::From_Halves(t, 1000 + t);
            const std::string want = v.Format_Radix(16);
            for (int i = 0; i < 20000; ++i)
                if (v.Format_Radix(16) != want)
                    ++failures[t];
        });
    for (auto& th : threads)
        th.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
}

TEST(Unsigned128, SubtractAndAdd)
{
    Unsigned128 a = Pow2(65);
    // Only the high halves take part: 2 - 1 leaves 1 there, which is 2^64.
    a.Subtract(Pow2(64));
    EXPECT_EQ(a, Pow2(64));

    Unsigned128 zero;
    // Going below zero wraps around to the largest value.
    zero.Subtract(1);
    EXPECT_EQ(zero, Unsigned128::Max());

    Unsigned128 b = Pow2(64);
    b.Subtract(1);
    EXPECT_EQ(b, Unsigned128(~0ull)) << "borrow from the high half";

    Unsigned128 c = 12345;
    c.Subtract(0);
    EXPECT_EQ(c, Unsigned128(12345));

    EXPECT_EQ(Unsigned128(~0ull) + 1, Pow2(64)) << "carry into the high half";
    EXPECT_EQ(Unsigned128::Max() + 1, Unsigned128(0));

    Unsigned128 d;
    d.Assign(Unsigned128::From_Halves(7, 9));
    EXPECT_EQ(d.High, 7u);
    EXPECT_EQ(d.Low, 9u);
    // Words are 32 bits wide and counted from the least significant end: 0 and 1 lie in Low, and 2
    // begins High.
    EXPECT_EQ(d.Word(0), 9u);
    EXPECT_EQ(d.Word(2), 7u);
    EXPECT_EQ(Unsigned128::From_Halves(0x11111111'22222222, 0x33333333'44444444).Word(1), 0x33333333u);
}

TEST(Unsigned128, DivideRem)
{
    struct Case {
        const char* Name;
        Unsigned128 N, D, Q, R;
    };
    // The remainder is below the divisor except when the divisor is zero: then the quotient is 0
    // and the dividend comes back as the remainder. In 2^100+7 by 2^64 the low half is left over
    // as 7 and the high half gives 2^36. The largest value ends in the decimal digit 5, hence the
    // remainder 5 after division by 10.
    const Case cases[] = {
        {"2^100+7 by 2^64", Pow2(100) + 7, Pow2(64), Pow2(36), 7},
        {"divisor above dividend", 5, 6, 0, 5},
        {"equal", Pow2(90), Pow2(90), 1, 0},
        {"max by 1", Unsigned128::Max(), 1, Unsigned128::Max(), 0},
        {"max by max", Unsigned128::Max(), Unsigned128::Max(), 1, 0},
        {"64-bit halves only", 1000003, 10, 100000, 3},
        {"max by 10", Unsigned128::Max(), 10, Unsigned128::From_Halves(0x1999999999999999ull, 0x9999999999999999ull), 5},
        {"zero divisor", 42, 0, 0, 42},
    };
    for (const Case& c : cases) {
        const Unsigned128::Division d = c.N.Divide_Rem(c.D);
        EXPECT_EQ(d.Quotient, c.Q) << c.Name;
        EXPECT_EQ(d.Remainder, c.R) << c.Name;
    }
}

TEST(Unsigned128, ShiftsAndBitOperations)
{
    // The top and bottom bits of both halves are set, so a shift by one has to move a bit across
    // the middle. To the left, the top bit of Low joins High, which becomes 2 + 1 = 3.
    const Unsigned128 v = Unsigned128::From_Halves(0x8000000000000001ull, 0x8000000000000001ull);
    // Shifting a 64-bit half by 64 or more is undefined in C++, so counts of 0, 64, 128 and 200
    // are edges that ordinary counts would not reveal.
    EXPECT_EQ(v << 0, v);
    EXPECT_EQ(v << 1, Unsigned128::From_Halves(0x0000000000000003ull, 0x0000000000000002ull));
    EXPECT_EQ(v >> 1, Unsigned128::From_Halves(0x4000000000000000ull, 0xC000000000000000ull));
    EXPECT_EQ(v << 64, Unsigned128::From_Halves(0x8000000000000001ull, 0));
    EXPECT_EQ(v >> 64, Unsigned128(0x8000000000000001ull));
    EXPECT_EQ(v << 127, Pow2(127));
    EXPECT_EQ(v >> 127, Unsigned128(1));
    EXPECT_EQ(v << 128, Unsigned128(0));
    EXPECT_EQ(v >> 200, Unsigned128(0));
    EXPECT_EQ(~Unsigned128(0), Unsigned128::Max());
    // The mask clears High and leaves only the lowest bit of Low, so the result is 2^100 + 1.
    EXPECT_EQ((v & Unsigned128(0xFF)) | Pow2(100), Pow2(100) + 1);
    EXPECT_EQ(v ^ v, Unsigned128(0));
}

TEST(Unsigned128, OrderedByValue)
{
    EXPECT_LT(Unsigned128(~0ull), Pow2(64)) << "the high half decides first";
    EXPECT_LT(Unsigned128::From_Halves(1, 0), Unsigned128::From_Halves(1, 1));
    EXPECT_GT(Unsigned128::Max(), Pow2(127));
    EXPECT_NE(Unsigned128::From_Halves(1, 0), Unsigned128(1));
    std::map<Unsigned128, int> keyed;
    // The keys go in out of order. The map walks them by operator<, so the values must come out as
    // 1, 2, 3.
    keyed[Pow2(100)] = 3;
    keyed[Unsigned128(5)] = 1;
    keyed[Pow2(64)] = 2;
    int expected = 1;
    for (const auto& [key, value] : keyed)
        EXPECT_EQ(value, expected++);
}

// Arithmetic against the compiler's own 128-bit type; division by its defining property.
TEST(Unsigned128, MatchesNativeArithmetic)
{
    // The fixed seed makes a failing run repeatable.
    std::mt19937_64 rng(99);
    auto random_value = [&] {
        // Mix of full-width, half-width and small values, where the edge cases live.
        switch (rng() % 4) {
        case 0: return Unsigned128(rng() % 1000);
        case 1: return Unsigned128(rng());
        // Taken for two draws in four. The random shift of 0 to 63 bits varies the length of High,
        // so that it is not nearly always full.
        default: return Unsigned128::From_Halves(rng() >> (rng() % 64), rng());
        }
    };
    for (int i = 0; i < 20000; ++i) {
        const Unsigned128 a = random_value();
        const Unsigned128 b = random_value();
        const unsigned s = unsigned(rng() % 130);
        ASSERT_EQ(To_Native(a + b), To_Native(a) + To_Native(b));
        ASSERT_EQ(To_Native(a - b), To_Native(a) - To_Native(b));
        // Counts reach 129, and the native shift is undefined from 128 on, so the expected zero is
        // chosen without performing it.
        ASSERT_EQ(To_Native(a << s), s >= 128 ? 0 : To_Native(a) << s);
        ASSERT_EQ(To_Native(a >> s), s >= 128 ? 0 : To_Native(a) >> s);
        ASSERT_EQ(a < b, To_Native(a) < To_Native(b));
        ASSERT_EQ(a == b, To_Native(a) == To_Native(b));
        if (!b.Is_Zero()) {
            const Unsigned128::Division d = a.Divide_Rem(b);
            // The sum below would also hold for quotient 0 and remainder a, so the remainder has
            // to be checked against the divisor too.
            ASSERT_LT(d.Remainder, b);
            ASSERT_EQ(To_Native(d.Quotient) * To_Native(b) + To_Native(d.Remainder), To_Native(a));
        }
    }
}

TEST(Unsigned128, Load128BothOrders)
{
    const std::uint8_t bytes[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                    0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    // Big-endian order takes High from bytes 0 to 7 as they stand. Little-endian order takes it
    // from bytes 8 to 15 read backwards, since the last byte weighs most.
    EXPECT_EQ(OrnLib::Load_U128_BE(bytes), Unsigned128::From_Halves(0x0011223344556677ull, 0x8899AABBCCDDEEFFull));
    EXPECT_EQ(OrnLib::Load_U128_LE(bytes), Unsigned128::From_Halves(0xFFEEDDCCBBAA9988ull, 0x7766554433221100ull));
}
