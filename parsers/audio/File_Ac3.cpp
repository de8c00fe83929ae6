// File_Ac3: construction, the file-header guard, synchronisation with the frame test in
// both byte orders, element dispatch with the two substream timings, the accounting
// shared by frames and access units, seeking, demux cutting and the conclusion.
#include "parsers/audio/File_Ac3.h"
#include "parsers/audio/Audio_Frame_Steps.h"

#include <algorithm>

#include "config/Field_Index.h"
#include "framework/Sync_Search.h"
#include "parsers/audio/Ac3_Tables.h"

namespace QuorvintaLib {

namespace {

constexpr std::int32_t I(std::size_t field) { return std::int32_t(field); }

bool Is_Sync(const std::uint8_t* b) { return b[0] == 0x0B && b[1] == 0x77; }
bool Is_Swapped_Sync(const std::uint8_t* b) { return b[0] == 0x77 && b[1] == 0x0B; }
bool Either_Sync(const std::uint8_t* b) { return Is_Sync(b) || Is_Swapped_Sync(b); }
// The major sync of an MLP or TrueHD access unit, 4 bytes in (8 bytes at hand).
bool Major_Sync(const std::uint8_t* b) { return b[4] == 0xF8 && b[5] == 0x72 && b[6] == 0x6F && (b[7] & 0xFE) == 0xBA; }
// Where a frame or an access unit may begin (8 bytes at hand).
bool Sync_Or_Major_Sync(const std::uint8_t* b) { return Either_Sync(b) || Major_Sync(b); }
// What either sync word or a major sync begins with.
constexpr Sync_Pair Sync_Starts[] = {Exact_Pair(0x0B, 0x77), Exact_Pair(0x77, 0x0B), Exact_Pair(0xF8, 0x72, 4)};

// The word forms of SMPTE 337M (IEC 61937) bursts in which an AC-3 frame's bytes follow
// one another: the preamble words Pa and Pb, and where the payload begins after them
// (Pc and Pd in between).
struct Burst_Form {
    std::uint8_t Pa_Pb[6];
    std::uint8_t Length;
    std::uint8_t Payload_Offset;
    bool Swapped; // 16-bit little-endian words: the frame is byte-swapped too
};
constexpr Burst_Form Burst_Forms[] = {
    {{0xF8, 0x72, 0x4E, 0x1F}, 4, 8, false},             // 16-bit words, big-endian
    {{0x72, 0xF8, 0x1F, 0x4E}, 4, 8, true},              // 16-bit words, little-endian
    {{0x6F, 0x87, 0x25, 0x4E, 0x1F}, 5, 10, false},      // 20-bit words
    {{0x96, 0xF8, 0x72, 0xA5, 0x4E, 0x1F}, 6, 12, false}, // 24-bit words
};

bool Burst_Preamble_At(const std::uint8_t* b, const Burst_Form& form)
{
    return std::equal(form.Pa_Pb, form.Pa_Pb + form.Length, b);
}

// Frame size of the AC-3/E-AC-3 header at b (big-endian bytes 2 to 5 given apart so
// that both byte orders share it); 0 when the header gives none.
std::uint64_t Size_Of_Header(std::uint8_t b2, std::uint8_t b3, std::uint8_t b4, std::uint8_t b5)
{
    const std::uint8_t bsid = b5 >> 3;
    if (bsid <= 8)
        return Ac3_Frame_Size_Bytes(b4 >> 6, b4 & 63);
    if (bsid >= 11 && bsid <= 16)
        return ((std::uint64_t(b2 & 7) << 8 | b3) + 1) * 2;
    return 0;
}

// Nanoseconds of the AC-3/E-AC-3 frame whose big-endian header is at b.
std::uint64_t Duration_Of_Header(const std::uint8_t* b)
{
    const std::uint8_t bsid = b[5] >> 3;
    const std::uint8_t fscod = b[4] >> 6;
    std::uint32_t rate = Ac3_Sampling_Rate_Table[fscod];
    std::uint32_t blocks = 6;
    if (bsid > 10) {
        const std::uint8_t code = (b[4] >> 4) & 3;
        if (fscod == 3)
            rate = Eac3_Half_Sampling_Rate_Table[code];
        else
            blocks = code == 3 ? 6 : code + 1u;
    }
    return rate ? std::uint64_t(256) * blocks * 1000000000 / rate : 32000000;
}

} // namespace

File_Ac3::File_Ac3()
{
    Parser_Name = u"Ac3";
    Needs_Sync = true;
    Scan_Limit = 32768;
    Give_Up_Limit = 1048576;
    Takes_Container_Times = 1;
    Is_Elementary = true;
    Level_Source_Ids[0] = 0xA1;
    Level_Id_Digits[0] = 0;
    Frame_Number = 0;
    // The parse speed was read under the global lock when the framework part was built.
    Frame_Budget = Parse_Speed >= 0.3f ? 32 : 2;
}

File_Ac3::~File_Ac3() = default;

std::uint32_t File_Ac3::Frame_Sampling_Rate() const
{
    if (Bsid > 10 && Bsid != 255 && Fscod == 3)
        return Eac3_Half_Sampling_Rate_Table[Fscod2 & 3];
    return Ac3_Sampling_Rate_Table[Fscod & 3];
}

std::uint32_t File_Ac3::Samples_Per_Frame() const
{
    if (Bsid <= 8 || Bsid == 255)
        return 1536;
    return 256u * (Numblkscod == 3 ? 6u : Numblkscod + 1u);
}

// ---- Frame test ------------------------------------------------------------------------

std::uint64_t File_Ac3::Frame_Size_At(const std::uint8_t* b)
{
    Bsid = b[5] >> 3;
    if (b[5] > 71) {
        if (b[5] >= 88 && b[5] <= 135) {
            Frmsiz = std::uint16_t((b[2] & 7) << 8 | b[3]);
            return (std::uint64_t(Frmsiz) + 1) * 2;
        }
        return 65535; // bsid 9 and 10
    }
    Fscod = b[4] >> 6;
    Frmsizecod = b[4] & 63;
    ++Fscod_Counts[Fscod];
    ++Frmsizecod_Counts[Frmsizecod];
    return Ac3_Frame_Size_Bytes(Fscod, Frmsizecod);
}

bool File_Ac3::Frame_Crc_Ok(const std::uint8_t* f, std::uint64_t n, bool ac3)
{
    if (n < 6)
        return false;
    std::uint16_t crc = 0;
    std::uint64_t at = 2;
    // crc1 of AC-3 covers the first five eighths of the frame.
    const std::uint64_t first_end = 2 * (n / 16 + n / 4);
    if (ac3 && first_end > at && first_end <= n - 3) {
        crc = Ac3_Crc16(0, f + at, std::size_t(first_end - at));
        if (crc != 0)
            return false;
        at = first_end;
    }
    crc = Ac3_Crc16(crc, f + at, std::size_t(n - 3 - at));
    if (f[n - 3] & 1) {
        // crcrsv set: the CRC was computed with the two bytes before the last inverted.
        const std::uint8_t inverted[2] = {std::uint8_t(~f[n - 3]), std::uint8_t(~f[n - 2])};
        crc = Ac3_Crc16(crc, inverted, 2);
        crc = Ac3_Crc16(crc, f + n - 1, 1);
    } else {
        crc = Ac3_Crc16(crc, f + n - 3, 3);
    }
    return crc == 0;
}

bool File_Ac3::Test_Frame_At_Offset(std::uint64_t offset)
{
    if (Swapped_Size != 0 && Swapped_Position == Sat_Add(Buffer_Start, offset))
        return true;
    if (offset > Buffer_Length)
        return false;
    const std::uint8_t* b = Buffer + offset;
    const std::uint64_t available = Buffer_Length - offset;
    const bool at_end = Buffer_Ends_Input(*this);
    if (available < 6) {
        In_Sync = false;
        return at_end;
    }
    if (Is_Sync(b)) {
        const std::uint64_t size = Size_Of_Header(b[2], b[3], b[4], b[5]);
        if (size >= 6) {
            if (available < size) {
                if (!at_end)
                    return false;
            } else if (Frame_Crc_Ok(b, size, (b[5] >> 3) <= 8)) {
                In_Sync = true;
                return true;
            }
        }
    } else if (Is_Swapped_Sync(b)) {
        const std::uint64_t size = Size_Of_Header(b[3], b[2], b[5], b[4]);
        if (size >= 6) {
            if (available < size) {
                if (!at_end)
                    return false;
            } else {
                // One buffer, grown to the largest frame met, serves every frame.
                if (Swapped_Frame.size() < size)
                    Swapped_Frame.resize(std::size_t(size));
                for (std::uint64_t i = 0; i + 1 < size; i += 2) {
                    Swapped_Frame[std::size_t(i)] = b[i + 1];
                    Swapped_Frame[std::size_t(i + 1)] = b[i];
                }
                if (Frame_Crc_Ok(Swapped_Frame.data(), size, (b[4] >> 3) <= 8)) {
                    Big_Endian = false;
                    Swapped_Size = size;
                    Swapped_Position = Sat_Add(Buffer_Start, offset);
                    In_Sync = true;
                    return true;
                }
            }
        }
    }
    if (TrueHD_Seen
        || (available >= 8 && Major_Sync(b))) {
        TrueHD_Present = true;
        In_Sync = true;
        return true;
    }
    In_Sync = false;
    return available >= 8 || at_end;
}

// ---- File header and synchronisation -------------------------------------------------

bool File_Ac3::Check_File_Header()
{
    if (Config_Box_Mode())
        return true;
    if (Parse_Offset > Buffer_Length || Buffer_Length - Parse_Offset < 4)
        return false;
    // A foreign container at the start ends the parse, unrecognised.
    return Refuse_Foreign_Containers();
}

bool File_Ac3::Find_Sync_Point()
{
    if (Config_Box_Mode())
        return true;
    // Until a frame is counted, the 16 bytes before the position stay in the buffer: they
    // may be the time stamp of the frame found there.
    const auto keep_time_stamp = [this] {
        if (Frame_Count == 0)
            Parse_Offset = Parse_Offset >= 16 ? Parse_Offset - 16 : 0;
    };
    // A point handed out before and lost in its check (a frame whose CRC fails behind a
    // time stamp, say) would be found again, and the check lose it again, for ever: the
    // search resumes after it, and never steps back onto it for a time stamp.
    const std::uint64_t floor = Sync_Given_At != All_Ones && Sync_Given_At >= Buffer_Start
                                    ? Sat_Add(Sync_Given_At - Buffer_Start, 1)
                                    : 0;
    if (Parse_Offset < floor)
        Parse_Offset = floor;
    while (Parse_Offset <= Buffer_Length && Buffer_Length - Parse_Offset >= 8) {
        // Most bytes of a search begin nothing: passed as the whole test would pass them.
        if (!TrueHD_Seen) {
            const std::uint64_t next = Find_Sync_If(Buffer, Parse_Offset, Buffer_Length - 7, Sync_Starts, Sync_Or_Major_Sync);
            if (next != Parse_Offset) {
                In_Sync = false;
                Parse_Offset = next;
                continue;
            }
        }
        if (!Test_Frame_At_Offset(Parse_Offset)) {
            keep_time_stamp();
            return false;
        }
        if (In_Sync)
            break;
        ++Parse_Offset;
    }
    if (!In_Sync) {
        if (Frame_Count == 0) {
            keep_time_stamp();
            return false;
        }
        // Drop the tail bytes that cannot begin a frame.
        const auto left = [this] { return Parse_Offset < Buffer_Length ? Buffer_Length - Parse_Offset : 0; };
        const auto at = [this](std::uint64_t i) { return Buffer[Parse_Offset + i]; };
        const auto sync_starts = [&] { return Either_Sync(Buffer + Parse_Offset); };
        if (left() == 7 && !(at(4) == 0xF8 && at(5) == 0x72 && at(6) == 0x6F) && !sync_starts())
            ++Parse_Offset;
        if (left() == 6 && !(at(4) == 0xF8 && at(5) == 0x72) && !sync_starts())
            ++Parse_Offset;
        if (left() == 5 && at(4) != 0xF8 && !sync_starts())
            ++Parse_Offset;
        for (std::uint64_t n = 4; n >= 2; --n)
            if (left() == n && !sync_starts())
                ++Parse_Offset;
        if (left() == 1 && at(0) != 0x0B && at(0) != 0x77)
            ++Parse_Offset;
        return false;
    }
    if (!Burst_Frame_Decided()) {
        // The frame is tested again with more bytes: its swapped copy is not kept.
        Free_Swapped();
        keep_time_stamp();
        return false;
    }
    // Time stamps precede AC-3 frames only: before an access unit, 16 bytes of the unit
    // before it could match, and going back to them would meet the same unit again.
    if (Parse_Offset >= 16 && Parse_Offset - 16 >= floor && Is_Sync(Buffer + Parse_Offset)
        && Time_Stamp_Detected(Buffer + Parse_Offset - 16)) {
        Time_Stamp_Mode = true;
        Parse_Offset -= 16;
        if (Frame_Budget < 10000)
            Frame_Budget = 10000;
    }
    Sync_Given_At = Input_Position();
    Confirm_Format();
    return true;
}

// A top parser's first frame right after a burst preamble is the payload of an IEC 61937
// burst, which the AES3 parser describes once it has seen the next burst's preamble. The
// frame is taken only when the buffer also holds the next burst's preamble and the sync
// word after it, or when the input ends before one: so the AES3 parser, earlier among
// the candidates, always decides first, whatever blocks the input comes in, and a file of
// bursts it refuses is still read here.
bool File_Ac3::Burst_Frame_Decided()
{
    const std::uint64_t at = Parse_Offset;
    if (Is_Recognised() || Is_Child || Frame_Count != 0 || at > Buffer_Length || Buffer_Length - at < 6)
        return true;
    const std::uint8_t* b = Buffer + at;
    const bool swapped = Is_Swapped_Sync(b);
    if (!swapped && !Is_Sync(b))
        return true; // a TrueHD access unit
    const Burst_Form* form = nullptr;
    for (const Burst_Form& f : Burst_Forms)
        if (f.Swapped == swapped && at >= f.Payload_Offset && Burst_Preamble_At(b - f.Payload_Offset, f))
            form = &f;
    if (!form)
        return true;
    const std::uint64_t size = swapped ? Size_Of_Header(b[3], b[2], b[5], b[4]) : Size_Of_Header(b[2], b[3], b[4], b[5]);
    std::uint64_t p = Sat_Add(at, size);
    if (Burst_Search_Position != All_Ones && Burst_Search_Position >= Buffer_Start)
        p = std::max(p, Burst_Search_Position - Buffer_Start);
    const std::uint64_t needed = form->Payload_Offset + 2u;
    for (; p <= Buffer_Length && Buffer_Length - p >= needed; ++p) {
        const std::uint8_t* next = Buffer + p;
        if (Burst_Preamble_At(next, *form)
            && (swapped ? Is_Swapped_Sync(next + form->Payload_Offset) : Is_Sync(next + form->Payload_Offset)))
            return true;
    }
    Burst_Search_Position = Sat_Add(Buffer_Start, p);
    return Buffer_Ends_Input(*this);
}

bool File_Ac3::Verify_Sync_Point()
{
    if (Config_Box_Mode())
        return true;
    const std::uint64_t need = Time_Stamp_Mode ? 22 : 6;
    if (Parse_Offset > Buffer_Length || Buffer_Length - Parse_Offset < need)
        return false;
    bool further = false;
    if (Time_Stamp_Mode && !Time_Stamp_Just_Read) {
        if (Time_Stamp_Continues(Buffer + Parse_Offset))
            further = true;
        else
            Time_Stamp_Mode = false;
    }
    if (!Test_Frame_At_Offset(Parse_Offset + (further ? 16 : 0)))
        return false;
    if (In_Sync && further)
        Time_Stamp_Pending = true;
    return true;
}

void File_Ac3::On_First_Sync()
{
    Last_Show_Time = 0;
    if (Frame_Info.Decode_Time == All_Ones)
        Frame_Info.Decode_Time = 0;
    if (Frame_Info.Show_Time == All_Ones)
        Frame_Info.Show_Time = 0;
    First_Decode_Time = Frame_Info.Decode_Time;
    if (Frame_Number == All_Ones)
        Frame_Number = 0;
    for (Substream_Timing* timing : {&Ac3_Timing, &TrueHD_Timing}) {
        timing->Times = Frame_Info;
        timing->Frame_Number = Frame_Number;
    }
}

void File_Ac3::On_Position_Reset()
{
    for (Substream_Timing* timing : {&Ac3_Timing, &TrueHD_Timing}) {
        timing->Times = Frame_Info;
        timing->Frame_Number = Frame_Number;
    }
    Free_Swapped();
    Burst_Search_Position = All_Ones;
    Sync_Given_At = All_Ones;
    if (Input_Position() == 0)
        On_First_Sync();
}

int File_Ac3::Serve_Seek_Request(std::uint64_t method, std::uint64_t value, std::uint64_t)
{
    // Without an index only the start can be found again: every other request is
    // refused rather than answered as done while reading restarts at offset 0.
    if (!Is_Seek_To_Start(method, value))
        return -1;
    Restart_At_Start(*this);
    // The position reset emptied the times and the frame number: the first frame is
    // timed and numbered again as when it was first found, wherever the parse had got to
    // (the reset sees the position it leaves, not offset 0).
    On_First_Sync();
    return 1;
}

void File_Ac3::On_Raw_Buffer()
{
    if (Dac3_Mode) {
        Read_Dac3();
        return;
    }
    if (Dec3_Mode) {
        Read_Dec3();
        return;
    }
    if (!Is_Child)
        return;
    // The container's times for this block.
    for (Substream_Timing* timing : {&Ac3_Timing, &TrueHD_Timing}) {
        timing->Times = Frame_Info;
        timing->Frames_In_Block = 0;
    }
}

// ---- Elements -----------------------------------------------------------------------------

void File_Ac3::Read_Element_Header()
{
    Sync_Given_At = All_Ones;
    if (Time_Stamp_Pending) {
        Set_Element_Total_Size(16);
        Set_Element_Id(2);
        return;
    }
    Time_Stamp_Just_Read = false;
    const bool swapped = Swapped_Held();
    const std::uint8_t* b = swapped ? Swapped_Frame.data() : Buffer + Parse_Offset;
    const std::uint64_t available = swapped ? Swapped_Size : Element_Length;
    if (available >= 6 && Is_Sync(b) && ((b[5] >> 3) <= 8 || ((b[5] >> 3) >= 11 && (b[5] >> 3) <= 16))) {
        Set_Element_Total_Size(Frame_Size_At(b));
        Set_Element_Id(0);
        return;
    }
    if (!Element_Holds(*this, 4))
        return;
    std::uint16_t length;
    Take_U16_BE(length); // check nibble, access_unit_length
    Pass_Bytes(2);       // input_timing
    length &= 0x0FFF;
    if (length < 2) {
        In_Sync = false;
        Set_Element_Total_Size(4);
        Set_Element_Id(3); // nothing to read
        return;
    }
    Set_Element_Total_Size(std::uint64_t(length) * 2);
    Set_Element_Id(1);
}

File_Ac3::Saved_Buffer File_Ac3::Use_Swapped_Buffer()
{
    const Saved_Buffer saved{Buffer, Buffer_Start, Parse_Offset, Buffer_Length};
    Buffer_Start = Input_Position();
    Buffer = Swapped_Frame.data();
    Parse_Offset = 0;
    Buffer_Length = std::min(Swapped_Size, Sat_Add(Element_Length, Element_Cursor));
    return saved;
}

void File_Ac3::Restore_Buffer(const Saved_Buffer& saved)
{
    Buffer = saved.Buffer;
    Buffer_Start = saved.Start;
    Parse_Offset = saved.Offset;
    Buffer_Length = saved.Length;
}

void File_Ac3::Load_Timing(const Substream_Timing& timing)
{
    const std::uint64_t span = Frame_Info.Span_End; // a buffer offset: the current one holds
    Frame_Info = timing.Times;
    Frame_Info.Span_End = span;
    Frame_Count = timing.Frames_Parsed;
    Frame_Count_This_Block = timing.Frames_In_Block;
    Frame_Number = timing.Frame_Number;
}

void File_Ac3::Save_Timing(Substream_Timing& timing) const
{
    timing.Times = Frame_Info;
    timing.Frames_Parsed = Frame_Count;
    timing.Frames_In_Block = Frame_Count_This_Block;
    timing.Frame_Number = Frame_Number;
}

void File_Ac3::Read_Element_Body()
{
    const bool swapped = Swapped_Held() && Element_Id == 0;
    Saved_Buffer saved{};
    if (swapped)
        saved = Use_Swapped_Buffer();
    switch (Element_Id) {
    case 0:
        Load_Timing(Ac3_Timing);
        Read_Syncframe();
        Save_Timing(Ac3_Timing);
        break;
    case 1:
        Load_Timing(TrueHD_Timing);
        Read_TrueHD_Access_Unit();
        Save_Timing(TrueHD_Timing);
        break;
    case 2:
        Read_Time_Stamp();
        break;
    default:
        Pass_Whole_Element();
        break;
    }
    if (swapped)
        Restore_Buffer(saved);
    Free_Swapped();
}

void File_Ac3::Count_Frame(std::uint64_t duration)
{
    Count_Audio_Frame(*this);
    Last_Frame_Duration = duration;
    Advance_Frame_Times(*this, duration);
}

void File_Ac3::Populate_After(std::uint64_t frames)
{
    if (Is_Populated() || Frame_Count < frames)
        return;
    Populate_Streams();
    if (!Is_Child && Parse_Speed < 1.0f)
        Enough_Seen();
}

// ---- Stream description -------------------------------------------------------------------

void File_Ac3::On_Populate_Streams()
{
    if (TrueHD_Seen)
        Write_TrueHD_Fields();
    if (Bsid <= 8)
        Write_Ac3_Fields();
    else if (Bsid >= 9 && Bsid <= 16)
        Write_Eac3_Fields();
    if (TrueHD_Seen)
        Write_Core_Bit_Rate();
    if (Ac3_Seen) {
        Write_Order_And_Surround_Fields();
        Write_First_Level_Fields();
    }
    Write_Delay_Fields();
}

// ---- Demux cutting --------------------------------------------------------------------------

bool File_Ac3::Cut_Demux_Frame()
{
    const std::uint64_t at = Sat_Add(Parse_Offset, Time_Stamp_Mode ? 16 : 0);
    if (at > Buffer_Length)
        return false;
    const bool swapped = Swapped_Size != 0 && Swapped_Position == Sat_Add(Buffer_Start, at);
    if (!TrueHD_Present && Ac3_Timing.Frames_Parsed == 0 && !swapped) {
        // The first frame is cut once the next one is in the buffer: meeting it tells
        // whether TrueHD access units follow the AC-3 frames.
        bool found = false;
        for (std::uint64_t p = at + 1; p + 8 <= Buffer_Length && !found; ++p) {
            // Most bytes begin nothing: passed as the whole test would pass them.
            if (!TrueHD_Seen) {
                p = Find_Sync_If(Buffer, p, Buffer_Length - 7, Sync_Starts, Sync_Or_Major_Sync);
                if (p + 8 > Buffer_Length)
                    break;
            }
            if (!Test_Frame_At_Offset(p))
                break;
            found = In_Sync;
        }
        In_Sync = true;
        if (!found && !Buffer_Ends_Input(*this))
            return false;
    }
    const std::uint8_t* b = swapped ? Swapped_Frame.data() : Buffer + at;
    const std::uint64_t available = swapped ? Swapped_Size : Buffer_Length - at;
    if (available < 6)
        return Buffer_Ends_Input(*this);
    std::uint64_t end;
    if (Is_Sync(b)) {
        Load_Timing(Ac3_Timing);
        Frame_Info.Frame_Duration = Duration_Of_Header(b);
        end = Sat_Add(at, Size_Of_Header(b[2], b[3], b[4], b[5]));
        if (TrueHD_Present) {
            // The AC-3 frame goes out with the access unit after it.
            if (end + 2 > Buffer_Length)
                return Buffer_Ends_Input(*this) ? (Cut_Point = Buffer_Length, Emit_Cut_Frame(1), true) : false;
            const std::uint8_t* next = Buffer + end;
            if (!Either_Sync(next))
                end = Sat_Add(end, std::uint64_t((next[0] & 0x0F) << 8 | next[1]) * 2);
        }
    } else {
        Load_Timing(TrueHD_Timing);
        end = Sat_Add(at, std::uint64_t((b[0] & 0x0F) << 8 | b[1]) * 2);
    }
    if (end > Buffer_Length && !Buffer_Ends_Input(*this))
        return false;
    Cut_Point = std::min(end, Buffer_Length);
    Emit_Cut_Frame(1);
    return true;
}

// ---- Conclusion ---------------------------------------------------------------------------

void File_Ac3::On_Conclude()
{
    Write_Level_Statistics();
    if (Count_Items(Stream_Audio) == 0)
        return;

    if (Is_Child) {
        const std::uint64_t first = First_Show_Time;
        const std::uint64_t last = Frame_Info.Show_Time;
        if (first == All_Ones || last == All_Ones || last <= first)
            return;
        const double elapsed = double(last - first);
        Put_Field_U64(Stream_Audio, 0, I(Field_Audio::Duration), Round_Half_Up(elapsed / 1000000.0));
        // Frames last what their sampling rate and block count give, not 32 ms at every rate.
        const double frame = Last_Frame_Duration ? double(Last_Frame_Duration) : 32000000.0;
        Put_Field_U64(Stream_Audio, 0, I(Field_Audio::FrameCount), Round_Half_Up(elapsed / frame));
        return;
    }

    if (First_Sync_Position == All_Ones)
        return;
    std::uint64_t frame_count = 0;
    std::uint64_t stream_size = 0;
    if (Parse_Speed == 1.0f) {
        std::uint64_t reached = Sat_Add(Input_Position(), Element_Length);
        if (Input_Size != All_Ones)
            reached = std::min(reached, Input_Size);
        stream_size = Sat_Sub(reached, First_Sync_Position);
        frame_count = Frame_Count;
    } else {
        if (Bsid > 8 || Fscod_Counts.size() != 1 || Frmsizecod_Counts.empty()
            || TrueHD_Timing.Frames_Parsed != 0 || Input_Size == All_Ones)
            return;
        const std::uint8_t fscod = Fscod_Counts.begin()->first;
        const std::uint8_t frmsizecod = Frmsizecod_Counts.begin()->first;
        // At 44.1 kHz the frames of one rate alternate between two sizes, frmsizecod 2k
        // and 2k + 1 (ATSC A/52 5.4.1.4): one rate, whose frames are as long as the rate
        // gives on average. The other rates have one size a rate.
        const bool one_rate = fscod == 1 ? Frmsizecod_Counts.rbegin()->first / 2u == frmsizecod / 2u
                                         : Frmsizecod_Counts.size() == 1;
        if (!one_rate)
            return;
        const std::uint64_t bytes = Sat_Sub(Input_Size, First_Sync_Position);
        if (fscod == 1) {
            const std::uint32_t kbps = frmsizecod / 2u < Ac3_Bit_Rate_Table.size() ? Ac3_Bit_Rate_Table[frmsizecod / 2u] : 0;
            double mean = double(kbps) * 1000.0 * 1536.0 / 44100.0 / 8.0;
            if (mean == 0)
                return;
            if (Time_Stamp_Mode)
                mean += 16;
            frame_count = Round_Half_Up(double(bytes) / mean);
            stream_size = std::min<std::uint64_t>(bytes, Round_Half_Up(double(frame_count) * mean));
        } else {
            std::uint64_t size = Ac3_Frame_Size_Bytes(fscod, frmsizecod);
            if (size == 0)
                return;
            if (Time_Stamp_Mode)
                size += 16;
            frame_count = bytes / size;
            stream_size = frame_count * size;
        }
    }
    Put_Field_U64(Stream_Audio, 0, I(Field_Audio::StreamSize), stream_size);
    if (frame_count == 0)
        return;
    Erase_Field(Stream_Audio, 0, I(Field_Audio::BitRate));

    const std::uint32_t hd_rate = TrueHD_Sampling_Rate(HD_Fs1);
    if (TrueHD_Timing.Frames_Parsed != 0 && hd_rate != 0) {
        const std::uint64_t units = TrueHD_Timing.Frames_Parsed;
        const std::uint64_t per_unit = hd_rate < 44100 ? 0 : hd_rate <= 48000 ? 40 : hd_rate <= 96000 ? 80
                                                                             : hd_rate <= 192000 ? 160 : 0;
        if (per_unit != 0) {
            const std::uint64_t samples = per_unit * units;
            const double duration = double(samples) / (hd_rate / 1000.0);
            Put_Field_U64(Stream_Audio, 0, I(Field_Audio::SamplingCount), samples);
            Put_Field_F64(Stream_Audio, 0, I(Field_Audio::Duration), duration, 0);
            // A duration under a millisecond (a single access unit at 192 kHz) gives no rate.
            const std::uint64_t milliseconds = std::uint64_t(duration);
            if (milliseconds != 0 && Input_Size != All_Ones)
                Put_Field_F64(Stream_Audio, 0, I(Field_Audio::BitRate),
                              double(Sat_Sub(Input_Size, First_Sync_Position)) * 8000.0 / double(milliseconds), 0);
        }
        Put_Field_U64(Stream_Audio, 0, I(Field_Audio::FrameCount), units);
    }
    if (Ac3_Seen) {
        Put_Field_U64(Stream_Audio, 0, I(Field_Audio::FrameCount), frame_count);
        const std::uint32_t rate = Frame_Sampling_Rate();
        if (rate != 0) {
            const std::uint64_t samples = frame_count * Samples_Per_Frame();
            Put_Field_U64(Stream_Audio, 0, I(Field_Audio::SamplingCount), samples);
            Put_Field_F64(Stream_Audio, 0, I(Field_Audio::Duration), double(samples) * 1000.0 / rate, 0);
            if (Bsid <= 8)
                Put_Field_U32(Stream_Audio, 0, I(Field_Audio::BitRate), Ac3_Bit_Rate_Table[Frmsizecod / 2u] * 1000u);
            else
                // E-AC-3 frames carry no frmsizecod: the rate comes from frmsiz.
                Put_Field_U64(Stream_Audio, 0, I(Field_Audio::BitRate), Eac3_Bit_Rate());
        }
    }
}

} // namespace QuorvintaLib
