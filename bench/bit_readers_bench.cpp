// Throughput of the bit readers and byte-order loaders on an in-cache buffer, with a
// one-bit-at-a-time reader as the baseline.
#include "util/BitCursor.h"
#include "util/BitStream.h"
#include "util/BitStream_LE.h"
#include "util/ByteOrder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

using namespace OrnLib;

namespace {

// 16384 bytes, or 131072 bits. `Finish` credits each pass with this size, so a loop that covers a
// different amount of data needs its own byte count.
constexpr std::size_t Buffer_Size = 16 * 1024;

// Built once, on the first call, which each benchmark makes before its timed loop. The fixed seed
// gives all readers the same bytes in each run, so their figures can be compared.
const std::vector<std::uint8_t>& Random_Bytes()
{
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> b(Buffer_Size);
        std::mt19937 rng(1);
        for (auto& x : b)
            x = std::uint8_t(rng());
        return b;
    }();
    return bytes;
}

// Widths 1 to 16 in a random order, read through counts the compiler cannot see.
const std::vector<std::uint32_t>& Random_Widths()
{
    // The length must stay 1024, a power of two, because the loops wrap their index with `& 1023`.
    // Widths average about 8.5 bits, so one pass over the buffer takes some 15400 reads and goes
    // round the table about 15 times.
    static const std::vector<std::uint32_t> widths = [] {
        std::vector<std::uint32_t> w(1024);
        std::mt19937 rng(2);
        for (auto& x : w)
            x = 1 + rng() % 16;
        return w;
    }();
    return widths;
}

// Must follow the timed loop, when the iteration count is final. Loops whose step does not divide
// the buffer leave a few bytes unread, such as 4 of 16384 with 7-byte headers, which hardly moves
// the rate.
void Finish(benchmark::State& state)
{
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Buffer_Size));
}

// A header-like mix of constant widths (100 bits a group), as parsers write them.
void BM_BitCursor_HeaderMix(benchmark::State& state)
{
    const auto& bytes = Random_Bytes();
    for (auto _ : state) {
        BitCursor c;
        c.Bind_Buffer(bytes.data(), bytes.size());
        std::uint64_t sum = 0;
        // Tested once per group, so the last group runs past the end: 131072 bits hold 1310 groups
        // and 72 bits more, and the 32-bit read, coming after 60 bits, finds only 12 left.
        while (!c.Exhausted) {
            sum += c.Take_Bits8(1);
            sum += c.Take_Bits8(3);
            sum += c.Take_Bits8(4);
            sum += c.Take_Bits16(12);
            sum += c.Take_Bits8(2);
            sum += c.Take_Bits32(24);
            sum += c.Take_Bits8(5);
            sum += c.Take_Bits16(9);
            sum += c.Take_Bits32(32);
            sum += c.Take_Bits8(8);
        }
        // Makes the sum count as used; otherwise the compiler could drop the reads that feed it.
        benchmark::DoNotOptimize(sum);
    }
    Finish(state);
}
BENCHMARK(BM_BitCursor_HeaderMix);

// Short spans, as parsers bind them: an ADTS-style 7-byte header (56 bits in 15 fields)
// bound afresh for each header, so that most reads run near the span end.
void BM_BitCursor_ShortHeaders(benchmark::State& state)
{
    const auto& bytes = Random_Bytes();
    for (auto _ : state) {
        std::uint64_t sum = 0;
        // Takes whole headers only: 2340 of them cover 16380 bytes, and the last 4 bytes are
        // skipped.
        for (std::size_t at = 0; at + 7 <= bytes.size(); at += 7) {
            BitCursor c;
            c.Bind_Buffer(bytes.data() + at, 7);
            sum += c.Take_Bits16(12);
            sum += c.Take_Bits8(1);
            sum += c.Take_Bits8(2);
            sum += c.Take_Bits8(1);
            sum += c.Take_Bits8(2);
            sum += c.Take_Bits8(4);
            sum += c.Take_Bits8(1);
            sum += c.Take_Bits8(3);
            sum += c.Take_Bits8(1);
            sum += c.Take_Bits8(1);
            sum += c.Take_Bits8(1);
            sum += c.Take_Bits8(1);
            sum += c.Take_Bits16(13);
            sum += c.Take_Bits16(11);
            // Ends exactly on bit 56, so the fields use up the span without asking for more.
            sum += c.Take_Bits8(2);
            // Adds the end state to the sum, so that the work of keeping it up to date cannot be
            // optimised away.
            sum += c.Exhausted;
        }
        benchmark::DoNotOptimize(sum);
    }
    Finish(state);
}
BENCHMARK(BM_BitCursor_ShortHeaders);

