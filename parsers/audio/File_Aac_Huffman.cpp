// File_Aac: the Huffman codeword readers of the raw data block (ISO/IEC 14496-3 4.6.3):
// one scalefactor codeword, or one spectral codeword with its sign bits and escapes. The
// values are dropped: the walk only needs to know where each codeword ends.
#include "parsers/audio/File_Aac.h"

#include "parsers/audio/Aac_Huffman_Tables.h"

namespace QuorvintaLib {

std::int32_t File_Aac::hcod_tree(const Aac_Huffman_Book& book)
{
    std::uint16_t node = 0;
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
