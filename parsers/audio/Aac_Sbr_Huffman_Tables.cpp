// The Huffman codebooks of spectral band replication (ISO/IEC 14496-3, Annex 4.A): each
// as the standard lists it (the codeword and its length for every index, the index being
// the coded difference plus its largest absolute value), and the signed-byte trees built
// from them at compile time, which also proves every codebook a complete prefix code.
#include "parsers/audio/Aac_Sbr_Huffman_Tables.h"

#include "parsers/audio/Aac_Huffman_Tree_Builder.h"

#include <cstddef>

namespace QuorvintaLib {
namespace {

// The largest absolute difference is 60, so index i stands for i - 60. The short codewords sit in
// the middle: index 60 is 00 for a difference of 0, index 59 is 01 for -1 and index 61 is 100 for
// +1. Codewords reach 19 bits, hence the 32-bit elements.
constexpr std::uint32_t T_Env_1_5_Codes[121] = {
    0x3ffd6, 0x3ffd7, 0x3ffd8, 0x3ffd9, 0x3ffda, 0x3ffdb, 0x7ffb8, 0x7ffb9, 0x7ffba, 0x7ffbb,
    0x7ffbc, 0x7ffbd, 0x7ffbe, 0x7ffbf, 0x7ffc0, 0x7ffc1, 0x7ffc2, 0x7ffc3, 0x7ffc4, 0x7ffc5,
    0x7ffc6, 0x7ffc7, 0x7ffc8, 0x7ffc9, 0x7ffca, 0x7ffcb, 0x7ffcc, 0x7ffcd, 0x7ffce, 0x7ffcf,
    0x7ffd0, 0x7ffd1, 0x7ffd2, 0x7ffd3, 0x1ffe6, 0x3ffd4, 0xfff0, 0x1ffe9, 0x3ffd5, 0x1ffe7,
    0xfff1, 0xffec, 0xffed, 0xffee, 0x7ff4, 0x3ff9, 0x3ff7, 0x1ffa, 0x1ff9, 0xffb,
    0x7fc, 0x3fc, 0x1fd, 0xfd, 0x7d, 0x3d, 0x1d, 0xd, 0x5, 0x1,
    0x0, 0x4, 0xc, 0x1c, 0x3c, 0x7c, 0xfc, 0x1fc, 0x3fd, 0xffa,
    0x1ff8, 0x3ff6, 0x3ff8, 0x7ff5, 0xffef, 0x1ffe8, 0xfff2, 0x7ffd4, 0x7ffd5, 0x7ffd6,
    0x7ffd7, 0x7ffd8, 0x7ffd9, 0x7ffda, 0x7ffdb, 0x7ffdc, 0x7ffdd, 0x7ffde, 0x7ffdf, 0x7ffe0,
    0x7ffe1, 0x7ffe2, 0x7ffe3, 0x7ffe4, 0x7ffe5, 0x7ffe6, 0x7ffe7, 0x7ffe8, 0x7ffe9, 0x7ffea,
    0x7ffeb, 0x7ffec, 0x7ffed, 0x7ffee, 0x7ffef, 0x7fff0, 0x7fff1, 0x7fff2, 0x7fff3, 0x7fff4,
    0x7fff5, 0x7fff6, 0x7fff7, 0x7fff8, 0x7fff9, 0x7fffa, 0x7fffb, 0x7fffc, 0x7fffd, 0x7fffe,
    0x7ffff,
};
// Each length tells how many low bits of the codeword at the same position count: 0x1 of length 2
// is 01, leading zero included. A list too short by one would be filled up with a length of 0,
// which puts that index on the root, and Build_Tree throws because the root already has children.
constexpr std::uint8_t T_Env_1_5_Lengths[121] = {
    18, 18, 18, 18, 18, 18, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19,
    19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 17, 18, 16, 17, 18, 17,
    16, 16, 16, 16, 15, 14, 14, 13, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2,
    2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 14, 15, 16, 17, 16, 19, 19, 19,
    19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19,
    19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19,
    19,
};

// Codeword lengths do not follow the index smoothly: index 8 has 20 bits, index 9 has 19 and index
// 10 has 20 again. Position alone ties a codeword to its difference. Two entries swapped in both
// arrays would still make a complete prefix code and compile, yet exchange two differences.
constexpr std::uint32_t F_Env_1_5_Codes[121] = {
    0x7ffe7, 0x7ffe8, 0xfffd2, 0xfffd3, 0xfffd4, 0xfffd5, 0xfffd6, 0xfffd7, 0xfffd8, 0x7ffda,
    0xfffd9, 0xfffda, 0xfffdb, 0xfffdc, 0x7ffdb, 0xfffdd, 0x7ffdc, 0x7ffdd, 0xfffde, 0x3ffe4,
    0xfffdf, 0xfffe0, 0xfffe1, 0x7ffde, 0xfffe2, 0xfffe3, 0xfffe4, 0x7ffdf, 0xfffe5, 0x7ffe0,
    0x3ffe8, 0x7ffe1, 0x3ffe0, 0x3ffe9, 0x1ffef, 0x3ffe5, 0x1ffec, 0x1ffed, 0x1ffee, 0xfff4,
    0xfff3, 0xfff0, 0x7ff7, 0x7ff6, 0x3ffa, 0x1ffa, 0x1ff9, 0xffa, 0xff8, 0x7f9,
    0x3fb, 0x1fc, 0x1fa, 0xfb, 0x7c, 0x3c, 0x1c, 0xc, 0x5, 0x1,
    0x0, 0x4, 0xd, 0x1d, 0x3d, 0xfa, 0xfc, 0x1fb, 0x3fa, 0x7f8,
    0x7fa, 0x7fb, 0xff9, 0xffb, 0x1ff8, 0x1ffb, 0x3ff8, 0x3ff9, 0xfff1, 0xfff2,
    0x1ffea, 0x1ffeb, 0x3ffe1, 0x3ffe2, 0x3ffea, 0x3ffe3, 0x3ffe6, 0x3ffe7, 0x3ffeb, 0xfffe6,
    0x7ffe2, 0xfffe7, 0xfffe8, 0xfffe9, 0xfffea, 0xfffeb, 0xfffec, 0x7ffe3, 0xfffed, 0xfffee,
    0xfffef, 0xffff0, 0x7ffe4, 0xffff1, 0x3ffec, 0xffff2, 0xffff3, 0x7ffe5, 0x7ffe6, 0xffff4,
    0xffff5, 0xffff6, 0xffff7, 0xffff8, 0xffff9, 0xffffa, 0xffffb, 0xffffc, 0xffffd, 0xffffe,
    0xfffff,
};
constexpr std::uint8_t F_Env_1_5_Lengths[121] = {
    19, 19, 20, 20, 20, 20, 20, 20, 20, 19, 20, 20, 20, 20, 19, 20, 19, 19, 20, 18,
    20, 20, 20, 19, 20, 20, 20, 19, 20, 19, 18, 19, 18, 18, 17, 18, 17, 17, 17, 16,
    16, 16, 15, 15, 14, 13, 13, 12, 12, 11, 10, 9, 9, 8, 7, 6, 5, 4, 3, 2,
    2, 3, 4, 5, 6, 8, 8, 9, 10, 11, 11, 11, 12, 12, 13, 13, 14, 14, 16, 16,
    17, 17, 18, 18, 18, 18, 18, 18, 18, 20, 19, 20, 20, 20, 20, 20, 20, 19, 20, 20,
    20, 20, 19, 20, 18, 20, 20, 19, 19, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,
    20,
};

// The 49 entries cover -24 to +24. Index 24 is the single bit 0, index 25 is 10 for +1 and index
// 23 is 110 for -1.
constexpr std::uint32_t T_Bal_1_5_Codes[49] = {
    0xffe4, 0xffe5, 0xffe6, 0xffe7, 0xffe8, 0xffe9, 0xffea, 0xffeb, 0xffec, 0xffed,
    0xffee, 0xffef, 0xfff0, 0xfff1, 0xfff2, 0xfff3, 0xfff4, 0xffe2, 0xffc, 0x7fc,
    0x1fe, 0x7e, 0x1e, 0x6, 0x0, 0x2, 0xe, 0x3e, 0xfe, 0x7fd,
    0xffd, 0x7ff0, 0xffe3, 0xfff5, 0xfff6, 0xfff7, 0xfff8, 0xfff9, 0xfffa, 0x1fff6,
    0x1fff7, 0x1fff8, 0x1fff9, 0x1fffa, 0x1fffb, 0x1fffc, 0x1fffd, 0x1fffe, 0x1ffff,
};
constexpr std::uint8_t T_Bal_1_5_Lengths[49] = {
    16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 12, 11,
    9, 7, 5, 3, 1, 2, 4, 6, 8, 11, 12, 15, 16, 16, 16, 16, 16, 16, 16, 17,
    17, 17, 17, 17, 17, 17, 17, 17, 17,
};

// Here 10 belongs to index 23, a difference of -1, and 110 to index 25, +1: the reverse of
// T_Bal_1_5, so reading with the wrong one of the two flips the sign of the smallest steps.
constexpr std::uint32_t F_Bal_1_5_Codes[49] = {
    0x3ffe2, 0x3ffe3, 0x3ffe4, 0x3ffe5, 0x3ffe6, 0x3ffe7, 0x3ffe8, 0x3ffe9, 0x3ffea, 0x3ffeb,
    0x3ffec, 0x3ffed, 0x3ffee, 0x3ffef, 0x3fff0, 0xfff7, 0x1fff0, 0x3ffc, 0x7fe, 0x7fc,
    0xfe, 0x7e, 0xe, 0x2, 0x0, 0x6, 0x1e, 0x3e, 0x1fe, 0x7fd,
    0xffe, 0x7ffa, 0xfff6, 0x3fff1, 0x3fff2, 0x3fff3, 0x3fff4, 0x3fff5, 0x3fff6, 0x3fff7,
    0x3fff8, 0x3fff9, 0x3fffa, 0x3fffb, 0x3fffc, 0x3fffd, 0x3fffe, 0x7fffe, 0x7ffff,
};
constexpr std::uint8_t F_Bal_1_5_Lengths[49] = {
    18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 16, 17, 14, 11, 11,
    8, 7, 4, 2, 1, 3, 5, 6, 9, 11, 12, 15, 16, 18, 18, 18, 18, 18, 18, 18,
    18, 18, 18, 18, 18, 18, 18, 19, 19,
};

// The 63 entries cover -31 to +31, with the single bit 0 at index 31, 10 for -1 and 110 for +1.
constexpr std::uint32_t T_Env_3_0_Codes[63] = {
    0x3ffed, 0x3ffee, 0x7ffde, 0x7ffdf, 0x7ffe0, 0x7ffe1, 0x7ffe2, 0x7ffe3, 0x7ffe4, 0x7ffe5,
    0x7ffe6, 0x7ffe7, 0x7ffe8, 0x7ffe9, 0x7ffea, 0x7ffeb, 0x7ffec, 0x1fff4, 0xfff7, 0xfff9,
    0xfff8, 0x3ffb, 0x3ffa, 0x3ff8, 0x1ffa, 0xffc, 0x7fc, 0xfe, 0x3e, 0xe,
    0x2, 0x0, 0x6, 0x1e, 0x7e, 0x1fe, 0x7fd, 0x1ffb, 0x3ff9, 0x3ffc,
    0x7ffa, 0xfff6, 0x1fff5, 0x3ffec, 0x7ffed, 0x7ffee, 0x7ffef, 0x7fff0, 0x7fff1, 0x7fff2,
    0x7fff3, 0x7fff4, 0x7fff5, 0x7fff6, 0x7fff7, 0x7fff8, 0x7fff9, 0x7fffa, 0x7fffb, 0x7fffc,
    0x7fffd, 0x7fffe, 0x7ffff,
};
constexpr std::uint8_t T_Env_3_0_Lengths[63] = {
    18, 18, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 17, 16, 16,
    16, 14, 14, 14, 13, 12, 11, 8, 6, 4, 2, 1, 3, 5, 7, 9, 11, 13, 14, 14,
    15, 16, 17, 18, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19,
    19, 19, 19,
};

// The shortest codewords equal those of T_Env_3_0, but the two part further out: index 34, a
// difference of +3, takes 8 bits here and 7 there.
constexpr std::uint32_t F_Env_3_0_Codes[63] = {
    0xffff0, 0xffff1, 0xffff2, 0xffff3, 0xffff4, 0xffff5, 0xffff6, 0x3fff3, 0x7fff5, 0x7ffee,
    0x7ffef, 0x7fff6, 0x3fff4, 0x3fff2, 0xffff7, 0x7fff0, 0x1fff5, 0x3fff0, 0x1fff4, 0xfff7,
    0xfff6, 0x7ff8, 0x3ffb, 0xffd, 0x7fd, 0x3fd, 0x1fd, 0xfd, 0x3e, 0xe,
    0x2, 0x0, 0x6, 0x1e, 0xfc, 0x1fc, 0x3fc, 0x7fc, 0xffc, 0x1ffc,
    0x3ffa, 0x7ff9, 0x7ffa, 0xfff8, 0xfff9, 0x1fff6, 0x1fff7, 0x3fff5, 0x3fff6, 0x3fff1,
    0xffff8, 0x7fff1, 0x7fff2, 0x7fff3, 0xffff9, 0x7fff7, 0x7fff4, 0xffffa, 0xffffb, 0xffffc,
    0xffffd, 0xffffe, 0xfffff,
};
constexpr std::uint8_t F_Env_3_0_Lengths[63] = {
    20, 20, 20, 20, 20, 20, 20, 18, 19, 19, 19, 19, 18, 18, 20, 19, 17, 18, 17, 16,
    16, 15, 14, 12, 11, 10, 9, 8, 6, 4, 2, 1, 3, 5, 8, 9, 10, 11, 12, 13,
    14, 15, 15, 16, 16, 17, 17, 18, 18, 18, 20, 19, 19, 19, 20, 19, 19, 20, 20, 20,
    20, 20, 20,
};

// The longest codeword has 14 bits, so 16-bit elements are enough; Build_Tree takes the element
// type as a template parameter.
constexpr std::uint16_t T_Bal_3_0_Codes[25] = {
    0x1ff2, 0x1ff3, 0x1ff4, 0x1ff5, 0x1ff6, 0x1ff7, 0x1ff8, 0xff8, 0xfe, 0x7e,
    0xe, 0x6, 0x0, 0x2, 0x1e, 0x3e, 0x1fe, 0x1ff9, 0x1ffa, 0x1ffb,
    0x1ffc, 0x1ffd, 0x1ffe, 0x3ffe, 0x3fff,
};
constexpr std::uint8_t T_Bal_3_0_Lengths[25] = {
    13, 13, 13, 13, 13, 13, 13, 12, 8, 7, 4, 3, 1, 2, 5, 6, 9, 13, 13, 13,
    13, 13, 13, 14, 14,
};

constexpr std::uint16_t F_Bal_3_0_Codes[25] = {
    0x1ff7, 0x1ff8, 0x1ff9, 0x1ffa, 0x1ffb, 0x3ff8, 0x3ff9, 0x7fc, 0xfe, 0x7e,
    0xe, 0x2, 0x0, 0x6, 0x1e, 0x3e, 0x1fe, 0xffa, 0x1ff6, 0x3ffa,
    0x3ffb, 0x3ffc, 0x3ffd, 0x3ffe, 0x3fff,
};
constexpr std::uint8_t F_Bal_3_0_Lengths[25] = {
    13, 13, 13, 13, 13, 14, 14, 11, 8, 7, 4, 2, 1, 3, 5, 6, 9, 12, 13, 14,
    14, 14, 14, 14, 14,
};

// The range is that of the 3.0 dB envelope codebooks, -31 to +31, but 10 means +1 and 110 means -1
// here.
constexpr std::uint16_t T_Noise_3_0_Codes[63] = {
    0x1fce, 0x1fcf, 0x1fd0, 0x1fd1, 0x1fd2, 0x1fd3, 0x1fd4, 0x1fd5, 0x1fd6, 0x1fd7,
    0x1fd8, 0x1fd9, 0x1fda, 0x1fdb, 0x1fdc, 0x1fdd, 0x1fde, 0x1fdf, 0x1fe0, 0x1fe1,
    0x1fe2, 0x1fe3, 0x1fe4, 0x1fe5, 0x1fe6, 0x1fe7, 0x7f2, 0xfd, 0x3e, 0xe,
    0x6, 0x0, 0x2, 0x1e, 0xfc, 0x3f8, 0x1fcc, 0x1fe8, 0x1fe9, 0x1fea,
    0x1feb, 0x1fec, 0x1fcd, 0x1fed, 0x1fee, 0x1fef, 0x1ff0, 0x1ff1, 0x1ff2, 0x1ff3,
    0x1ff4, 0x1ff5, 0x1ff6, 0x1ff7, 0x1ff8, 0x1ff9, 0x1ffa, 0x1ffb, 0x1ffc, 0x1ffd,
    0x1ffe, 0x3ffe, 0x3fff,
};
constexpr std::uint8_t T_Noise_3_0_Lengths[63] = {
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
    13, 13, 13, 13, 13, 13, 11, 8, 6, 4, 3, 1, 2, 5, 8, 10, 13, 13, 13, 13,
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
    13, 14, 14,
};

// Completeness can be followed by hand: the lengths 1, 2, 3, 5 and 6 take 128 + 64 + 32 + 8 + 4 =
// 236 of the 256 eight-bit patterns, and the twenty codewords of 8 bits take the other 20.
constexpr std::uint16_t T_Noise_Bal_3_0_Codes[25] = {
    0xec, 0xed, 0xee, 0xef, 0xf0, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5,
    0x1c, 0x2, 0x0, 0x6, 0x3a, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa,
    0xfb, 0xfc, 0xfd, 0xfe, 0xff,
};
constexpr std::uint8_t T_Noise_Bal_3_0_Lengths[25] = {
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 5, 2, 1, 3, 6, 8, 8, 8, 8, 8,
    8, 8, 8, 8, 8,
};

using Aac_Huffman_Tree_Builder::Build_Tree;

// The full tree of N codewords turned into its N - 1 inner nodes: children that are
// leaves become the coded difference (index - lav) minus 64, always negative.
template <std::size_t N>
constexpr std::array<std::array<std::int8_t, 2>, N - 1> Signed_Byte_Tree(const std::array<Aac_Huffman_Node, 2 * N - 1>& tree,
                                                                          int lav)
{
    std::array<std::size_t, 2 * N - 1> number{};
    std::size_t inner = 0;
    // Inner nodes are renumbered in tree order, which keeps the root at 0, where reading starts.
    // This needs a pass of its own: Build_Tree creates a child after its parent, so the child's
    // new number would not be known yet when the parent's pair is written.
    for (std::size_t i = 0; i < tree.size(); ++i)
        if (tree[i].Index < 0)
            number[i] = inner++;
    // A full binary tree with N leaves has N - 1 inner nodes. A root that is itself a leaf would
    // leave no pair to start reading from.
    if (inner != N - 1 || tree[0].Index >= 0)
        throw "not a full tree";
    std::array<std::array<std::int8_t, 2>, N - 1> out{};
    for (std::size_t i = 0; i < tree.size(); ++i) {
        // A leaf gets no row of its own; its value is stored in the row of its parent.
        if (tree[i].Index >= 0)
            continue;
        for (int b = 0; b < 2; ++b) {
            const Aac_Huffman_Node& child = tree[tree[i].Child[b]];
            // In T_Bal_3_0 (lav 12) the codeword 10 is index 13, so its leaf becomes 13 - 12 - 64
            // = -63. Reading 1 goes from row 0 to row 1, reading 0 there finds -63, and adding 64
            // gives the difference +1.
            const int value = child.Index >= 0 ? child.Index - lav - 64 : int(number[tree[i].Child[b]]);
            // The sign is all that tells a leaf from the number of a next node. With lav = N / 2
            // this test also stops codebooks of more than 128 codewords, so the cast to a signed
            // byte below loses nothing: for N = 121 the leaves run from -124 to -4 and the node
            // numbers up to 119.
            if (child.Index >= 0 && value >= 0)
                throw "a leaf must be negative";
            out[number[i]][std::size_t(b)] = std::int8_t(value);
        }
    }
    return out;
}

// N is deduced from both arrays, so a codeword list and a length list of different sizes do not
// compile.
template <std::size_t N, typename Code>
constexpr auto Sbr_Tree(const Code (&codes)[N], const std::uint8_t (&lengths)[N])
{
    // N is given explicitly because it cannot be deduced from an array size of 2 * N - 1. Each
    // codebook has 2 * lav + 1 entries, so the integer division N / 2 gives lav: 121 gives 60, 49
    // gives 24, 63 gives 31 and 25 gives 12.
    return Signed_Byte_Tree<N>(Build_Tree(codes, lengths), int(N / 2));
}

// Being constexpr, these trees force the evaluation at compile time, where a throw in the builders
// becomes a compile error. They also have static storage, which the pointers kept in Trees rely
// on.
constexpr auto T_Env_1_5_Tree = Sbr_Tree(T_Env_1_5_Codes, T_Env_1_5_Lengths);
constexpr auto F_Env_1_5_Tree = Sbr_Tree(F_Env_1_5_Codes, F_Env_1_5_Lengths);
constexpr auto T_Bal_1_5_Tree = Sbr_Tree(T_Bal_1_5_Codes, T_Bal_1_5_Lengths);
constexpr auto F_Bal_1_5_Tree = Sbr_Tree(F_Bal_1_5_Codes, F_Bal_1_5_Lengths);
constexpr auto T_Env_3_0_Tree = Sbr_Tree(T_Env_3_0_Codes, T_Env_3_0_Lengths);
constexpr auto F_Env_3_0_Tree = Sbr_Tree(F_Env_3_0_Codes, F_Env_3_0_Lengths);
constexpr auto T_Bal_3_0_Tree = Sbr_Tree(T_Bal_3_0_Codes, T_Bal_3_0_Lengths);
constexpr auto F_Bal_3_0_Tree = Sbr_Tree(F_Bal_3_0_Codes, F_Bal_3_0_Lengths);
constexpr auto T_Noise_3_0_Tree = Sbr_Tree(T_Noise_3_0_Codes, T_Noise_3_0_Lengths);
constexpr auto T_Noise_Bal_3_0_Tree = Sbr_Tree(T_Noise_Bal_3_0_Codes, T_Noise_Bal_3_0_Lengths);

// Each tree has one row fewer than its codebook has codewords.
static_assert(T_Env_1_5_Tree.size() == 120 && F_Env_1_5_Tree.size() == 120);
static_assert(T_Bal_1_5_Tree.size() == 48 && F_Bal_1_5_Tree.size() == 48);
static_assert(T_Env_3_0_Tree.size() == 62 && F_Env_3_0_Tree.size() == 62 && T_Noise_3_0_Tree.size() == 62);
static_assert(T_Bal_3_0_Tree.size() == 24 && F_Bal_3_0_Tree.size() == 24 && T_Noise_Bal_3_0_Tree.size() == 24);
// The one-bit codeword "0" of the time-direction balance codebook is the difference 0.
static_assert(T_Bal_3_0_Lengths[12] == 1 && T_Bal_3_0_Codes[12] == 0 && T_Bal_3_0_Tree[0][0] == -64);

// N counts inner nodes here, not codewords. The result only points into `tree`, so the argument
// must outlive it, and N must fit the 8-bit Count; the largest is 120.
template <std::size_t N>
constexpr Aac_Sbr_Huffman_Tree Tree_Of(const std::array<std::array<std::int8_t, 2>, N>& tree)
{
    return Aac_Sbr_Huffman_Tree{tree.data(), std::uint8_t(N)};
}

// In the order of Sbr_Huffman.
const Aac_Sbr_Huffman_Tree Trees[Sbr_Huffman_Count] = {
    Tree_Of(T_Env_1_5_Tree), Tree_Of(F_Env_1_5_Tree), Tree_Of(T_Bal_1_5_Tree),   Tree_Of(F_Bal_1_5_Tree),
    Tree_Of(T_Env_3_0_Tree), Tree_Of(F_Env_3_0_Tree), Tree_Of(T_Bal_3_0_Tree),   Tree_Of(F_Bal_3_0_Tree),
    Tree_Of(T_Noise_3_0_Tree), Tree_Of(T_Noise_Bal_3_0_Tree),
};

} // namespace

// The modulo keeps the index inside Trees for a value outside the enumeration: 10 would give the
// first tree. The reference is to a static entry and stays valid.
const Aac_Sbr_Huffman_Tree& Aac_Sbr_Tree(Sbr_Huffman which) { return Trees[std::size_t(which) % Sbr_Huffman_Count]; }

} // namespace QuorvintaLib
