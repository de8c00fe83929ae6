// File_DvDif: recognition, synchronisation on frame starts, DIF block framing, the
// block-order check, the frame cutter and the frame clock.
#include "parsers/broadcast/File_DvDif.h"

#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "config/Options_PerFile.h"
#include "framework/Cpu_Features.h"
#if defined(QUORVINTA_X86_AVX2)
#include <immintrin.h>
#endif
#include "parsers/broadcast/File_DvDif_Layout.h"
#include "parsers/text/File_Eia608.h"

namespace QuorvintaLib {

namespace {

using namespace DvDif_Layout;

constexpr std::uint64_t First_Sync_Search_Limit = 65536;
constexpr std::uint64_t Give_Up_Margin = 64ull * 1024 * 1024;

// The frame search bounds the bytes held while it waits for the next frame start: its
// last candidate and that candidate's eight blocks stay within the held-bytes limit.
std::uint64_t Frame_Search_Span(std::uint64_t frame_bytes, std::uint64_t held_limit)
{
    const std::uint64_t held = held_limit > Frame_Start_Bytes ? held_limit - Frame_Start_Bytes : 0;
    return std::max(frame_bytes, std::min(2 * frame_bytes - 1, held));
}

#if defined(QUORVINTA_X86_AVX2)
// The filter of Next_Frame_Start with 256-bit compares, 64 offsets a step, on processors
// that have them. True with `offset` at the frame start found; false with `offset` at
// the first chunk of 64 that does not lie before `last`.
__attribute__((target("avx2"))) bool Next_Frame_Start_Avx2(const std::uint8_t* buffer, std::uint64_t& offset,
                                                           std::uint64_t last, bool weak_header)
{
    const std::uint8_t* const subcode_dbn = buffer + 2 * Block_Size + 2;
    const std::uint8_t* const vaux_dbn = buffer + 5 * Block_Size + 2;
    const __m256i one = _mm256_set1_epi8(1);
    const __m256i two = _mm256_set1_epi8(2);
    while (offset + 64 <= last + 1) {
        // The rare value first; the second test only on the chunks that hold it.
        const __m256i* const vaux = reinterpret_cast<const __m256i*>(vaux_dbn + offset);
        const __m256i low = _mm256_cmpeq_epi8(_mm256_loadu_si256(vaux), two);
        const __m256i high = _mm256_cmpeq_epi8(_mm256_loadu_si256(vaux + 1), two);
        if (_mm256_movemask_epi8(_mm256_or_si256(low, high))) {
            const __m256i* const subcode = reinterpret_cast<const __m256i*>(subcode_dbn + offset);
            const __m256i low_both = _mm256_and_si256(low, _mm256_cmpeq_epi8(_mm256_loadu_si256(subcode), one));
            const __m256i high_both = _mm256_and_si256(high, _mm256_cmpeq_epi8(_mm256_loadu_si256(subcode + 1), one));
            std::uint64_t lanes = std::uint32_t(_mm256_movemask_epi8(low_both))
                                  | std::uint64_t(std::uint32_t(_mm256_movemask_epi8(high_both))) << 32;
            while (lanes) {
                const std::uint64_t candidate = offset + unsigned(__builtin_ctzll(lanes));
                if (File_DvDif::Is_Frame_Start(buffer + candidate, weak_header)) {
                    offset = candidate;
                    return true;
                }
                lanes &= lanes - 1;
            }
        }
        offset += 64;
    }
    return false;
}
#endif

// Offset, at or after `from`, of the first frame start whose 640 bytes lie before `end`
// (File_DvDif::Is_Frame_Start); when there is none, the first offset too close to `end`
// for one (`from` itself when it already is).
//
// Every offset is a candidate: a frame shortened by a few bytes moves the next start off
// the block grid. A frame start fixes block numbers that are rare values in packs and in
// compressed video alike: 2 in the third VAUX block sorts out nearly every offset, 64 at
// a time, and 1 in the second subcode block most of the rest, 16 at a time; the full
// test runs on the few offsets left.
std::uint64_t Next_Frame_Start(const std::uint8_t* buffer, std::uint64_t from, std::uint64_t end, bool weak_header)
{
    if (end < Frame_Start_Bytes)
        return from;
    const std::uint64_t last = end - Frame_Start_Bytes;
    std::uint64_t offset = from;
#if defined(QUORVINTA_X86_AVX2)
    if (Cpu_Has_Avx2() && Next_Frame_Start_Avx2(buffer, offset, last, weak_header))
        return offset;
#endif
#if defined(__SSE2__)
    const std::uint8_t* const subcode_dbn = buffer + 2 * Block_Size + 2;
    const std::uint8_t* const vaux_dbn = buffer + 5 * Block_Size + 2;
    const __m128i one = _mm_set1_epi8(1);
    const __m128i two = _mm_set1_epi8(2);
    auto equal = [](const std::uint8_t* p, __m128i value) {
        return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), value);
    };
    while (offset + 64 <= last + 1) {
        const std::uint8_t* const v = vaux_dbn + offset;
        const __m128i any = _mm_or_si128(_mm_or_si128(equal(v, two), equal(v + 16, two)),
                                         _mm_or_si128(equal(v + 32, two), equal(v + 48, two)));
        if (_mm_movemask_epi8(any)) {
            for (std::uint64_t part = offset; part < offset + 64; part += 16) {
                unsigned lanes = unsigned(
                    _mm_movemask_epi8(_mm_and_si128(equal(vaux_dbn + part, two), equal(subcode_dbn + part, one))));
                while (lanes) {
                    const std::uint64_t candidate = part + unsigned(__builtin_ctz(lanes));
                    if (File_DvDif::Is_Frame_Start(buffer + candidate, weak_header))
                        return candidate;
                    lanes &= lanes - 1;
                }
            }
        }
        offset += 64;
    }
#endif
    // The rest one offset at a time, through the same filter: the two block numbers
    // first, the full test only where both match.
    const std::uint8_t* const subcode_number = buffer + 2 * Block_Size + 2;
    const std::uint8_t* const vaux_number = buffer + 5 * Block_Size + 2;
    while (offset <= last
           && !(vaux_number[offset] == 2 && subcode_number[offset] == 1
                && File_DvDif::Is_Frame_Start(buffer + offset, weak_header)))
        ++offset;
    return offset;
}

} // namespace

