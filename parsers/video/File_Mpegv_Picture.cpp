// File_Mpegv: the picture header (start code 00) with its picture event, and the slices
// (01 to AF), the first of which counts its picture: frame and field counters, the
// running times, the group time codes, the container's ancillary data, the frame budget
// and the jump to the file's tail.
#include "config/Field_Index.h"
#include "parsers/text/File_AfdBarData.h"
#include "parsers/text/File_Ancillary.h"
#include "parsers/video/File_Mpegv.h"
#include "parsers/video/Mpegv_Names.h"
#include "parsers/video/Picture_Event_Sender.h"
#include "util/BitCursor.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint8_t Picture_Start = 0x00;
constexpr std::uint8_t User_Data_Start = 0xB2;
constexpr std::uint8_t Sequence_Header_Code = 0xB3;
constexpr std::uint8_t Extension_Start = 0xB5;
constexpr std::uint8_t Group_Start = 0xB8;

constexpr std::uint8_t Coding_I = 1;
constexpr std::uint8_t Coding_P = 2;
constexpr std::uint8_t Coding_B = 3;
constexpr std::uint8_t Coding_D = 4;

// picture_coding_type to the picture event's type.
std::uint8_t Event_Picture_Type(std::uint8_t picture_coding_type)
{
    static constexpr std::uint8_t Types[8] = {Picture_Type_Other, Picture_Type_I,     Picture_Type_P,
                                              Picture_Type_B,     Picture_Type_Other, Picture_Type_Other,
                                              Picture_Type_Other, Picture_Type_Other};
    return Types[picture_coding_type & 7];
}

std::uint64_t Sat_Mul(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t product;
    return __builtin_mul_overflow(a, b, &product) ? All_Ones : product;
}

} // namespace

Mpegv_Picture_Record& File_Mpegv::Record_At(std::uint32_t temporal_reference)
{
    // temporal_reference has 10 bits and the list is trimmed at each sequence header, so
    // it never grows past a few thousand entries.
    const std::size_t index = std::size_t(Records_Base) + temporal_reference;
    if (Picture_Records.size() <= index)
        Picture_Records.resize(index + 1);
    if (!Picture_Records[index])
        Picture_Records[index] = std::make_unique<Mpegv_Picture_Record>();
    return *Picture_Records[index];
}

// ---- Picture header --------------------------------------------------------------------

void File_Mpegv::Read_Picture_Header()
{
    if (!Is_Recognised() && !Distrust_If_Id_Unlisted())
        return;
    std::uint16_t temporal_reference = 0;
    std::uint8_t picture_coding_type = 0;
    std::uint16_t vbv_delay = 0;
    Bits_Start();
    Take_Bits_U16(10, temporal_reference);
    Take_Bits_U8(3, picture_coding_type);
    Take_Bits_U16(16, vbv_delay);
    if (picture_coding_type == Coding_P || picture_coding_type == Coding_B)
        Pass_Bits(4); // full_pel_forward_vector, forward_f_code
    if (picture_coding_type == Coding_B)
        Pass_Bits(4); // full_pel_backward_vector, backward_f_code
    // extra_bit_picture, each 1 followed by 8 bits of extra_information_picture.
    for (;;) {
        bool extra_bit_picture = false;
        Look_Bit(extra_bit_picture);
        if (!extra_bit_picture || !Current_Element_Is_Sound())
            break;
        Pass_Bits(9);
    }
    const bool exhausted = Bits->Exhausted;
    Bits_Stop();
    if (exhausted)
        Distrust_Current_Element();
    if (!Current_Element_Is_Sound())
        return;

    const std::uint8_t previous_coding_type = Picture_Coding_Type;
    Temporal_Reference = temporal_reference;
    Picture_Coding_Type = picture_coding_type;
    Vbv_Delay = vbv_delay;
    if (!Element_Ends_Exactly())
        return;

    Send_Picture_Event(*this, 0, Event_Picture_Type(picture_coding_type));
    if (picture_coding_type == Coding_I || picture_coding_type == Coding_D)
        Counting_Started = true;
    // MPEG-1 has no picture coding extension: its pictures are progressive frames.
    Progressive_Frame = true;
    Picture_Structure = 3;
    Record_At(temporal_reference).Header_Seen = true;
    // Intra-only streams may number every picture 0: two I pictures in a row are two frames.
    if (picture_coding_type == Coding_I && previous_coding_type == Coding_I)
        Last_Temporal_Reference = No_Temporal_Reference;
    if (!Is_Recognised()) {
        Known_Ids.clear();
        for (std::uint64_t code = 0x01; code <= 0xAF; ++code)
            Known_Ids.insert(code);
        Known_Ids.insert({User_Data_Start, Extension_Start, Group_Start});
    }
    Set_Slices_Wanted(true);
    Picture_Count_Pending = true;
}

