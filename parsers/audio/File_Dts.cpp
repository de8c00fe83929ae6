// File_Dts: construction, the file-header guard, synchronisation on the five sync
// forms, the frame cutting, the repacking of 14-bit and little-endian words, the
// element dispatch with frame counting and timing, the population trigger and the
// conclusion.
#include "parsers/audio/File_Dts.h"
#include "parsers/audio/Audio_Frame_Steps.h"

#include <algorithm>
#include <cstring>

#include "config/Field_Index.h"
#include "framework/Sync_Search.h"
#include "parsers/audio/Dts_Tables.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint32_t Core_Sync_16_Be = 0x7FFE8001;
constexpr std::uint32_t Core_Sync_16_Le = 0xFE7F0180;
constexpr std::uint32_t Core_Sync_14_Be = 0x1FFFE800;
constexpr std::uint32_t Core_Sync_14_Le = 0xFF1F00E8;
constexpr std::uint32_t Substream_Sync = 0x64582025;
constexpr std::uint32_t Sync_Words[] = {Core_Sync_16_Be, Core_Sync_16_Le, Core_Sync_14_Be, Core_Sync_14_Le,
                                        Substream_Sync};

// The first two bytes of each of the sync words, in their byte orders.
constexpr Sync_Pair Sync_Word_Starts[] = {Exact_Pair(0x7F, 0xFE), Exact_Pair(0xFE, 0x7F), Exact_Pair(0x1F, 0xFF),
                                          Exact_Pair(0xFF, 0x1F), Exact_Pair(0x64, 0x58)};

constexpr std::int32_t I(std::size_t field) { return std::int32_t(field); }

std::uint32_t Be32_At(const std::uint8_t* b)
{
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
}

bool Is_Sync_Word(std::uint32_t word)
{
    for (std::uint32_t sync : Sync_Words)
        if (word == sync)
            return true;
    return false;
}

// A sync form at b[0..5]: the word, and for the core forms a normal frame with a deficit
// sample count of 31, as each word form lays it out.
bool Is_Sync_Form(const std::uint8_t* b)
{
    switch (Be32_At(b)) {
    case Core_Sync_16_Be:
        return (b[4] & 0xFC) == 0xFC;
    case Core_Sync_16_Le:
        return (b[5] & 0xFC) == 0xFC;
    case Core_Sync_14_Be:
        return (b[4] & 0xF7) == 0x07 && (b[5] & 0xF0) == 0xF0;
    case Core_Sync_14_Le:
        return (b[4] & 0xF0) == 0xF0 && (b[5] & 0xF7) == 0x07;
    case Substream_Sync:
        return true;
    default:
        return false;
    }
}

// Five bytes at the buffer end that can still begin a sync form.
bool Five_Bytes_May_Sync(const std::uint8_t* b)
{
    switch (Be32_At(b)) {
    case Core_Sync_16_Be:
        return (b[4] & 0xFC) == 0xFC;
    case Core_Sync_14_Be:
        return (b[4] & 0xF7) == 0x07;
    case Core_Sync_14_Le:
        return (b[4] & 0xF0) == 0xF0;
    case Core_Sync_16_Le:
    case Substream_Sync:
        return true;
    default:
        return false;
    }
}

// Fewer than five bytes: a prefix of one of the sync words.
bool Is_Sync_Prefix(const std::uint8_t* b, std::uint64_t n)
{
    for (std::uint32_t sync : Sync_Words) {
        bool match = true;
        for (std::uint64_t i = 0; i < n && match; ++i)
            match = b[i] == std::uint8_t(sync >> (24 - 8 * i));
        if (match)
            return true;
    }
    return false;
}

} // namespace

File_Dts::File_Dts()
{
    Parser_Name = u"Dts";
    Level_Source_Ids[0] = 0xA0;
    Level_Id_Digits[0] = 0;
    Needs_Sync = true;
    Scan_Limit = 0x8000;
    Takes_Container_Times = 1;
    Is_Elementary = true;
    // The parse speed was read under the global lock when the framework part was built.
    Frame_Budget = Parse_Speed >= 0.3f ? 32 : 2;
}

File_Dts::~File_Dts() = default;

// ---- File header and synchronisation -------------------------------------------------

