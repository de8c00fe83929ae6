// The Huffman codebooks of AAC (ISO/IEC 14496-3, 4.A.1) as bit trees: the scalefactor
// codebook and the spectrum codebooks 1 to 11, built once at compile time and shared.
#pragma once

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

const Aac_Huffman_Book& Aac_Scalefactor_Book();
// Codebooks 1 to 11; null for the others.
const Aac_Huffman_Book* Aac_Spectrum_Book(std::uint8_t codebook);

} // namespace QuorvintaLib
