// The Huffman codebooks of AAC (ISO/IEC 14496-3, 4.A.1) as bit trees: the scalefactor
// codebook and the spectrum codebooks 1 to 11, built once at compile time and shared.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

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

struct Aac_Book_Steps {
    const Aac_Huffman_Book* Book = nullptr;
    std::array<Aac_Prefix_Step, 1u << Aac_Prefix_Bits> Prefix{};
    std::array<Aac_Codeword_Tail, Aac_Max_Indexes> Tails{};
    // By the first Aac_Whole_Bits bits: the bits of the codeword they begin, its sign
    // bits included, when it is at most Aac_Whole_Bits long and has no escape; 0
    // otherwise (a longer codeword, an escape, or bits no codeword starts with), left to
    // the tree.
    std::array<std::uint8_t, 1u << Aac_Whole_Bits> Whole{};
};

// Index 0: the scalefactor codebook; 1 to 11: the spectrum codebooks.
extern const std::array<Aac_Book_Steps, 12> Aac_All_Steps;

// The walk of a codebook from 0 to 11 (looked up for every codeword, so inline).
inline const Aac_Book_Steps& Aac_Steps_Of(std::uint8_t codebook) { return Aac_All_Steps[codebook]; }

} // namespace QuorvintaLib
