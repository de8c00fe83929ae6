// File_Aes3: construction, the raw-buffer step (plain PCM, leading stuffing, the fallback
// to PCM), synchronisation on the SMPTE 337M preamble and the burst header. The burst
// payload, repacking, MXF elements and SMPTE 302M are in File_Aes3_Payload.cpp, the
// stream fields in File_Aes3_Streams.cpp, seeking in File_Aes3_Seek.cpp.
#include "parsers/audio/File_Aes3.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "framework/Sync_Search.h"
#include "parsers/audio/Audio_Frame_Steps.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint8_t Aes3_Parser_Code = 0xA5;
constexpr std::uint8_t Channel_Grouping_Parser_Code = 0xA7;

// SMPTE 337M Pa Pb (0xF872 0x4E1F for 16-bit words, 0x6F872 0x54E1F for 20-bit words,
// 0x96F872 0xA54E1F for 24-bit words) as they stand in each word form: the data bits are
// the most significant of their container in either byte order, as AES3 places them
// (and as the length code is read).
constexpr Aes3_Preamble_Form Preamble_Forms[] = {
    {4, {0xF8, 0x72, 0x4E, 0x1F}, 16, 16, 'B'},
    {4, {0x72, 0xF8, 0x1F, 0x4E}, 16, 16, 'L'},
    {5, {0x6F, 0x87, 0x25, 0x4E, 0x1F}, 20, 20, 'B'},
    {6, {0x96, 0xF8, 0x72, 0xA5, 0x4E, 0x1F}, 24, 24, 'B'},
    {6, {0x72, 0xF8, 0x96, 0x1F, 0x4E, 0xA5}, 24, 24, 'L'},
    {6, {0xF8, 0x72, 0x00, 0x4E, 0x1F, 0x00}, 24, 16, 'B'},
    {6, {0x00, 0x72, 0xF8, 0x00, 0x1F, 0x4E}, 24, 16, 'L'},
    {6, {0x6F, 0x87, 0x20, 0x54, 0xE1, 0xF0}, 24, 20, 'B'},
    {6, {0x20, 0x87, 0x6F, 0xF0, 0xE1, 0x54}, 24, 20, 'L'},
    {8, {0xF8, 0x72, 0x00, 0x00, 0x4E, 0x1F, 0x00, 0x00}, 32, 16, 'B'},
    {8, {0x00, 0x00, 0x72, 0xF8, 0x00, 0x00, 0x1F, 0x4E}, 32, 16, 'L'},
    {8, {0x6F, 0x87, 0x20, 0x00, 0x54, 0xE1, 0xF0, 0x00}, 32, 20, 'B'},
    {8, {0x00, 0x20, 0x87, 0x6F, 0x00, 0xF0, 0xE1, 0x54}, 32, 20, 'L'},
    {8, {0x96, 0xF8, 0x72, 0x00, 0xA5, 0x4E, 0x1F, 0x00}, 32, 24, 'B'},
    {8, {0x00, 0x72, 0xF8, 0x96, 0x00, 0x1F, 0x4E, 0xA5}, 32, 24, 'L'},
};

// Where Pd (the burst length in bits) stands in each word form: its bytes, most
// significant first, and the shift that drops the bits below a 20-bit value.
struct Length_Code_Place {
    char Endianness;
    std::uint8_t Container_Bits;
    std::uint8_t Stream_Bits;
    std::uint8_t Count;
    std::uint8_t Bytes[3];
    std::uint8_t Shift;
    std::uint32_t Mask;
};
constexpr Length_Code_Place Length_Code_Places[] = {
    {'B', 16, 16, 2, {6, 7}, 0, 0xFFFF},
    {'B', 20, 20, 3, {7, 8, 9}, 0, 0xFFFFF},
    {'B', 24, 16, 2, {9, 10}, 0, 0xFFFF},
    {'B', 24, 20, 3, {9, 10, 11}, 4, 0xFFFFF},
    {'B', 24, 24, 3, {9, 10, 11}, 0, 0xFFFFFF},
    {'B', 32, 16, 2, {12, 13}, 0, 0xFFFF},
    {'B', 32, 20, 3, {12, 13, 14}, 4, 0xFFFFF},
    {'B', 32, 24, 3, {12, 13, 14}, 0, 0xFFFFFF},
    {'L', 16, 16, 2, {7, 6}, 0, 0xFFFF},
    {'L', 24, 16, 2, {11, 10}, 0, 0xFFFF},
    {'L', 24, 20, 3, {11, 10, 9}, 4, 0xFFFFF},
    {'L', 24, 24, 3, {11, 10, 9}, 0, 0xFFFFFF},
    {'L', 32, 16, 2, {15, 14}, 0, 0xFFFF},
    {'L', 32, 20, 3, {15, 14, 13}, 4, 0xFFFFF},
    {'L', 32, 24, 3, {15, 14, 13}, 0, 0xFFFFFF},
};