File_DvDif::File_DvDif()
{
    Parser_Name = u"DV";
    Needs_Sync = true;
    Scan_Limit = First_Sync_Search_Limit;
    Give_Up_Limit = Scan_Limit + Give_Up_Margin;
    Frame_Budget = 2;
}

File_DvDif::~File_DvDif() = default;

void DvDif_State::Audio_Record::Set(const char* name, const WideText& value)
{
    for (auto& field : Fields)
        if (field.first == name) {
            field.second = value;
            return;
        }
    Fields.emplace_back(name, value);
}

// ---- File header -----------------------------------------------------------------------

bool File_DvDif::Check_File_Header()
{
    if (Pack_Only_Id)
        return true;
    if (Parse_Offset > Buffer_Length || Buffer_Length - Parse_Offset < 8)
        return false;
    const std::uint8_t* p = Buffer + Parse_Offset;
    auto at = [p](std::size_t offset, const char* tag) { return std::memcmp(p + offset, tag, 4) == 0; };
    // Containers that carry DV essence are left to their own parsers: RIFF (AVI), the
    // ISO base media file boxes, the SMPTE universal label of MXF, and LXF's "LEITCH"
    // packet signature (its header packet comes first, and its video packets hold whole
    // DV frames that would otherwise be found behind it).
    const bool foreign = at(0, "RIFF") || at(4, "ftyp") || at(4, "free") || at(4, "mdat") || at(4, "moov")
                         || at(4, "skip") || at(4, "wide") || (p[0] == 0x06 && p[1] == 0x0E && p[2] == 0x2B && p[3] == 0x34)
                         || (at(0, "LEIT") && p[4] == 'C' && p[5] == 'H' && p[6] == 0 && p[7] == 0);
    if (!foreign)
        return true;
    // Nothing of this file is DV: give up at once, at every parse speed (reading on to
    // the end would only hold bytes that are never parsed).
    if (!Is_Done() && !Keep_Parsing)
        Conclude_Parsing();
    return false;
}

// ---- Synchronisation -------------------------------------------------------------------

