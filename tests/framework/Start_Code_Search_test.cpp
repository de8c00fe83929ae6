// The vectorised searches give what plain byte loops give (where a search stops
// included), on buffers whose zero bytes are rare, common or everywhere, from every
// start and at every length.
#include "framework/Start_Code_Search.h"
#include "framework/Sync_Search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace QuorvintaLib {
namespace {

std::uint64_t Plain_Even_Step_Zero(const std::vector<std::uint8_t>& b, std::uint64_t p)
{
    std::uint64_t q = p + 2;
    while (q < b.size() && b[q] != 0)
        q += 2;
    return q;
}

std::uint64_t Plain_Non_Zero(const std::vector<std::uint8_t>& b, std::uint64_t from)
{
    while (from < b.size() && b[from] == 0)
        ++from;
    return from;
}

std::uint64_t Plain_Escape(const std::vector<std::uint8_t>& b, std::uint64_t from)
{
    for (std::uint64_t i = from; i + 2 < b.size(); ++i)
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 3)
            return i + 2;
    return b.size();
}

// The search as a loop of steps of two bytes, stop position included.
std::uint64_t Plain_Start_Code(const std::vector<std::uint8_t>& b, std::uint64_t from, std::uint64_t needed)
{
    const std::uint64_t size = b.size();
    std::uint64_t p = from;
    while (p + needed <= size) {
        if (Is_Start_Code_Prefix(b.data() + p))
            break;
        p += 2;
        while (p < size && b[p] != 0)
            p += 2;
        if (p >= size || b[p - 1] == 0)
            --p;
    }
    return p;
}

// The synchronisation search over the step-by-two loop, its tail trimmed.
std::uint64_t Plain_Sync(const std::vector<std::uint8_t>& b, std::uint64_t from)
{
    const std::uint64_t n = b.size();
    std::uint64_t p = std::min(Plain_Start_Code(b, from, 3), n);
    if (n - p == 3 && !Is_Start_Code_Prefix(b.data() + p))
        ++p;
    if (n - p == 2 && (b[p] != 0 || b[p + 1] != 0))
        ++p;
    if (n - p == 1 && b[p] != 0)
        ++p;
    return p;
}

// Bytes from {0, 1, 3, other} with the given chance of a zero, the rest mostly not 3.
std::vector<std::uint8_t> Random_Bytes(std::size_t size, double zero_chance, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> chance(0, 1);
    std::vector<std::uint8_t> b(size);
    for (std::uint8_t& byte : b) {
        const double c = chance(random);
        byte = c < zero_chance             ? 0
               : c < zero_chance + 0.05    ? 3
               : c < zero_chance + 0.1     ? 1
                                           : std::uint8_t(1 + random() % 255);
    }
    return b;
}

TEST(Start_Code_Search, VectorisedSearchesAgreeWithByteLoops)
{
    for (const double zero_chance : {0.0, 0.004, 0.05, 0.3, 0.9, 1.0})
        for (const std::size_t size : {0u, 1u, 2u, 3u, 17u, 18u, 19u, 33u, 34u, 64u, 65u, 200u}) {
            const std::vector<std::uint8_t> b = Random_Bytes(size, zero_chance, unsigned(size * 7 + zero_chance * 100));
            for (std::uint64_t from = 0; from < size; ++from) {
                SCOPED_TRACE(testing::Message() << "zeros " << zero_chance << " size " << size << " from " << from);
                EXPECT_EQ(Next_Even_Step_Zero(b.data(), from, size), Plain_Even_Step_Zero(b, from));
                EXPECT_EQ(First_Other_Than(b.data(), from, size, 0), Plain_Non_Zero(b, from));
                EXPECT_EQ(Find_Emulation_Prevention(b.data(), from, size), Plain_Escape(b, from));
                for (const std::uint64_t needed : {3u, 4u, 6u}) {
                    const std::uint64_t plain = Plain_Start_Code(b, from, needed);
                    EXPECT_EQ(Find_Start_Code_Prefix(b.data(), from, size, needed), plain) << "needed " << needed;
                    // The resuming form finds the same start code or, when there is
                    // none, stops no later (the trimmed tails, checked below, agree).
                    const std::uint64_t resume =
                        Find_Start_Code_Or_Resume_If(b.data(), from, size, needed, Is_Start_Code_Prefix);
                    if (plain + needed <= size) {
                        EXPECT_EQ(resume, plain) << "needed " << needed;
                    } else {
                        EXPECT_LE(resume, plain) << "needed " << needed;
                        EXPECT_GE(resume, from) << "needed " << needed;
                    }
                }
                EXPECT_EQ(Sync_Position_If(b.data(), from, size, Is_Start_Code_Prefix), Plain_Sync(b, from));
            }
        }
}