// ---- Slices ------------------------------------------------------------------------------

void File_Mpegv::Read_Slice()
{
    if (Is_Done()) {
        Enough_Seen();
        return;
    }
    if (!Is_Recognised() && !Distrust_If_Id_Unlisted())
        return;
    if (Macroblocks_Mode && Syntax_Version == 2)
        Read_Slice_Macroblocks();
    else
        Pass_Rest_Of_Element();
    if (!Element_Ends_Exactly()) {
        ++Slices_Distrusted;
        return;
    }
    // A picture is counted once, by its first sound slice.
    if (!Picture_Count_Pending)
        return;
    Picture_Count_Pending = false;
    Count_Picture();
}

void File_Mpegv::Take_Time_Codes()
{
    // The picture's time code: the group's plus its temporal_reference in frames.
    const double rate = Header_Frame_Rate;
    const std::uint32_t frames = std::uint32_t(Gop_Pictures) + Temporal_Reference;
    if (First_Time_Code == No_Time_Code
        || (Frame_Count < 16
            && double(Gop_Time_Code) * rate + frames < double(First_Time_Code) * rate + First_Time_Code_Frames)) {
        // The first pictures in display order may come after the first in decoding order.
        First_Time_Code = Gop_Time_Code;
        First_Time_Code_Frames = std::uint8_t(frames);
    }
    if (Gop_Time_Code < First_Time_Code || (Gop_Time_Code == First_Time_Code && frames < First_Time_Code_Frames)) {
        // Time codes that run backwards give no duration.
        Ignore_Time_Codes = true;
        Last_Time_Code = No_Time_Code;
        Last_Time_Code_Frames = 255;
    } else if (Picture_Coding_Type == Coding_I || Picture_Coding_Type == Coding_P) {
        Last_Time_Code = Gop_Time_Code;
        Last_Time_Code_Frames = std::uint8_t(frames);
    }
}

void File_Mpegv::Feed_Container_Ancillary()
{
    Ancillary_Seen = true;
    Wants_Longer_Parse = true;
    Give_Up_Limit = All_Ones;
    std::shared_ptr<File__Analyze>& slot = *Container_Ancillary;
    if (!slot) {
        // Made here, it still belongs to the container.
        auto made = std::make_shared<File_Ancillary>();
        Feed_Start_Child(made.get(), this, Input_Size);
        slot = made;
    }
    auto* ancillary = dynamic_cast<File_Ancillary*>(slot.get());
    if (!ancillary)
        return; // a stand-in of the container's own: nothing to hand over
    ancillary->Aspect_Ratio = Aspect_Table_Value();
    ancillary->Frame_Rate = Frame_Rate();
    if (ancillary->Is_Recognised())
        Feed_Bytes_Child(ancillary, this, nullptr, 0); // it processes the packets it holds
    if (ancillary->Pending_Afd.empty())
        return;
    if (!Ancillary_Afd_Parser) {
        Ancillary_Afd_Parser = std::make_unique<File_AfdBarData>();
        Ancillary_Afd_Parser->Format = 3; // SMPTE ST 2016-3
        Feed_Start_Child(Ancillary_Afd_Parser.get(), this, Input_Size);
    }
    if (Ancillary_Afd_Parser->Takes_Container_Times)
        Ancillary_Afd_Parser->Frame_Info.Decode_Time = Frame_Info.Decode_Time;
    const std::vector<std::uint8_t>& afd = ancillary->Pending_Afd.front();
    if (!Ancillary_Afd_Parser->Is_Done())
        Feed_Bytes_Child(Ancillary_Afd_Parser.get(), this, afd.data(), afd.size());
    ancillary->Pending_Afd.pop_front();
}