bool File_DvDif::Is_Frame_Start(const std::uint8_t* p, bool weak_header)
{
    // Header block: SCT 0, DBN 0; byte 1 holds Dseq (bits 7-4), FSC (bit 3) and FSP
    // (bit 2): a frame opens with Dseq 0 of channel 0 (FSC 0, FSP 1).
    if ((p[0] & 0xE0) != 0 || p[2] != 0)
        return false;
    if (weak_header ? (p[1] & 0xF0) != 0 : (p[1] & 0xFC) != 0x04)
        return false;
    for (std::size_t i = 1; i < 8; ++i) {
        const std::uint8_t* block = p + i * Block_Size;
        if ((block[0] >> 5) != Sequence_Layout[i].Section_Type || (block[1] & 0xF0) != 0
            || block[2] != Sequence_Layout[i].Block_Number)
            return false;
    }
    return true;
}

std::uint64_t File_DvDif::Nominal_Frame_Bytes(const std::uint8_t* p, std::uint64_t available)
{
    // Channels are marked by FSC and FSP (IEC 61834-2, SMPTE 314M and 370M).
    const std::uint64_t channel_bytes = (p[3] & 0x80) ? 144000 : 120000;
    std::uint64_t frame_bytes = channel_bytes;
    while (frame_bytes < 4 * channel_bytes && frame_bytes + Frame_Start_Bytes <= available) {
        const std::uint8_t* next = p + frame_bytes;
        if (!Is_Frame_Start(next, true) || Is_Frame_Start(next, false))
            break;
        frame_bytes += channel_bytes;
    }
    return frame_bytes;
}

bool File_DvDif::Is_One_Frame(const std::uint8_t* p, std::uint64_t length)
{
    return length >= Frame_Start_Bytes && Is_Frame_Start(p, false) && Nominal_Frame_Bytes(p, length) == length;
}

std::uint64_t File_DvDif::First_Block_Out_Of_Place(const std::uint8_t* p, std::uint64_t length)
{
    // The three ID bytes of a block as one little-endian word, with the bits tested:
    // section type (byte 0 bits 7-5), DIF sequence number, FSC and FSP (byte 1 bits
    // 7-2), block number (byte 2).
    static constexpr std::array<std::uint32_t, Sequence_Blocks> Row_Words = [] {
        std::array<std::uint32_t, Sequence_Blocks> words{};
        for (std::size_t row = 0; row < Sequence_Blocks; ++row)
            words[row] = std::uint32_t(Sequence_Layout[row].Section_Type) << 5
                         | std::uint32_t(Sequence_Layout[row].Block_Number) << 16;
        return words;
    }();
    constexpr std::uint32_t Tested_Bits = 0x00FFFCE0;
    // Channel c holds 10 or 12 DIF sequences numbered from 0, with FSC = c & 1 and FSP
    // set for channels 0 and 1.
    const std::uint64_t sequences = (p[3] & 0x80) ? 12 : 10;
    const std::uint64_t blocks = length / Block_Size;
    std::uint64_t index = 0;
    for (std::uint64_t sequence = 0; index < blocks; ++sequence) {
        const std::uint64_t channel = sequence / sequences;
        const std::uint32_t id1 =
            std::uint8_t((sequence % sequences) << 4 | (channel & 1) << 3 | (channel < 2 ? 4 : 0));
        const std::uint64_t end = std::min<std::uint64_t>(blocks, index + Sequence_Blocks);
        for (std::size_t row = 0; index < end; ++row, ++index) {
            std::uint32_t word;
            std::memcpy(&word, p + index * Block_Size, 4);
            if ((word & Tested_Bits) != (Row_Words[row] | id1 << 8))
                return index * Block_Size;
        }
    }
    return length;
}