constexpr std::uint64_t Preamble_Search_Bytes = 16;
constexpr std::uint8_t Iec61937_Eac3_Data_Type = 21;

constexpr std::size_t Form_Count = std::size(Preamble_Forms);

// The first two bytes of each form, for the search of the first burst.
constexpr std::array<Sync_Pair, Form_Count> Form_Starts = [] {
    std::array<Sync_Pair, Form_Count> pairs{};
    for (std::size_t i = 0; i < Form_Count; ++i)
        pairs[i] = Exact_Pair(Preamble_Forms[i].Bytes[0], Preamble_Forms[i].Bytes[1]);
    return pairs;
}();

// The first four bytes of each form (every form is at least that long), most significant
// first: one compare rules a form out at a position.
constexpr std::uint32_t Head_Word(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
constexpr std::array<std::uint32_t, Form_Count> Form_Heads = [] {
    std::array<std::uint32_t, Form_Count> heads{};
    for (std::size_t i = 0; i < Form_Count; ++i)
        heads[i] = Head_Word(Preamble_Forms[i].Bytes);
    return heads;
}();
// No form begins with more zero bytes than this.
constexpr std::uint64_t Most_Leading_Zeros = 2;
static_assert([] {
    for (const Aes3_Preamble_Form& form : Preamble_Forms)
        if (form.Block_Size < 4 || (form.Bytes[0] == 0 && form.Bytes[1] == 0 && form.Bytes[2] == 0))
            return false;
    return true;
}());

bool All_Zero(const std::uint8_t* p, std::uint64_t n)
{
    for (std::uint64_t i = 0; i < n; ++i)
        if (p[i] != 0)
            return false;
    return true;
}

} // namespace

File_Aes3::File_Aes3()
{
    Parser_Name = u"AES3";
    Level_Source_Ids[0] = Aes3_Parser_Code;
    Scan_Limit = 0x8000;
    Needs_Sync = true;
    Takes_Container_Times = 1;
    Is_Elementary = true;
    Frame_Info.Decode_Time = 0;
    Frame_Count = 0;
}

File_Aes3::~File_Aes3() = default;

std::uint64_t File_Aes3::Stream_Offset() const
{
    return Is_Child ? Sat_Add(Bytes_Parsed, Parse_Offset) : Input_Position();
}

bool File_Aes3::Form_Allowed(const Aes3_Preamble_Form& form) const
{
    if (Block_Align != 0 && form.Block_Size != Block_Align)
        return false;
    // Deep in a chain of nested parsers only native words are taken: a burst in
    // another form would need one more nested parser.
    if (Nesting_Depth >= Max_Nesting_Depth)
        return form.Endianness == 'B' && form.Container_Bits == form.Stream_Bits;
    return true;
}

// ---- Operations of the framework ----------------------------------------------------------

void File_Aes3::On_Input_Start()
{
    // SMPTE 302M payloads and MXF elements are whole units, read from the raw buffer;
    // there is no preamble to search for in them.
    if (From_Smpte302 || From_Mxf_Element)
        Needs_Sync = false;
}

void File_Aes3::On_Format_Confirmed() { Put_Field_Named(Stream_General, 0, "Format", u"AES3", true); }

void File_Aes3::On_First_Sync()
{
    if (Frame_Number == All_Ones)
        Frame_Number = 0;
    if (Frame_Info.Decode_Time == All_Ones)
        Frame_Info.Decode_Time = 0;
}

