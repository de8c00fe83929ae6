// The byte and text readers that are not inline, the skips and the variable-length numbers.
#include "framework/File__Analyze.h"
#include "util/BitCursor.h"
#include "util/ByteOrder.h"
#include "util/Unsigned128.h"

namespace QuorvintaLib {

namespace {

// Decodes values at Element_Cursor, the read position that these methods share inside the current
// window. The usual path is to ask Element_Fits for the bytes, call Short_Read and give back zero
// or empty text if they are lacking, and otherwise decode and move the cursor. Text of every
// encoding goes through Take_Text, which the one-line wrappers call with an encoding and a choice
// to advance or not. The variable-length readers find their length in the data itself and also
// check the end of the current level in Element_Stack, whose offsets count from the start of the
// input.
enum Text_Encoding { Text_Local, Text_Latin1, Text_Latin2, Text_Utf8, Text_Utf16, Text_Utf16_BE, Text_Utf16_LE };

} // namespace

void File__Analyze::Take_U128_BE(OrnLib::Unsigned128& out)
{
    if (!Element_Fits(16)) {
        Short_Read();
        out = OrnLib::Unsigned128();
        return;
    }
    const std::uint8_t* p = Read_Pointer();
    out = OrnLib::Unsigned128::From_Halves(Be64(p), Be64(p + 8));
    Element_Cursor += 16;
}

void File__Analyze::Take_U128_LE(OrnLib::Unsigned128& out)
{
    if (!Element_Fits(16)) {
        Short_Read();
        out = OrnLib::Unsigned128();
        return;
    }
    const std::uint8_t* p = Read_Pointer();
    // The last eight bytes are the high half here, so they are passed first; the big-endian reader
    // takes the halves in stored order.
    out = OrnLib::Unsigned128::From_Halves(Le_N(p + 8, 8), Le_N(p, 8));
    Element_Cursor += 16;
}

void File__Analyze::Take_Guid(OrnLib::Unsigned128& out)
{
    if (!Element_Fits(16)) {
        Short_Read();
        out = OrnLib::Unsigned128();
        return;
    }
    const std::uint8_t* p = Read_Pointer();
    // The two halves differ in byte order: bytes 00 to 0F give 0x0706050403020100 and
    // 0x08090A0B0C0D0E0F.
    out = OrnLib::Unsigned128::From_Halves(Le_N(p, 8), Be64(p + 8));
    Element_Cursor += 16;
}

void File__Analyze::Take_U32_Dual_Order(std::uint32_t& out)
{
    // The field stores the value twice, little-endian then big-endian (ISO 9660 7.3.3).
    if (!Element_Fits(8)) {
        Short_Read();
        out = 0;
        return;
    }
    // Only the little-endian copy is decoded; the cursor then steps over both copies, which are
    // not compared.
    out = std::uint32_t(Le_N(Read_Pointer(), 4));
    Element_Cursor += 8;
}

void File__Analyze::Take_F32_BE(float& out)
{
    if (!Element_Fits(4)) {
        Short_Read();
        out = 0;
        return;
    }
    out = OrnLib::Load_F32_BE(Read_Pointer());
    Element_Cursor += 4;
}

void File__Analyze::Take_F64_BE(double& out)
{
    if (!Element_Fits(8)) {
        Short_Read();
        out = 0;
        return;
    }
    out = OrnLib::Load_F64_BE(Read_Pointer());
    Element_Cursor += 8;
}

void File__Analyze::Take_F80_BE(double& out)
{
    if (!Element_Fits(10)) {
        Short_Read();
        out = 0;
        return;
    }
    out = OrnLib::Load_F80_BE(Read_Pointer());
    Element_Cursor += 10;
}

// Reads a signed fixed-point number with integer_bits bits before the point. With 16 bits,
// 0x00018000 gives 1 + 32768/65536 = 1.5, and 0xFFFF8000 gives -1 + 0.5 = -0.5, because the
// fraction is always added upwards from the integer part.
void File__Analyze::Take_Fixed_32(std::uint8_t integer_bits, float& out)
{
    std::uint32_t raw;
    Take_U32_BE(raw);
    // Without this limit the subtraction below would wrap to a huge shift count.
    if (integer_bits > 32)
        integer_bits = 32;
    const unsigned fraction_bits = 32u - integer_bits;
    double integer = 0;
    // With no integer bits the shift would be by 32, which is undefined for a 32-bit value, so the
    // number is then a pure unsigned fraction.
    if (integer_bits > 0)
        integer = double(std::int32_t(raw) >> fraction_bits); // two's complement integer part
    // The one is 64 bits wide so that a shift by 32 stays valid and the mask can cover all of raw.
    const std::uint64_t fraction = fraction_bits ? raw & ((std::uint64_t(1) << fraction_bits) - 1) : 0;
    out = float(integer + double(fraction) / double(std::uint64_t(1) << fraction_bits));
}

// ---- Text readers ------------------------------------------------------------------------

void File__Analyze::Take_Text(std::uint64_t length, WideText& out, int encoding, bool advance)
{
    // Clearing first means that a short read or an encoding without a case leaves empty text, not
    // the caller's old value.
    out.clear();
    if (!Element_Fits(length)) {
        Short_Read();
        return;
    }
    const char* p = reinterpret_cast<const char*>(Read_Pointer());
    const std::size_t n = std::size_t(length);
    switch (encoding) {
    case Text_Local: out.Decode_Local_Counted(p, n); break;
    case Text_Latin1: out.Decode_Latin1_Counted(p, n); break;
    case Text_Latin2: out.Decode_Latin2_Counted(p, n); break;
    case Text_Utf8: out.Decode_Utf8_Counted(p, n); break;
    case Text_Utf16:
        // A single byte cannot hold a UTF-16 unit; the text stays empty, yet the cursor still
        // passes the byte when advance is set.
        if (n >= 2)
            out.Decode_Utf16(p, n);
        break;
    case Text_Utf16_BE: out.Decode_Utf16_BE_Counted(p, n); break;
    case Text_Utf16_LE: out.Decode_Utf16_LE_Counted(p, n); break;
    }
    // The decoders end the text at the first zero byte or zero unit inside the count, so
    // fixed-size fields padded with zeros need nothing more. A zero unit that UTF-8 spells
    // out (the two-byte form C0 80) is text, not padding, and stays.
    if (advance)
        Element_Cursor += length;
}

void File__Analyze::Take_Text_Local(std::uint64_t length, WideText& out) { Take_Text(length, out, Text_Local, true); }
// The cursor stays put, so the same bytes can be read again; a length that does not fit still
// reports a short read.
void File__Analyze::Look_Text_Local(std::uint64_t length, WideText& out) { Take_Text(length, out, Text_Local, false); }
void File__Analyze::Take_Text_Latin1(std::uint64_t length, WideText& out) { Take_Text(length, out, Text_Latin1, true); }
void File__Analyze::Take_Text_Latin2(std::uint64_t length, WideText& out) { Take_Text(length, out, Text_Latin2, true); }
void File__Analyze::Take_Text_Utf8(std::uint64_t length, WideText& out) { Take_Text(length, out, Text_Utf8, true); }
void File__Analyze::Take_Text_Utf16(std::uint64_t length, WideText& out) { Take_Text(length, out, Text_Utf16, true); }
void File__Analyze::Take_Text_Utf16_BE(std::uint64_t length, WideText& out)
{
    Take_Text(length, out, Text_Utf16_BE, true);
}
void File__Analyze::Take_Text_Utf16_LE(std::uint64_t length, WideText& out)
{
    Take_Text(length, out, Text_Utf16_LE, true);
}

// Copies the bytes undecoded, so zero bytes inside the count are kept, unlike in the text readers.
void File__Analyze::Take_Bytes_Narrow(std::uint64_t length, std::string& out)
{
    out.clear();
    if (!Element_Fits(length)) {
        Short_Read();
        return;
    }
    out.assign(reinterpret_cast<const char*>(Read_Pointer()), std::size_t(length));
    Element_Cursor += length;
}

// ---- Skips -------------------------------------------------------------------------------

void File__Analyze::Pass_Bytes_Beyond_Window(std::uint64_t n)
{
    // Saturating keeps a huge n from wrapping round to a small, valid-looking cursor.
    const std::uint64_t cursor = Sat_Add(Element_Cursor, n);
    // Skipping exactly to the element's end needs no byte of it in the buffer.
    if (cursor == Sat_Sub(Element_Stack[Level].End, Input_Position())) {
        // The stack's end is an input offset, so Input_Position is taken off before comparing.
        // With input position 1000, end 5000 and cursor 100, skipping 3900 is accepted even if the
        // window holds only 600 bytes.
        Element_Cursor = cursor;
        return;
    }
    if (cursor > Element_Length) {
        Short_Read();
        return;
    }
    Element_Cursor = cursor;
}

void File__Analyze::Pass_Bytes_Strict(std::uint64_t n)
{
    if (!Element_Fits(n)) {
        Short_Read();
        return;
    }
    Element_Cursor += n;
}

void File__Analyze::Pass_Whole_Element_And_Conclude()
{
    Pass_Whole_Element();
    Enough_Seen();
}

void File__Analyze::Pass_Element_As_Text()
{
    WideText dropped;
    // Pass_Bytes_Beyond_Window can leave the cursor past Element_Length, where the subtraction
    // would wrap to an enormous length.
    if (Element_Cursor <= Element_Length)
        Take_Text_Local(Element_Length - Element_Cursor, dropped);
    else
        Short_Read();
}

void File__Analyze::Pass_Counted_Text_Even()
{
    std::uint8_t length;
    Take_U8(length);
    // If the length byte could not be read, there is no count to skip by.
    if (!Current_Element_Is_Sound())
        return;
    // The whole field (length byte, text, pad) has an even length.
    Pass_Bytes_Strict(std::uint64_t(length) + (length % 2 == 0 ? 1 : 0));
}

// ---- Variable-length numbers -------------------------------------------------------------

void File__Analyze::Take_Ebml_Size(std::uint64_t& out)
{
    out = 0;
    if (!Element_Fits(1)) {
        Short_Read();
        return;
    }
    const std::uint8_t* p = Read_Pointer();
    if (p[0] == 0xFF) {
        // A size that is not given: the rest of the input (RFC 8794 "unknown size").
        out = Sat_Sub(Input_Size, Sat_Add(Input_Position(), Element_Cursor));
        Element_Cursor += 1;
        return;
    }
    // The leading zero bits of the first byte give the length: 0x80 gives 24 - 23 = 1, 0x40 gives
    // 2 and 0x01 gives 8. Zero is tested apart because __builtin_clz(0) is undefined, and it is
    // refused below.
    const unsigned length = p[0] ? unsigned(__builtin_clz(p[0])) - 23 : 0; // 1..8
    if (length == 0) {
        Short_Read();
        return;
    }
    // The number must start inside the current level and fit the window.
    if (Sat_Add(Input_Position(), Element_Cursor) >= Element_Stack[Level].End || !Element_Fits(length)) {
        Short_Read();
        return;
    }
    // The mask drops the length marker. For 40 7F the length is 2, the mask is 0x3F and the value
    // is 127; eight bytes carry at most 56 bits, so nothing overflows.
    std::uint64_t value = p[0] & (0xFFu >> length);
    for (unsigned i = 1; i < length; ++i)
        value = value << 8 | p[i];
    out = value;
    Element_Cursor += length;
}

void File__Analyze::Take_Ebml_Signed(std::int64_t& out)
{
    out = 0;
    if (!Element_Fits(1)) {
        Short_Read();
        return;
    }
    const std::uint8_t* p = Read_Pointer();
    const unsigned length = p[0] ? unsigned(__builtin_clz(p[0])) - 23 : 0;
    if (length == 0 || Sat_Add(Input_Position(), Element_Cursor) >= Element_Stack[Level].End
        || !Element_Fits(length)) {
        Short_Read();
        return;
    }
    std::uint64_t value = p[0] & (0xFFu >> length);
    for (unsigned i = 1; i < length; ++i)
        value = value << 8 | p[i];
    // Lace sizes are stored with a bias of 2^(7L-1) - 1 (RFC 9559, EBML lacing).
    const std::int64_t bias = (std::int64_t(1) << (7 * length - 1)) - 1;
    // One byte has a bias of 63, so 0x80 gives -63, 0xBF gives 0 and 0xFF gives 64; 0xFF has no
    // special meaning here.
    out = std::int64_t(value) - bias;
    Element_Cursor += length;
}

void File__Analyze::Take_Var_U64_7Bit(std::uint64_t& out)
{
    out = 0;
    std::uint64_t value = 0;
    std::uint64_t read = 0;
    bool more = true;
    while (more) {
        // The cursor has not moved yet, so read counts from the number's first byte, and a number
        // cut off by the window is not partly consumed here.
        if (!Element_Fits(read + 1)) {
            Short_Read();
            out = 0;
            return;
        }
        const std::uint8_t byte = Read_Pointer()[read];
        ++read;
        more = (byte & 0x80) != 0;
        // Seven-bit groups come highest first: 81 00 gives 1 << 7 | 0 = 128.
        value = value << 7 | (byte & 0x7F);
        if (read >= 9)
            break;
    }
    Element_Cursor += read;
    // Eight bytes, or 56 bits, are the most accepted; the loop reads a ninth only to detect a
    // longer number. The cursor has already passed the bytes when this refusal happens.
    if (read > 8 || Sat_Add(Input_Position(), Element_Cursor) > Element_Stack[Level].End) {
        Short_Read();
        out = 0;
        return;
    }
    out = value;
}

void File__Analyze::Pass_Var_U64_7Bit()
{
    std::uint64_t dropped;
    Take_Var_U64_7Bit(dropped);
}

} // namespace QuorvintaLib