void BM_BitCursor_Flags(benchmark::State& state)
{
    const auto& bytes = Random_Bytes();
    for (auto _ : state) {
        BitCursor c;
        c.Bind_Buffer(bytes.data(), bytes.size());
        std::uint64_t sum = 0;
        // Stops on the bit count, so no read goes past the end: 131072 one-bit reads a pass, which
        // makes the cost per call dominate.
        while (c.Bits_Left)
            sum += c.Take_Bits8(1);
        benchmark::DoNotOptimize(sum);
    }
    Finish(state);
}
BENCHMARK(BM_BitCursor_Flags);

void BM_BitCursor_RandomWidths16(benchmark::State& state)
{
    const auto& bytes = Random_Bytes();
    const auto& widths = Random_Widths();
    for (auto _ : state) {
        BitCursor c;
        c.Bind_Buffer(bytes.data(), bytes.size());
        std::uint64_t sum = 0;
        std::size_t i = 0;
        // The last read may ask for more bits than remain, so the reader's handling of the end is
        // part of the run.
        while (!c.Exhausted) {
            sum += c.Take_Bits16(widths[i]);
            i = (i + 1) & 1023;
        }
        benchmark::DoNotOptimize(sum);
    }
    Finish(state);
}
BENCHMARK(BM_BitCursor_RandomWidths16);

void BM_BitCursor_Take32(benchmark::State& state)
{
    const auto& bytes = Random_Bytes();
    for (auto _ : state) {
        BitCursor c;
        c.Bind_Buffer(bytes.data(), bytes.size());
        c.Pass_Bits(3); // unaligned, so every read straddles bytes
        std::uint64_t sum = 0;
        // After the 3 skipped bits, 131069 remain: 4095 full reads, then one that finds only 29
        // bits.
        while (!c.Exhausted)
            sum += c.Take_Bits32(32);
        benchmark::DoNotOptimize(sum);
    }
    Finish(state);
}
BENCHMARK(BM_BitCursor_Take32);

// The variable-length-code pattern: look at 8 bits, then skip the code's length.
void BM_BitCursor_LookThenPass(benchmark::State& state)
{
    const auto& bytes = Random_Bytes();
    for (auto _ : state) {
        BitCursor c;
        c.Bind_Buffer(bytes.data(), bytes.size());
        std::uint64_t sum = 0;
        // Eight bits cover both the look and the longest skip, so neither can cross the end; up to
        // 7 bits stay unread.
        while (c.Bits_Left >= 8) {
            const std::uint32_t code = c.Look_Bits8(8);
            sum += code;
            // The low three bits of the code give a length of 1 to 8: 0x2D ends in 101, so 6 bits
            // are skipped and the next look sees the other 2 again.
            c.Pass_Bits(1 + (code & 7));
        }
        benchmark::DoNotOptimize(sum);
    }
    Finish(state);
}
BENCHMARK(BM_BitCursor_LookThenPass);

void BM_BitStream_RandomWidths16(benchmark::State& state)
{
    const auto& bytes = Random_Bytes();
    const auto& widths = Random_Widths();
    for (auto _ : state) {
        BitStream s;
        BitStream* r = &s;
        benchmark::DoNotOptimize(r); // call through the vtable, as parsers do
        r->Bind_Buffer(bytes.data(), bytes.size());
        std::uint64_t sum = 0;
        std::size_t i = 0;
        // The end test is a call on the reader too, so each step pays for two calls, where the
        // `BitCursor` loops read a member.
        while (!r->Is_Exhausted()) {
            sum += r->Take_Bits(widths[i]);
            i = (i + 1) & 1023;
        }
        benchmark::DoNotOptimize(sum);
    }
    Finish(state);
}
BENCHMARK(BM_BitStream_RandomWidths16);

