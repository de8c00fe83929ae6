// Bit spans over the element and the bit-level readers: fixed widths, marker bits,
// Exp-Golomb (ITU-T H.264 9.1), the Dirac interleaved form and table-driven VLC codes.
#include <algorithm>

#include "framework/File__Analyze.h"
#include "util/BitCursor.h"
#include "util/BitStream_LE.h"

namespace QuorvintaLib {

namespace {

// Reads bit fields out of the current element through two cursors, one for each bit order. A start
// call binds a cursor to the bytes from Element_Cursor up to the element's end or the buffer's
// end, whichever comes first; the readers then move only the bit cursor, and the matching stop
// call adds the used bytes to Element_Cursor and unbinds it. Readers that run out of bits call
// Short_Read and yield zero, while codes that cannot be valid mark the element as distrusted. The
// variable-length readers are built on the fixed-width ones of the same cursor.
std::uint64_t Bytes_Begun(const OrnLib::BitCursor& bits) { return (bits.Bits_At_Start - bits.Bits_Left + 7) / 8; }

} // namespace

// With no bits left in the span, this can still be true: the span may have been cut at the
// buffer's end while the element goes on beyond it.
bool File__Analyze::Bits_Left_In_Element() const
{
    if (Bits->Bits_Left > 0)
        return true;
    const std::uint64_t consumed = (Bits->Bits_At_Start - Bits->Bits_Left) / 8;
    return Sat_Add(consumed, Element_Cursor) < Element_Length;
}

void File__Analyze::Bits_Start()
{
    if (Element_Cursor > Element_Length) {
        Bits->Bind_Buffer(nullptr, 0);
        return;
    }
    // Element_Length and Element_Cursor both count from Parse_Offset, so the buffered bytes are
    // measured from there too. With an element of 100 bytes, 60 of them buffered and the cursor at
    // 10, the span is 50 bytes.
    const std::uint64_t in_buffer = Parse_Offset < Buffer_Length ? Buffer_Length - Parse_Offset : 0;
    const std::uint64_t end = std::min(Element_Length, in_buffer);
    const std::uint64_t count = end > Element_Cursor ? end - Element_Cursor : 0;
    Bits->Bind_Buffer(count ? Read_Pointer() : nullptr, std::size_t(count));
}

void File__Analyze::Bits_Start_LE()
{
    if (Element_Cursor > Element_Length) {
        Bits_LE->Bind_Buffer(nullptr, 0);
        return;
    }
    const std::uint64_t in_buffer = Parse_Offset < Buffer_Length ? Buffer_Length - Parse_Offset : 0;
    const std::uint64_t end = std::min(Element_Length, in_buffer);
    const std::uint64_t count = end > Element_Cursor ? end - Element_Cursor : 0;
    Bits_LE->Bind_Buffer(count ? Read_Pointer() : nullptr, std::size_t(count));
}

// With 24 bits at the start and 13 left, 11 were used, so the cursor moves 2 bytes. Another
// Bits_Start is needed before further bit reads.
void File__Analyze::Bits_Stop()
{
    // The rest of the current byte is dropped: every byte begun counts.
    Element_Cursor = Sat_Add(Element_Cursor, Bytes_Begun(*Bits));
    Bits->Bind_Buffer(nullptr, 0);
}

void File__Analyze::Bits_Stop_LE()
{
    Bits_LE->Pass_To_Byte_Boundary();
    Element_Cursor = Sat_Add(Element_Cursor, Bits_LE->Byte_Position());
    Bits_LE->Bind_Buffer(nullptr, 0);
}

void File__Analyze::Take_Bit(bool& out)
{
    if (Bits->Bits_Left < 1) {
        Short_Read();
        out = false;
        return;
    }
    out = Bits->Take_Bits8(1) != 0;
}

void File__Analyze::Take_Bits_U8(std::uint8_t n, std::uint8_t& out)
{
    // A width too large for the output type takes the same path as missing bits, and nothing is
    // consumed.
    if (n > 8 || Bits->Bits_Left < n) {
        Short_Read();
        out = 0;
        return;
    }
    out = Bits->Take_Bits8(n);
}

void File__Analyze::Take_Bits_U16(std::uint8_t n, std::uint16_t& out)
{
    if (n > 16 || Bits->Bits_Left < n) {
        Short_Read();
        out = 0;
        return;
    }
    out = Bits->Take_Bits16(n);
}

void File__Analyze::Take_Bits_U32(std::uint8_t n, std::uint32_t& out)
{
    if (n > 32 || Bits->Bits_Left < n) {
        Short_Read();
        out = 0;
        return;
    }
    out = Bits->Take_Bits32(n);
}

void File__Analyze::Look_Bit(bool& out)
{
    if (Bits->Bits_Left < 1) {
        Short_Read();
        out = false;
        return;
    }
    out = Bits->Look_Bits8(1) != 0;
}

// Running out only sets the cursor's Exhausted flag; Short_Read is not called, so a caller can
// probe for a further bit at the end of the span.
void File__Analyze::Look_Bit_Quiet(bool& out)
{
    if (Bits->Bits_Left < 1) {
        Bits->Exhausted = true;
        out = false;
        return;
    }
    out = Bits->Look_Bits8(1) != 0;
}

void File__Analyze::Pass_Bit() { Bits->Pass_Bits(1); }
void File__Analyze::Pass_Bits(std::uint8_t n) { Bits->Pass_Bits(n); }
void File__Analyze::Pass_Bits_Long(std::uint32_t n) { Bits->Pass_Bits(n); }

void File__Analyze::Expect_Bit_Zero()
{
    if (Bits->Bits_Left < 1) {
        Short_Read();
        return;
    }
    // A wrong marker is bad data, not a cut element, even in an element already waiting.
    if (Bits->Take_Bits8(1) != 0)
        Distrust_Whole_Element();
}

// The marker is consumed even when it is wrong, so the bits after it keep their alignment.
void File__Analyze::Expect_Bit_One()
{
    if (Bits->Bits_Left < 1) {
        Short_Read();
        return;
    }
    if (Bits->Take_Bits8(1) == 0)
        Distrust_Whole_Element();
}

void File__Analyze::Take_Bit_LE(bool& out)
{
    if (Bits_LE->Bits_Left() < 1) {
        Short_Read();
        // Unbinding drops what is left of the span, so a later, narrower read cannot pick up bits
        // from the middle of a field that failed.
        Bits_LE->Bind_Buffer(nullptr, 0);
        out = false;
        return;
    }
    out = Bits_LE->Take_Bits(1) != 0;
}

void File__Analyze::Take_Bits_LE_U8(std::uint8_t n, std::uint8_t& out)
{
    if (n > 8 || Bits_LE->Bits_Left() < n) {
        Short_Read();
        Bits_LE->Bind_Buffer(nullptr, 0);
        out = 0;
        return;
    }
    out = std::uint8_t(Bits_LE->Take_Bits(n));
}

void File__Analyze::Pass_Bits_LE(std::uint8_t n) { Bits_LE->Pass_Bits(n); }

// ---- Exp-Golomb --------------------------------------------------------------------------

void File__Analyze::Take_ExpGolomb_Unsigned(std::uint32_t& out)
{
    out = 0;
    std::uint32_t zeros = 0;
    for (;;) {
        if (Bits->Bits_Left < 1) {
            Short_Read();
            return;
        }
        if (Bits->Take_Bits8(1))
            break;
        // 32 zeros is the longest prefix that can still give a 32-bit value, and then only with an
        // all-zero suffix.
        if (++zeros > 32) {
            Distrust_Current_Element();
            return;
        }
    }
    if (Bits->Bits_Left < zeros) {
        Short_Read();
        return;
    }
    // For the bits 00101, zeros is 2 and the suffix 01 is 1, so the value is 3 + 1 = 4. The sum is
    // held in 64 bits because a 32-zero prefix can exceed the output range.
    const std::uint64_t value = ((std::uint64_t(1) << zeros) - 1) + (zeros ? Bits->Take_Bits32(zeros) : 0);
    if (value > 0xFFFFFFFFu) {
        Distrust_Current_Element();
        return;
    }
    out = std::uint32_t(value);
}

void File__Analyze::Take_ExpGolomb_Signed(std::int32_t& out)
{
    out = 0;
    std::uint32_t k;
    Take_ExpGolomb_Unsigned(k);
    // A failed read leaves k at 0, so out is 0 on that path. An element already unsound also
    // yields 0, though its code has been consumed.
    if (!Current_Element_Is_Sound())
        return;
    // This k would map to +2147483648, one more than an int32 can hold.
    if (k == 0xFFFFFFFFu) {
        Distrust_Current_Element();
        return;
    }
    // 0, 1, -1, 2, -2, ... for k = 0, 1, 2, 3, 4.
    const std::int64_t magnitude = (std::int64_t(k) + 1) / 2;
    out = std::int32_t(k & 1 ? magnitude : -magnitude);
}

void File__Analyze::Pass_ExpGolomb_Unsigned()
{
    std::uint32_t zeros = 0;
    for (;;) {
        if (Bits->Bits_Left < 1) {
            Short_Read();
            return;
        }
        if (Bits->Take_Bits8(1))
            break;
        ++zeros;
    }
    if (Bits->Bits_Left < zeros) {
        Short_Read();
        return;
    }
    Bits->Pass_Bits(zeros);
}

void File__Analyze::Take_ExpGolomb_Interleaved(std::uint32_t& out)
{
    out = 0;
    if (Bits->Bits_Left < 1) {
        Short_Read();
        return;
    }
    // Dirac interleaved exp-Golomb: a 1 ends the code, a 0 is followed by one data bit.
    std::uint64_t value = 1;
    // value starts as a leading 1 and gains one data bit per round. The bits 01001 take it from 1
    // to 3 to 6, and the result is 5.
    while (!Bits->Take_Bits8(1)) {
        if (Bits->Bits_Left < 1) {
            Short_Read();
            return;
        }
        value = value << 1 | Bits->Take_Bits8(1);
        // The limit is one above the 32-bit maximum because 1 is subtracted at the end.
        if (value > 0x100000000ull) {
            Distrust_Current_Element();
            return;
        }
        if (Bits->Bits_Left < 1) {
            Short_Read();
            return;
        }
    }
    out = std::uint32_t(value - 1);
}

// ---- Variable-length codes ---------------------------------------------------------------

void File__Analyze::Take_Vlc_Bitwise(const Vlc_Table& table, std::uint32_t& out)
{
    out = 0;
    if (!table.Rows) {
        Distrust_Current_Element();
        return;
    }
    std::uint32_t code = 0;
    for (std::uint32_t i = 0;; ++i) {
        // Rows must be ordered by code length: Added_Bits says how many bits a row's code has
        // beyond the previous row's, and 0 means the same length. The result is the row's index,
        // not its Value.
        const Vlc_Row& row = table.Rows[i];
        // 255 ends the table, so it has to be tested before Added_Bits is used as a bit count.
        if (row.Added_Bits == 255) {
            Distrust_Current_Element(); // no code of the table matches
            return;
        }
        if (row.Added_Bits) {
            if (Bits->Bits_Left < row.Added_Bits) {
                Short_Read();
                return;
            }
            code = code << row.Added_Bits | Bits->Take_Bits8(row.Added_Bits);
        }
        if (code == row.Value) {
            out = i;
            return;
        }
    }
}

void File__Analyze::Build_Vlc_Lookup(Vlc_Table& table)
{
    const std::uint32_t n = std::min<std::uint32_t>(table.Lookup_Bits, 24);
    const std::size_t size = std::size_t(1) << n;
    std::uint32_t end_row = 0;
    while (table.Rows && table.Rows[end_row].Added_Bits != 255)
        ++end_row;
    table.Lookup_Index.assign(size, std::uint8_t(std::min<std::uint32_t>(end_row, 255)));
    // Length 255 marks a pattern that no code begins; Take_Vlc tests this, not the index.
    table.Lookup_Length.assign(size, 255);
    std::uint32_t length = 0;
    // Indexes are stored in one byte, so only rows below 255 are entered.
    for (std::uint32_t i = 0; i < end_row && i < 255; ++i) {
        length += table.Rows[i].Added_Bits;
        if (length > n)
            break; // a table with codes longer than its lookup bits: those codes stay unmatched
        // A code fills every pattern that starts with it. With 3 lookup bits, the 2-bit code 01
        // fills entries 2 and 3. Entries already filled are kept, so the earliest row wins, as in
        // Take_Vlc_Bitwise.
        const std::size_t first = std::size_t(table.Rows[i].Value) << (n - length);
        const std::size_t count = std::size_t(1) << (n - length);
        for (std::size_t j = first; j < first + count && j < size; ++j)
            if (table.Lookup_Length[j] == 255) {
                table.Lookup_Index[j] = std::uint8_t(i);
                table.Lookup_Length[j] = std::uint8_t(length);
            }
    }
}

void File__Analyze::Take_Vlc(std::uint32_t& out, const Vlc_Table& table)
{
    const std::uint32_t n = table.Lookup_Bits;
    // The lookup needs a full n-bit pattern. Near the end of the span a shorter code may still
    // fit, so it is read row by row, as is a table whose lookup has not been built.
    if (table.Lookup_Length.size() != (std::size_t(1) << n) || n > 24 || Bits->Bits_Left < n) {
        Take_Vlc_Bitwise(table, out);
        return;
    }
    const std::uint32_t pattern = Bits->Look_Bits32(n);
    const std::uint8_t length = table.Lookup_Length[pattern];
    if (length == 255) {
        out = 0;
        Distrust_Current_Element();
        return;
    }
    // Only the matched code's own length is consumed; the other bits looked at stay for the next
    // read.
    Bits->Pass_Bits(length);
    out = table.Lookup_Index[pattern];
}

void File__Analyze::Pass_Vlc(const Vlc_Table& table)
{
    std::uint32_t dropped;
    Take_Vlc(dropped, table);
}

void File__Analyze::Pass_Vlc_Bitwise(const Vlc_Table& table)
{
    std::uint32_t dropped;
    Take_Vlc_Bitwise(table, dropped);
}

} // namespace QuorvintaLib
