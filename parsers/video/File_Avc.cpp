// File_Avc: construction, the file-header guard, synchronisation on start codes, the
// three NAL-unit framings (start codes, length fields, configuration record), the
// removal of emulation prevention bytes, the dispatch by nal_unit_type, the position
// reset and the conclusion.
#include "parsers/video/File_Avc.h"

#include <algorithm>

#include "config/Field_Index.h"
#include "config/Options_PerFile.h"
#include "framework/Start_Code_Search.h"
#include "parsers/video/Avc_Nal_Unit_Types.h"
#include "util/BitCursor.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint8_t Parser_Code = 0x81;
constexpr std::uint64_t First_Sync_Search_Limit = 65536;
constexpr std::uint64_t Give_Up_Margin = 64ull * 1024 * 1024;
// Of a slice only the header is read. Its longest form (H.264 7.3.3: 32 reordering
// operations per list, a weight table for 32 references in both lists, the memory
// management operations of a full picture buffer) stays well inside this many bytes:
// the escapes after them, in the slice data, are neither looked for nor removed.
constexpr std::uint64_t Slice_Header_Reach = 4096;

// The readers of the NAL unit types, as data. Types 14 and 20 carry an SVC or an MVC
// header extension, which chooses the reader; a null reader reads nothing more.
struct Nal_Reader_Row {
    std::uint8_t Nal_Unit_Type;
    void (File_Avc::*Read)();
    void (File_Avc::*Read_Svc_Form)();
};
constexpr Nal_Reader_Row Nal_Readers[] = {
    {Avc_Nal::Slice, &File_Avc::Read_Slice_Header, nullptr},
    {Avc_Nal::Idr_Slice, &File_Avc::Read_Idr_Slice, nullptr},
    {Avc_Nal::Sei, &File_Avc::Read_Sei, nullptr},
    {Avc_Nal::Sps, &File_Avc::Read_Seq_Parameter_Set, nullptr},
    {Avc_Nal::Pps, &File_Avc::Read_Pic_Parameter_Set, nullptr},
    {Avc_Nal::Access_Unit_Delimiter, &File_Avc::Read_Access_Unit_Delimiter, nullptr},
    {Avc_Nal::Filler_Data, &File_Avc::Read_Filler_Data, nullptr},
    // A prefix NAL unit of MVC form holds nothing after its header extension.
    {Avc_Nal::Prefix, nullptr, &File_Avc::Pass_Nal_Unit},
    {Avc_Nal::Subset_Sps, &File_Avc::Read_Subset_Seq_Parameter_Set, nullptr},
    {Avc_Nal::Slice_Extension, &File_Avc::Read_Slice_Header, &File_Avc::Pass_Nal_Unit},
};

} // namespace

File_Avc::File_Avc()
{
    Parser_Name = u"AVC";
    Needs_Sync = true;
    Takes_Container_Times = 1;
    Is_Elementary = true;
    Level_Source_Ids[0] = Parser_Code;
    Level_Id_Digits[0] = 0;
    Scan_Limit = First_Sync_Search_Limit;
    Give_Up_Limit = Scan_Limit + Give_Up_Margin;
    Frame_Number = 0;
    // The parse speed was read under the global lock when the framework part was built.
    Frame_Budget = Parse_Speed >= 0.3f ? 512 : 2;
}

File_Avc::~File_Avc() = default;

// ---- File header and synchronisation ------------------------------------------------

bool File_Avc::Check_File_Header()
{
    if (!Refuse_Foreign_Containers())
        return false;
    if (!Needs_Sync) {
        // Framed input never goes through a synchronisation step.
        On_First_Sync();
        Bytes_Before_Sync = 0;
        First_Sync_Position = Buffer_Start;
    }
    return true;
}

