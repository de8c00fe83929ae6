// File_Aac: the Huffman codeword readers of the raw data block (ISO/IEC 14496-3 4.6.3):
// one scalefactor codeword, or one spectral codeword with its sign bits and escapes. The
// values are dropped: the walk only needs to know where each codeword ends.
#include "parsers/audio/File_Aac.h"

#include "parsers/audio/Aac_Huffman_Tables.h"
#include "util/BitCursor.h"

#include <algorithm>
#include <array>

namespace QuorvintaLib {

// Inlined into the two readers below, its only callers: the walk runs once per spectral
// codeword.
[[gnu::always_inline]] inline std::int32_t File_Aac::hcod_tree(std::uint8_t codebook)
{
    const Aac_Book_Steps& steps = Aac_Steps_Of(codebook);
    const Aac_Huffman_Book& book = *steps.Book;
    std::uint16_t node = 0;
    // Where enough bits are left, the first ones in one look-up; the tree gives the rest
    // (and every prefix no codeword starts with, so that such bits end the walk as the
    // tree ends it).
    if (Bits->Bits_Left >= Aac_Prefix_Bits) {
        const Aac_Prefix_Step step = steps.Prefix[Bits->Look_Bits8(Aac_Prefix_Bits)];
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
    const std::uint32_t length = Aac_Whole_Codeword_Bits(Aac_Steps_Of(0).Whole, end, bits.Bits_Left);
    if (length != 0)
        Set_Bits_Left(bits, end, bits.Bits_Left - length);
    else
        hcod_tree(0);
}

// scale_factor_data: one scalefactor codeword per band of a codebook other than
// ZERO_HCB, except the first noise band of the channel stream (its 9-bit energy). Kept
// beside the codeword readers: the codewords whole in their first bits are passed
// here, in one loop over the bands, and only the others go through the cursor.
void File_Aac::scale_factor_data()
{
    const auto& whole = Aac_Steps_Of(0).Whole;
    OrnLib::BitCursor& bits = *Bits;
    const std::uint8_t bands = std::min<std::uint8_t>(max_sfb, std::uint8_t(Max_Bands));
    bool noise_seen = false;
    for (std::uint8_t g = 0; g < num_window_groups; ++g) {
        const std::uint8_t* end = bits.Next + (bits.Bits_Left >> 3);
        std::uint32_t left = bits.Bits_Left;
        for (std::uint8_t band = 0; band < bands; ++band) {
            const std::uint8_t codebook = sfb_cb[g][band];
            if (codebook == 0) // ZERO_HCB
                continue;
            const bool noise_energy = codebook == 13 && !noise_seen; // NOISE_HCB
            if (!noise_energy) {
                const std::uint32_t length = Aac_Whole_Codeword_Bits(whole, end, left);
                if (length != 0) {
                    left -= length;
                    continue;
                }
            }
            Set_Bits_Left(bits, end, left);
            if (noise_energy) {
                noise_seen = true;
                Pass_Bits(9); // dpcm_noise_nrg
            } else {
                hcod_tree(0);
            }
            if (!Current_Element_Is_Sound())
                return;
            end = bits.Next + (bits.Bits_Left >> 3);
            left = bits.Bits_Left;
        }
        Set_Bits_Left(bits, end, left);
    }
}

void File_Aac::hcod_lines(std::uint8_t codebook, std::uint32_t first, std::uint32_t last, std::uint8_t step)
{
    if (codebook < 1 || codebook > 11) {
        for (std::uint32_t k = first; k < last && Current_Element_Is_Sound(); k += step)
            hcod(codebook);
        return;
    }
    const Aac_Book_Steps& steps = Aac_Steps_Of(codebook);
    const auto& whole = steps.Whole;
    OrnLib::BitCursor& bits = *Bits;
    // The codewords of the lines, one per `step` lines from `first`.
    std::uint32_t todo = last > first ? (last - first - 1) / step + 1 : 0;
    // Passing whole codewords changes nothing but the bit position: the element stays as
    // sound as it was, and is looked at again only after a walk of the tree.
    while (todo != 0 && Current_Element_Is_Sound()) {
        const std::uint8_t* end = bits.Next + (bits.Bits_Left >> 3);
        std::uint32_t left = bits.Bits_Left;
        while (todo != 0) {
            if (left >= Aac_Load_Bits_Left) {
                const std::uint32_t first_bits = Aac_First_Bits(end, left);
                // Several short codewords at once, where all of them are these lines'.
                const Aac_Whole_Run run = steps.Runs[first_bits];
                if (run.Count != 0 && run.Count <= todo) {
                    left -= run.Bits;
                    todo -= run.Count;
                    continue;
                }
                // One (at most 15 bits: no more than are left).
                if (const std::uint32_t length = whole[first_bits]) {
                    left -= length;
                    --todo;
                    continue;
                }
            }
            const std::uint32_t length = Aac_Window_Codeword_Bits(steps, end, left);
            if (length == 0)
                break;
            left -= length;
            --todo;
        }
        Set_Bits_Left(bits, end, left);
        if (todo == 0)
            break;
        hcod(codebook);
        --todo;
    }
}

void File_Aac::hcod(std::uint8_t codebook)
{
    if (codebook < 1 || codebook > 11) {
        Distrust_Current_Element(); // no spectrum codebook
        return;
    }
    const std::int32_t index = hcod_tree(codebook);
    if (index < 0 || std::size_t(index) >= Aac_Max_Indexes)
        return; // (no codebook has an index beyond its table)
    const Aac_Codeword_Tail& tail = Aac_Steps_Of(codebook).Tails[std::size_t(index)];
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
