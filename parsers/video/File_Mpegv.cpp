// File_Mpegv: construction, the file-header guard, synchronisation on start codes with
// the skipping of unwanted ones, the element framing and dispatch, the position reset,
// the parse budget, the refresh of the caption streams and the conclusion.
#include "parsers/video/File_Mpegv.h"

#include "config/Field_Index.h"
#include "config/Options_PerFile.h"
#include "parsers/text/File_AfdBarData.h"
#include "parsers/text/File_Ancillary.h"
#include "parsers/video/Mpegv_Names.h"
#include "parsers/video/Mpegv_Vlc_Tables.h"
#include "parsers/video/Start_Code_Framing.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint8_t Parser_Code = 0x80;
constexpr std::uint8_t Stream_Id_Digits = 16;
constexpr std::uint64_t First_Sync_Search_Limit = 65536;
constexpr std::uint64_t Give_Up_Margin = 64ull * 1024 * 1024;

constexpr std::uint8_t Picture_Start = 0x00;
constexpr std::uint8_t Sequence_Header_Code = 0xB3;
constexpr std::uint8_t Group_Start = 0xB8;
constexpr std::uint8_t Sequence_End_Code = 0xB7;

bool Is_Start_Code(const std::uint8_t* b) { return b[0] == 0 && b[1] == 0 && b[2] == 1; }

// The readers of the start codes, as data; a null reader reads nothing.
struct Body_Row {
    std::uint8_t First, Last;
    void (File_Mpegv::*Read)();
};
constexpr Body_Row Body_Readers[] = {
    {0x00, 0x00, &File_Mpegv::Read_Picture_Header},
    {0x01, 0xAF, &File_Mpegv::Read_Slice},
    {0xB0, 0xB1, &File__Analyze::Pass_Rest_Of_Element}, // reserved
    {0xB2, 0xB2, &File_Mpegv::Read_User_Data},
    {0xB3, 0xB3, &File_Mpegv::Read_Sequence_Header},
    {0xB4, 0xB4, nullptr}, // sequence_error_code
    {0xB5, 0xB5, &File_Mpegv::Read_Extension},
    {0xB6, 0xB6, &File__Analyze::Pass_Rest_Of_Element}, // reserved
    {0xB7, 0xB7, &File_Mpegv::Read_Sequence_End},
    {0xB8, 0xB8, &File_Mpegv::Read_Group_Of_Pictures},
    // System start codes (ISO/IEC 13818-1) are no part of a video stream.
    {0xB9, 0xFF, &File__Analyze::Distrust_Current_Element},
};

std::uint64_t Sat_Mul(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t product;
    return __builtin_mul_overflow(a, b, &product) ? All_Ones : product;
}

} // namespace

File_Mpegv::File_Mpegv()
{
    Parser_Name = u"MPEG Video";
    Needs_Sync = true;
    Takes_Container_Times = 1;
    Is_Elementary = true;
    Sequence_Restart = true;
    Level_Source_Ids[0] = Parser_Code;
    Level_Id_Digits[0] = Stream_Id_Digits;
    Trust_Multiplier = 2;
    Scan_Limit = First_Sync_Search_Limit;
    Give_Up_Limit = Scan_Limit + Give_Up_Margin;
    Frame_Number = 0;
    // The parse speed was read under the global lock when the framework part was built.
    Frame_Budget = Parse_Speed >= 0.3f ? 40 : 2;
}

File_Mpegv::~File_Mpegv() = default;

void File_Mpegv::Create_Video_Stream(File__Analyze& parser) { parser.Create_Stream(Stream_Video); }

void File_Mpegv::On_Format_Confirmed() { Create_Video_Stream(*this); }

float File_Mpegv::Frame_Rate() const
{
    return Mpegv_Frame_Rate_Value(Frame_Rate_Code) * float(Frame_Rate_Extension_N + 1)
           / float(Frame_Rate_Extension_D + 1);
}