bool File_Mpegv::Times_Are_Own() const
{
    return Own_Decode != All_Ones && Frame_Info.Decode_Time == Own_Decode && Frame_Info.Show_Time == Own_Show;
}

namespace {

// The span of `count` frames of `frame` ns each. The NTSC-family durations (1001/24000,
// 1001/30000 and 1001/60000 s) are no whole number of nanoseconds: their spans are counted
// from the exact duration, so that three frames at 29.97 come to 100100000 ns, as the
// 90 kHz time stamps give them, not 100100001.
std::uint64_t Span_Of_Frames(std::uint64_t count, std::uint64_t frame)
{
    for (const std::uint64_t rate : {24000u, 30000u, 60000u}) {
        constexpr std::uint64_t Ticks = 1001ull * 1000000000ull;
        if (frame == (Ticks + rate / 2) / rate && count < (std::uint64_t(1) << 32))
            return (count * Ticks + rate / 2) / rate;
    }
    return Sat_Mul(count, frame);
}

} // namespace

std::uint64_t File_Mpegv::Own_Show_Time(std::uint8_t picture_coding_type, std::uint16_t temporal_reference,
                                        std::uint64_t frame) const
{
    // A second field follows its first one by half a frame, as the times already are.
    if (temporal_reference == Last_Temporal_Reference || frame == 0)
        return All_Ones;
    std::uint64_t time = All_Ones;
    if (picture_coding_type == Coding_I) {
        // Decoded one reference picture ahead of its display (13818-2 7.12), later by
        // the pictures of lower temporal_reference that follow it.
        // A stream without presentation times (an elementary stream, counted from its
        // start) stays without.
        if (Frame_Info.Decode_Time == All_Ones || Frame_Info.Show_Time == All_Ones)
            return All_Ones;
        if (Reorder_Delay != All_Ones)
            time = Sat_Add(Sat_Add(Frame_Info.Decode_Time, Reorder_Delay), Span_Of_Frames(temporal_reference, frame));
        else
            time = Sat_Add(Frame_Info.Decode_Time, Span_Of_Frames(temporal_reference + (Low_Delay ? 0u : 1u), frame));
    } else {
        return I_Show_Time == All_Ones ? All_Ones : Show_Time_From_I(temporal_reference, frame);
    }
    return time == All_Ones ? All_Ones - 1 : time; // saturated, still a time
}

std::uint64_t File_Mpegv::Frame_Duration_Of(std::uint8_t frame_rate_code)
{
    const float rate = Mpegv_Frame_Rate_Value(frame_rate_code);
    return rate != 0 ? Round_Half_Up(1000000000.0 / double(rate)) : 0;
}

std::uint64_t File_Mpegv::Show_Time_From_I(std::uint16_t temporal_reference, std::uint64_t frame) const
{
    // Display order from the last I picture.
    const std::int64_t offset = std::int64_t(temporal_reference) - std::int64_t(I_Temporal_Reference);
    const std::uint64_t step = Sat_Mul(std::uint64_t(offset < 0 ? -offset : offset), frame);
    const std::uint64_t time = offset < 0 ? Sat_Sub(I_Show_Time, step) : Sat_Add(I_Show_Time, step);
    return time == All_Ones ? All_Ones - 1 : time; // saturated, still a time
}