bool File_Dts::Check_File_Header()
{
    if (Parse_Offset > Buffer_Length || Buffer_Length - Parse_Offset < 4)
        return false;
    const std::uint8_t* b = Buffer + Parse_Offset;
    // A program stream or a RIFF file holding DTS is for its container's parser.
    if ((b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0xFD) || std::memcmp(b, "RIFF", 4) == 0) {
        Enough_Seen();
        return false;
    }
    return true;
}

bool File_Dts::Find_Sync_Point()
{
    const std::uint8_t* b = Buffer;
    if (Parse_Offset <= Buffer_Length && Buffer_Length - Parse_Offset >= 6) {
        Parse_Offset = Find_Sync_If(b, Parse_Offset, Buffer_Length - 5, Sync_Word_Starts, Is_Sync_Form);
        if (Buffer_Length - Parse_Offset >= 6) {
            switch (b[Parse_Offset]) {
            case 0x1F:
                Word_Is_16_Bit = false;
                Word_Is_Big_Endian = true;
                break;
            case 0xFE:
                Word_Is_16_Bit = true;
                Word_Is_Big_Endian = false;
                break;
            case 0xFF:
                Word_Is_16_Bit = false;
                Word_Is_Big_Endian = false;
                break;
            default:
                Word_Is_16_Bit = true;
                Word_Is_Big_Endian = true;
                break;
            }
            return true;
        }
    }
    // The tail stays only as far as it can still begin a sync form.
    if (Parse_Offset <= Buffer_Length && Buffer_Length - Parse_Offset == 5 && !Five_Bytes_May_Sync(b + Parse_Offset))
        ++Parse_Offset;
    for (std::uint64_t n = 4; n >= 1; --n)
        if (Parse_Offset <= Buffer_Length && Buffer_Length - Parse_Offset == n && !Is_Sync_Prefix(b + Parse_Offset, n))
            ++Parse_Offset;
    return false;
}

bool File_Dts::Verify_Sync_Point()
{
    if (Parse_Offset > Buffer_Length || Buffer_Length - Parse_Offset < 4)
        return false;
    if (!Is_Sync_Word(Be32_At(Buffer + Parse_Offset)))
        In_Sync = false;
    return true;
}

// ---- Frame cutting --------------------------------------------------------------------

bool File_Dts::Cut_Demux_Frame()
{
    if (Parse_Offset > Buffer_Length || Buffer_Length - Parse_Offset < 8)
        return Buffer_Length - std::min(Parse_Offset, Buffer_Length) >= 4
               && Be32_At(Buffer + Parse_Offset) != Core_Sync_16_Be;
    const std::uint8_t* b = Buffer + Parse_Offset;
    if (Be32_At(b) != Core_Sync_16_Be)
        return true;
    const std::uint64_t size = ((std::uint64_t(b[5] & 3) << 12) | (std::uint64_t(b[6]) << 4) | (b[7] >> 4)) + 1;
    std::uint64_t end = Parse_Offset + size;
    if (end > Buffer_Length) {
        if (!Buffer_Ends_Input(*this))
            return false;
        end = Buffer_Length;
    }
    Cut_Point = end;
    Emit_Cut_Frame(1);
    return true;
}

// ---- Repacking ------------------------------------------------------------------------