void File_Aes3::On_Raw_Buffer()
{
    if (Frame_Count == 0) {
        First_Show_Time = Frame_Info.Show_Time;
        // A top parser's frame is its burst period, not the size of a read block; a
        // child's is the block it is fed, not the blocks it held together.
        if (Is_Child && Held.Empty())
            Frame_Size = Element_Length;
    }

    if (Plain_Pcm) {
        Read_Plain_Pcm();
        return;
    }
    if (From_Mxf_Element) {
        Read_Mxf_Element();
        return;
    }
    if (From_Smpte302) {
        Read_Smpte302();
        return;
    }
    if (Is_Nested)
        return;

    if (!Is_Recognised() && !Burst_Found) {
        // The blocks of a container are held until a burst is found or PCM is chosen:
        // each is noted, so that as PCM it leaves as its own frame.
        if (Is_Child)
            Held.Note(*this);
        // Bytes searched in an earlier pass of this buffer are not searched again.
        const std::uint64_t start = Parse_Offset;
        const std::uint64_t done = Sat_Sub(Searched_Until, Stream_Offset());
        Parse_Offset = Sat_Add(Parse_Offset, done < Element_Length ? done : Element_Length);
        const bool found = Find_Sync_Point();
        Searched_Until = Stream_Offset();
        Parse_Offset = start;
        if (!found) {
            ++Unsynced_Buffers;
            if (Channel_Count == 1 || (Is_Child && (Element_Length > 0x8000 || Unsynced_Buffers >= 2))) {
                Switch_To_Plain_Pcm();
                return;
            }
            // A top parser waits for a burst up to its scan limit, where the search
            // refuses the format.
            if (Is_Child || (Sat_Add(Buffer_Start, Buffer_Length) < Scan_Limit && !Buffer_Ends_Input(*this)))
                Ask_More_Data();
            return;
        }
    }
    Held.Clear(); // a burst is read as bursts
    if (Frame_Count == 0)
        Skip_Leading_Stuffing();
}

void File_Aes3::Skip_Leading_Stuffing()
{
    const std::uint8_t* p = Buffer + Parse_Offset;
    const std::uint64_t n = Element_Length;
    std::uint64_t at = 0;
    if (Block_Align == 6 || Block_Align == 8) {
        const std::uint64_t zeros = Block_Align / 2;
        while (at + Block_Align <= n && All_Zero(p + at, zeros))
            at += Block_Align;
    } else if (n >= 8 && All_Zero(p, 8)) {
        while (at + 2 <= n && p[at] == 0 && p[at + 1] == 0)
            at += 2;
    }
    // Stuffing that runs to the end of the buffer is dropped; the search goes on in
    // the next block.
    Element_Cursor = at;
}

void File_Aes3::Switch_To_Plain_Pcm()
{
    Plain_Pcm = true;
    Needs_Sync = false;
    Read_Plain_Pcm();
    Confirm_Format();
    Enough_Seen();
}

void File_Aes3::Read_Plain_Pcm()
{
    // Blocks held before PCM was chosen are frames of their own when each is made of
    // whole sample frames; otherwise they go as one.
    bool by_units = Held.List().size() > 1 && Held.Bytes() <= Element_Length;
    for (const Held_Unit& unit : Held.List())
        if (Block_Align != 0 && unit.Length % Block_Align != 0)
            by_units = false;
    if (!by_units) {
        Held.Clear();
        Read_Pcm_Frame(Element_Length, nullptr);
        return;
    }
    const Held_Units held = Held;
    Held.Clear();
    for (const Held_Unit& unit : held.List()) {
        Frame_Info = unit.Times;
        Frame_Number = unit.Frame_Number;
        Read_Pcm_Frame(unit.Length, &unit);
    }
    // The times of the last block were the pending ones: spent.
    Frame_Info_Pending = QuorvintaLib::Frame_Info{};
}