bool File_Avc::Find_Sync_Point()
{
    const std::uint8_t* b = Buffer;
    const std::uint64_t n = Buffer_Length;
    std::uint64_t p = std::min(Find_Start_Code_Prefix(b, Parse_Offset, n, 4), n);
    // A four-byte start code: the element begins at its first zero. (Bytes before the
    // buffer position are gone: not stepped into.)
    if (p > Parse_Offset && b[p - 1] == 0)
        --p;
    const bool found = n - p >= 4 && Avc_Nal::Is_Start_Code(b + p);
    if (!found) {
        // Bytes that may begin a start code stay for the next block: a start code found
        // with only its first byte after it, and 00 00 00, the beginning of a four-byte
        // one (dropping its first zero would make where the unit starts depend on where
        // the block ended).
        if (n - p == 4 && !(b[p] == 0 && b[p + 1] == 0 && b[p + 2] == 0 && b[p + 3] == 1))
            ++p;
        if (n - p == 3 && !(b[p] == 0 && b[p + 1] == 0 && b[p + 2] <= 1))
            ++p;
        if (n - p == 2 && !(b[p] == 0 && b[p + 1] == 0))
            ++p;
        if (n - p == 1 && b[p] != 0)
            ++p;
    }
    Parse_Offset = p;
    if (n - p < 4)
        return false;
    In_Sync = true;
    return true;
}

bool File_Avc::Verify_Sync_Point()
{
    if (Parse_Offset > Buffer_Length || Buffer_Length - Parse_Offset < 6)
        return false;
    if (!Avc_Nal::Is_Start_Code(Buffer + Parse_Offset)) {
        In_Sync = false;
        return true;
    }
    if (In_Sync && !Skip_Unwanted_Nal_Units())
        return false;
    if (!In_Sync)
        return true;
    if (Buffer_Length - Parse_Offset < 6)
        return false;

    // Random-access points for the frame index: a sequence parameter set, or an access
    // unit delimiter whose primary_pic_type (its first 3 bits) is 0 (I) or 5 (I, SI).
    const std::uint8_t* b = Buffer + Parse_Offset;
    const std::uint64_t header = Avc_Nal::Header_Offset(b);
    const std::uint8_t nal_unit_type = b[header] & 0x1F;
    const std::uint8_t primary_pic_type = b[header + 1] >> 5;
    if (nal_unit_type == Avc_Nal::Sps
        || (nal_unit_type == Avc_Nal::Access_Unit_Delimiter && (primary_pic_type == 0 || primary_pic_type == 5)))
        Add_Index_Entry();
    return true;
}

bool File_Avc::Skip_Unwanted_Nal_Units()
{
    while (Parse_Offset <= Buffer_Length && Buffer_Length - Parse_Offset >= 6) {
        const std::uint8_t* b = Buffer + Parse_Offset;
        if (!Avc_Nal::Is_Start_Code(b)) {
            Distrust_Current_Element();
            return Find_Sync_Point();
        }
        const std::uint8_t nal_unit_type = b[Avc_Nal::Header_Offset(b)] & 0x1F;
        const Nal_Type_Flag& flags = Nal_Type_Flags[nal_unit_type];
        if (flags.Wanted || flags.Duplicated)
            return true;
        // Slices still unread after a sound sequence parameter set (it made picture
        // parameter sets wanted): their picture parameter set is missing or damaged.
        if ((nal_unit_type == Avc_Nal::Slice || nal_unit_type == Avc_Nal::Idr_Slice)
            && Nal_Type_Flags[Avc_Nal::Pps].Wanted)
            Slices_Without_Pps = true;
        Parse_Offset += 4;
        In_Sync = false;
        if (!Find_Sync_Point() || Buffer_Length - Parse_Offset < 6)
            return false;
    }
    return false;
}

