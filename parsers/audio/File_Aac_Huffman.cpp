// File_Aac: the Huffman codeword readers of the raw data block (ISO/IEC 14496-3 4.6.3):
// one scalefactor codeword, or one spectral codeword with its sign bits and escapes. The
// values are dropped: the walk only needs to know where each codeword ends.
#include "parsers/audio/File_Aac.h"

#include "parsers/audio/Aac_Huffman_Tables.h"
#include "util/BitCursor.h"
#include "util/ByteOrder.h"

#include <algorithm>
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

// Nearly every codeword of a real stream is at most this long: such a codeword is known
// from one look at its first Whole_Bits bits, and passed with its sign bits at once.
constexpr std::uint32_t Whole_Bits = 11;

using Whole_Table = std::array<std::uint8_t, 1u << Whole_Bits>;

struct Book_Steps {
    const Aac_Huffman_Book* Book = nullptr;
    Prefix_Table Prefix{};
    std::array<Codeword_Tail, Max_Indexes> Tails{};
    // By the first Whole_Bits bits: the bits of the codeword they begin, its sign bits
    // included, when it is at most Whole_Bits long and has no escape; 0 otherwise (a
    // longer codeword, an escape, or bits no codeword starts with), left to the tree.
    Whole_Table Whole{};
};

Book_Steps Build_Book_Steps(const Aac_Huffman_Book& book, std::uint8_t codebook)
{
    Book_Steps steps;
    steps.Book = &book;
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
    return steps;
}

// One walk of the tree down to Whole_Bits fills both tables: a leaf at depth d fills
// the entries of every prefix that begins with its codeword, an inner node at depth
// Prefix_Bits the one entry of its prefix. What no codeword starts with stays empty.
void Fill_Tables(Book_Steps& steps, std::uint16_t node, std::uint32_t depth, std::uint32_t code)
{
    const Aac_Huffman_Book& book = *steps.Book;
    const std::int16_t index = book.Nodes[node].Index;
    if (index < 0 && depth == Prefix_Bits)
        steps.Prefix[code] = {node, std::uint8_t(depth)};
    if (index >= 0) {
        if (depth == 0)
            return; // a tree of one leaf takes no bits: left to the walk
        if (depth <= Prefix_Bits)
            std::fill_n(steps.Prefix.begin() + (code << (Prefix_Bits - depth)), 1u << (Prefix_Bits - depth),
                        Prefix_Step{node, std::uint8_t(depth)});
        if (std::size_t(index) >= Max_Indexes)
            return;
        const Codeword_Tail& tail = steps.Tails[std::size_t(index)];
        if (tail.Escape[0] || tail.Escape[1])
            return;
        std::fill_n(steps.Whole.begin() + (code << (Whole_Bits - depth)), 1u << (Whole_Bits - depth),
                    std::uint8_t(depth + tail.Sign_Bits));
        return;
    }
    if (depth == Whole_Bits)
        return;
    for (std::uint32_t bit = 0; bit < 2; ++bit) {
        const std::uint16_t child = book.Nodes[node].Child[bit];
        if (child != 0 && child < book.Count)
            Fill_Tables(steps, child, depth + 1, code << 1 | bit);
    }
}

Book_Steps Build_All_Steps(const Aac_Huffman_Book& book, std::uint8_t codebook)
{
    Book_Steps steps = Build_Book_Steps(book, codebook);
    if (book.Count > 0)
        Fill_Tables(steps, 0, 0, 0);
    return steps;
}

// The steps of the scalefactor codebook (0) and the spectrum codebooks 1 to 11, built
// at first use.
const std::array<Book_Steps, 12>& All_Book_Steps()
{
    static const std::array<Book_Steps, 12> all = [] {
        std::array<Book_Steps, 12> books{};
        books[0] = Build_All_Steps(Aac_Scalefactor_Book(), 0);
        for (std::uint8_t codebook = 1; codebook <= 11; ++codebook)
            books[codebook] = Build_All_Steps(*Aac_Spectrum_Book(codebook), codebook);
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

// The cursor's bits as a count left before a fixed end: the first unread bit is in the
// byte ceil(left / 8) before the end. Where at least 4 such bytes remain, one load gives
// the first bits; nearer the end the tree walk, with its checks, takes over.
constexpr std::uint32_t Load_Bits_Left = 32;

// The bits of the codeword, with its sign bits, that begins at `left` bits before `end`
// when it is whole in its first Whole_Bits bits; 0 when the tree walk is needed (the
// data near its end, bits foreign to the codebook, a long codeword or an escape). The
// tree walk would pass the same bits.
[[gnu::always_inline]] static inline std::uint32_t Whole_Codeword_Bits(const Whole_Table& whole, const std::uint8_t* end,
                                                                      std::uint32_t left)
{
    if (left < Load_Bits_Left)
        return 0;
    const std::uint8_t* at = end - ((left + 7) >> 3);
    const std::uint32_t first = (OrnLib::Load_U32_BE(at) << ((0u - left) & 7)) >> (32 - Whole_Bits);
    const std::uint32_t length = whole[first];
    return length <= left ? length : 0;
}

// The cursor moved on to `left` bits before `end`, as its own passing leaves it.
static void Set_Bits_Left(OrnLib::BitCursor& bits, const std::uint8_t* end, std::uint32_t left)
{
    if (left == bits.Bits_Left)
        return;
    bits.Bits_Left = left;
    bits.Next = end - (left >> 3);
    bits.Current_Byte = bits.Next[-1];
}

void File_Aac::hcod_sf()
{
    OrnLib::BitCursor& bits = *Bits;
    const std::uint8_t* end = bits.Next + (bits.Bits_Left >> 3);
    const std::uint32_t length = Whole_Codeword_Bits(All_Book_Steps()[0].Whole, end, bits.Bits_Left);
    if (length != 0)
        Set_Bits_Left(bits, end, bits.Bits_Left - length);
    else
        hcod_tree(0);
}

void File_Aac::hcod_lines(std::uint8_t codebook, std::uint32_t first, std::uint32_t last, std::uint8_t step)
{
    if (codebook < 1 || codebook > 11) {
        for (std::uint32_t k = first; k < last && Current_Element_Is_Sound(); k += step)
            hcod(codebook);
        return;
    }
    const Whole_Table& whole = All_Book_Steps()[codebook].Whole;
    OrnLib::BitCursor& bits = *Bits;
    std::uint32_t k = first;
    // Passing whole codewords changes nothing but the bit position: the element stays as
    // sound as it was, and is looked at again only after a walk of the tree.
    while (k < last && Current_Element_Is_Sound()) {
        const std::uint8_t* end = bits.Next + (bits.Bits_Left >> 3);
        std::uint32_t left = bits.Bits_Left;
        for (; k < last; k += step) {
            const std::uint32_t length = Whole_Codeword_Bits(whole, end, left);
            if (length == 0)
                break;
            left -= length;
        }
        Set_Bits_Left(bits, end, left);
        if (k >= last)
            break;
        hcod(codebook);
        k += step;
    }
}

void File_Aac::hcod(std::uint8_t codebook)
{
    if (codebook < 1 || codebook > 11) {
        Distrust_Current_Element(); // no spectrum codebook
        return;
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