float File_Mpegv::Aspect_Table_Value() const
{
    return Syntax_Version == 1 ? Mpegv_Pixel_Aspect_Value(Aspect_Ratio_Information)
                               : Mpegv_Display_Aspect_Value(Aspect_Ratio_Information);
}

void File_Mpegv::Set_Slices_Wanted(bool on)
{
    for (unsigned code = 0x01; code <= 0xAF; ++code)
        Put_Wanted(std::uint8_t(code), Want_0, on);
}

// ---- File header and synchronisation ------------------------------------------------

bool File_Mpegv::Check_File_Header() { return Refuse_Foreign_Containers(); }

bool File_Mpegv::Find_Sync_Point() { return Sync_On_Start_Code(); }

bool File_Mpegv::Verify_Sync_Point()
{
    if (Parse_Offset > Buffer_Length || Buffer_Length - Parse_Offset < 4)
        return false;
    if (!Is_Start_Code(Buffer + Parse_Offset)) {
        In_Sync = false;
        return true;
    }
    if (In_Sync && !Skip_Unwanted_Start_Codes())
        return false;

    if (Index_Entry_Pending) {
        // A random-access point for the frame index: a sequence header, or an I picture
        // (picture_coding_type 1, in the second byte after the start code), which needs
        // the picture header's first two bytes in the buffer.
        const std::uint64_t left = Parse_Offset <= Buffer_Length ? Buffer_Length - Parse_Offset : 0;
        if (left < 4)
            return false;
        const std::uint8_t* b = Buffer + Parse_Offset;
        if (b[3] == Picture_Start && left < 6)
            return false;
        if (b[3] == Sequence_Header_Code || (b[3] == Picture_Start && (b[5] & 0x38) == 0x08))
            Add_Index_Entry();
        Index_Entry_Pending = false;
    }
    return true;
}

bool File_Mpegv::Skip_Unwanted_Start_Codes()
{
    for (;;) {
        if (Parse_Offset > Buffer_Length || Buffer_Length - Parse_Offset < 4 || !Is_Start_Code(Buffer + Parse_Offset)) {
            Distrust_Current_Element();
            return Find_Sync_Point();
        }
        if (Wanted_Start_Codes[Buffer[Parse_Offset + 3]])
            return true;
        // Once the stream is described its sequence headers are no longer read, but a
        // demux frame still starts at each of them: it is cut before the skip, or the
        // skip waits as the framework's cut that needs more data does.
        if (Cut_Frames && Sat_Add(Bytes_Parsed, Parse_Offset) >= Cut_Window_Start) {
            if (!Cut_Demux_Frame()) {
                Cut_Point = Cut_Point >= Parse_Offset ? Cut_Point - Parse_Offset : 0;
                return false;
            }
            if (Config && Config->Frame_Pending)
                return false;
        }
        if (Buffer[Parse_Offset + 3] == Picture_Start && !Counting_Started)
            Pass_Uncounted_Picture();
        Parse_Offset += 4;
        In_Sync = false;
        if (!Find_Sync_Point()) {
            const bool buffer_ends_input =
                Input_Size != All_Ones && Sat_Add(Buffer_Start, Buffer_Length) >= Input_Size;
            if (!buffer_ends_input)
                return false;
            In_Sync = true;
            return true;
        }
        if (Buffer_Length - Parse_Offset < 4)
            return false;
    }
}

void File_Mpegv::On_First_Sync()
{
    // Nothing is read before the first synchronisation: the header values, counters and
    // time codes still hold their defaults.
    Index_Entry_Pending = true;
    Wanted_Start_Codes.fill(0);
    Set_Wanted(Sequence_Header_Code, Want_0);
    // The sequence end code is read too, so that a stream of headers only (a sequence
    // header, then its end) is recognised.
    Set_Wanted(Sequence_End_Code, Want_0);
    for (unsigned code = 0xB9; code <= 0xFF; ++code)
        Set_Wanted(std::uint8_t(code), Want_0);
    Macroblocks_Mode = Config && Config->Read_Macroblocks_Parse();
    if (Macroblocks_Mode)
        Vlc_Tables = &Mpegv_Vlc_Tables();
}

