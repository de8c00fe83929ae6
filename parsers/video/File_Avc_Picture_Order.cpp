// File_Avc: what a sound slice changes. Its picture order count (ITU-T H.264 8.2.1,
// order types 0 and 2) places its picture in a list of slots in display order; the list
// gives the display-order move of the presentation time, the GOP structure, the field
// order and the order in which captions are handed on. Then the frame duration, the
// frame times, the frame counters and the decision to describe the streams.
#include <algorithm>

#include "parsers/video/Avc_Nal_Unit_Types.h"
#include "parsers/video/File_Avc.h"

namespace QuorvintaLib {

namespace {

// Population is never put off beyond this many frames.
constexpr std::uint64_t Frame_Limit = 512;
// Intra pictures after which the stream is described at once.
constexpr std::uint32_t Intra_Picture_Limit = 8;

constexpr std::uint64_t Round_Up_Even(std::uint64_t value) { return value + (value & 1); }

// The frame duration comes from the stream's VUI: times computed from it saturate.
std::uint64_t Sat_Mul(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t product;
    return __builtin_mul_overflow(a, b, &product) ? All_Ones : product;
}

// Slice-type letters by slice_type modulo 5.
constexpr const char* Slice_Letters[5] = {"P", "B", "I", "SP", "SI"};

} // namespace

void File_Avc::Free_Picture_Slot(std::unique_ptr<Avc_Picture_Slot>& slot) { slot.reset(); }

std::string File_Avc::Slot_Letters() const
{
    std::string text = Gop_Pattern;
    // (No trailing gaps: they do not change the text read from this.)
    const std::size_t end = Occupied_Slots_End();
    for (std::size_t index = 0; index < end; index += 2) {
        if (Picture_Slots[index])
            text += Slice_Letters[Picture_Slots[index]->slice_type % 5];
        else if (!text.empty())
            text += ' ';
    }
    return text;
}

void File_Avc::Flush_Slot_Span()
{
    const std::size_t span = Slot_Span;
    for (std::size_t index = 0; index < span && index < Picture_Slots.size(); ++index) {
        std::unique_ptr<Avc_Picture_Slot>& slot = Picture_Slots[index];
        if (index % 2 == 0) {
            if (slot)
                Gop_Pattern += Slice_Letters[slot->slice_type % 5];
            else if (!Gop_Pattern.empty())
                Gop_Pattern += ' ';
        }
        Free_Picture_Slot(slot);
    }
    if (Gop_Pattern.size() >= 8 * Picture_Slots.size())
        Gop_Pattern.erase(0, Gop_Pattern.size() - Picture_Slots.size());
    // The list moves down by the span and keeps its length. No slot at or past
    // Highest_Index is occupied: only those below it move.
    const std::size_t used = std::min<std::size_t>(Highest_Index, Picture_Slots.size());
    if (used > span)
        std::move(Picture_Slots.begin() + span, Picture_Slots.begin() + used, Picture_Slots.begin());
    Base_Index = std::uint32_t(Sat_Sub(Base_Index, span));
    Output_Index = std::uint32_t(Sat_Sub(Output_Index, span));
    Highest_Index = std::uint32_t(Sat_Sub(Highest_Index, span));
    // Slots past both the moved and the freed ones stay where they are.
    if (Slots_End <= std::max(used, span))
        Slots_End = Sat_Sub(Slots_End, span);
    // The current slot moves with the list, so that the next picture's move in display
    // order is measured from where this one is now.
    Current_Index = std::uint32_t(Sat_Sub(Current_Index, span));
}

bool File_Avc::Place_Picture(const Avc_Slice_Header& slice, const Avc_Seq_Parameter_Set& set,
                             const Avc_Pic_Parameter_Set& picture_set, std::int64_t& delta)
{
    const bool idr = slice.nal_unit_type == Avc_Nal::Idr_Slice;
    const std::int64_t length = std::int64_t(Picture_Slots.size());
    const std::int64_t span = Slot_Span;
    if (length == 0 || span == 0) {
        Distrust_Current_Element();
        return false;
    }

    if (slice.field_pic_flag) {
        ++Field_Picture_Count;
        ++(slice.bottom_field_flag ? Bottom_Field_Count : Top_Field_Count);
    } else {
        ++Frame_Picture_Count;
    }

    // Picture order count P (H.264 8.2.1.1 and 8.2.1.3).
    std::int64_t poc = 0;
    if (set.pic_order_cnt_type == 2) {
        if (slice.Memory_Management_5)
            Prev_Frame_Num_Offset = 0;
        std::uint64_t frame_num_offset = 0;
        if (idr) {
            Base_Index = std::uint32_t(Round_Up_Even(Highest_Index));
        } else {
            if (Prev_Frame_Num_Offset != 0xFFFFFFFF)
                frame_num_offset = Prev_Frame_Num_Offset;
            if (Prev_Frame_Num_Offset != 0xFFFFFFFF && Prev_Frame_Num > slice.frame_num)
                frame_num_offset += set.MaxFrameNum;
            poc = 2 * std::int64_t(frame_num_offset + slice.frame_num) - (Nal_Ref_Idc == 0 ? 1 : 0);
        }
        Prev_Frame_Num = slice.frame_num;
        Prev_Frame_Num_Offset = std::uint32_t(frame_num_offset);
    } else {
        if (idr) {
            Prev_Poc_Msb = 0;
            Prev_Poc_Lsb = 0;
            Base_Index = std::uint32_t(Round_Up_Even(Highest_Index));
            Lowest_Poc = 0;
        } else if (slice.Memory_Management_5) {
            Prev_Poc_Msb = 0;
            Prev_Poc_Lsb = slice.field_pic_flag && slice.bottom_field_flag ? 0 : Prev_Top_Poc;
        }
        const std::int64_t lsb = slice.pic_order_cnt_lsb;
        const std::int64_t max_lsb = set.MaxPicOrderCntLsb;
        std::int64_t msb = 0;
        if (Prev_Poc_Lsb == 0xFFFFFFFF) {
            // The first picture: the pictures it may follow in display order get room.
            const std::int64_t room = 2 * std::int64_t(set.max_num_ref_frames) + 6;
            if (room < lsb)
                Output_Index = std::uint32_t(lsb - room);
        } else {
            const std::int64_t prev_msb = std::int32_t(Prev_Poc_Msb);
            const std::int64_t prev_lsb = Prev_Poc_Lsb;
            if (lsb < prev_lsb && prev_lsb - lsb >= max_lsb / 2)
                msb = prev_msb + max_lsb;
            else if (lsb > prev_lsb && lsb - prev_lsb > max_lsb / 2)
                msb = prev_msb - max_lsb;
            else
                msb = prev_msb;
        }
        poc = msb + lsb;
        Prev_Poc_Msb = std::uint32_t(msb);
        Prev_Poc_Lsb = std::uint32_t(lsb);
        Prev_Top_Poc = std::uint32_t(poc);
    }

    // Pictures shown before the lowest one so far.
    std::int64_t base = Base_Index;
    std::int64_t highest = Highest_Index;
    if (poc < 0 && -poc > base) {
        Distrust_Current_Element(); // no room below the base slot
        return false;
    }
    if (poc < Lowest_Poc) {
        if (poc < 0) {
            const std::int64_t count = Lowest_Poc - poc;
            const std::int64_t at = base + Lowest_Poc;
            // (Highest_Index − at is unsigned in the checks of this move: below 0 it is
            // too large as well.)
            if (at < 0 || at >= length || at + count >= length || highest >= length || highest + count >= length
                || highest < at || highest - at >= length) {
                Distrust_Current_Element();
                return false;
            }
            // The list keeps its length: the entries pushed up are those from `at` to the
            // highest one used, over empty ones.
            std::rotate(Picture_Slots.begin() + at, Picture_Slots.begin() + highest,
                        Picture_Slots.begin() + highest + count);
            base += count;
            highest += count;
            Slots_End = std::max<std::size_t>(Slots_End, std::size_t(highest));
            Base_Index = std::uint32_t(base);
            Highest_Index = std::uint32_t(highest);
            Lowest_Poc = poc;
        } else if (Output_Index > base + poc) {
            Output_Index = std::uint32_t(base + poc);
        }
    }

    // Past three spans: the list moves on by a span.
    if (base + poc >= 3 * span) {
        const std::int64_t h = Round_Up_Even(std::uint64_t(std::max<std::int64_t>(highest - base, 0)));
        if (h >= span && poc >= span) {
            poc -= span;
            Base_Index = std::uint32_t(base + span);
            if (set.pic_order_cnt_type == 2)
                Prev_Frame_Num_Offset -= std::uint32_t(span / 2);
            else
                Prev_Poc_Msb -= std::uint32_t(span);
        } else if (h == 1 || h == 2) {
            Base_Index += 2;
        }
        while (std::int64_t(Base_Index) + poc >= 3 * span) {
            if (Base_Index == 0) {
                // An order count beyond the list that no flush brings back.
                Distrust_Current_Element();
                return false;
            }
            Flush_Slot_Span();
        }
    }

    const std::int64_t index = std::int64_t(Base_Index) + poc;
    if (index < 0 || index >= length) {
        Distrust_Current_Element();
        return false;
    }
    delta = index - std::int64_t(Current_Index);
    Current_Index = std::uint32_t(index);
    if (Highest_Index <= Current_Index)
        Highest_Index = Current_Index + (set.frame_mbs_only_flag ? 2 : 1);
    Output_Index = std::min(Output_Index, Current_Index);

    std::unique_ptr<Avc_Picture_Slot>& slot = Picture_Slots[Current_Index];
    Slots_End = std::max<std::size_t>(Slots_End, std::size_t(Current_Index) + 1);
    const bool captions_placed = Pending_Captions != nullptr;
    if (captions_placed) {
        Free_Picture_Slot(slot);
        slot = std::move(Pending_Captions);
    } else if (!slot) {
        slot = std::make_unique<Avc_Picture_Slot>();
    }
    slot->frame_num = slice.frame_num;
    slot->slice_type = std::uint8_t(slice.slice_type);
    slot->Top = !slice.bottom_field_flag;
    slot->Field = slice.field_pic_flag;
    if (captions_placed)
        Emit_Captions(picture_set.seq_parameter_set_id);
    return true;
}

void File_Avc::Count_Slice(const Avc_Slice_Header& slice, const Avc_Seq_Parameter_Set& set,
                           const Avc_Pic_Parameter_Set& picture_set)
{
    const bool opens_picture = slice.first_mb_in_slice == 0;
    // A slice of a non-base view counts with the base view's picture.
    const bool other_view = slice.nal_unit_type == Avc_Nal::Slice_Extension && !Seq_Parameter_Sets.empty();
    const bool ordered = set.pic_order_cnt_type != 1;
    const bool field_of_frame = slice.field_pic_flag && !set.frame_mbs_only_flag;

    if (slice.Is_Intra() && opens_picture && slice.nal_unit_type != Avc_Nal::Slice_Extension)
        ++Intra_Picture_Count;

    std::int64_t delta = 0;
    if (ordered && opens_picture && !other_view && !Place_Picture(slice, set, picture_set, delta))
        return;

    // Frame duration, when the stream gives its timing: a frame lasts two ticks (the
    // frame rate's count), but for field pairs numbered by frame_num alone.
    const Avc_Vui_Parameters* vui = set.Vui.get();
    if (vui && vui->timing_info_present_flag && vui->num_units_in_tick != 0 && vui->time_scale != 0) {
        const double ticks = set.pic_order_cnt_type == 2 && !set.frame_mbs_only_flag ? 1 : 2;
        const double rate = double(vui->time_scale) / vui->num_units_in_tick / ticks / Frame_Repeat;
        // A clock tick does not time the frames (their duration stays unknown, 0).
        if (vui->fixed_frame_rate_flag || rate <= Highest_Nominal_Frame_Rate)
            Frame_Duration_Ns = Round_Half_Up(1000000000.0 / rate / (field_of_frame ? 2 : 1));
    }
    const std::uint64_t duration = Frame_Duration_Ns;
    std::uint64_t& show_time = Frame_Info.Show_Time;
    std::uint64_t& decode_time = Frame_Info.Decode_Time;

    if (opens_picture) {
        if (Frame_Count == 0) {
            if (show_time == All_Ones && decode_time != All_Ones)
                show_time = Sat_Add(decode_time, Sat_Mul(duration, (delta != 0 ? 2 : 1) * (field_of_frame ? 2 : 1)));
            First_Show_Time = show_time;
        }
        if (slice.Is_Intra())
            Gop_Checked = false;
    } else {
        // The advance below is undone: a picture's later slices do not move the times.
        if (show_time != All_Ones)
            show_time = Sat_Sub(show_time, duration);
        if (decode_time != All_Ones)
            decode_time = Sat_Sub(decode_time, duration);
    }

    // Whether the slice opens a new frame; before the first frame is counted, every
    // slice does, but only a slice opening a picture moves the times in display order.
    bool counts = true;
    bool new_picture = opens_picture;
    if (Frame_Count != 0) {
        const bool second_field = field_of_frame && Top_Field_Count == Bottom_Field_Count;
        counts = !second_field && opens_picture && !other_view;
        new_picture = counts;
    }

    if (new_picture && ordered && !other_view && (!Is_Child || Frame_Count_This_Block > 0) && delta != 0 && delta != 2) {
        // Display-order move of the presentation time.
        const std::int64_t frames = (delta - (slice.field_pic_flag ? 1 : 2))
                                    / (set.frame_mbs_only_flag || !slice.field_pic_flag ? 2 : 1);
        // Not before the start of the stream: a shift missed by a child (its container
        // gave the time) could otherwise take it below 0.
        const std::uint64_t shift = Sat_Mul(std::uint64_t(frames < 0 ? -frames : frames), duration);
        if (show_time != All_Ones)
            show_time = frames < 0 ? Sat_Sub(show_time, shift) : Sat_Add(show_time, shift);
    }
    if (new_picture && !Gop_Checked && (slice.slice_type == 0 || slice.slice_type == 5)) {
        Gop_Checked = true;
        if (Frame_Count <= Frame_Budget && !Gop_Structure_Text(Slot_Letters()).empty())
            Frame_Budget = Frame_Count;
    }

    // Counting. A slice that does not open a new frame leaves the counts as they were.
    const std::uint64_t frames_before = counts ? Frame_Count : Frame_Count - 1;
    if (Nal_End == Input_Size)
        Frame_Budget = frames_before;
    if (counts) {
        ++Frame_Count;
        if (Intra_Picture_Count != 0 && Frame_Number != All_Ones)
            ++Frame_Number;
        ++Frame_Count_This_Block;
    }
    if (set.pic_order_cnt_type == 0 && slice.field_pic_flag)
        ++Field_Count;

    if (show_time != All_Ones)
        show_time = Sat_Add(show_time, duration);
    if (decode_time != All_Ones)
        decode_time = Sat_Add(decode_time, duration);
    if (show_time != All_Ones
        && (show_time > Last_Show_Time || (Last_Show_Time > 1000000000 && show_time <= Last_Show_Time - 1000000000)))
        Last_Show_Time = show_time;

    if (Nal_Type_Flags[slice.nal_unit_type].Duplicated)
        Write_Duplicate(slice.nal_unit_type, 0, set.pic_order_cnt_type == 0 ? slice.pic_order_cnt_lsb : slice.frame_num);

    if (Frame_Count == 1 && !Is_Recognised())
        Confirm_Format();

    if (Is_Populated())
        return;
    if (Intra_Picture_Count >= Intra_Picture_Limit)
        Frame_Budget = Frame_Count;
    if ((!Captions_Seen && Frame_Count >= Frame_Budget) || Frame_Count >= Frame_Limit) {
        Populate_Streams();
        if (!Is_Child && !Nal_Type_Flags[slice.nal_unit_type].Duplicated && Parse_Speed < 1) {
            // Stopping before the end: the frames counted are not the stream's, even when
            // the whole input lies in the buffer.
            if (!Keep_Parsing && Nal_End != Input_Size)
                Frame_Number = All_Ones;
            // The last NAL unit ends the input: the parse got there. (Its copy without
            // emulation prevention bytes ends elsewhere, where the framework looks.)
            if (Nal_End == Input_Size)
                Input_End_Parsed = true;
            Enough_Seen();
        }
    }
}

} // namespace QuorvintaLib