bool File_DvDif::Find_Sync_Point()
{
    if (Pack_Only_Id) {
        Confirm_Format();
        return true;
    }
    for (;;) {
        std::uint64_t stop = Buffer_Length >= Frame_Start_Bytes ? Buffer_Length - Frame_Start_Bytes + 1 : 0;
        // Bytes that follow a frame cut at its nominal length are delivered from where
        // they start: the scan does not pass them first.
        const std::uint64_t gap = Cut_Gap_Offset();
        if (gap < stop)
            stop = gap;
        // The first frame start of a file must lie within the search limit however the
        // input is split into blocks: the scan does not pass the limit, where the
        // framework refuses the format.
        if (!Is_Child && First_Sync_Position == All_Ones && Bytes_Parsed < Scan_Limit
            && Scan_Limit - Bytes_Parsed < stop)
            stop = Scan_Limit - Bytes_Parsed;
        if (Parse_Offset < stop)
            Parse_Offset = std::min(Next_Frame_Start(Buffer, Parse_Offset, stop + Frame_Start_Bytes - 1, true), stop);
        if (Parse_Offset < stop) {
            if (!Is_Recognised())
                Confirm_Format();
            return true;
        }
        if (Parse_Offset != gap)
            return false; // the scan goes on from here with more bytes
        const std::uint64_t window = Cut_Window_Start;
        if (!Cut_Demux_Frame()) {
            // The kept tail of the buffer starts here.
            Cut_Point = Cut_Point >= Parse_Offset ? Cut_Point - Parse_Offset : 0;
            return false;
        }
        if (Cut_Window_Start == window)
            Cut_Gap = false; // nothing was cut (the parse is done): the scan goes on
        if (Config && Config->Frame_Pending)
            return false; // next-packet mode: the caller comes back for more
    }
}

std::uint64_t File_DvDif::Cut_Gap_Offset()
{
    if (!Cut_Gap || !Cut_Frames)
        return All_Ones;
    const std::uint64_t here = Sat_Add(Bytes_Parsed, Parse_Offset);
    if (Cut_Window_Start < here) {
        Cut_Gap = false; // passed already (a jump): nothing to deliver from there
        return All_Ones;
    }
    return Parse_Offset + (Cut_Window_Start - here);
}

void File_DvDif::On_First_Sync()
{
    if (Frame_Info.Show_Time == All_Ones)
        Frame_Info.Show_Time = 0;
    if (Frame_Info.Decode_Time == All_Ones)
        Frame_Info.Decode_Time = 0;
    if (Frame_Number == All_Ones)
        Frame_Number = 0;
}

void File_DvDif::Reset_Continuity()
{
    Current_Sct = 0xFF;
    Previous_Sct = 4;
    Last_Dbn = {0, 1, 2, 8, 134, 0, 0, 0};
    Verified_Position = All_Ones;
    In_Sync = false;
}