void File_Dts::On_Raw_Buffer()
{
    // Once repacking began every byte goes to the nested parser: a new buffer need not
    // start on a sync word.
    if (!Repacked_Parser) {
        if (Needs_Sync && !Synchronise_Now())
            return;
        if (!In_Sync || (Word_Is_16_Bit && Word_Is_Big_Endian))
            return;
    }
    if (Parse_Offset >= Buffer_Length)
        return;

    // The bytes of a group cut by the previous buffer come first.
    const std::uint8_t* in = Buffer + Parse_Offset;
    std::uint64_t n = Buffer_Length - Parse_Offset;
    if (!Repack_Held.empty()) {
        Repack_Input.assign(Repack_Held.begin(), Repack_Held.end());
        Repack_Input.insert(Repack_Input.end(), in, in + n);
        in = Repack_Input.data();
        n = Repack_Input.size();
    }
    const std::uint64_t group = Word_Is_16_Bit ? 2 : 8;
    const std::uint64_t groups = n / group;
    Repack_Output.resize(std::size_t(Word_Is_16_Bit ? groups * 2 : groups * 7));
    std::uint8_t* out = Repack_Output.data();
    for (std::uint64_t g = 0; g < groups; ++g) {
        const std::uint8_t* p = in + g * group;
        if (Word_Is_16_Bit) {
            out[g * 2] = p[1];
            out[g * 2 + 1] = p[0];
            continue;
        }
        // Four words of 14 data bits make 56 bits, stored big-endian in 7 bytes.
        std::uint64_t value = 0;
        for (int w = 0; w < 4; ++w) {
            const std::uint16_t word = Word_Is_Big_Endian ? std::uint16_t(p[2 * w] << 8 | p[2 * w + 1])
                                                          : std::uint16_t(p[2 * w + 1] << 8 | p[2 * w]);
            value = value << 14 | (word & 0x3FFF);
        }
        for (int i = 0; i < 7; ++i)
            out[g * 7 + i] = std::uint8_t(value >> (48 - 8 * i));
    }
    Repack_Held.assign(in + groups * group, in + n);

    if (!Repacked_Parser) {
        Repacked_Parser = std::make_unique<File_Dts>();
        Repacked_Parser->Frame_Budget = Frame_Budget;
        // Its positions are those of the converted bytes, whose size is not known.
        Feed_Start_Child(Repacked_Parser.get(), this, All_Ones);
        // The converted bytes reach the receiver once, in this parser's payload.
        Repacked_Parser->Demux_Mask = 0;
    }
    if (!Repack_Output.empty()) {
        Emit_Demux_Event(Repack_Output.size(), Repack_Output.data(), 0);
        Feed_Bytes_Child(Repacked_Parser.get(), this, Repack_Output.data(), Repack_Output.size(), true);
    }
    // The converted stream's last frame ends where the input does, though not at the
    // nested parser's idea of the input end: it populates as a last frame does.
    File_Dts& nested = *Repacked_Parser;
    if (Buffer_Ends_Input(*this) && nested.Frame_Count > 0 && !nested.Is_Populated()) {
        nested.Confirm_Format();
        nested.Populate_Streams();
    }
    if (!Is_Populated() && nested.Is_Populated()) {
        Confirm_Format();
        Populate_Streams();
    }
    if (!Is_Done() && nested.Is_Done()) {
        // The whole buffer was used, though the pass ends before it counts the offset:
        // it counts here, whatever the block the nested parser ended in.
        Bytes_Parsed = Sat_Add(Bytes_Parsed, Buffer_Length);
        Parse_Offset = 0;
        Enough_Seen();
        return;
    }

    // No element of the unconverted input is read.
    Element_Cursor = Buffer_Length - Parse_Offset;
}

// ---- Elements -----------------------------------------------------------------------------

void File_Dts::Read_Element_Header()
{
    if (!Element_Holds(*this, 4))
        return;
    if (Be32_At(At_Cursor()) == Substream_Sync)
        Read_Substream_Header();
    else
        Read_Core_Header();
}

void File_Dts::Count_Frame(bool core, std::uint64_t total)
{
    if (!core && Core_Seen)
        return; // the substream of a core frame already counted
    if (Frame_Count == 0)
        First_Show_Time = Frame_Info.Show_Time;
    ++Frame_Count;
    ++Frame_Count_This_Block;
    double ns = 0;
    const std::uint32_t rate = Sampling_Frequency_Code < 16 ? DtsSamplingRate_Table[Sampling_Frequency_Code] : 0;
    if (core && rate != 0)
        // A core frame holds NBLKS + 1 blocks of 32 samples (ETSI TS 102 114 5.3.1): its
        // size need not match the nominal rate of RATE (1024-byte frames at code 15,
        // whose rate is that of 1006-byte frames).
        ns = double(Core_Blocks) * 32 / rate * 1000000000.0;
    else if (!core && Bit_Rate_Code < 29 && Profile != "Express")
        ns = double(total) * 8 / DtsBitRate_Table[Bit_Rate_Code] * 1000000000.0;
    if (ns > 0) {
        const std::uint64_t duration = Round_Half_Up(ns);
        Last_Frame_Duration = duration;
        Advance_Frame_Times(*this, duration);
    }
}

