// The edits the fuzz targets damage a generated stream with: the same stream as the plain
// way (each edit applied to the whole stream in turn) gives, for every kind of edit, at
// run boundaries and over streams that grow and shrink.
#include <gtest/gtest.h>

#include <random>

#include "fuzz/Fuzz_Support.h"

namespace {

std::vector<std::uint8_t> Plain_Damaged(std::vector<std::uint8_t> stream, const std::uint8_t* edits, std::size_t count)
{
    for (std::size_t i = 0; i + 5 <= count && !stream.empty(); i += 5) {
        const std::size_t position =
            ((std::size_t(edits[i + 1]) << 16) | (std::size_t(edits[i + 2]) << 8) | edits[i + 3]) * 7 % stream.size();
        const std::uint8_t value = edits[i + 4];
        switch (edits[i] % 5) {
        case 0:
            stream[position] = value;
            break;
        case 1:
            stream[position] ^= value;
            break;
        case 2:
            stream.erase(stream.begin() + std::ptrdiff_t(position),
                         stream.begin() + std::ptrdiff_t(std::min(stream.size(), position + value + 1)));
            break;
        case 3:
            stream.insert(stream.begin() + std::ptrdiff_t(position), std::size_t(value) + 1, 0);
            break;
        default:
            stream.resize(position);
            break;
        }
    }
    return stream;
}

std::vector<std::uint8_t> Counting(std::size_t size)
{
    std::vector<std::uint8_t> stream(size);
    for (std::size_t i = 0; i < size; ++i)
        stream[i] = std::uint8_t(i * 7 + i / 251);
    return stream;
}

// An edit of `kind` with the 3-byte position `raw`: at byte raw * 7 modulo the size.
void Add(std::vector<std::uint8_t>& edits, std::uint8_t kind, std::size_t raw, std::uint8_t value)
{
    edits.insert(edits.end(), {kind, std::uint8_t(raw >> 16), std::uint8_t(raw >> 8), std::uint8_t(raw), value});
}

} // namespace

TEST(Fuzz_Damaged, EditsAtRunBoundariesAsThePlainWay)
{
    const std::vector<std::uint8_t> stream = Counting(3 * 4096 + 100);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> edits;
    };
    std::vector<Case> cases;
    // Positions are multiplied by 7 modulo the size: 585 * 7 = 4095, the last byte of
    // the first run; 586 * 7 = 4102.
    for (std::uint8_t kind = 0; kind < 5; ++kind)
        for (const std::size_t position : {std::size_t(0), std::size_t(585), std::size_t(586), std::size_t(1755)}) {
            Case c{"one edit", {}};
            Add(c.edits, kind, position, 0xA5);
            cases.push_back(c);
        }
    Case drop_across{"runs dropped across two boundaries", {}};
    for (int i = 0; i < 40; ++i)
        Add(drop_across.edits, 2, 585, 255);
    cases.push_back(drop_across);
    Case grow{"a run grown past its split", {}};
    for (int i = 0; i < 40; ++i)
        Add(grow.edits, 3, 100, 255);
    Add(grow.edits, 1, 100, 0xFF);
    Add(grow.edits, 2, 1000, 200);
    cases.push_back(grow);
    Case to_nothing{"cut to nothing, then edits", {}};
    Add(to_nothing.edits, 4, 0, 0);
    Add(to_nothing.edits, 3, 0, 9);
    cases.push_back(to_nothing);
    Case partial{"an edit's last bytes missing", {3, 0, 0, 1, 4, 0, 0}};
    cases.push_back(partial);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Fuzz_Support::Damaged(stream, c.edits.data(), c.edits.size()),
                  Plain_Damaged(stream, c.edits.data(), c.edits.size()));
    }
    EXPECT_TRUE(Fuzz_Support::Damaged({}, cases[0].edits.data(), cases[0].edits.size()).empty());
}

TEST(Fuzz_Damaged, RandomEditsAsThePlainWay)
{
    std::mt19937 random(7);
    // One buffer for every round, as a fuzz target keeps it from one input to the next:
    // what a longer stream left in it is not part of a shorter one.
    std::vector<std::uint8_t> kept;
    for (int round = 0; round < 200; ++round) {
        const std::vector<std::uint8_t> stream = Counting(random() % 40000);
        // Cuts are rare, so that the stream stays long over many edits.
        std::vector<std::uint8_t> edits(5 * (random() % 300));
        for (std::size_t i = 0; i < edits.size(); ++i)
            edits[i] = std::uint8_t(random());
        for (std::size_t i = 0; i < edits.size(); i += 5)
            if (edits[i] % 5 == 4 && random() % 16 != 0)
                edits[i] = std::uint8_t(random() % 4);
        SCOPED_TRACE(round);
        const std::vector<std::uint8_t> plain = Plain_Damaged(stream, edits.data(), edits.size());
        ASSERT_EQ(Fuzz_Support::Damaged(stream, edits.data(), edits.size()), plain);
        Fuzz_Support::Damaged(stream, edits.data(), edits.size(), kept);
        ASSERT_EQ(kept, plain);
    }
}