bool File_DvDif::Verify_Sync_Point()
{
    // Called for every block: the parser's state is read once into locals and written
    // back once.
    if (Pack_Only_Id)
        return true;
    const std::uint64_t offset = Parse_Offset;
    const std::uint64_t length = Buffer_Length;
    if (offset > length || length - offset < Block_Size)
        return false;
    const std::uint64_t position = Input_Position();
    // The same block again after a wait (for the frame cutter, for a whole element):
    // its order was checked and recorded already.
    if (position == Verified_Position)
        return true;
    const std::uint8_t* p = Buffer + offset;
    bool error = false;
    // With frame cutting on, the next frame start is known: a block that would run
    // across it (a frame shortened by a few bytes, stray bytes after a frame) is not a
    // block of this frame, nor an empty one, and the next frame must be found where it
    // starts.
    const std::uint64_t here = Sat_Add(Bytes_Parsed, offset);
    bool window_here = false;   // the cut window starts at this block
    bool window_behind = false; // no cut window lies ahead: none was set yet, or it was passed
    if (Cut_Frames) {
        const std::uint64_t window = Cut_Window_Start;
        if (window > here) {
            error = window - here < Block_Size;
        } else {
            window_here = window == here;
            window_behind = true;
        }
    }
    const std::uint8_t sct = p[0] >> 5;
    bool frame_start = false;
    // An empty block is skipped and leaves the order as it was, once the checks below
    // found no frame start inside it nor the gap after a cut frame at it: fewer stray
    // zero bytes than a block after a frame would otherwise pass as an empty block with
    // the start of the next frame, and lose that frame.
    const bool empty = p[0] == 0 && p[1] == 0 && p[2] == 0;
    if (sct == 0 && !empty) { // a header block
        // Whether this block opens a frame needs the eight blocks of the sequence start;
        // the header body uses the answer (frame clock, population).
        if ((p[1] & 0xFC) == 0x04 && p[2] == 0) {
            if (length - offset >= Frame_Start_Bytes)
                frame_start = Is_Frame_Start(p, false);
            else if (Sat_Add(Buffer_Start, length) < Input_Size)
                return false;
        }
    }

    // Section types 5 to 7 belong to no place of a DIF sequence and pass the order check,
    // as filler between frames does, and empty blocks are skipped. Blocks read off the
    // grid of the frames (after a frame shortened by a few bytes) carry them too, from
    // the bytes of video blocks, and would be read on across the next frame start: a
    // frame start that begins inside such a block ends it, and is found where it starts.
    // So does one inside any block while frames are cut but no frame start has set the
    // cut window yet (the stream's first frame did not open with one): the order check
    // alone would pass the last block of a frame shortened by a few bytes, and lose the
    // frame that starts inside it.
    // The frame search's filter tests the 79 offsets inside the block (zero bytes, which
    // video blocks can be full of, would each be a candidate for the block number 0 of a
    // start's header block).
    if (!error && (sct > 4 || empty || (window_behind && !frame_start))) {
        const std::uint64_t last = offset + Block_Size - 1; // the last start inside the block
        if (length - last < Frame_Start_Bytes && Sat_Add(Buffer_Start, length) < Input_Size)
            return false;
        const std::uint64_t end = std::min(length, last + Frame_Start_Bytes);
        error = end >= offset + 1 + Frame_Start_Bytes
                && Next_Frame_Start(Buffer, offset + 1, end, true) + Frame_Start_Bytes <= end;
    }

    // Nor is what follows a frame cut at its nominal length, up to the next frame start:
    // blocks of section type 7 (0xFF filler) would pass the order check, and blocks read
    // on from there would run across a frame start off the block grid.
    if (window_here && !frame_start && Cut_Gap)
        error = true;
    if (empty && !error)
        return true;

    const std::uint8_t dbn = p[2];
    Current_Sct = sct;
    Current_Dbn = dbn;

    // Sequence numbers wrap to 0 only after the last sequence of a channel. Current_Dseq
    // is still the number of the block before this one.
    if (!error && Header_Seen) {
        const std::uint8_t dseq = Current_Dseq;
        const std::uint8_t previous = Previous_Dseq;
        if (dseq != previous && dseq == 0 && previous != (Dsf ? 11 : 9))
            error = true;
        Previous_Dseq = dseq;
    }

    // Block order inside a sequence: header, subcode 0-1, VAUX 0-2, then nine groups of
    // one audio block and fifteen video blocks.
    std::array<std::uint8_t, 8>& last_dbn = Last_Dbn;
    if (!error) {
        const std::uint8_t expected = std::uint8_t(last_dbn[sct] + 1);
        const std::uint8_t previous = Previous_Sct;
        switch (sct) {
        case 0:
            error = previous != 4 || dbn != 0;
            break;
        case 1:
            error = previous != (dbn == 0 ? 0 : 1) || !(dbn == expected || (expected == 2 && dbn == 0));
            break;
        case 2:
            error = previous != (dbn == 0 ? 1 : 2) || !(dbn == expected || (expected == 3 && dbn == 0));
            break;
        case 3:
            error = previous != (dbn == 0 ? 2 : 4) || !(dbn == expected || (expected == 9 && dbn == 0));
            break;
        case 4:
            error = (previous != 3 && previous != 4) || !(dbn == expected || (expected == 135 && dbn == 0));
            break;
        default:
            break;
        }
    }

    if (error) {
        if (Is_Recognised()) {
            // The framework distrusts this block and searches the next frame start from it.
            Reset_Continuity();
            return true;
        }
        In_Sync = false;
    }
    Previous_Sct = sct;
    last_dbn[sct] = dbn;
    if (!error) {
        Verified_Position = position;
        Frame_Start_Here = frame_start;
    }
    return true;
}

// ---- Element framing and dispatch ------------------------------------------------------

void File_DvDif::Read_Element_Header()
{
    if (Pack_Only_Id) {
        Current_Sct = 0xFF;
        Set_Element_Id(Pack_Only_Id);
        Set_Element_Total_Size(4);
        return;
    }
    if (!Element_Fits(Block_Size)) {
        Ask_More_Data();
        return;
    }
    // The block is whole in the window: its ID is read where it lies, as the packs are.
    const std::uint8_t* const ids = Read_Pointer();
    const std::uint32_t id = std::uint32_t(ids[0]) << 16 | std::uint32_t(ids[1]) << 8 | ids[2];
    if (id == 0) {
        Current_Sct = 0xFF;
        Set_Element_Id(All_Ones);
        Set_Element_Total_Size(Block_Size);
        return;
    }
    const bool verified = Verified_Position == Input_Position();
    if (verified && Frame_Start_Here) {
        // A regular frame whole in the buffer is one element.
        if (const std::uint64_t frame = Frame_Step_Bytes()) {
            Set_Element_Id(Whole_Frame_Id);
            Set_Element_Total_Size(frame);
            return;
        }
    }
    Element_Cursor += 3; // the ID, read above
    const std::uint8_t id1 = std::uint8_t(id >> 8);
    Current_Sct = std::uint8_t(id >> 21);
    Current_Dseq = id1 >> 4;
    Fsc = (id1 >> 3) & 1;
    Id1_Bit2 = (id1 >> 2) & 1;
    Current_Dbn = std::uint8_t(id);
    if (!verified)
        Frame_Start_Here = false;
    Set_Element_Id(Current_Sct);
    Set_Element_Total_Size(Block_Size);
}

