// The look-ups of the codeword walk (one codeword, a run of short ones, a codeword from a
// 64-bit window) against a plain walk of the codebook trees, bit by bit: every codeword
// of every codebook and random bits, at every distance from the end of the data, so that
// codewords cut by the end are met too.
#include "parsers/audio/Aac_Huffman_Tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

using QuorvintaLib::Aac_Steps_Of;

namespace {

// The bit `left` bits before the end of `data`.
unsigned Bit_At(const std::vector<std::uint8_t>& data, std::uint32_t left)
{
    const std::size_t bit = data.size() * 8 - left;
    return data[bit / 8] >> (7 - bit % 8) & 1u;
}

// The bits of the codeword at `left` bits before the end, with its sign bits and (in
// codebook 11) escapes, from the tree alone; 0 when the data end inside it or the bits
// are no codeword of the codebook.
std::uint32_t Tree_Codeword_Bits(std::uint8_t codebook, const std::vector<std::uint8_t>& data, std::uint32_t left)
{
    const QuorvintaLib::Aac_Huffman_Book& book = *Aac_Steps_Of(codebook).Book;
    std::uint32_t used = 0;
    std::uint16_t node = 0;
    while (book.Nodes[node].Index < 0) {
        if (used == left)
            return 0;
        node = book.Nodes[node].Child[Bit_At(data, left - used++)];
        if (node == 0 || node >= book.Count)
            return 0;
    }
    if (codebook == 0)
        return used;
    unsigned values[4] = {};
    unsigned rest = unsigned(book.Nodes[node].Index);
    for (int i = book.Dimension - 1; i >= 0; --i) {
        values[i] = rest % book.Modulo;
        rest /= book.Modulo;
    }
    if (book.Unsigned)
        for (int i = 0; i < book.Dimension; ++i)
            used += values[i] != 0;
    if (codebook == 11)
        for (int i = 0; i < 2; ++i) {
            if (values[i] != 16)
                continue;
            std::uint32_t ones = 0;
            for (;;) {
                if (used >= left)
                    return 0;
                if (!Bit_At(data, left - used++))
                    break;
                ++ones;
            }
            used += ones + 4;
        }
    return used <= left ? used : 0;
}

// Both look-ups at the position `left` bits before the end of `data`: where they
// answer, the tree's answer; where the tree's codeword lies whole in what they look at,
// an answer.
void Expect_Same_As_Tree(std::uint8_t codebook, const std::vector<std::uint8_t>& data, std::uint32_t left)
{
    const QuorvintaLib::Aac_Book_Steps& steps = Aac_Steps_Of(codebook);
    const std::uint8_t* end = data.data() + data.size();
    const std::uint32_t tree = Tree_Codeword_Bits(codebook, data, left);
    const std::uint32_t whole = QuorvintaLib::Aac_Whole_Codeword_Bits(steps.Whole, end, left);
    const bool escape = codebook == 11 && tree > 0 && whole == 0;
    if (whole != 0 || (tree != 0 && tree <= QuorvintaLib::Aac_Whole_Bits && left >= 32 && !escape)) {
        EXPECT_EQ(whole, tree) << "codebook " << int(codebook) << ", " << left << " bits left";
    }
    if (left >= QuorvintaLib::Aac_Load_Bits_Left) {
        // The run of whole codewords there: that many codewords of the tree, one after
        // the other, in that many bits, within the first Aac_Whole_Bits.
        const QuorvintaLib::Aac_Whole_Run run = steps.Runs[QuorvintaLib::Aac_First_Bits(end, left)];
        std::uint32_t bits = 0;
        for (unsigned i = 0; i < run.Count; ++i) {
            const std::uint32_t next = Tree_Codeword_Bits(codebook, data, left - bits);
            ASSERT_NE(next, 0u) << "codebook " << int(codebook) << ", " << left << " bits left, codeword " << i;
            bits += next;
        }
        EXPECT_EQ(run.Bits, bits) << "codebook " << int(codebook) << ", " << left << " bits left";
        EXPECT_LE(bits, QuorvintaLib::Aac_Whole_Bits);
        EXPECT_EQ(run.Count != 0, whole != 0 && whole <= QuorvintaLib::Aac_Whole_Bits)
            << "codebook " << int(codebook) << ", " << left << " bits left";
    }
    if (codebook == 0)
        return;
    const std::uint32_t window = QuorvintaLib::Aac_Window_Codeword_Bits(steps, end, left);
    if (window != 0 || (tree != 0 && tree <= std::min(left, QuorvintaLib::Aac_Window_Bits))) {
        EXPECT_EQ(window, tree) << "codebook " << int(codebook) << ", " << left << " bits left";
    }
}

// Every codeword of a codebook from its tree: {code, length}.
std::vector<std::pair<std::uint32_t, unsigned>> Codewords_Of(const QuorvintaLib::Aac_Huffman_Book& book)
{
    std::vector<std::pair<std::uint32_t, unsigned>> codewords;
    std::vector<std::pair<std::uint16_t, std::pair<std::uint32_t, unsigned>>> todo = {{0, {0, 0}}};
    while (!todo.empty()) {
        const auto [node, code] = todo.back();
        todo.pop_back();
        if (book.Nodes[node].Index >= 0) {
            codewords.push_back(code);
            continue;
        }
        for (unsigned bit = 0; bit < 2; ++bit)
            todo.push_back({book.Nodes[node].Child[bit], {code.first << 1 | bit, code.second + 1}});
    }
    return codewords;
}

TEST(Aac_Huffman_Tables, EveryCodewordAtEveryDistanceFromTheEnd)
{
    // Each codeword at the start of 12 bytes, its sign bits and escapes taken from what
    // follows (zeros: the shortest escapes; 24 ones: escapes too long for one window;
    // random bits), then the bytes cut shorter and shorter from their end, down to
    // cutting the codeword itself.
    std::mt19937 random(11);
    for (std::uint8_t codebook = 0; codebook <= 11; ++codebook) {
        for (const auto& [code, length] : Codewords_Of(*Aac_Steps_Of(codebook).Book)) {
            for (const std::uint64_t after : {std::uint64_t(0), ~std::uint64_t(0) << 40, std::uint64_t(random()) << 32 | random()}) {
                // The codeword in the top bits, what follows below it.
                const unsigned __int128 bits = (unsigned __int128)code << (128 - length)
                                             | ((unsigned __int128)after << (64 - length));
                std::vector<std::uint8_t> data(12);
                for (int i = 0; i < 12; ++i)
                    data[std::size_t(i)] = std::uint8_t(bits >> (120 - 8 * i));
                for (std::size_t size = 12; size >= 1; --size) {
                    const std::vector<std::uint8_t> cut(data.begin(), data.begin() + long(size));
                    Expect_Same_As_Tree(codebook, cut, std::uint32_t(size * 8));
                }
            }
        }
    }
}

TEST(Aac_Huffman_Tables, RandomBitsAtEveryDistanceFromTheEnd)
{
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        std::vector<std::uint8_t> data(20);
        // Some rounds all but empty of zeros, for long codewords and escapes.
        const unsigned ones_bias = round % 4 == 0 ? 0xFFu : 0u;
        for (std::uint8_t& byte : data)
            byte = std::uint8_t(random() | (random() & ones_bias));
        for (std::uint8_t codebook = 0; codebook <= 11; ++codebook)
            for (std::uint32_t left = 0; left <= 160; ++left)
                Expect_Same_As_Tree(codebook, data, left);
    }
}

} // namespace