void BM_BitStream_LE_RandomWidths16(benchmark::State& state)
{
    const auto& bytes = Random_Bytes();
    const auto& widths = Random_Widths();
    for (auto _ : state) {
        BitStream_LE s;
        BitStream* r = &s;
        benchmark::DoNotOptimize(r); // call through the vtable, as parsers do
        r->Bind_Buffer(bytes.data(), bytes.size());
        std::uint64_t sum = 0;
        std::size_t i = 0;
        // Loops on the bits left, and a read may be wider than the rest, so the loop relies on the
        // reads bringing the count to exactly zero.
        while (r->Bits_Left()) {
            sum += r->Take_Bits(widths[i]);
            i = (i + 1) & 1023;
        }
        benchmark::DoNotOptimize(sum);
    }
    Finish(state);
}
BENCHMARK(BM_BitStream_LE_RandomWidths16);

// Baseline: one bit at a time from an absolute position.
void BM_Baseline_BitByBit_RandomWidths16(benchmark::State& state)
{
    const auto& bytes = Random_Bytes();
    const auto& widths = Random_Widths();
    const std::uint64_t total = bytes.size() * 8;
    for (auto _ : state) {
        std::uint64_t pos = 0;
        std::uint64_t sum = 0;
        std::size_t i = 0;
        // Checks the width before reading, so this loop stops ahead of a read that does not fit,
        // leaving at most 15 bits.
        while (pos + widths[i] <= total) {
            std::uint32_t v = 0;
            // Takes the highest bit of each byte first and shifts it in from the right: position
            // 10 is byte 1, shifted down by 5.
            for (std::uint32_t k = 0; k < widths[i]; ++k, ++pos)
                v = v << 1 | (bytes[pos / 8] >> (7 - pos % 8) & 1);
            sum += v;
            i = (i + 1) & 1023;
        }
        benchmark::DoNotOptimize(sum);
    }
    Finish(state);
}
BENCHMARK(BM_Baseline_BitByBit_RandomWidths16);

void BM_Load_U32_BE(benchmark::State& state)
{
    const auto& bytes = Random_Bytes();
    for (auto _ : state) {
        std::uint64_t sum = 0;
        // The buffer is a multiple of 4, so 4096 loads cover it completely.
        for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4)
            sum += Load_U32_BE(bytes.data() + i);
        benchmark::DoNotOptimize(sum);
    }
    Finish(state);
}
BENCHMARK(BM_Load_U32_BE);

void BM_Load_U48_BE(benchmark::State& state)
{
    const auto& bytes = Random_Bytes();
    for (auto _ : state) {
        std::uint64_t sum = 0;
        // Steps by the 6 bytes of a value but keeps 8 within the buffer at each load. The last of
        // the 2730 loads starts at 16374; one at 16380 would cross the end.
        for (std::size_t i = 0; i + 8 <= bytes.size(); i += 6)
            sum += Load_U48_BE(bytes.data() + i);
        benchmark::DoNotOptimize(sum);
    }
    Finish(state);
}
BENCHMARK(BM_Load_U48_BE);

void BM_Load_F80_BE(benchmark::State& state)
{
    const auto& bytes = Random_Bytes();
    for (auto _ : state) {
        // A floating-point sum keeps its order of additions unless the compiler is told otherwise,
        // so each addition waits for the one before, unlike the integer sums above.
        double sum = 0;
        for (std::size_t i = 0; i + 10 <= bytes.size(); i += 10)
            sum += Load_F80_BE(bytes.data() + i);
        benchmark::DoNotOptimize(sum);
    }
    Finish(state);
}
BENCHMARK(BM_Load_F80_BE);

} // namespace

// Defines `main`, so this source needs a program of its own, apart from others that define one.
BENCHMARK_MAIN();