void File_Mpegv::Pass_Uncounted_Picture()
{
    // The time stamps of the packet a picture starts in are that picture's: once it is
    // passed over, the pictures after it come one frame later. Before the first
    // sequence header the frame duration is not known yet: the pictures are counted
    // until it is.
    if (Frame_Info_Pending.Has_Time() && Parse_Offset >= Frame_Info.Span_End)
        return; // the times of a later packet apply here, and are still to be used
    if (Frame_Info.Decode_Time == All_Ones)
        return;
    if (Passed_Pictures != 0 && Frame_Info.Decode_Time != Passed_Decode)
        Passed_Pictures = 0; // the container gave new times since
    Passed_Decode = Frame_Info.Decode_Time;
    if (Passed_Pictures < 1024)
        ++Passed_Pictures;
    Settle_Passed_Pictures(Frame_Duration_Ns);
}

void File_Mpegv::Settle_Passed_Pictures(std::uint64_t frame)
{
    if (Passed_Pictures == 0 || frame == 0)
        return;
    const std::uint32_t pictures = Passed_Pictures;
    Passed_Pictures = 0;
    std::uint64_t& decode_time = Frame_Info.Decode_Time;
    std::uint64_t& show_time = Frame_Info.Show_Time;
    if (decode_time != Passed_Decode)
        return; // the container gave new times since
    const std::uint64_t advance = Sat_Mul(pictures, frame);
    decode_time = Sat_Add(decode_time, advance);
    if (decode_time == All_Ones)
        decode_time = All_Ones - 1;
    if (show_time != All_Ones) {
        show_time = Sat_Add(show_time, advance);
        if (show_time == All_Ones)
            show_time = All_Ones - 1;
    }
    Own_Decode = decode_time;
    Own_Show = show_time;
}