void File_Aes3::Read_Pcm_Frame(std::uint64_t length, const Held_Unit* unit)
{
    std::uint64_t size = length;
    if (Block_Align != 0)
        size -= size % Block_Align;
    if (size == 0)
        return;
    const bool parent_groups = Level_Count >= 2 && Level_Source_Ids[Level_Count - 2] == Channel_Grouping_Parser_Code;
    if (Cut_Frames && (Demux_Under_Grouping || !parent_groups)) {
        Frame_Info.Show_Time = Frame_Info.Decode_Time;
        if (Sampling_Rate != 0 && Block_Align != 0)
            Frame_Info.Frame_Duration = Round_Half_Up(double(size) * 1e9 / (double(Block_Align) * double(Sampling_Rate)));
        if (unit)
            Held_Units::Emit(*this, Parse_Offset, *unit, size, false);
        else
            Emit_Demux_Event(size, Buffer + Parse_Offset, 0);
    }
    Pass_Bytes(size);
    Count_Audio_Frame(*this);
    if (Frame_Info.Frame_Duration != All_Ones)
        Advance_Frame_Times(*this, Frame_Info.Frame_Duration);
}

bool File_Aes3::Find_Sync_Point()
{
    if (Plain_Pcm || From_Mxf_Element || From_Smpte302)
        return false;
    while (Parse_Offset + Preamble_Search_Bytes <= Buffer_Length) {
        // Before the first burst every position is a candidate: on to the next one that
        // opens with the first two bytes of a form.
        if (Block_Align == 0) {
            Parse_Offset = Find_Sync_Pair(Buffer, Parse_Offset, Buffer_Length - Preamble_Search_Bytes + 1, Form_Starts);
            if (Parse_Offset + Preamble_Search_Bytes > Buffer_Length)
                break;
        }
        const std::uint8_t* p = Buffer + Parse_Offset;
        const std::uint32_t head = Head_Word(p);
        if (Block_Align == 0 && head == 0) {
            // Within zeros no form begins: on to the last positions before the next
            // other byte, or to where the search would have ended.
            const std::uint64_t other = First_Other_Than(Buffer, Parse_Offset + 4, Buffer_Length, 0);
            Parse_Offset = std::min(other - Most_Leading_Zeros, Buffer_Length - Preamble_Search_Bytes + 1);
            continue;
        }
        const std::uint64_t offset = Stream_Offset();
        for (std::size_t i = 0; i < Form_Count; ++i) {
            const Aes3_Preamble_Form& form = Preamble_Forms[i];
            // The first bytes rule out nearly every form at nearly every position.
            if (head != Form_Heads[i] || !Form_Allowed(form) || offset % form.Block_Size != 0
                || std::memcmp(p, form.Bytes, form.Block_Size) != 0)
                continue;
            Form = &form;
            Block_Align = form.Block_Size;
            Container_Bits = form.Container_Bits;
            Stream_Bits = form.Stream_Bits;
            Endianness = form.Endianness;
            Burst_Found = true;
            return true;
        }
        Parse_Offset += Block_Align != 0 ? Block_Align - offset % Block_Align : 1;
    }
    return false;
}

bool File_Aes3::Verify_Sync_Point()
{
    if (!Form) {
        In_Sync = false;
        return true;
    }
    if (!Is_Nested) {
        const std::uint64_t misaligned = Stream_Offset() % Block_Align;
        if (misaligned != 0) {
            const std::uint64_t pad = Block_Align - misaligned;
            if (Parse_Offset + pad > Buffer_Length)
                return false;
            if (!All_Zero(Buffer + Parse_Offset, pad)) {
                In_Sync = false;
                return true;
            }
            Parse_Offset += pad;
        }
        // Whole blocks of stuffing, in every word form (20-bit words too, so that the
        // burst period is measured from burst to burst).
        while (Parse_Offset + Block_Align <= Buffer_Length && All_Zero(Buffer + Parse_Offset, Block_Align))
                Parse_Offset += Block_Align;
        if (Parse_Offset + Block_Align > Buffer_Length)
            return false;
    }
    if (Frame_Count > 0 && Burst_Period == All_Ones && First_Burst_Offset != All_Ones) {
        Burst_Period = Sat_Sub(Stream_Offset(), First_Burst_Offset);
        if (!Is_Child && Burst_Period != 0)
            Frame_Size = Burst_Period;
    }
    if (Parse_Offset + Preamble_Search_Bytes > Buffer_Length)
        return false;
    if (std::memcmp(Buffer + Parse_Offset, Form->Bytes, Form->Block_Size) != 0)
        In_Sync = false;
    return true;
}

