// The vectorised sync-word search gives what a byte loop gives: on buffers holding sync
// words at every offset, cut by the end, or none, from every start to every limit, with
// masked pairs and pairs looked for a few bytes after the position.
#include "framework/Sync_Search.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace QuorvintaLib {
namespace {

constexpr Sync_Pair Masked[] = {
    Sync_Pair{0xFF, 0xFF, 0xE0, 0xE0}, // an 11-bit sync of ones
};
constexpr Sync_Pair Several[] = {
    Exact_Pair(0x0B, 0x77),
    Exact_Pair(0x77, 0x0B),
    Exact_Pair(0xF8, 0x72, 4), // four bytes after the position
};

template <std::size_t N>
std::uint64_t Plain_Pair(const std::vector<std::uint8_t>& b, std::uint64_t from, std::uint64_t limit,
                         const Sync_Pair (&pairs)[N])
{
    for (std::uint64_t p = from; p < limit; ++p)
        for (const Sync_Pair& pair : pairs)
            if ((b[p + pair.Offset] & pair.Mask0) == pair.Value0 && (b[p + pair.Offset + 1] & pair.Mask1) == pair.Value1)
                return p;
    return limit;
}

// Buffers of every length to 80 bytes (past two 32-byte steps), of bytes that seldom,
// often or always begin a pair, the pair's bytes also put at one offset, the last one
// cut by the end.
std::vector<std::vector<std::uint8_t>> Buffers()
{
    std::vector<std::vector<std::uint8_t>> buffers;
    std::mt19937 random(7);
    const std::vector<std::uint8_t> alphabets[] = {
        {0x00, 0x12, 0x34, 0x56}, {0x0B, 0x77, 0xF8, 0x72, 0xFF, 0xE5, 0x00}, {0xFF}};
    for (std::size_t length = 2; length <= 80; ++length)
        for (const auto& alphabet : alphabets)
            for (std::size_t planted = 0; planted <= length; planted += 7) {
                std::vector<std::uint8_t> b(length);
                for (auto& byte : b)
                    byte = alphabet[random() % alphabet.size()];
                const std::uint8_t word[] = {0x0B, 0x77, 0x00, 0x00, 0xF8, 0x72};
                for (std::size_t i = 0; i < sizeof word && planted + i < length; ++i)
                    b[planted + i] = word[i];
                buffers.push_back(b);
            }
    return buffers;
}

TEST(Sync_Search, Pair_Positions_Match_A_Byte_Loop)
{
    for (const auto& b : Buffers()) {
        const std::uint64_t n = b.size();
        for (std::uint64_t limit = 0; limit + 1 < n; ++limit)
            for (std::uint64_t from = 0; from <= limit + 1; ++from) {
                const std::uint64_t expected = from > limit ? limit : Plain_Pair(b, from, limit, Masked);
                ASSERT_EQ(Find_Sync_Pair(b.data(), from, limit, Masked), expected)
                    << "length " << n << " from " << from << " limit " << limit;
                // The base path too, which the processor's wider one takes the place of.
                if (from < limit) {
                    ASSERT_EQ(Sync_Search_Detail::Pair_Base(b.data(), from, limit, Masked), expected)
                        << "length " << n << " from " << from << " limit " << limit;
                }
                if (limit + 5 < n) {
                    ASSERT_EQ(Find_Sync_Pair(b.data(), from, limit, Several),
                              from > limit ? limit : Plain_Pair(b, from, limit, Several))
                        << "length " << n << " from " << from << " limit " << limit;
                }
            }
    }
}

TEST(Sync_Search, Full_Test_Asked_At_Pairs_In_Order)
{
    // 0B 77 twice, the first failing the full test (its third byte), then 77 0B.
    const std::vector<std::uint8_t> b = {0x00, 0x0B, 0x77, 0x01, 0x0B, 0x77, 0x00, 0x77, 0x0B, 0x00, 0x00, 0x00};
    std::vector<std::uint64_t> asked;
    const auto third_is_zero = [&](const std::uint8_t* at) {
        asked.push_back(std::uint64_t(at - b.data()));
        return at[2] == 0;
    };
    constexpr Sync_Pair Words[] = {Exact_Pair(0x0B, 0x77), Exact_Pair(0x77, 0x0B)};
    EXPECT_EQ(Find_Sync_If(b.data(), 0, b.size() - 2, Words, third_is_zero), 4u);
    EXPECT_EQ(asked, (std::vector<std::uint64_t>{1, 4}));
    asked.clear();
    EXPECT_EQ(Find_Sync_If(b.data(), 5, b.size() - 2, Words, third_is_zero), 7u);
    // None left: the limit.
    EXPECT_EQ(Find_Sync_If(b.data(), 8, b.size() - 2, Words, third_is_zero), b.size() - 2);
}

TEST(Sync_Search, Runs_End_Where_A_Byte_Loop_Ends_Them)
{
    for (const auto& b : Buffers())
        for (const std::uint8_t value : {0x00, 0xFF, 0x0B})
            for (std::uint64_t from = 0; from <= b.size(); ++from) {
                std::uint64_t expected = from;
                while (expected < b.size() && b[expected] == value)
                    ++expected;
                ASSERT_EQ(First_Other_Than(b.data(), from, b.size(), value), expected)
                    << "length " << b.size() << " from " << from << " value " << int(value);
            }
}

} // namespace
} // namespace QuorvintaLib
