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
    // A spectral codeword whole within the prefix and with no escape: its length with its
    // sign bits, passed at once (0 otherwise).
    std::uint8_t Whole_Bits = 0;
};

using Prefix_Table = std::array<Prefix_Step, 1u << Prefix_Bits>;

// What follows a spectral codeword, by its index (ISO/IEC 14496-3 4.6.3.3): one sign bit
// per non-zero value of an unsigned codebook, and in codebook 11 an escape sequence for
// each of the two values that is 16, in value order after the sign bits. Kept per index
// so that the walk does no division per codeword.
struct Codeword_Tail {
    std::uint8_t Sign_Bits = 0;
    bool Escape[2] = {false, false};
};

// Codebook 11 has the most indexes: 17 x 17.
constexpr std::size_t Max_Indexes = 289;

struct Book_Steps {
    const Aac_Huffman_Book* Book = nullptr;
    Prefix_Table Prefix{};
    std::array<Codeword_Tail, Max_Indexes> Tails{};
};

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

Book_Steps Build_Book_Steps(const Aac_Huffman_Book& book, std::uint8_t codebook)
{
    Book_Steps steps;
    steps.Book = &book;
    steps.Prefix = Build_Prefix_Table(book);
    if (!book.Unsigned)
        return steps;
    for (std::size_t index = 0; index < Max_Indexes; ++index) {
        // The index is a number in base Modulo, the first value its highest digit.
        std::uint8_t values[4] = {};
        std::size_t rest = index;
        for (int i = book.Dimension - 1; i >= 0; --i) {
            values[i] = std::uint8_t(rest % book.Modulo);
            rest /= book.Modulo;
        }
        Codeword_Tail& tail = steps.Tails[index];
        for (int i = 0; i < book.Dimension; ++i)
            tail.Sign_Bits += values[i] != 0 ? 1 : 0;
        if (codebook == 11)
            for (int i = 0; i < 2; ++i)
                tail.Escape[i] = values[i] == 16;
    }
    if (codebook == 0)
        return steps;
    for (Prefix_Step& step : steps.Prefix) {
        const std::int16_t index = step.Length != 0 ? book.Nodes[step.Node].Index : -1;
        if (index < 0 || std::size_t(index) >= Max_Indexes)
            continue;
        const Codeword_Tail& tail = steps.Tails[std::size_t(index)];
        if (!tail.Escape[0] && !tail.Escape[1])
            step.Whole_Bits = std::uint8_t(step.Length + tail.Sign_Bits);
    }
    return steps;
}

// The steps of the scalefactor codebook (0) and the spectrum codebooks 1 to 11, built
// at first use.
const std::array<Book_Steps, 12>& All_Book_Steps()
{
    static const std::array<Book_Steps, 12> all = [] {
        std::array<Book_Steps, 12> books{};
        books[0] = Build_Book_Steps(Aac_Scalefactor_Book(), 0);
        for (std::uint8_t codebook = 1; codebook <= 11; ++codebook)
            books[codebook] = Build_Book_Steps(*Aac_Spectrum_Book(codebook), codebook);
        return books;
    }();
    return all;
}

} // namespace

// Inlined into the two readers below, its only callers: the walk runs once per spectral
// codeword.
[[gnu::always_inline]] inline std::int32_t File_Aac::hcod_tree(std::uint8_t codebook)
{
    const Book_Steps& steps = All_Book_Steps()[codebook];
    const Aac_Huffman_Book& book = *steps.Book;
    std::uint16_t node = 0;
    // Where enough bits are left, the first ones in one look-up; the tree gives the rest
    // (and every prefix no codeword starts with, so that such bits end the walk as the
    // tree ends it).
    if (Bits->Bits_Left >= Prefix_Bits) {
        const Prefix_Step step = steps.Prefix[Bits->Look_Bits8(Prefix_Bits)];
        if (step.Length != 0) {
            Bits->Pass_Bits(step.Length);
            node = step.Node;
        }
    }
    while (book.Nodes[node].Index < 0) {
        if (Bits->Bits_Left == 0) {
            Distrust_Current_Element(); // a codeword cut by the end of the data
            return -1;
        }
        node = book.Nodes[node].Child[Bits->Take_Bits8(1)];
        if (node == 0 || node >= book.Count) {
            // A branch no codeword takes: the bits are not this codebook's.
            Pass_Remaining_Bits();
            return -1;
        }
    }
    return book.Nodes[node].Index;
}

void File_Aac::hcod_sf() { hcod_tree(0); }

void File_Aac::hcod(std::uint8_t codebook)
{
    if (codebook < 1 || codebook > 11) {
        Distrust_Current_Element(); // no spectrum codebook
        return;
    }
    if (Bits->Bits_Left >= Prefix_Bits) {
        const std::uint8_t whole = All_Book_Steps()[codebook].Prefix[Bits->Look_Bits8(Prefix_Bits)].Whole_Bits;
        if (whole != 0) {
            Bits->Pass_Bits(whole); // as the codeword, then its sign bits
            return;
        }
    }
    const std::int32_t index = hcod_tree(codebook);
    if (index < 0 || std::size_t(index) >= Max_Indexes)
        return; // (no codebook has an index beyond its table)
    const Codeword_Tail& tail = All_Book_Steps()[codebook].Tails[std::size_t(index)];
    if (tail.Sign_Bits != 0)
        Bits->Pass_Bits(tail.Sign_Bits); // sign_bits
    for (int i = 0; i < 2; ++i) {
        if (!tail.Escape[i])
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