void File_Mpegv::Count_Picture()
{
    Settle_Passed_Pictures(Frame_Duration_Ns);
    const bool field_picture = !Progressive_Sequence && Picture_Structure != 3;
    const std::uint64_t frame = Frame_Duration_Ns;
    const std::uint64_t picture = field_picture ? frame / 2 : frame;
    const bool reference = Picture_Coding_Type == Coding_I || Picture_Coding_Type == Coding_P;
    std::uint64_t& decode_time = Frame_Info.Decode_Time;
    std::uint64_t& show_time = Frame_Info.Show_Time;
    // A picture whose packet had no time stamp is timed from the pictures before it.
    const bool own_times = Times_Are_Own();
    const bool second_field = Temporal_Reference == Last_Temporal_Reference;

    if (!Ignore_Time_Codes && Gop_Seen && Gop_Time_Code != No_Time_Code)
        Take_Time_Codes();

    if (Temporal_Reference == Last_Temporal_Reference) {
        // The second field of the picture before: its frame is counted once. Its times
        // stay: each field advances them by half a frame, so that the pair spans one
        // frame (taking the field back as well would let the pair span one field).
        Frame_Count = Sat_Sub(Frame_Count, 1);
        if (Counting_Started && Frame_Number != All_Ones && Frame_Number > 0)
            --Frame_Number;
        Frame_Count_This_Block = Sat_Sub(Frame_Count_This_Block, 1);
    } else {
        Last_Temporal_Reference = Temporal_Reference;
    }

    if (Picture_Coding_Type == Coding_I) {
        // A second field is timed with its first.
        if (!second_field && own_times) {
            const std::uint64_t time = Own_Show_Time(Coding_I, Temporal_Reference, frame);
            if (time != All_Ones)
                show_time = time;
        } else if (!second_field && show_time != All_Ones && decode_time != All_Ones && frame != 0) {
            // The stream's own reordering delay, where its time stamps give it: a whole
            // number of frames, which time stamps of 90 kHz give in nanoseconds only to
            // within one or two.
            const std::uint64_t ahead = Span_Of_Frames(Temporal_Reference, frame);
            if (show_time >= Sat_Add(decode_time, ahead)) {
                const std::uint64_t delay = show_time - decode_time - ahead;
                const std::uint64_t whole = Span_Of_Frames((delay + frame / 2) / frame, frame);
                Reorder_Delay = Sat_Add(delay, 2) >= whole && delay <= Sat_Add(whole, 2) ? whole : delay;
            }
        }
        I_Temporal_Reference = Temporal_Reference;
        I_Show_Time = show_time;
    }
    if (I_Show_Time != All_Ones) {
        show_time = Show_Time_From_I(Temporal_Reference, frame);
        if (First_Show_Time == All_Ones && Picture_Coding_Type == Coding_I)
            First_Show_Time = show_time;
    }

    if (Container_Ancillary)
        Feed_Container_Ancillary();

    if (Current_Entry().End == Input_Size)
        Frame_Budget = Frame_Count;

    if (reference && !Ignore_Time_Codes) {
        // Uint8 arithmetic, as the frame count of a time code is kept.
        ++Last_Time_Code_Frames;
        if (Progressive_Sequence && Repeat_First_Field) {
            ++Last_Time_Code_Frames;
            if (Top_Field_First)
                ++Last_Time_Code_Frames;
        }
    }
    Frame_Count = Sat_Add(Frame_Count, 1);
    Frame_Count_This_Block = Sat_Add(Frame_Count_This_Block, 1);
    if (Counting_Started && Frame_Number != All_Ones)
        Frame_Number = Sat_Add(Frame_Number, 1);
    if (field_picture) {
        Field_Count = Sat_Add(Field_Count, 1);
        Field_Count_This_Block = Sat_Add(Field_Count_This_Block, 1);
    }
    if (Picture_Coding_Type == Coding_B)
        ++B_Picture_Count;
    if (reference && Reference_Pictures_Seen < 2)
        ++Reference_Pictures_Seen;

    // Time advance; repeat_first_field shows the picture longer (13818-2 6.3.10).
    std::uint64_t advance = picture;
    if (Repeat_First_Field)
        advance = Progressive_Sequence ? Sat_Add(picture, Top_Field_First ? Sat_Mul(2, frame) : frame)
                                       : Sat_Add(picture, frame / 2);
    if (decode_time != All_Ones) {
        decode_time = Sat_Add(decode_time, advance);
        if (decode_time == All_Ones)
            decode_time = All_Ones - 1;
        if (decode_time > Highest_Decode_Time)
            Highest_Decode_Time = decode_time;
    }
    if (show_time != All_Ones) {
        show_time = Sat_Add(show_time, advance);
        if (show_time == All_Ones)
            show_time = All_Ones - 1;
        if (show_time > Last_Show_Time || Last_Show_Time >= Sat_Add(show_time, 1000000000))
            Last_Show_Time = show_time;
    }
    Own_Decode = decode_time;
    Own_Show = show_time;

    if (!Is_Recognised())
        Known_Ids = {Picture_Start, Sequence_Header_Code, Group_Start};
    if (!Macroblocks_Mode)
        Set_Slices_Wanted(false); // the picture's other slices are skipped at synchronisation
    if (!Is_Recognised())
        Confirm_Format();

    const bool budget_reached = (!Is_Populated() && !Wants_Longer_Parse && Frame_Count >= Frame_Budget)
                                || Frame_Count >= Sat_Mul(10, Frame_Budget);
    if (budget_reached) {
        Populate_Streams();
        if (Input_Size == All_Ones) {
            Enough_Seen();
        } else if (!Is_Child && !Keep_Parsing && Parse_Speed < 1.0f
                   && Input_Size > Sat_Mul(2, Sat_Add(Current_Entry().End, Tail_Size))) {
            // Only the tail is read now, for the last group's time code.
            Reset_Position();
            Jump_To_Offset_From_End(Tail_Size);
        }
    }

    if (Cut_Frames && !Macroblocks_Mode && !Jump_Pending()) {
        // The picture was cut whole for demultiplexing: its other slices are not read.
        const std::uint64_t reached = Sat_Add(Sat_Add(Bytes_Parsed, Parse_Offset), Element_Cursor);
        if (Cut_Window_Start > reached)
            Element_Cursor = Sat_Add(Element_Cursor, Cut_Window_Start - reached);
    }
    Index_Entry_Pending = true;
}

} // namespace QuorvintaLib