TEST(Start_Code_Search, ZeroPairsFoundAsByteLoopsFindThem)
{
    // Every span of every buffer, through whichever compares the processor has and
    // through the base ones; the byte at the span's end may be a pair's second zero.
    const auto plain = [](const std::vector<std::uint8_t>& b, std::uint64_t from, std::uint64_t limit) {
        for (std::uint64_t q = from; q < limit; ++q)
            if (b[q] == 0 && b[q + 1] == 0)
                return q;
        return limit;
    };
    for (const double zero_chance : {0.0, 0.02, 0.3, 1.0})
        for (const std::size_t size : {1u, 31u, 33u, 34u, 64u, 97u, 130u}) {
            const std::vector<std::uint8_t> b = Random_Bytes(size, zero_chance, unsigned(size * 13 + zero_chance * 10));
            for (std::uint64_t limit = 0; limit < size; ++limit)
                for (std::uint64_t from = 0; from <= limit; ++from) {
                    const std::uint64_t expected = plain(b, from, limit);
                    ASSERT_EQ(Find_Zero_Pair(b.data(), from, limit), expected)
                        << "zeros " << zero_chance << " size " << size << " from " << from << " limit " << limit;
                    ASSERT_EQ(Start_Code_Search_Detail::Zero_Pair_Base(b.data(), from, limit), expected)
                        << "zeros " << zero_chance << " size " << size << " from " << from << " limit " << limit;
                }
        }
}

TEST(Start_Code_Search, StartCodesOfAKindFoundAsByteLoopsFindThem)
{
    // Prefixes with every kind of next byte, in spans of every start and end that cover
    // the 64- and 32-position steps and the overlapping last one, through whichever
    // compares the processor has and through the base ones; the three bytes after a
    // span's end may complete a start code.
    const auto plain = [](const std::vector<std::uint8_t>& b, std::uint64_t from, std::uint64_t last,
                          std::uint8_t least_id) {
        for (std::uint64_t p = from; p < last; ++p)
            if (b[p] == 0 && b[p + 1] == 0 && b[p + 2] == 1 && b[p + 3] >= least_id)
                return p;
        return last;
    };
    for (const double zero_chance : {0.02, 0.3, 0.6})
        for (const std::size_t size : {4u, 35u, 67u, 100u, 164u}) {
            std::vector<std::uint8_t> b = Random_Bytes(size, zero_chance, unsigned(size * 5 + zero_chance * 10));
            // The stream_ids around the systems layer's least one after some of the prefixes.
            for (std::size_t i = 3; i < size; ++i)
                if (b[i - 3] == 0 && b[i - 2] == 0 && b[i - 1] == 1)
                    b[i] = std::uint8_t(0xB7 + i % 4);
            for (const std::uint8_t least_id : {std::uint8_t(0), std::uint8_t(0xB9)})
                for (std::uint64_t last = 0; last + 3 <= size; ++last)
                    for (std::uint64_t from = 0; from <= last; ++from) {
                        const std::uint64_t expected = plain(b, from, last, least_id);
                        ASSERT_EQ(Find_Start_Code_Id(b.data(), from, last, least_id), expected)
                            << "zeros " << zero_chance << " size " << size << " least " << int(least_id) << " from "
                            << from << " last " << last;
                        ASSERT_EQ(Start_Code_Search_Detail::Start_Code_Id_Base(b.data(), from, last, least_id),
                                  expected)
                            << "zeros " << zero_chance << " size " << size << " least " << int(least_id) << " from "
                            << from << " last " << last;
                    }
        }
}

TEST(Start_Code_Search, SpansKnownFreeOfStartCodesAreSkippedOnly)
{
    // For spans in which no prefix begins (a container searched them), the search that
    // passes over them finds what the whole search finds, wherever the span and the
    // search begin and end.
    const auto plain = [](const std::vector<std::uint8_t>& b, std::uint64_t from, std::uint64_t last) {
        for (std::uint64_t p = from; p < last; ++p)
            if (b[p] == 0 && b[p + 1] == 0 && b[p + 2] == 1)
                return p;
        return last;
    };
    for (const double zero_chance : {0.3, 0.6})
        for (const std::size_t size : {67u, 164u}) {
            const std::vector<std::uint8_t> b = Random_Bytes(size, zero_chance, unsigned(size * 3 + zero_chance * 10));
            for (std::uint64_t free_from = 0; free_from + 3 <= size; free_from += 3)
                for (std::uint64_t free_to = free_from; free_to + 3 <= size; free_to += 2) {
                    if (plain(b, free_from, free_to) != free_to)
                        continue; // a prefix begins in the span
                    for (std::uint64_t last = 0; last + 3 <= size; last += 5)
                        for (std::uint64_t from = 0; from <= last; ++from)
                            ASSERT_EQ(Find_Start_Code_Id_Outside(b.data(), from, last, 0, free_from, free_to),
                                      plain(b, from, last))
                                << "size " << size << " free " << free_from << "-" << free_to << " from " << from
                                << " last " << last;
                }
        }
}

TEST(Start_Code_Search, EscapesFoundFromTheLeftAcrossTheVectorSteps)
{
    // 00 00 03 00 00 03 straddling the 16-byte steps: both escapes, the second one only
    // after the first.
    std::vector<std::uint8_t> b(40, 0x55);
    const std::uint8_t run[] = {0, 0, 3, 0, 0, 3};
    std::copy(std::begin(run), std::end(run), b.begin() + 14);
    EXPECT_EQ(Find_Emulation_Prevention(b.data(), 0, b.size()), 16u);
    EXPECT_EQ(Find_Emulation_Prevention(b.data(), 17, b.size()), 19u);
    EXPECT_EQ(Find_Emulation_Prevention(b.data(), 20, b.size()), b.size());
    // The third byte past the end: no escape.
    EXPECT_EQ(Find_Emulation_Prevention(b.data(), 0, 16), 16u);
}

} // namespace
} // namespace QuorvintaLib