void File_Avc::On_First_Sync()
{
    if (Frame_Info.Decode_Time == All_Ones)
        Frame_Info.Decode_Time = 0;

    Reset_Picture_Order();
    Slot_Span = 0;
    Captions_Seen = false;
    Length_Size_Minus_One = 255;
    Field_Picture_Count = 0;
    Frame_Picture_Count = 0;
    Top_First_Pic_Structs = 0;
    Bottom_First_Pic_Structs = 0;

    // Until a sequence parameter set is known, only what can precede it is read.
    for (std::uint8_t type : {Avc_Nal::Sei, Avc_Nal::Sps, Avc_Nal::Access_Unit_Delimiter, Avc_Nal::Subset_Sps})
        Nal_Type_Flags[type].Wanted = true;

    Apply_Duplicate_Requests();

    if (Config && Config->Read_ParseUndecodableFrames()) {
        Confirm_Format();
        Nal_Type_Flags[Avc_Nal::Slice].Wanted = true;
        Nal_Type_Flags[Avc_Nal::Idr_Slice].Wanted = true;
    }
}

void File_Avc::Reset_Picture_Order()
{
    Pending_Captions.reset();
    Output_Index = 0;
    Highest_Index = 0;
    Base_Index = 0;
    Current_Index = 0;
    Lowest_Poc = 0;
    Intra_Picture_Count = 0;
    Top_Field_Count = 0;
    Bottom_Field_Count = 0;
    Prev_Poc_Msb = 0;
    Prev_Poc_Lsb = 0xFFFFFFFF;
    Prev_Top_Poc = 0xFFFFFFFF;
    Prev_Frame_Num = 0xFFFFFFFF;
    Prev_Frame_Num_Offset = 0xFFFFFFFF;
    Frame_Repeat = 1;
    Gop_Checked = false;
    Frame_Duration_Ns = 0;
    Last_Show_Time = 0;
}

void File_Avc::On_Position_Reset()
{
    // The list is sized again by the parameter sets that come after the jump.
    Picture_Slots.clear();
    Slots_End = 0;
    Slot_Span = 0;
    Reset_Picture_Order();
    if (Caption_Parser)
        Caption_Parser->Reset_Position();
    // Kept, but unusable until received again: what follows the jump may not use them.
    for (auto* list : {&Seq_Parameter_Sets, &Subset_Seq_Parameter_Sets})
        for (auto& set : *list)
            if (set)
                set->Valid = false;
    for (auto& set : Pic_Parameter_Sets)
        if (set)
            set->Valid = false;
}

// ---- Element header: three framings --------------------------------------------------

void File_Avc::Read_Nal_Unit_Header(std::uint8_t& nal_unit_type)
{
    Bits_Start();
    // forbidden_zero_bit. Between start codes a bad header resynchronises one byte
    // later; behind a length field the unit's end is known, so the body distrusts the
    // unit alone (a bad header there would cost the rest of the input).
    if (Length_Prefixed)
        Pass_Bit();
    else
        Expect_Bit_Zero();
    Take_Bits_U8(2, Nal_Ref_Idc);
    Take_Bits_U8(5, nal_unit_type);
    Bits_Stop();
}

void File_Avc::Read_Element_Header()
{
    if (Configuration_Record_First) {
        // The record is the whole block; its id is all ones.
        Set_Element_Total_Size(Element_Length);
        Set_Element_Id(All_Ones);
        return;
    }

    std::uint8_t nal_unit_type = 0;
    if (Length_Prefixed) {
        std::uint64_t length = 0;
        std::uint64_t field_bytes = std::uint64_t(Length_Size_Minus_One) + 1;
        if (field_bytes <= 4) {
            for (std::uint64_t i = 0; i < field_bytes; ++i) { // big-endian
                std::uint8_t byte = 0;
                Take_U8(byte);
                length = length << 8 | byte;
            }
        } else {
            // No configuration record told the size of the length field: the element is
            // the rest of the buffer, and its body distrusts it.
            field_bytes = 0;
            length = Element_Length;
        }
        Read_Nal_Unit_Header(nal_unit_type);
        Set_Element_Total_Size(Sat_Add(field_bytes, length));
    } else {
        if (Element_Length > 2 && Buffer[Parse_Offset + 2] == 0)
            Pass_Bytes(1); // the first zero of a four-byte start code
        Pass_Bytes(3);
        if (Scan_Offset != 0) {
            // The end of this unit is still being searched: its header, read and found
            // sound when the search began, is the same bytes. A unit fed packet by packet
            // would read it again for every packet.
            Pass_Bytes(1);
            nal_unit_type = Searched_Nal_Type;
        } else {
            Read_Nal_Unit_Header(nal_unit_type);
            // A bad header is resynchronised one byte later by the framework; its end is
            // not searched, so that the search does not wait on bytes nobody reads.
            if (Current_Entry().Untrusted)
                return;
        }
        if (!Find_Nal_End()) {
            Searched_Nal_Type = nal_unit_type;
            Ask_More_Data();
            return;
        }
    }
    Set_Element_Id(nal_unit_type);
}