void File_DvDif::Read_Element_Body()
{
    const std::uint64_t id = Element_Id;
    if (id == All_Ones)
        return; // an empty block
    if (id == Whole_Frame_Id) {
        Read_Frame_Step();
        return;
    }
    if (Pack_Only_Id) {
        Read_Pack();
        return;
    }
    switch (Current_Sct) {
    case 0:
        Read_Header_Block();
        break;
    case 1:
        Read_Subcode_Block();
        break;
    case 2:
        Read_Vaux_Block();
        break;
    case 3:
        Read_Audio_Block();
        break;
    case 4:
        Read_Video_Block();
        break;
    default:
        break;
    }
    Frame_Start_Here = false;
}

// ---- Frames ----------------------------------------------------------------------------

void File_DvDif::Fold_Frame_Channels()
{
    // A channel counts when at least half of its DIF sequences were there, so that a
    // frame cut short still counts and a stray block does not.
    const std::uint32_t need = (Dsf ? 12u : 10u) / 2;
    if (Frame_Channel_Headers[1] >= need || Frame_Channel_Headers[3] >= need)
        Fsc_Seen = 1;
    if (Frame_Channel_Headers[2] >= need || Frame_Channel_Headers[3] >= need)
        Id1_Bit2_Clear_Seen = 1;
}

double File_DvDif::Frame_Rate() const
{
    return (Dsf ? 25.0 : 29.97) * (Video_Stype == 24 ? 2 : 1);
}

void File_DvDif::On_Frame_Start()
{
    if (Frame_Open) {
        Fold_Frame_Channels();
        ++Whole_Frames;
    }
    Frame_Open = true;
    Frame_Channel_Headers = {};
    Last_Frame_Start = Sat_Sub(Input_Position(), 3); // the header block's body follows its ID

    // The frame clock: one frame per frame start, after the frame was delivered.
    ++Frame_Count;
    ++Frame_Count_This_Block;
    if (Frame_Number != All_Ones)
        ++Frame_Number;
    const std::uint64_t duration = Frame_Clock_Step();
    Frame_Info.Frame_Duration = duration;
    if (Frame_Info.Decode_Time != All_Ones)
        Frame_Info.Decode_Time = Sat_Add(Frame_Info.Decode_Time, duration);
    if (Frame_Info.Show_Time != All_Ones)
        Frame_Info.Show_Time = Sat_Add(Frame_Info.Show_Time, duration);
}