std::uint64_t File_Aes3::Burst_Length_Code() const
{
    const std::uint8_t* p = Buffer + Parse_Offset;
    for (const Length_Code_Place& place : Length_Code_Places) {
        if (place.Endianness != Endianness || place.Container_Bits != Container_Bits || place.Stream_Bits != Stream_Bits)
            continue;
        // Pc stands one word before Pd: its data type tells the unit of Pd.
        const auto word_at = [&](unsigned back, unsigned extra_shift) {
            std::uint64_t value = 0;
            for (std::uint8_t i = 0; i < place.Count; ++i)
                value = value << 8 | p[place.Bytes[i] - back];
            return (value >> (place.Shift + extra_shift)) & place.Mask;
        };
        const std::uint64_t length = word_at(0, 0);
        // Two 20-bit words share the bytes 5 to 9: Pc is the upper 20 bits of 5 to 7.
        const std::uint64_t pc = Container_Bits == 20 ? word_at(2, 4) : word_at(Container_Bits / 8, 0);
        // IEC 61937-3 counts the E-AC-3 burst (data type 21) in bytes.
        const std::uint8_t data_type = std::uint8_t(pc >> (Stream_Bits - 16) & 0x1F);
        return data_type == Iec61937_Eac3_Data_Type ? length * 8 : length;
    }
    return 0;
}

bool File_Aes3::Next_Burst_Matches(std::uint64_t burst_size)
{
    // From the end of this burst over the stuffing to the block where the next one
    // starts: it must begin as this one does.
    if (Sat_Add(burst_size, Block_Align) > Element_Length) {
        Ask_More_Data();
        return false;
    }
    std::uint64_t at = burst_size;
    const std::uint64_t burst = Stream_Offset();
    if (Stuffing_Burst == burst && Stuffing_Burst_Size == burst_size && Stuffing_Reached > at
        && Stuffing_Reached <= Element_Length)
        at = Stuffing_Reached;
    while (at < Element_Length && Buffer[Parse_Offset + at] == 0)
        ++at;
    Stuffing_Burst = burst;
    Stuffing_Burst_Size = burst_size;
    Stuffing_Reached = at;
    at -= at % Block_Align; // a preamble may begin with zero bytes
    if (Sat_Add(at, Block_Align) > Element_Length) {
        Ask_More_Data();
        return false;
    }
    if (std::memcmp(Buffer + Parse_Offset + at, Buffer + Parse_Offset, Block_Align) != 0) {
        Distrust_Current_Element();
        return false;
    }
    return true;
}

void File_Aes3::Read_Element_Header()
{
    if (Plain_Pcm || !Form) {
        Ask_More_Data();
        return;
    }
    if (!Element_Holds(*this, Preamble_Search_Bytes))
        return;
    // The preamble's four words and the payload's words, the last one whole: Pd counts
    // payload bits, which need not fill the last word.
    const std::uint64_t words = 4 + (Burst_Length_Code() + Stream_Bits - 1) / Stream_Bits;
    const std::uint64_t burst_size = (words * Container_Bits + 7) / 8;
    if (!Is_Recognised() && !Is_Child && !Next_Burst_Matches(burst_size))
        return;
    if (Frame_Count == 0)
        First_Burst_Offset = Stream_Offset();
    Set_Element_Id(0);
    Set_Element_Total_Size(burst_size);
    Header_Accepted = true;
}

void File_Aes3::Read_Element_Body()
{
    // A header that distrusted its element leaves an empty one: nothing to read.
    if (!Header_Accepted)
        return;
    Header_Accepted = false;
    if (!Is_Recognised())
        Confirm_Format();
    if (Container_Bits == Stream_Bits && Endianness == 'B')
        Read_Burst_Payload();
    else
        Repack_Burst();
}

} // namespace QuorvintaLib