inline std::uint64_t File_Avc::Search_Nal_End() const
{
    const std::uint64_t from = Scan_Offset ? Scan_Offset : Sat_Add(Parse_Offset, 4);
    // The prefix with the header byte after it; when there is none, the search resumes
    // where the last 4 bytes begin.
    const std::uint64_t n = Buffer_Length;
    if (n < 5 || from > n - 5)
        return from;
    // The block being fed ends the buffer, after the bytes held from earlier blocks.
    if (Free_Block_Length != 0 && Free_Block_Length <= n)
        return Find_Start_Code_Id_Outside(Buffer, from, n - 4, 0, n - Free_Block_Length, n);
    return Find_Start_Code_Id(Buffer, from, n - 4, 0);
}

inline bool File_Avc::Nal_End_May_Follow() const
{
    const bool buffer_ends_input = Input_Size != All_Ones && Sat_Add(Buffer_Start, Buffer_Length) >= Input_Size;
    return !Whole_Buffer_Elements && !buffer_ends_input;
}

bool File_Avc::Find_Nal_End()
{
    const std::uint8_t* b = Buffer;
    const std::uint64_t n = Buffer_Length;
    std::uint64_t p = Search_Nal_End();
    if (p + 5 > n) {
        if (Nal_End_May_Follow()) {
            Scan_Offset = p; // the search resumes here
            return false;
        }
        p = n;
    } else if (b[p - 1] == 0) {
        --p; // the first zero of a four-byte start code belongs to the next unit
    }
    Set_Element_Total_Size(p > Parse_Offset ? p - Parse_Offset : 0);
    Scan_Offset = 0;
    return true;
}

bool File_Avc::Pass_Would_Wait()
{
    // A unit between start codes whose end is searched, held from earlier blocks at the
    // buffer's start, and no end in the new bytes either: the pass would read the same
    // header and wait again. Only in a child fed piece by piece (the video of a transport
    // stream, a packet at a time), whose pass has no read budget to check, cuts no
    // frames, and whose unit adds no index entry at each pass (a sequence parameter set
    // or an access unit delimiter does).
    if (!Is_Child || !In_Sync || Scan_Offset == 0 || Parse_Offset != 0 || Cut_Frames
        || Searched_Nal_Type == Avc_Nal::Sps || Searched_Nal_Type == Avc_Nal::Access_Unit_Delimiter
        || !Nal_End_May_Follow())
        return false;
    const std::uint64_t p = Search_Nal_End();
    if (p + 5 <= Buffer_Length)
        return false;
    Scan_Offset = p;
    return true;
}

bool File_Avc::Would_Only_Hold(std::uint64_t more, std::uint64_t end, std::uint64_t input_size) const
{
    // Pass_Would_Wait holds, whatever the bytes (none ends the unit), and the feed takes
    // its early way out: bytes held and none parsed, no skip, no jump, no times to place,
    // the limit on held bytes not reached, the input size and its end not reached.
    return Is_Child && In_Sync && Scan_Offset != 0 && Parse_Offset == 0 && !Cut_Frames
           && Searched_Nal_Type != Avc_Nal::Sps && Searched_Nal_Type != Avc_Nal::Access_Unit_Delimiter
           && !Whole_Buffer_Elements && Held_Count > 0 && Buffer_Length == Held_Count && !Is_Done()
           && Skip_Until == All_Ones && !Jump_Pending() && Demux_Mask == 0
           && Frame_Info_Next.Decode_Time == All_Ones && Sat_Add(Held_Count, more) <= Maximum_Held_Bytes
           && Input_Size == input_size && Input_Size != All_Ones && end < Input_Size;
}