void File_Dts::Read_Element_Body()
{
    const std::uint64_t total = Sat_Add(Header_Length, Element_Length);
    const bool core = Element_Id == 0;
    const bool last = Input_Size != All_Ones && Sat_Add(Input_Position(), Element_Length) == Input_Size;
    if (core) {
        if (First_Core_Frame_Size == 0)
            First_Core_Frame_Size = Core_Frame_Size;
        else if (Core_Frame_Size != First_Core_Frame_Size)
            Core_Sizes_Vary = true;
    } else {
        Substream_Seen = true;
    }
    if (core ? total < Core_Frame_Size : total < Hd_Frame_Size) {
        // A frame cut by the end of the input still counts: a short stream is
        // described from the frames before it.
        Pass_Bytes(Element_Length);
        if (!last)
            return;
        Frame_Budget = Frame_Count;
        Count_Frame(core, total);
        ++Cut_Frames;
        if (core)
            Core_Seen = true; // its header was read whole
        Populate_When_Budget_Met();
        return;
    }
    if (last)
        Frame_Budget = Frame_Count; // the last frame always populates
    Count_Frame(core, total);

    if (Is_Populated()) {
        Pass_Bytes(Element_Length);
        return;
    }
    if (Element_Id == 0)
        Read_Core_Frame();
    else if (Element_Id == 1)
        Read_Substream();
    else
        Pass_Bytes(Element_Length);
}

void File_Dts::Populate_When_Budget_Met()
{
    if (!Current_Element_Is_Sound() || Count_Items(Stream_Audio) > 0 || Frame_Count < Frame_Budget)
        return;
    Confirm_Format();
    Populate_Streams();
    if (!Is_Child && Parse_Speed < 1.0f)
        Enough_Seen();
}

// ---- Conclusion ---------------------------------------------------------------------------

void File_Dts::On_Conclude()
{
    if (Repacked_Parser) {
        File_Dts& nested = *Repacked_Parser;
        nested.Enough_Seen();
        if (Count_Items(Stream_Audio) > 0 && nested.Count_Items(Stream_Audio) > 0) {
            Absorb_Parser_Stream(0, &nested, Stream_Audio, 0);
            Put_Field(Stream_Audio, 0, I(Field_Audio::MuxingMode), Word_Is_Big_Endian ? u"BE" : u"LE");
            Put_Field(Stream_Audio, 0, I(Field_Audio::MuxingMode), Word_Is_16_Bit ? u"16" : u"14");
        }
        return;
    }
    if (Count_Items(Stream_Audio) == 0 || Conclude_From_Input_Size())
        return;
    const std::uint64_t first = First_Show_Time;
    const std::uint64_t last = Frame_Info.Show_Time;
    if (first == All_Ones || last == All_Ones || last <= first)
        return;
    const std::uint64_t elapsed = last - first;
    Put_Field_U64(Stream_Audio, 0, I(Field_Audio::Duration), Round_Half_Up(double(elapsed) / 1000000.0));
    // Frames of (NBLKS + 1) x 32 samples: the count follows from the duration computed
    // for each frame, not from a fixed frame length.
    if (Last_Frame_Duration != 0)
        Put_Field_U64(Stream_Audio, 0, I(Field_Audio::FrameCount),
                      Round_Half_Up(double(elapsed) / double(Last_Frame_Duration)));
}

bool File_Dts::Conclude_From_Input_Size()
{
    // Core frames of one size without a substream: as many frames as the input holds,
    // or those counted when the parse went to its end.
    const std::uint32_t rate = Sampling_Frequency_Code < 16 ? DtsSamplingRate_Table[Sampling_Frequency_Code] : 0;
    if (Is_Child || Substream_Seen || Core_Sizes_Vary || First_Core_Frame_Size == 0 || Core_Blocks == 0
        || rate == 0 || Input_Size == All_Ones || First_Sync_Position == All_Ones)
        return false;
    const std::uint64_t available = Sat_Sub(Input_Size, First_Sync_Position);
    const std::uint64_t frames = Input_End_Parsed ? Sat_Sub(Frame_Count, Cut_Frames) : available / First_Core_Frame_Size;
    if (frames == 0)
        return false;
    const std::uint64_t samples = frames * Core_Blocks * 32;
    Put_Field_U64(Stream_Audio, 0, I(Field_Audio::StreamSize), std::min(available, frames * First_Core_Frame_Size));
    Put_Field_U64(Stream_Audio, 0, I(Field_Audio::FrameCount), frames);
    Put_Field_U64(Stream_Audio, 0, I(Field_Audio::SamplingCount), samples);
    Put_Field_F64(Stream_Audio, 0, I(Field_Audio::Duration), double(samples) * 1000.0 / rate, 0);
    return true;
}

} // namespace QuorvintaLib
