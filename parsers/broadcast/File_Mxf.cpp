// File_Mxf: synchronisation on the SMPTE label prefix, the KLV element header with the
// partition bookkeeping, and the dispatch of element bodies by key (SMPTE 377M, 336M).
#include "parsers/broadcast/File_Mxf.h"

#include <algorithm>
#include <cstring>

#include "config/Field_Index.h"
#include "config/Options_PerFile.h"
#include "parsers/disc/File__Linked_Files.h"

namespace QuorvintaLib {

namespace {

constexpr std::int32_t I(std::size_t field) { return std::int32_t(field); }

constexpr std::uint32_t Smpte_Prefix = 0x060E2B34;
// The buffered-bytes limit of an MXF parser: header metadata and index segments of
// large files are held whole.
constexpr std::uint64_t Held_Bytes_Limit = 16u * 1024 * 1024;

bool Is_Prefix(const std::uint8_t* p) { return p[0] == 0x06 && p[1] == 0x0E && p[2] == 0x2B && p[3] == 0x34; }

// KLV fill item (SMPTE 336M): 06 0E 2B 34 01 01 01 xx 03 01 02 10 ...
bool Is_Fill_Item(const File_Mxf::Key_Words& k) { return (k[1] & 0xFFFFFF00) == 0x01010100 && k[2] == 0x03010210; }

// Content-package system items (SMPTE 385M): the system metadata pack and the system
// item elements, 06 0E 2B 34 02 xx 01 01 0D 01 03 01 04 01 ...
bool Is_System_Item(const File_Mxf::Key_Words& k)
{
    return k[0] == Smpte_Prefix && (k[1] & 0xFF00FFFF) == 0x02000101 && k[2] == 0x0D010301
           && (k[3] & 0xFFFF0000) == 0x04010000;
}

bool Is_Random_Index_Pack(const File_Mxf::Key_Words& k)
{
    return k[0] == Smpte_Prefix && k[1] == 0x02050101 && k[2] == 0x0D010201 && k[3] == 0x01110100;
}

// One row of the dispatch by key: the key matches when each word, masked, equals the
// row's; for rows with a byte-14 range, that byte (masked out of W3) must lie in it; a
// set row matches only a set kind the set table lists.
struct Key_Row {
    std::uint32_t W1, W1_Mask, W2, W2_Mask, W3, W3_Mask;
    std::uint8_t Byte14_First, Byte14_Last;
    bool Set_Row;
    bool Needs_Whole;    // the reader waits for the whole element
    File_Mxf::Body_Reader Reader;
};

constexpr std::uint32_t All = 0xFFFFFFFF;

// In order, the first match wins; W0 is 06 0E 2B 34 for every row. Keys that match no
// row are passed over.
constexpr Key_Row Key_Rows[] = {
    // Fill items (SMPTE 336M).
    {0x01010101, All, 0x03010210, All, 0x01000000, All, 0, 255, false, true, &File_Mxf::Read_Fill_Item},
    {0x01010102, All, 0x03010210, All, 0x01000000, All, 0, 255, false, true, &File_Mxf::Read_Fill_Item},
    {0x01010102, All, 0x03010210, All, 0x05000000, All, 0, 255, false, true, &File_Mxf::Read_Fill_Item},
    {0x01010105, All, 0x03010220, All, 0x01000000, All, 0, 255, false, false, &File_Mxf::Pass_Element_Over},
    // Header metadata sets and index table segments (local sets, SMPTE 377M).
    {0x02530101, All, 0x0D010101, All, 0x01010000, 0xFFFF00FF, 0, 255, true, true,
     &File_Mxf::Read_Header_Metadata_Set},
    {0x02530101, All, 0x0D010201, All, 0x01100100, All, 0, 255, false, true,
     &File_Mxf::Read_Index_Table_Segment_Set},
    // Partition packs with their status 1 to 4, primer pack, random index pack.
    {0x02050101, All, 0x0D010201, All, 0x01020000, 0xFFFF00FF, 1, 4, false, true, &File_Mxf::Read_Partition_Pack},
    {0x02050101, All, 0x0D010201, All, 0x01030000, 0xFFFF00FF, 1, 4, false, true,
     &File_Mxf::Read_Body_Partition_Pack},
    {0x02050101, All, 0x0D010201, All, 0x01040000, 0xFFFF00FF, 1, 4, false, true, &File_Mxf::Read_Partition_Pack},
    {0x02050101, All, 0x0D010201, All, 0x01050100, All, 0, 255, false, true, &File_Mxf::Read_Primer_Pack},
    {0x02050101, All, 0x0D010201, All, 0x01110100, All, 0, 255, false, true, &File_Mxf::Read_Random_Index_Pack},
    // Content-package system items (SMPTE 385M, 394M).
    {0x02050101, All, 0x0D010301, All, 0x04010100, All, 0, 255, false, true, &File_Mxf::Read_System_Metadata_Pack},
    {0x02430101, All, 0x0D010301, All, 0x04010200, 0xFFFFFF00, 0, 255, false, true,
     &File_Mxf::Read_System_Item_Element},
    {0x02430101, All, 0x0D010301, All, 0x04010300, 0xFFFFFF00, 0, 255, false, true,
     &File_Mxf::Read_System_Item_Other},
    {0x02430101, All, 0x0D010301, All, 0x04010400, 0xFFFFFF00, 0, 255, false, true,
     &File_Mxf::Read_System_Item_Other},
    {0x02430101, All, 0x0D010301, All, 0x04010500, 0xFFFFFF00, 0, 255, false, true,
     &File_Mxf::Read_System_Item_Other},
    {0x02630101, All, 0x0D010301, All, 0x04010600, 0xFFFFFF00, 0, 255, false, true,
     &File_Mxf::Read_System_Item_Other},
    {0x02000101, 0xFF00FFFF, 0x0D010301, All, 0x04010000, 0xFFFF0000, 0, 255, false, false, &File_Mxf::Read_Nothing},
    // System scheme, DMS-1 framework and two organisation-registered sets.
    {0x02530101, All, 0x0D010301, All, 0x14020100, All, 0, 255, false, true, &File_Mxf::Read_SystemScheme_Set},
    {0x02530101, All, 0x0D010401, All, 0x01010100, All, 0, 255, false, true, &File_Mxf::Read_Dms1_Framework_Set},
    {0x02530105, All, 0x0E0B0102, All, 0x01010100, All, 0, 255, false, true, &File_Mxf::Read_Registered_Set1},
    {0x02530105, All, 0x0E0B0102, All, 0x01020100, All, 0, 255, false, true, &File_Mxf::Read_Registered_Set2},
    // Essence elements: SMPTE generic container and content package, and registered ones.
    {0x01020101, All, 0x0D010301, All, 0, 0, 0, 255, false, false, &File_Mxf::Read_Essence_Element},
    {0x01020101, All, 0x0E040301, All, 0, 0, 0, 255, false, false, &File_Mxf::Read_Essence_Element},
};

const Key_Row* Find_Key_Row(const File_Mxf::Key_Words& k)
{
    if (k[0] != Smpte_Prefix)
        return nullptr;
    const std::uint8_t byte14 = std::uint8_t(k[3] >> 8);
    for (const Key_Row& row : Key_Rows) {
        if ((k[1] & row.W1_Mask) != row.W1 || (k[2] & row.W2_Mask) != row.W2 || (k[3] & row.W3_Mask) != row.W3)
            continue;
        if (byte14 < row.Byte14_First || byte14 > row.Byte14_Last)
            continue;
        if (row.Set_Row && !File_Mxf::Set_Property_Reader(byte14))
            continue;
        return &row;
    }
    return nullptr;
}

File_Mxf::Key_Words Words_Of(const OrnLib::Unsigned128& key)
{
    return {key.Word(3), key.Word(2), key.Word(1), key.Word(0)};
}

} // namespace

File_Mxf::File_Mxf()
{
    Parser_Name = u"MXF";
    Level_Source_Ids[0] = 10; // the event parser code
    Level_Id_Digits[0] = 8;
    Demux_Level = 2;
    Needs_Sync = true;
    Wait_For_Whole_Element = false; // decided per element in the header and the body
    Maximum_Held_Bytes = Held_Bytes_Limit;
    Give_Up_Limit = All_Ones;
    Frame_Number = 0;
    Frame_Info.Decode_Time = 0;
    No_Pause_On_Accept = true;      // the pull-mode pause comes after the header metadata
}

// ---- Start of input, file header, synchronisation --------------------------------------

void File_Mxf::On_Input_Start()
{
    Container_Ul = Unsigned128();
    if (!Config)
        return;
    // A File_Mxf sits at demux level 2 from its construction, where the framework's own
    // start rule grants no frame cutting: the per-file setting is taken here, also by a
    // child.
    Cut_Frames = Config->Read_Demux_Unpacketize();
    Demux_Rate = Config->Read_Demux_Rate();
}

bool File_Mxf::Check_File_Header()
{
    if (File_Name.empty() && Config)
        File_Name = Config->Read_FileName();
    return true;
}

bool File_Mxf::Find_Sync_Point()
{
    const std::uint8_t* b = Buffer;
    const std::uint64_t n = Buffer_Length;
    std::uint64_t p = Parse_Offset < n ? Parse_Offset : n;
    while (n - p >= 4 && !Is_Prefix(b + p)) {
        ++p;
        const void* next = std::memchr(b + p, 0x06, std::size_t(n - p));
        p = next ? std::uint64_t(static_cast<const std::uint8_t*>(next) - b) : n;
    }
    if (n - p < 4) {
        // A tail that may begin the prefix is kept for the next block.
        if (n - p == 3 && !(b[p] == 0x06 && b[p + 1] == 0x0E && b[p + 2] == 0x2B))
            ++p;
        if (n - p == 2 && !(b[p] == 0x06 && b[p + 1] == 0x0E))
            ++p;
        if (n - p == 1 && b[p] != 0x06)
            ++p;
        Parse_Offset = p;
        return false;
    }
    Parse_Offset = p;
    if (!Is_Recognised()) {
        Confirm_Format();
        Put_Field(Stream_General, 0, I(Field_General::Format), u"MXF", true);
        if (Config)
            Buffer_Size_Hint = Config->Read_Buffer_Size_Hint_Pointer();
    }
    return true;
}

bool File_Mxf::Verify_Sync_Point()
{
    const std::uint64_t n = Buffer_Length;
    std::uint64_t p = Parse_Offset;
    // Zero bytes between triplets are fill (SMPTE 377M KAG alignment in some writers).
    while (p + 1 < n && Buffer[p] == 0)
        ++p;
    Parse_Offset = p;
    if (p > n || n - p < 16)
        return false;
    if (!Is_Prefix(Buffer + p))
        In_Sync = false;
    return true;
}

// ---- Key and length --------------------------------------------------------------------

void File_Mxf::Take_Ul(Unsigned128& out)
{
    Push_Element();
    Take_U128_BE(out);
    Pop_Element();
}

void File_Mxf::Take_Ber_Length(std::uint64_t& out)
{
    std::uint8_t first;
    Take_U8(first);
    if (first < 0x80) {
        out = first;
        return;
    }
    const unsigned count = first & 0x7F;
    if (count == 0 || count > 8) {
        out = All_Ones; // the indefinite form, or more bytes than 64 bits hold
        return;
    }
    std::uint64_t value = 0;
    for (unsigned i = 0; i < count; ++i) {
        std::uint8_t byte;
        Take_U8(byte);
        value = value << 8 | byte;
    }
    out = value;
}

// ---- Element header ----------------------------------------------------------------------

std::uint64_t File_Mxf::Metadata_End(const Partition& partition)
{
    return Sat_Add(Sat_Add(Sat_Add(partition.Position, partition.Pack_Size), partition.Header_Byte_Count),
                   partition.Index_Byte_Count);
}

std::uint64_t File_Mxf::Body_Origin_At(std::uint64_t position) const
{
    const Partition* holder = nullptr;
    for (std::size_t i = Partitions_Pos; i < Partitions.size() && Partitions[i].Position <= position; ++i)
        holder = &Partitions[i];
    return holder ? Sat_Sub(Metadata_End(*holder), holder->Body_Offset) : 0;
}

void File_Mxf::Start_Piecewise_Reading(std::uint64_t value_start, std::uint64_t header_size, std::uint64_t length)
{
    // A length past the input (a damaged or all-ones BER length) runs to the input end.
    std::uint64_t value_end = Sat_Add(value_start, length);
    if (Input_Size != All_Ones && value_end > Input_Size)
        value_end = Input_Size;
    Needs_Sync = false;
    Partial_Begin = Clip_Begin = value_start;
    Partial_End = Clip_End = value_end;
    Partial_Header_Size = Clip_Header_Size = header_size;
    Clip_Key = Current_Key;
}

void File_Mxf::Read_Element_Header()
{
    const std::uint64_t start = Input_Position();
    Unsigned128 key;
    Take_Ul(key);
    const std::uint8_t length_form = Element_Cursor < Element_Length ? Buffer[Parse_Offset + Element_Cursor] : 0;
    std::uint64_t length;
    Take_Ber_Length(length);
    if (!Current_Element_Is_Sound())
        return; // the framework waits for the rest of the header, or searches again
    Current_Key = Words_Of(key);
    const bool fill = Is_Fill_Item(Current_Key);
    // The indefinite form (0x80) has no place in MXF (SMPTE 377M uses definite lengths).
    // On a pack, set or fill item, which is read whole, it reads as nothing: the value's
    // bytes are then no key, and the parser searches for the next one, as after any
    // damage, instead of passing over the rest of the file. An essence element keeps
    // the length of all ones (it may run to the end of the file).
    if (length_form == 0x80 && Current_Key[0] == Smpte_Prefix && ((Current_Key[1] >> 24) == 0x02 || fill))
        length = 0;

    // The pack size includes the fill after the pack: it ends at the next other key.
    if (Partition_Size_Pending && !fill) {
        Partition_Size_Pending = false;
        if (Partitions_Pos < Partitions.size())
            Partitions[Partitions_Pos].Pack_Size = Sat_Sub(start, Partitions[Partitions_Pos].Position);
        ++Partition_Generation;
    }

    // The system item of an edit unit ends at the first key that is neither a system
    // item nor fill. It is counted from the end of the partition's header metadata and
    // index: an index segment after the header metadata is not part of it.
    if (System_Item_Size_Pending && !Is_System_Item(Current_Key) && !fill) {
        if (Partitions_Pos < Partitions.size() && !No_System_Item)
            System_Item_Size = Sat_Sub(start, Metadata_End(Partitions[Partitions_Pos]));
        System_Item_Size_Pending = false;
    }

    const bool at_header_end = !Partitions.empty() && start == Metadata_End(Partitions.back());
    if (at_header_end && !Header_End_Reached) {
        Header_End_Reached = true;
        Clean_Locators();
        if (Pause_After_Header_Metadata())
            return; // this element is read when the caller comes back
    }
    if (at_header_end && Tail_Mode && Partition_Seen && !Is_Random_Index_Pack(Current_Key)
        && Tail_Walk_At_Header_End())
        return;

    const std::uint64_t header_size = Element_Cursor;
    const std::uint64_t value_start = Sat_Add(start, header_size);
    std::uint64_t element_end = Sat_Add(value_start, length);
    if (Input_Size != All_Ones && element_end > Input_Size)
        element_end = Input_Size; // the element cannot reach past the input
    const std::uint64_t half = Input_Size / 2;
    const bool pack_or_index =
        Current_Key[2] == 0x0D010201 && (Current_Key[1] == 0x02050101 || Current_Key[1] == 0x02530101);
    if (length > half && !pack_or_index && !In_Footer_Partition && start >= Body_Origin_At(start)) {
        // A value of more than half the file (a clip-wrapped track) is read in pieces,
        // whether or not the buffer happens to hold it: what is delivered must not depend
        // on how the input was cut into blocks. Only the key and length are consumed now;
        // Check_Element_Header cuts the value.
        Start_Piecewise_Reading(value_start, header_size, length);
        length = 0;
    } else if (element_end > Sat_Add(Buffer_Start, Buffer_Length)) {
        if (length <= half && Clip_Begin == All_Ones) {
            if (Buffer_Size_Hint) {
                const std::uint64_t wanted =
                    Sat_Sub(Sat_Add(Sat_Add(Sat_Add(header_size, length), Parse_Offset), 24), Buffer_Length);
                const std::uint32_t capped = std::uint32_t(std::min<std::uint64_t>(wanted, Buffer_Size_Hint_Cap));
                if (*Buffer_Size_Hint < capped)
                    *Buffer_Size_Hint = capped;
            }
            Ask_More_Data();
            return;
        }
    }
    Set_Element_Id(0);
    Set_Element_Total_Size(Sat_Add(header_size, length));
}

// ---- Element body ----------------------------------------------------------------------

bool File_Mxf::Element_Ready_For_Reader()
{
    if (Current_Element_Is_Whole())
        return true;
    if (Partial_End == 0)
        Ask_More_Data();
    else
        Pass_Whole_Element(); // a clip is being read in pieces: nothing is held for this one
    return false;
}

void File_Mxf::Read_Element_Body()
{
    Current_InstanceUID = Unsigned128();
    const Key_Row* row = Find_Key_Row(Current_Key);
    if (!row)
        Pass_Element_Over();
    else if (!row->Needs_Whole || Element_Ready_For_Reader())
        (this->*row->Reader)();
    if (Element_Stack[Level].Waiting)
        return;
    if (Header_End_Reached && !Tail_Mode) {
        const std::uint64_t value = Sat_Sub(Element_Stack[Level].End, Input_Position());
        Body_Bytes_Read = Sat_Add(Body_Bytes_Read, Sat_Add(Header_Length, value));
        if (row && row->Reader == &File_Mxf::Read_Essence_Element)
            Essence_Bytes_Read = Sat_Add(Essence_Bytes_Read, value);
    }
    End_Piecewise_Reading_If_Passed();
    Apply_Tail_Rules_After_Element();
}

void File_Mxf::Pass_Element_Over() { Pass_Whole_Element(); }

void File_Mxf::Read_Local_Set(Property_Reader reader)
{
    while (Element_Cursor < Element_Length) {
        Push_Element(); // the property
        Push_Element(); // its tag and length
        Take_U16_BE(Local_Tag);
        Take_U16_BE(Local_Length);
        Pop_Element();
        Property_End = Sat_Add(Element_Cursor, Local_Length);
        (this->*reader)();
        if (Element_Cursor < Property_End)
            Pass_Bytes(Property_End - Element_Cursor);
        Pop_Element();
    }
}

} // namespace QuorvintaLib
