// The Huffman codebooks of AAC (ISO/IEC 14496-3, 4.A.1) as bit trees: the scalefactor
// codebook and the spectrum codebooks 1 to 11, built once at compile time and shared.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "util/ByteOrder.h"

namespace QuorvintaLib {

// A node of a codebook tree: an inner node (Index -1) gives the next node for bit 0 and
// bit 1 (0: no codeword goes there); a leaf gives the codeword's index in its codebook.
struct Aac_Huffman_Node {
    std::uint16_t Child[2];
    std::int16_t Index;
};

struct Aac_Huffman_Book {
    const Aac_Huffman_Node* Nodes;
    std::uint16_t Count;
    std::uint8_t Dimension;   // values per codeword (1, 2 or 4)
    bool Unsigned;            // sign bits follow the non-zero values
    std::uint8_t Modulo;      // values per dimension (the index is a number in this base)
};

// Codebooks 1 to 11; null for the others.
const Aac_Huffman_Book* Aac_Spectrum_Book(std::uint8_t codebook);

// The look-up tables of a codebook's walk, derived from its tree at compile time.
//
// The first Aac_Prefix_Bits bits of a codeword looked up at once: the node they lead to
// and how many of them it takes (a leaf reached early takes fewer). Length 0 marks a
// prefix no codeword starts with: the walk takes it bit by bit, as the tree decides.
inline constexpr std::uint32_t Aac_Prefix_Bits = 8;

struct Aac_Prefix_Step {
    std::uint16_t Node = 0;
    std::uint8_t Length = 0;
};

// What follows a spectral codeword, by its index (ISO/IEC 14496-3 4.6.3.3): one sign bit
// per non-zero value of an unsigned codebook, and in codebook 11 an escape sequence for
// each of the two values that is 16, in value order after the sign bits. Kept per index
// so that the walk does no division per codeword.
struct Aac_Codeword_Tail {
    std::uint8_t Sign_Bits = 0;
    bool Escape[2] = {false, false};
};

// Codebook 11 has the most indexes: 17 x 17.
inline constexpr std::size_t Aac_Max_Indexes = 289;

// Nearly every codeword of a real stream is at most this long: such a codeword is known
// from one look at its first Aac_Whole_Bits bits, and passed with its sign bits at once.
inline constexpr std::uint32_t Aac_Whole_Bits = 11;

// The whole codewords that the first Aac_Whole_Bits bits hold, one after the other, from
// the first on: their bits, sign bits included, and their count (0 when the first is
// not whole in them).
struct Aac_Whole_Run {
    std::uint8_t Bits = 0;
    std::uint8_t Count = 0;
};

struct Aac_Book_Steps {
    const Aac_Huffman_Book* Book = nullptr;
    std::array<Aac_Prefix_Step, 1u << Aac_Prefix_Bits> Prefix{};
    std::array<Aac_Codeword_Tail, Aac_Max_Indexes> Tails{};
    // By the first Aac_Whole_Bits bits: the bits of the codeword they begin, its sign
    // bits included, when it is at most Aac_Whole_Bits long and has no escape; 0
    // otherwise (a longer codeword, an escape, or bits no codeword starts with), left to
    // the tree.
    std::array<std::uint8_t, 1u << Aac_Whole_Bits> Whole{};
    std::array<Aac_Whole_Run, 1u << Aac_Whole_Bits> Runs{};
};

// Index 0: the scalefactor codebook; 1 to 11: the spectrum codebooks.
extern const std::array<Aac_Book_Steps, 12> Aac_All_Steps;

// The walk of a codebook from 0 to 11 (looked up for every codeword, so inline).
inline const Aac_Book_Steps& Aac_Steps_Of(std::uint8_t codebook) { return Aac_All_Steps[codebook]; }

// The look-ups of the walk, for the readers of File_Aac and their tests. A position in
// the data is a count of bits left before a fixed end: the first unread bit is in the
// byte ceil(left / 8) before the end. Both answer the bits that the codeword at that
// position takes, or 0 where the walk through the bit cursor, with its checks, must
// decide; where they answer, that walk would pass the same bits.
//
// Where at least 4 bytes remain, one 32-bit load gives the first bits of a codeword.
inline constexpr std::uint32_t Aac_Load_Bits_Left = 32;

// The first Aac_Whole_Bits bits at `left` bits before `end`, where at least 32 bits are
// left (as Aac_Whole_Codeword_Bits reads them).
[[gnu::always_inline]] inline std::uint32_t Aac_First_Bits(const std::uint8_t* end, std::uint32_t left)
{
    const std::uint8_t* at = end - ((left + 7) >> 3);
    return (OrnLib::Load_U32_BE(at) << ((0u - left) & 7)) >> (32 - Aac_Whole_Bits);
}

// The bits of the codeword, with its sign bits, that begins at `left` bits before `end`
// when it is whole in its first Aac_Whole_Bits bits; 0 otherwise (the data near its end,
// bits foreign to the codebook, a long codeword or an escape).
using Aac_Whole_Table = std::array<std::uint8_t, 1u << Aac_Whole_Bits>;
[[gnu::always_inline]] inline std::uint32_t Aac_Whole_Codeword_Bits(const Aac_Whole_Table& whole, const std::uint8_t* end,
                                                                      std::uint32_t left)
{
    if (left < Aac_Load_Bits_Left)
        return 0;
    const std::uint32_t length = whole[Aac_First_Bits(end, left)];
    return length <= left ? length : 0;
}

// The bits of the spectral codeword that begins at `left` bits before `end`, with its
// sign bits and escapes, for the codewords Aac_Whole_Codeword_Bits leaves: read from one
// 64-bit window of the data when they all lie in it; 0 otherwise (a codeword cut by the
// end of the data, bits foreign to the codebook, or an escape too long).
inline constexpr std::uint32_t Aac_Window_Bits = 57; // the bits of a 64-bit load after the shift
// Out of line: it serves the few codewords the tables leave, and inlined it would take
// the registers of the loop over the others.
[[gnu::noinline]] inline std::uint32_t Aac_Window_Codeword_Bits(const Aac_Book_Steps& steps, const std::uint8_t* end, std::uint32_t left)
{
    if (left == 0)
        return 0;
    const std::uint8_t* at = end - ((left + 7) >> 3);
    std::uint64_t window;
    std::uint32_t valid;
    if (left >= 64) {
        window = OrnLib::Load_U64_BE(at);
        valid = Aac_Window_Bits;
    } else {
        // Near the end: the bytes that remain, zeros after them. A codeword that would
        // take those zeros is longer than the data and goes to the walk.
        window = 0;
        for (int shift = 56; at < end; shift -= 8)
            window |= std::uint64_t(*at++) << shift;
        valid = left;
    }
    window <<= (0u - left) & 7;
    const Aac_Prefix_Step step = steps.Prefix[window >> (64 - Aac_Prefix_Bits)];
    if (step.Length == 0)
        return 0;
    const Aac_Huffman_Book& book = *steps.Book;
    std::uint32_t used = step.Length;
    std::uint16_t node = step.Node;
    while (book.Nodes[node].Index < 0) {
        if (used >= 32) // no codeword is this long
            return 0;
        node = book.Nodes[node].Child[(window >> (63 - used)) & 1];
        ++used;
        if (node == 0 || node >= book.Count)
            return 0;
    }
    const std::size_t index = std::size_t(book.Nodes[node].Index);
    if (index >= Aac_Max_Indexes)
        return 0;
    const Aac_Codeword_Tail& tail = steps.Tails[index];
    used += tail.Sign_Bits;
    for (int i = 0; i < 2; ++i) {
        if (!tail.Escape[i])
            continue;
        // hcod_esc: N ones, a zero, then an escape word of N + 4 bits.
        if (used >= valid)
            return 0;
        const std::uint32_t ones = std::uint32_t(std::countl_one(window << used));
        used += 2 * ones + 5;
        if (used > valid)
            return 0;
    }
    return used <= valid ? used : 0;
}

} // namespace QuorvintaLib