void File_Mpegv::On_Position_Reset()
{
    for (unsigned code = 0x00; code <= 0xB8; ++code)
        Wanted_Start_Codes[code] = 0;
    Set_Wanted(Sequence_Header_Code, Want_2);
    Set_Wanted(Group_Start, Want_2);
    Gop_Counted = false;
    Last_Time_Code = No_Time_Code;
    Last_Time_Code_Frames = 255;
    Reference_Pictures_Seen = 0;
    Sequence_Header_Seen = false;
    I_Show_Time = All_Ones;
    Counting_Started = false;
    Last_Temporal_Reference = No_Temporal_Reference;
    Index_Entry_Pending = true;
    Picture_Count_Pending = false;
    Passed_Pictures = 0;
    Picture_Records.clear();
    Records_Base = 0;
    Atsc_Next_Record = 0;
    Scte20_Next_Record = 0;
    for (File__Analyze* child : {Atsc_Caption_Parser.get(), Dvd_Caption_Parser.get(), Scte20_Parser.get()})
        if (child)
            child->Reset_Position();
    for (File_AfdBarData* child : {Dtg1_Afd_Parser.get(), Atsc_Bar_Parser.get(), Ancillary_Afd_Parser.get()})
        if (child)
            child->Reset_Position();
    if (Container_Ancillary)
        if (auto* ancillary = dynamic_cast<File_Ancillary*>(Container_Ancillary->get()))
            if (ancillary->Pending_Afd.empty())
                ancillary->Aspect_Ratio = 0;
    if (!Is_Recognised())
        Known_Ids = {Sequence_Header_Code, Group_Start};
}

// ---- Element header and body -----------------------------------------------------------

void File_Mpegv::Read_Element_Header() { Start_Code_Framing::Read_Element_Header(*this, Whole_Buffer_Elements); }

bool File_Mpegv::Find_Element_End() { return Start_Code_Framing::Find_Element_End(*this, Whole_Buffer_Elements); }

void File_Mpegv::Read_Element_Body()
{
    const auto code = std::uint8_t(Element_Id);
    for (const Body_Row& row : Body_Readers)
        if (code >= row.First && code <= row.Last) {
            if (row.Read)
                (this->*row.Read)();
            return;
        }
}

bool File_Mpegv::Element_Ends_Exactly()
{
    if (!Current_Element_Is_Sound())
        return false;
    const std::uint8_t* b = Buffer + Parse_Offset;
    while (Element_Cursor < Element_Length && b[Element_Cursor] == 0)
        ++Element_Cursor;
    if (Element_Cursor < Element_Length) {
        Distrust_Current_Element();
        return false;
    }
    return true;
}

void File_Mpegv::Read_Sequence_End()
{
    // Only right after a sequence header: the end of one sequence among others (streams
    // joined end to end) does not end the parse before the frame budget.
    if (!Is_Populated() && Sequence_Header_Seen && Frame_Count == 0) {
        Confirm_Format();
        Enough_Seen();
    }
}

// ---- Parse budget ----------------------------------------------------------------------

