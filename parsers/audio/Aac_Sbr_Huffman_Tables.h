// The Huffman codebooks of spectral band replication (ISO/IEC 14496-3, Annex 4.A, the
// SBR envelope and noise floor tables), as trees of signed-byte pairs: from node 0, the
// bit read selects the entry that gives the next node; a negative entry ends the
// codeword, whose value (the difference coded) is that entry plus 64.
#pragma once

#include <array>
#include <cstdint>

namespace QuorvintaLib {

struct Aac_Sbr_Huffman_Tree {
    const std::array<std::int8_t, 2>* Nodes;
    std::uint8_t Count;
};

// The ten codebooks, by their names in ISO/IEC 14496-3.
enum class Sbr_Huffman : std::uint8_t {
    t_huffman_env_1_5dB,
    f_huffman_env_1_5dB,
    t_huffman_env_bal_1_5dB,
    f_huffman_env_bal_1_5dB,
    t_huffman_env_3_0dB,
    f_huffman_env_3_0dB,
    t_huffman_env_bal_3_0dB,
    f_huffman_env_bal_3_0dB,
    t_huffman_noise_3_0dB,
    t_huffman_noise_bal_3_0dB,
};
inline constexpr std::uint8_t Sbr_Huffman_Count = 10;

const Aac_Sbr_Huffman_Tree& Aac_Sbr_Tree(Sbr_Huffman which);

} // namespace QuorvintaLib