// ---- Element body ----------------------------------------------------------------------

void File_Avc::Read_Nal_Unit_Header_Extension(bool& svc_extension_flag)
{
    // nal_unit_header_svc_extension or nal_unit_header_mvc_extension: 23 bits after the
    // flag, read (a unit too short for them is distrusted) and of no use here.
    std::uint32_t extension = 0;
    Bits_Start();
    Take_Bit(svc_extension_flag);
    Take_Bits_U32(23, extension);
    Bits_Stop();
}

void File_Avc::Read_Element_Body()
{
    if (Element_Id == All_Ones) {
        Read_Configuration_Record();
        return;
    }

    // Behind length fields: no length size known, or a forbidden_zero_bit set in the
    // header byte just read.
    if (Length_Prefixed
        && (Length_Size_Minus_One > 3 || (Header_Length > 0 && Parse_Offset > 0 && (Buffer[Parse_Offset - 1] & 0x80)))) {
        Distrust_Current_Element();
        return;
    }

    const std::uint64_t full_length = Element_Length;
    Nal_End = Current_Entry().End;
    Nal_Start = Sat_Sub(Input_Position(), Header_Length);
    // trailing_zero_8bits (H.264 B.1.1) belong to no syntax structure.
    while (Element_Length > 0 && Buffer[Parse_Offset + Element_Length - 1] == 0)
        --Element_Length;
    // The unit as it stands in the input, from its header byte, for the duplicate
    // output: the readers below may read a copy without the escapes.
    Duplicate_Unit = Parse_Offset > 0 ? Buffer + Parse_Offset - 1 : nullptr;
    Duplicate_Unit_Size = Duplicate_Unit ? std::size_t(Element_Length) + 1 : 0;
    Parameter_Set_Stored = false;

    const auto nal_unit_type = std::uint8_t(Element_Id);
    bool svc_extension_flag = false;
    if (nal_unit_type == Avc_Nal::Prefix || nal_unit_type == Avc_Nal::Slice_Extension)
        Read_Nal_Unit_Header_Extension(svc_extension_flag);

    // emulation_prevention_three_byte (H.264 7.4.1): each 03 after two zero bytes, over
    // what the readers read.
    const std::uint8_t* b = Buffer + Parse_Offset;
    const bool slice = nal_unit_type == Avc_Nal::Slice || nal_unit_type == Avc_Nal::Idr_Slice
                    || nal_unit_type == Avc_Nal::Slice_Extension;
    const std::uint64_t read_end =
        slice ? std::min(Element_Length, Sat_Add(Element_Cursor, Slice_Header_Reach)) : Element_Length;
    Escape_Positions.clear();
    for (std::uint64_t i = Find_Emulation_Prevention(b, Element_Cursor, read_end); i < read_end;
         i = Find_Emulation_Prevention(b, i + 1, read_end))
        Escape_Positions.push_back(i); // the zero count starts again after the escape

    if (Escape_Positions.empty()) {
        Read_Nal_Unit_Payload(nal_unit_type, svc_extension_flag);
    } else {
        // The readers read a copy without the escapes, as if it were the buffer: of a
        // slice only the part its header may reach, the slice data being passed over
        // unread.
        Copy_Without(b, 0, read_end, Escape_Positions, Unescaped_Payload);
        std::uint64_t cursor = Read_Copy_As_Element(Unescaped_Payload, Input_Position(), 0, [&] {
            Read_Nal_Unit_Payload(nal_unit_type, svc_extension_flag);
        });
        const bool copy_passed = cursor >= Unescaped_Payload.size();
        // Back to the input: the read position counts the escapes before it.
        for (const std::uint64_t escape : Escape_Positions) {
            if (escape > cursor)
                break;
            ++cursor;
        }
        Element_Cursor = copy_passed && read_end < Element_Length ? Element_Length : std::min(cursor, Element_Length);
    }
    Element_Length = full_length;

    if (Nal_Type_Flags[nal_unit_type].Duplicated)
        Write_Duplicate(nal_unit_type, 0, 0xFFFFFFFF);
    Duplicate_Unit = nullptr;
}

