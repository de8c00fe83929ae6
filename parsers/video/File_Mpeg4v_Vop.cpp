// File_Mpeg4v: the VOP header (ISO/IEC 14496-2 6.2.5): the counting by coding type and
// field order, the millisecond time codes, the frame budget and the picture record.
#include <algorithm>
#include <iterator>
#include <numeric>

#include "parsers/video/File_Mpeg4v.h"
#include "parsers/video/Picture_Event_Sender.h"

namespace QuorvintaLib {

namespace {

using Flag = Mpeg4v_Complexity;

constexpr std::uint8_t Vop_I = 0;
constexpr std::uint8_t Vop_P = 1;
constexpr std::uint8_t Vop_B = 2;
constexpr std::uint8_t Vop_S = 3;

constexpr std::uint8_t Shape_Rectangular = 0;
constexpr std::uint8_t Shape_Binary_Only = 2;

constexpr std::uint64_t Tail_Span = 1048576; // the time codes of the last MiB are read

// The dcecs_ counters of read_vop_complexity_estimation_header, by coding type, in
// reading order; each is present when the layer's flag of the same name is set.
constexpr Flag Counters_I[] = {Flag::Opaque,       Flag::Transparent,      Flag::Intra_Cae, Flag::Inter_Cae,
                               Flag::No_Update,    Flag::Upsampling,       Flag::Intra_Blocks,
                               Flag::Not_Coded_Blocks, Flag::Dct_Coefs,    Flag::Dct_Lines, Flag::Vlc_Symbols,
                               Flag::Vlc_Bits,     Flag::Sadct};
constexpr Flag Counters_P[] = {Flag::Opaque,         Flag::Transparent,  Flag::Intra_Cae,      Flag::Inter_Cae,
                               Flag::No_Update,      Flag::Upsampling,   Flag::Intra_Blocks,   Flag::Not_Coded_Blocks,
                               Flag::Dct_Coefs,      Flag::Dct_Lines,    Flag::Vlc_Symbols,    Flag::Vlc_Bits,
                               Flag::Inter_Blocks,   Flag::Inter4v_Blocks, Flag::Apm,          Flag::Npm,
                               Flag::Forw_Back_Mc_Q, Flag::Halfpel2,     Flag::Halfpel4,       Flag::Sadct,
                               Flag::Quarterpel};
constexpr Flag Counters_B[] = {Flag::Opaque,         Flag::Transparent,  Flag::Intra_Cae,      Flag::Inter_Cae,
                               Flag::No_Update,      Flag::Upsampling,   Flag::Intra_Blocks,   Flag::Not_Coded_Blocks,
                               Flag::Dct_Coefs,      Flag::Dct_Lines,    Flag::Vlc_Symbols,    Flag::Vlc_Bits,
                               Flag::Inter_Blocks,   Flag::Inter4v_Blocks, Flag::Apm,          Flag::Npm,
                               Flag::Forw_Back_Mc_Q, Flag::Halfpel2,     Flag::Halfpel4,       Flag::Interpolate_Mc_Q,
                               Flag::Sadct,          Flag::Quarterpel};
constexpr Flag Counters_S[] = {Flag::Intra_Blocks, Flag::Not_Coded_Blocks, Flag::Dct_Coefs,      Flag::Dct_Lines,
                               Flag::Vlc_Symbols,  Flag::Vlc_Bits,         Flag::Inter_Blocks,   Flag::Inter4v_Blocks,
                               Flag::Apm,          Flag::Npm,              Flag::Forw_Back_Mc_Q, Flag::Halfpel2,
                               Flag::Halfpel4,     Flag::Interpolate_Mc_Q};

struct Counter_List {
    const Flag* First;
    std::size_t Count;
};
constexpr Counter_List Counters_By_Type[4] = {
    {Counters_I, std::size(Counters_I)},
    {Counters_P, std::size(Counters_P)},
    {Counters_B, std::size(Counters_B)},
    {Counters_S, std::size(Counters_S)},
};

} // namespace

void File_Mpeg4v::Read_Vop()
{
    // The last VOP of a file reaches the budget, however few came before it.
    if (Current_Entry().End == Input_Size)
        Frame_Budget = Frame_Count;
    ++Frame_Count;
    ++Frame_Count_This_Block;
    Max_Vops_In_Block = std::max(Max_Vops_In_Block, Frame_Count_This_Block);
    if (Frame_Number != All_Ones)
        ++Frame_Number;

    std::uint8_t vop_coding_type;
    Bits_Start();
    Take_Bits_U8(2, vop_coding_type);
    // modulo_time_base: one 1 bit per second since the time base, then a 0.
    std::uint32_t modulo_time_base = 0;
    for (bool one = true; one;) {
        Take_Bit(one);
        if (one)
            ++modulo_time_base;
    }
    Skip_Bits(1); // marker_bit

    if (Current_Element_Is_Sound() && Time_Increment_Bits == 0) {
        // No layer read (it lives in the container): counted, not timed.
        if (Frame_Count >= Frame_Budget && Count_Items(Stream_Video) == 0) {
            Confirm_Format();
            Enough_Seen();
        }
        return;
    }

    std::uint32_t vop_time_increment = 0;
    if (Time_Increment_Bits > 0)
        Take_Bits_U32(Time_Increment_Bits, vop_time_increment);
    Skip_Bits(1); // marker_bit
    bool vop_coded;
    Take_Bit(vop_coded);
    if (!vop_coded) {
        ++Uncoded_Vops;
    } else {
        Read_Vop_Coding_Fields(vop_coding_type);
        switch (vop_coding_type) {
        case Vop_I:
            ++I_Vops;
            P_Vops = 0;
            B_Vops_In_Row = 0;
            break;
        case Vop_P:
            ++P_Vops;
            B_Vops_In_Row = 0;
            break;
        case Vop_B:
            ++B_Vops_In_Row;
            Max_B_Vops_In_Row = std::max(Max_B_Vops_In_Row, B_Vops_In_Row);
            break;
        default:
            ++S_Vops;
            B_Vops_In_Row = 0;
            break;
        }
    }

    if (!Current_Element_Is_Sound())
        return;
    const std::uint16_t resolution = Header.vop_time_increment_resolution;
    if (resolution != 0)
        Time_Vop(vop_coding_type, modulo_time_base, vop_time_increment);
    // The record carries this VOP's times: before the decoding time moves on to the
    // next VOP, and before the budget's jump drops the buffer and the frame times.
    Send_Picture_Event(*this, 0, vop_coding_type);
    if (resolution != 0 && Frame_Info.Decode_Time != All_Ones) {
        const std::uint32_t increment = Header.fixed_vop_time_increment;
        Frame_Info.Decode_Time =
            increment != 0 ? Sat_Add(Frame_Info.Decode_Time, std::uint64_t(increment) * 1000000000 / resolution)
                           : All_Ones;
    }
    Distrust_If_Id_Unlisted();
    Expect_After(After::Vop);
    if ((Vol_Seen || Frame_Count == 2) && !Is_Recognised())
        Confirm_Format();
    Check_Vop_Budget();
}

void File_Mpeg4v::Read_Vop_Coding_Fields(std::uint8_t vop_coding_type)
{
    const Mpeg4v_Header_Values& h = Header;
    if (h.newpred_enable) {
        const std::uint8_t vop_id_bits = std::uint8_t(std::min(Time_Increment_Bits + 3, 15));
        Skip_Bits(vop_id_bits); // vop_id
        bool vop_id_for_prediction_indication;
        Take_Bit(vop_id_for_prediction_indication);
        if (vop_id_for_prediction_indication)
            Skip_Bits(vop_id_bits); // vop_id_for_prediction
        Skip_Bits(1); // marker_bit
    }
    if (h.video_object_layer_shape != Shape_Binary_Only
        && (vop_coding_type == Vop_P || (vop_coding_type == Vop_S && h.sprite_enable == 2)))
        Skip_Bits(1); // vop_rounding_type
    if (h.reduced_resolution_vop_enable && h.video_object_layer_shape == Shape_Rectangular
        && (vop_coding_type == Vop_I || vop_coding_type == Vop_P))
        Skip_Bits(1); // vop_reduced_resolution
    if (h.video_object_layer_shape != Shape_Rectangular) {
        if (!(h.sprite_enable == 1 && vop_coding_type == Vop_I)) {
            // vop_width, vop_height, vop_horizontal_mc_spatial_ref,
            // vop_vertical_mc_spatial_ref, each behind its marker_bit.
            for (int i = 0; i < 4; ++i) {
                Skip_Bits(13);
                Skip_Bits(1);
            }
        }
        if (h.video_object_layer_shape != Shape_Binary_Only && h.scalability && h.enhancement_type)
            Skip_Bits(1); // background_composition
        Skip_Bits(1);     // change_conv_ratio_disable
        bool vop_constant_alpha;
        Take_Bit(vop_constant_alpha);
        if (vop_constant_alpha)
            Skip_Bits(8); // vop_constant_alpha_value
    }
    if (h.video_object_layer_shape == Shape_Binary_Only)
        return;
    if (!h.complexity_estimation_disable && h.estimation_method == 0
        && (vop_coding_type != Vop_S || h.sprite_enable == 1)) {
        const Counter_List& counters = Counters_By_Type[vop_coding_type & 3];
        for (std::size_t i = 0; i < counters.Count; ++i)
            if (h.Has(counters.First[i]))
                Skip_Bits(counters.First[i] == Flag::Vlc_Bits ? 4 : 8);
    }
    Skip_Bits(3); // intra_dc_vlc_thr
    if (h.interlaced) {
        bool top_field_first;
        Take_Bit(top_field_first);
        if (Current_Element_Is_Sound())
            ++(top_field_first ? Top_Field_First_Count : Bottom_Field_First_Count);
        Skip_Bits(1); // alternate_vertical_scan_flag
    }
}

void File_Mpeg4v::Time_Vop(std::uint8_t vop_coding_type, std::uint32_t modulo_time_base,
                           std::uint32_t vop_time_increment)
{
    const std::uint16_t resolution = Header.vop_time_increment_resolution;
    const auto ms = std::uint16_t(std::uint64_t(modulo_time_base) * 1000
                                  + std::uint64_t(vop_time_increment & 0xFFFF) * 1000 / resolution);
    // A time code that went back by more than half a second wrapped at the second (no
    // modulo_time_base written): it counts on by whole seconds. In 32 bits, stopping
    // short of the "none" value, so that a crafted time never wraps.
    std::uint32_t counted = ms;
    if (Last_Vop_Ms != 0xFFFF && counted + 500 < Last_Vop_Ms)
        counted += (Last_Vop_Ms - 500 - counted + 999) / 1000 * 1000;
    Last_Vop_Ms = std::uint16_t(std::min<std::uint32_t>(counted, 0xFFFE));
    if (First_Vop_Ms == 0xFFFF)
        First_Vop_Ms = Last_Vop_Ms;
    if (Highest_Vop_Ms == 0xFFFF || Last_Vop_Ms > Highest_Vop_Ms)
        Highest_Vop_Ms = Last_Vop_Ms;
    Tick_Vop(vop_coding_type, modulo_time_base, vop_time_increment);
}

void File_Mpeg4v::Tick_Vop(std::uint8_t vop_coding_type, std::uint32_t modulo_time_base,
                           std::uint32_t vop_time_increment)
{
    // Seconds beyond 32 bits come from crafted streams only; they stop there, so that
    // the products below stay in 64 bits.
    constexpr std::uint64_t Longest_Base = 0xFFFFFFFF;
    const std::uint64_t resolution = Header.vop_time_increment_resolution;
    std::uint64_t seconds;
    if (vop_coding_type == Vop_B) {
        seconds = std::min(Vop_Ticks.Previous_Time_Base + modulo_time_base, Longest_Base);
    } else {
        Vop_Ticks.Previous_Time_Base = Vop_Ticks.Time_Base;
        Vop_Ticks.Time_Base = std::min(Vop_Ticks.Time_Base + modulo_time_base, Longest_Base);
        seconds = Vop_Ticks.Time_Base;
    }
    std::uint64_t ticks = seconds * resolution + (vop_time_increment & 0xFFFF);
    // A time that went back by more than half a second wrapped at the second without
    // modulo_time_base, as the millisecond times count it.
    if (Vop_Ticks.Last != All_Ones && ticks + resolution / 2 < Vop_Ticks.Last)
        ticks += (Vop_Ticks.Last - resolution / 2 - ticks + resolution - 1) / resolution * resolution;

    if (Vop_Ticks.Last != All_Ones && ticks != Vop_Ticks.Last) {
        // The step is the smallest difference when it divides every other one, that is
        // when it is their greatest common divisor.
        const std::uint64_t difference = ticks > Vop_Ticks.Last ? ticks - Vop_Ticks.Last : Vop_Ticks.Last - ticks;
        Vop_Step = Vop_Step == 0 ? difference : std::min(Vop_Step, difference);
        Vop_Step_Divisor = std::gcd(Vop_Step_Divisor, difference);
    }
    Vop_Ticks.Last = ticks;
    if (Vop_Ticks.Highest == All_Ones || ticks > Vop_Ticks.Highest)
        Vop_Ticks.Highest = ticks;
    if (Vop_Ticks.First == All_Ones)
        Vop_Ticks.First = ticks;
}

void File_Mpeg4v::Check_Vop_Budget()
{
    if (Frame_Count < Frame_Budget || Count_Items(Stream_Video) > 0)
        return;
    if (Is_Child) {
        Enough_Seen();
        return;
    }
    Populate_Streams();
    // The last time codes, for the duration, from the end of the file. Only forward: a
    // stream barely larger than the span is read on rather than read twice.
    if (Parse_Speed < 1.0f && Input_Size != All_Ones && Input_Size >= Tail_Span
        && Input_Size - Tail_Span > Sat_Add(Input_Position(), Element_Length)) {
        Jump_To_Offset(Input_Size - Tail_Span);
        Reset_Position();
    }
}

} // namespace QuorvintaLib
