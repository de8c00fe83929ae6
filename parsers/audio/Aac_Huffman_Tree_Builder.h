// The bit tree of a Huffman codebook given as its standard lists it (the codeword and
// its length for every index), built at compile time. The building proves the codebook
// a complete prefix code: a codeword that is the prefix of another, or a branch that no
// codeword takes, fails the constant evaluation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "parsers/audio/Aac_Huffman_Tables.h"

namespace QuorvintaLib::Aac_Huffman_Tree_Builder {

// A prefix code of N codewords makes a full binary tree of 2N - 1 nodes; node 0 is the
// root, so a child of 0 marks a branch no codeword reaches.
template <std::size_t N, typename Code>
constexpr std::array<Aac_Huffman_Node, 2 * N - 1> Build_Tree(const Code (&codes)[N], const std::uint8_t (&lengths)[N])
{
    std::array<Aac_Huffman_Node, 2 * N - 1> nodes{};
    for (auto& node : nodes)
        node = Aac_Huffman_Node{{0, 0}, -1};
    std::size_t used = 1;
    for (std::size_t i = 0; i < N; ++i) {
        std::size_t node = 0;
        for (int bit = lengths[i] - 1; bit >= 0; --bit) {
            const unsigned b = (codes[i] >> bit) & 1u;
            if (nodes[node].Child[b] == 0) {
                if (used >= nodes.size())
                    throw "codebook is not a prefix code"; // fails the constant evaluation
                nodes[node].Child[b] = std::uint16_t(used++);
            }
            node = nodes[node].Child[b];
        }
        if (nodes[node].Child[0] != 0 || nodes[node].Child[1] != 0 || nodes[node].Index >= 0)
            throw "codeword is the prefix of another";
        nodes[node].Index = std::int16_t(i);
    }
    if (used != nodes.size())
        throw "codebook is not complete";
    return nodes;
}

} // namespace QuorvintaLib::Aac_Huffman_Tree_Builder