void File_Mpegv::Check_Parse_Budget()
{
    if (Budget_Stop_Made)
        return;
    const std::uint64_t file_size = Input_Size;
    const std::uint64_t position = Input_Position();
    const std::uint64_t head = Head_Size;
    const std::uint64_t tail = Tail_Size;
    if (Is_Child) {
        if (!Is_Populated())
            return;
    } else if (file_size == All_Ones || file_size <= Sat_Add(head, tail) || position <= head
               || position >= Sat_Sub(file_size, tail) || Parse_Speed > 0.5f) {
        return;
    }

    if (Wants_Longer_Parse && Frame_Count < Sat_Mul(10, Frame_Budget)) {
        const bool far_inside = !Is_Child && file_size > Sat_Mul(10, Sat_Add(head, tail))
                                && position > Sat_Mul(10, head) && position < Sat_Sub(file_size, Sat_Mul(10, tail));
        if (!far_inside) {
            // Captions or ancillary data are read on.
            const bool pictures = Atsc_Captions_Seen || Ancillary_Seen;
            Put_Wanted(Picture_Start, Want_0, pictures);
            Put_Wanted(Sequence_Header_Code, Want_0, pictures);
            Put_Wanted(0xB2, Want_0, Atsc_Captions_Seen || Dvd_Captions_Seen || Scte20_Captions_Seen);
            return;
        }
    }

    // No more pictures: the tail is read for the last time code.
    Gop_Time_Code = No_Time_Code;
    Gop_Pictures = 255;
    if (!Is_Child)
        Clear_Wanted(Picture_Start, Want_2);
    Populate_Streams();
    if (!Is_Child)
        Reset_Position();
    if (file_size != All_Ones && file_size >= tail)
        Jump_To_Offset(file_size - tail);
    Budget_Stop_Made = true;
}

// ---- Refresh and conclusion ------------------------------------------------------------------

void File_Mpegv::On_Refresh_Streams()
{
    for (std::size_t entry = 0; entry < Text_Children.size(); ++entry) {
        File__Analyze* child = (this->*Text_Children[entry].Parser).get();
        if (!child || !(child->Status & Status_Changed))
            continue;
        if (child->Is_Recognised())
            child->Refresh_Streams();
        for (std::uint32_t i = 0; i < child->Count_Items(Stream_Text); ++i) {
            const std::uint32_t position = Text_Children[entry].First_Text + i;
            bool created = false;
            if (position >= Count_Items(Stream_Text)
                || child->Read_Field_Named(Stream_Text, i, "ID") != Read_Field_Named(Stream_Text, position, "ID")) {
                if (Create_Stream(Stream_Text, position) < 0)
                    continue;
                created = true;
                for (std::size_t later = entry + 1; later < Text_Children.size(); ++later)
                    ++Text_Children[later].First_Text;
            }
            Absorb_Parser_Stream(i, child, Stream_Text, position);
            if (created && entry == 0)
                Put_Field_Named(Stream_Text, position, "MuxingMode",
                                u"A/53 / " + child->Read_Field_Named(Stream_Text, i, "MuxingMode"), true);
        }
    }
}

void File_Mpegv::On_Conclude()
{
    if (Last_Show_Time > First_Show_Time && First_Show_Time != All_Ones) {
        Put_Field_U64(Stream_Video, 0, std::int32_t(Field_Video::Duration),
                      Round_Half_Up(double(Last_Show_Time - First_Show_Time) / 1000000.0), 10, true);
    } else if (!Ignore_Time_Codes && Last_Time_Code != No_Time_Code && First_Time_Code != No_Time_Code) {
        Put_Field_F64(Stream_Video, 0, std::int32_t(Field_Video::Duration), Time_Code_Duration(), 0, true);
    } else if (Frame_Number != All_Ones) {
        Put_Field_U64(Stream_Video, 0, std::int32_t(Field_Video::FrameCount), Frame_Number);
    }

    for (File__Analyze* child : {Atsc_Caption_Parser.get(), Dvd_Caption_Parser.get(), Scte20_Parser.get()})
        if (child && child->Is_Recognised() && !child->Is_Done())
            Conclude_Child(this, child);
    for (File_AfdBarData* child : {Dtg1_Afd_Parser.get(), Atsc_Bar_Parser.get(), Ancillary_Afd_Parser.get()})
        if (child && child->Is_Recognised() && !child->Is_Done()) {
            Conclude_Child(this, child);
            Absorb_Parser_Stream(0, child, Stream_Video, 0);
        }

    std::uint64_t numerator = 0;
    std::uint64_t denominator = 0;
    if (Mpegv_Frame_Rate_Fraction(Frame_Rate_Code, numerator, denominator))
        Set_Index_Frequency(numerator * (Frame_Rate_Extension_N + 1u), denominator * (Frame_Rate_Extension_D + 1u));
}

} // namespace QuorvintaLib
