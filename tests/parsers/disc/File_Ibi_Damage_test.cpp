// Damaged and truncated IBI documents, made deterministically from good ones: the reader
// never crashes, always ends, and allocates no more than the bytes it was given can
// justify.
#include <gtest/gtest.h>

#include <random>

#include "parsers/Allocation_Tracker.h"
#include "framework/Feed_Helper.h"
#include "parsers/disc/Ibi_Format.h"
#include "parsers/disc/Ibi_Test_Support.h"

namespace {

using namespace IbiTest;
using Allocation_Scope = Allocation_Tracker::Scope;
using Allocation_Tracker::Largest;
using Allocation_Tracker::Total;
bool Tracker_Active() { return Allocation_Tracker::Active(); }

// What `input_size` bytes can justify: a compressed block may inflate at most by the
// deflate limit, and each byte read may become one index entry.
void Expect_Justified(std::size_t input_size, const char* what, std::uint32_t seed)
{
    // Without a working tracker, Largest and Total say nothing, so the check passes silently.
    // AllocationsAreSeen reports that state as skipped.
    if (!Tracker_Active())
        return;
    // Small inputs are bounded by the ratio plus 1024 bytes, large ones by Max_Plain_Length,
    // whichever is less.
    const std::size_t inflated = std::min<std::size_t>(input_size * Ibi::Max_Inflate_Ratio + 1024, Ibi::Max_Plain_Length);
    EXPECT_LE(Largest(), inflated + 64 * 1024) << what << " seed " << seed;
    // The sum may reach 96 bytes for each byte read or inflated, plus a fixed 1 MiB that does not
    // depend on the input.
    EXPECT_LE(Total(), 96 * (input_size + inflated) + 1024 * 1024) << what << " seed " << seed;
}

// Works on a copy and draws every choice from the caller's engine. A fixed seed therefore gives
// the same series of documents, and one more or one fewer draw changes all later ones.
Bytes Mutate(const Bytes& good, std::mt19937& random)
{
    Bytes bytes = good;
    // Gives 0 to n - 1. Taking at least 1 as divisor makes pick(0) return 0 instead of dividing by
    // zero.
    auto pick = [&](std::size_t n) { return std::size_t(random() % std::max<std::size_t>(n, 1)); };
    switch (random() % 6) {
    case 0: // flip bits
        for (std::size_t i = 0, n = 1 + pick(4); i < n && !bytes.empty(); ++i)
            bytes[pick(bytes.size())] ^= std::uint8_t(1u << pick(8));
        break;
    case 1: // overwrite bytes, often with the EBML extremes
        for (std::size_t i = 0, n = 1 + pick(3); i < n && !bytes.empty(); ++i) {
            static const std::uint8_t values[] = {0x00, 0x01, 0x08, 0x10, 0x40, 0x7F, 0x80, 0xFF};
            bytes[pick(bytes.size())] = random() % 2 ? values[pick(8)] : std::uint8_t(random());
        }
        break;
    case 2: // cut
        // The new size runs from 0 to the old size, so an empty document and an uncut one can both
        // come out.
        bytes.resize(pick(bytes.size() + 1));
        break;
    case 3: // cut and damage
        bytes.resize(pick(bytes.size() + 1));
        if (!bytes.empty())
            bytes[pick(bytes.size())] = std::uint8_t(random());
        break;
    case 4: { // insert random bytes
        const std::size_t at = pick(bytes.size() + 1);
        Bytes inserted(1 + pick(8));
        for (auto& b : inserted)
            b = std::uint8_t(random());
        bytes.insert(bytes.begin() + std::ptrdiff_t(at), inserted.begin(), inserted.end());
        break;
    }
    default: { // repeat a slice
        if (bytes.size() < 2)
            break;
        const std::size_t from = pick(bytes.size());
        // Never reaches past the end: with 100 bytes and from = 98, the limit is min(64, 2) = 2
        // and the length is 1 or 2.
        const std::size_t length = 1 + pick(std::min<std::size_t>(64, bytes.size() - from));
        // Copied out first, because a vector's insert must not be given iterators into that same
        // vector.
        const Bytes slice(bytes.begin() + std::ptrdiff_t(from), bytes.begin() + std::ptrdiff_t(from + length));
        bytes.insert(bytes.begin() + std::ptrdiff_t(pick(bytes.size() + 1)), slice.begin(), slice.end());
        break;
    }
    }
    return bytes;
}

struct Good_Document {
    const char* name;
    Bytes bytes;
};

std::vector<Good_Document> Good_Documents()
{
    std::vector<Good_Document> documents;
    documents.push_back({"plain", Write(Sample_Index(3))});
    documents.push_back({"compressed", Write(Sample_Index(300))});
    // Byte 27 is the first one after the header. It shows that 3 entries are written as a plain
    // stream element and 300 as a compressed block, so the damage reaches both paths.
    EXPECT_EQ(documents[0].bytes[27], 0x81);
    EXPECT_EQ(documents[1].bytes[27], 0x82);
    return documents;
}

TEST(FileIbiDamage, AllocationsAreSeen)
{
    Allocation_Scope scope;
    auto block = std::make_unique<std::uint8_t[]>(4096);
    block[0] = 1;
    if (!Tracker_Active())
        GTEST_SKIP() << "the binary has allocation functions of its own";
    EXPECT_GE(Largest(), 4096u);
}

TEST(FileIbiDamage, EmbeddedReadsOfDamagedDocuments)
{
    for (const Good_Document& good : Good_Documents()) {
        std::mt19937 random(20261222);
        for (std::uint32_t i = 0; i < 3000; ++i) {
            const Bytes damaged = Mutate(good.bytes, random);
            // Opened after the damaged copy is made, so the limits are about the reading and not
            // about Mutate.
            Allocation_Scope scope;
            const Frame_Index index = Read_Embedded(damaged);
            for (const auto& [id, stream] : index)
                EXPECT_LE(stream.Entries.size(), damaged.size() * Ibi::Max_Inflate_Ratio + 1024) << good.name;
            // The number printed as the seed is the round. To repeat a failing round, start the
            // engine afresh and run all rounds up to it.
            Expect_Justified(damaged.size(), good.name, i);
        }
    }
}

TEST(FileIbiDamage, FileReadsOfDamagedDocumentsInBlocks)
{
    auto make = [] { return std::make_unique<File_Ibi>(); };
    for (const Good_Document& good : Good_Documents()) {
        std::mt19937 random(7);
        for (std::uint32_t i = 0; i < 300; ++i) {
            const Bytes damaged = Mutate(good.bytes, random);
            // Drawn from the same engine as the damage, so the block size of 1 to 64 bytes is
            // repeatable too.
            const std::size_t block = 1 + random() % 64;
            Allocation_Scope scope;
            QuorvintaTest::Feed_In_Blocks(make, damaged, block);
            Expect_Justified(damaged.size(), good.name, i);
        }
    }
}

// In the first case the size 0x01 FF FF FF FF FF FF FE is an eight-byte number, 2^56 - 2, in a
// document of a few dozen bytes. The second states a plain length of 2^48 - 1 before two bytes of
// zlib data. The last two use 0xFF, which runs to the end of the input.
TEST(FileIbiDamage, StatedSizesDriveNoAllocation)
{
    // Lists and blocks whose stated sizes are far larger than the document.
    const Bytes cases[] = {
        Cat({Header(), {0x81, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x82, 0x81, 0x85}}),
        Cat({Header(), {0x82, 0x8A, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x78, 0x9C}}),
        Cat({Header(), {0x82, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x78, 0x9C}}),
        Cat({Header(), {0x81, 0xFF, 0x84, 0xFF, 0xFF, 0xFF}}),
    };
    std::uint32_t n = 0;
    for (const Bytes& document : cases) {
        Allocation_Scope scope;
        Read_Embedded(document);
        Expect_Justified(document.size(), "stated sizes", n++);
    }
}

} // namespace
