// File_Aac: the Huffman codeword readers of the raw data block (ISO/IEC 14496-3 4.6.3):
// one scalefactor codeword, or one spectral codeword with its sign bits and escapes. The
// values are dropped: the walk only needs to know where each codeword ends.
#include "parsers/audio/File_Aac.h"

#include "parsers/audio/Aac_Huffman_Tables.h"
#include "util/BitCursor.h"

#include <array>

namespace QuorvintaLib {

namespace {

// The first Prefix_Bits bits of a codeword looked up at once: the node they lead to and
// how many of them it takes (a leaf reached early takes fewer). Length 0 marks a prefix
// no codeword starts with: the walk takes it bit by bit, as the tree decides.
constexpr std::uint32_t Prefix_Bits = 8;

struct Prefix_Step {
    std::uint16_t Node = 0;
    std::uint8_t Length = 0;
};

using Prefix_Table = std::array<Prefix_Step, 1u << Prefix_Bits>;

Prefix_Table Build_Prefix_Table(const Aac_Huffman_Book& book)
{
    Prefix_Table table{};
    for (std::uint32_t prefix = 0; prefix < table.size(); ++prefix) {
        std::uint16_t node = 0;
        std::uint8_t length = 0;
        while (length < Prefix_Bits && book.Nodes[node].Index < 0) {
            const bool bit = (prefix >> (Prefix_Bits - 1 - length)) & 1;
            node = book.Nodes[node].Child[bit ? 1 : 0];
            ++length;
            if (node == 0 || node >= book.Count) {
                length = 0;
                break;
            }
        }
        table[prefix] = {length ? node : std::uint16_t(0), length};
    }
    return table;
}

// The tables of the scalefactor codebook (0) and the spectrum codebooks 1 to 11, built
// at first use.
const Prefix_Table& Prefix_Table_Of(const Aac_Huffman_Book& book)
{
    static const std::array<Prefix_Table, 12> tables = [] {
        std::array<Prefix_Table, 12> all{};
        all[0] = Build_Prefix_Table(Aac_Scalefactor_Book());
        for (std::uint8_t codebook = 1; codebook <= 11; ++codebook)
            all[codebook] = Build_Prefix_Table(*Aac_Spectrum_Book(codebook));
        return all;
    }();
    if (&book == &Aac_Scalefactor_Book())
        return tables[0];
    return tables[std::size_t(&book - Aac_Spectrum_Book(1)) + 1];
}

} // namespace

std::int32_t File_Aac::hcod_tree(const Aac_Huffman_Book& book)
{
    std::uint16_t node = 0;
    // Where enough bits are left, the first ones in one look-up; the tree gives the rest
    // (and every prefix no codeword starts with, so that such bits end the walk as the
    // tree ends it).
    if (Bits->Bits_Left >= Prefix_Bits) {
        const Prefix_Step step = Prefix_Table_Of(book)[Bits->Look_Bits8(Prefix_Bits)];
        if (step.Length != 0) {
            Bits->Pass_Bits(step.Length);
            node = step.Node;
        }
    }
    while (book.Nodes[node].Index < 0) {
        bool bit = false;
        if (Bits_Remaining() == 0) {
            Distrust_Current_Element(); // a codeword cut by the end of the data
            return -1;
        }
        Take_Bit(bit);
        node = book.Nodes[node].Child[bit ? 1 : 0];
        if (node == 0 || node >= book.Count) {
            // A branch no codeword takes: the bits are not this codebook's.
            Pass_Remaining_Bits();
            return -1;
        }
    }
    return book.Nodes[node].Index;
}

void File_Aac::hcod_sf() { hcod_tree(Aac_Scalefactor_Book()); }

void File_Aac::hcod(std::uint8_t codebook)
{
    const Aac_Huffman_Book* book = Aac_Spectrum_Book(codebook);
    if (book == nullptr) {
        Distrust_Current_Element();
        return;
    }
    const std::int32_t index = hcod_tree(*book);
    if (index < 0)
        return;
    // The index is a number in base Modulo, the first value its highest digit.
    std::uint8_t values[4] = {};
    std::uint32_t rest = std::uint32_t(index);
    for (int i = book->Dimension - 1; i >= 0; --i) {
        values[i] = std::uint8_t(rest % book->Modulo);
        rest /= book->Modulo;
    }
    if (!book->Unsigned)
        return;
    for (int i = 0; i < book->Dimension; ++i)
        if (values[i] != 0)
            Pass_Bits(1); // sign_bits
    if (codebook != 11)
        return;
    for (int i = 0; i < 2; ++i) {
        if (values[i] != 16)
            continue;
        // hcod_esc: N ones, a zero, then an escape word of N + 4 bits.
        std::uint32_t ones = 0;
        for (;;) {
            if (Bits_Remaining() == 0) {
                Distrust_Current_Element();
                return;
            }
            bool bit = false;
            Take_Bit(bit);
            if (!bit)
                break;
            ++ones;
        }
        Pass_Bits_Long(ones + 4);
    }
}

} // namespace QuorvintaLib