void File_Avc::Read_Nal_Unit_Payload(std::uint8_t nal_unit_type, bool svc_extension_flag)
{
    for (const Nal_Reader_Row& row : Nal_Readers)
        if (row.Nal_Unit_Type == nal_unit_type) {
            void (File_Avc::*read)() = svc_extension_flag ? row.Read_Svc_Form : row.Read;
            if (read)
                (this->*read)();
            return;
        }
    Pass_Nal_Unit();
}

void File_Avc::Pass_Nal_Unit()
{
    if (Element_Cursor < Element_Length)
        Pass_Bytes(Element_Length - Element_Cursor);
}

// ---- Conclusion and duplicate hooks ------------------------------------------------------

void File_Avc::On_Input_End()
{
    // The sequence parameter set alone describes the stream: its picture parameter set
    // never came soundly, so no slice was read (and no picture-level field is written).
    if (!Slices_Without_Pps)
        return;
    for (const auto& set : Seq_Parameter_Sets)
        if (set && set->Valid) {
            Confirm_Format();
            // No picture was counted: the frame number says nothing of the stream.
            Frame_Number = All_Ones;
            return;
        }
}

void File_Avc::On_Conclude()
{
    // The NAL unit's own end: while a unit without its escapes is read, the element's
    // end is that of the copy.
    const bool ends_at_input_end = Current_Entry().End == Input_Size || Nal_End == Input_Size;
    if (Last_Show_Time != All_Ones && (Is_Child || ends_at_input_end) && First_Show_Time != All_Ones
        && Last_Show_Time > First_Show_Time) {
        const std::uint64_t span = Last_Show_Time - First_Show_Time;
        Put_Field_S64(Stream_Video, 0, std::int32_t(Field_Video::Duration),
                      std::int64_t(span / 1000000 + (span % 1000000 >= 500000 ? 1 : 0)));
    }

    // The captions of the last pictures, which no later picture made old enough.
    Emit_Remaining_Captions();
    if (Caption_Parser && Caption_Parser->Is_Recognised()) {
        Conclude_Child(this, Caption_Parser.get());
        const std::uint32_t first_text = Count_Items(Stream_Text);
        Absorb_Parser_Streams(Caption_Parser.get());
        for (std::uint32_t text = first_text; text < Count_Items(Stream_Text); ++text) {
            const WideText muxing = Read_Field_Named(Stream_Text, text, "MuxingMode");
            Put_Field_Named(Stream_Text, text, "MuxingMode", u"SCTE 128 / " + muxing, true);
        }
    }

    const Avc_Seq_Parameter_Set* only = nullptr;
    std::size_t listed = 0;
    for (const auto& set : Seq_Parameter_Sets)
        if (set) {
            only = set.get();
            ++listed;
        }
    if (listed == 1 && only->Vui && only->Vui->timing_info_present_flag && only->Vui->fixed_frame_rate_flag)
        Set_Index_Frequency(only->Vui->time_scale, only->Vui->num_units_in_tick);

    // The stream's last picture: no later one comes to end its access unit.
    Flush_Duplicate_Access_Unit();
}

void File_Avc::Apply_Duplicate_Requests()
{
    // The parameter-set readers spread the flag to the other types.
    if (Poll_Duplicate_Requests())
        Nal_Type_Flags[Avc_Nal::Sps].Duplicated = true;
}

} // namespace QuorvintaLib