bool File_DvDif::Cut_Demux_Frame()
{
    if (Is_Done())
        return true;
    if (Parse_Offset > Buffer_Length)
        return false;
    const std::uint64_t available = Buffer_Length - Parse_Offset;
    const bool input_ends = Sat_Add(Buffer_Start, Buffer_Length) >= Input_Size;
    const bool frame = available >= Frame_Start_Bytes && Is_Frame_Start(Buffer + Parse_Offset, false);
    if (!frame && !(Cut_Gap && input_ends && available != 0)) {
        if (available < Frame_Start_Bytes)
            return false;
        if (!Cut_Gap)
            return true; // no frame here; asked again at the next block
    }

    // A frame whose nominal length holds no other frame start and every block where the
    // frame's structure puts it is whole, whatever follows it: it ends at its nominal
    // length. Otherwise it runs to the next frame start when that lies within twice its
    // nominal length: the search stops there, so that a damaged stretch without a frame
    // start is never held whole. When none comes, it ends at its first block out of
    // place, so that a frame grown or shifted by damage never goes out with the nominal
    // length. What follows a frame cut so is not a frame: it goes out in pieces shorter
    // than one, up to the next frame start. (A next start exactly the nominal length on
    // ends the frame there, in place or not: damage inside a frame that keeps its size
    // is not judged.)
    const std::uint64_t frame_bytes = frame ? Nominal_Frame_Bytes(Buffer + Parse_Offset, available) : 0;
    const std::uint64_t span = frame ? Frame_Search_Span(frame_bytes, Maximum_Held_Bytes) : Cut_Gap_Piece;
    const std::uint64_t last = Parse_Offset + span; // last offset the next frame start may have
    const std::uint64_t nominal_end = Parse_Offset + frame_bytes;
    if (Cut_Point == 0)
        Cut_Point = Parse_Offset + 1;
    // Every offset is a candidate (a shortened frame moves the next start off the block
    // grid); Next_Frame_Start filters them many at a time.
    bool found = false;
    bool whole_at_nominal = false;
    if (Buffer_Length >= Frame_Start_Bytes) {
        // The frame's own length and the place right after it first: the decision needs
        // no more bytes than a regular frame does.
        if (frame && Cut_Point <= nominal_end) {
            const std::uint64_t final_candidate = std::min(nominal_end, Buffer_Length - Frame_Start_Bytes);
            Cut_Point = Next_Frame_Start(Buffer, Cut_Point, final_candidate + Frame_Start_Bytes, false);
            found = Cut_Point <= final_candidate;
            if (!found) {
                if (nominal_end + Frame_Start_Bytes > Buffer_Length && !input_ends)
                    return false; // the search goes on from the cut point with more bytes
                whole_at_nominal = available >= frame_bytes
                                   && First_Block_Out_Of_Place(Buffer + Parse_Offset, frame_bytes) == frame_bytes;
            }
        }
        if (!found && !whole_at_nominal) {
            const std::uint64_t final_candidate = std::min(last, Buffer_Length - Frame_Start_Bytes);
            Cut_Point = Next_Frame_Start(Buffer, Cut_Point, final_candidate + Frame_Start_Bytes, false);
            found = Cut_Point <= final_candidate;
        }
    }
    if (whole_at_nominal) {
        Cut_Point = nominal_end;
    } else if (!found) {
        if (last + Frame_Start_Bytes > Buffer_Length && !input_ends)
            return false; // the search goes on from the cut point with more bytes
        if (!frame)
            Cut_Point = std::min(last, Buffer_Length);
        else if (input_ends && Buffer_Length - Parse_Offset <= frame_bytes)
            Cut_Point = Buffer_Length; // the last frame ends with the input (whole or cut short)
        else
            Cut_Point = Parse_Offset + First_Block_Out_Of_Place(Buffer + Parse_Offset, frame_bytes);
    }
    const std::uint64_t cut = Cut_Point;
    if (frame && !found)
        Cut_Gap_Piece = frame_bytes - Block_Size;
    Cut_Gap = !found && cut < Buffer_Length;
    Emit_Cut_Frame(frame ? 1 : 0);

    // At the end of the input, a rest too short to hold a frame start is delivered now:
    // no later step could reach it (a block cut short is never read).
    if (Cut_Gap && input_ends && Buffer_Length - cut < Frame_Start_Bytes) {
        const std::uint64_t frame_offset = Parse_Offset;
        Parse_Offset = cut;
        Cut_Point = Buffer_Length;
        Emit_Cut_Frame(0);
        Parse_Offset = frame_offset;
        Cut_Gap = false;
    }
    return true;
}

void File_DvDif::On_Position_Reset()
{
    Reset_Continuity();
    Frame_Start_Here = false;
    Cut_Gap = false;
    Frame_Open = false;
    Frame_Channel_Headers = {};
    Last_Frame_Start = All_Ones;
    if (Is_Child || Wanted_Position == All_Ones || Id1_Bit2_Clear_Seen || (Frame_Count == 0 && !Seek_Info_Ready))
        return;
    const std::uint64_t frame_bytes = 12000u * (Dsf ? 12u : 10u) * (Fsc_Seen ? 2u : 1u);
    Frame_Number = Wanted_Position / frame_bytes;
    Frame_Info.Decode_Time = Frame_Clock_Time(Frame_Number);
    Frame_Info.Show_Time = Frame_Info.Decode_Time;
}

} // namespace QuorvintaLib
