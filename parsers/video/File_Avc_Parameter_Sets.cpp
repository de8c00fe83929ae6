// File_Avc: the parameter sets (ITU-T H.264 7.3.2.1 to 7.3.2.4, Annex E, and the
// subset sequence parameter sets of Annex G and H), the access unit delimiter and
// filler data. Each reader works on a NAL unit whose emulation prevention bytes are
// removed and whose header is read. A set that fails its checks is distrusted and
// leaves the older set of its id in place.
#include <algorithm>
#include <cmath>

#include "parsers/video/Avc_Nal_Unit_Types.h"
#include "parsers/video/File_Avc.h"
#include "util/BitCursor.h"

namespace QuorvintaLib {

namespace {

// Profiles whose sequence parameter set carries chroma_format_idc, the bit depths and
// the scaling matrices (H.264 7.3.2.1.1).
bool Has_Chroma_Format(std::uint8_t profile_idc)
{
    // The list is searched as a whole, so the order does not matter. A profile missing here would
    // have its chroma and bit depth fields read as log2_max_frame_num_minus4 and what follows,
    // which shifts the rest of the set.
    constexpr std::uint8_t profiles[] = {44, 83, 86, 100, 110, 118, 122, 128, 244};
    return std::find(std::begin(profiles), std::end(profiles), profile_idc) != std::end(profiles);
}

// An Exp-Golomb value kept in 8 (or 16) bits: larger values, which no valid set holds,
// stay the largest value, so that they are never taken for a small one.
template <typename T> void Take_Ue_Saturated(File__Analyze& parser, T& out)
{
    // The full 32-bit value is read first and clamped after. With an 8-bit T the limit T(~T(0)) is
    // 255, so 300 is kept as 255, where a plain cast would give 44. The outer cast is needed
    // because ~ works on a promoted int.
    std::uint32_t value = 0;
    parser.Take_ExpGolomb_Unsigned(value);
    out = T(std::min<std::uint32_t>(value, T(~T(0))));
}

// Needed because two factors of 2^32 give 2^64, one more than 64 bits hold; the wrapped result
// would be 0 and would turn an upper bound into a tiny one.
std::uint64_t Saturated_Product(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t product;
    return __builtin_mul_overflow(a, b, &product) ? All_Ones : product;
}

} // namespace

// ---- Sequence parameter sets ---------------------------------------------------------------

bool File_Avc::Read_Seq_Parameter_Set_Data(Seq_Parameter_Set_List& list, std::uint32_t& seq_parameter_set_id)
{
    // The set is built apart and moved into the list only after its checks, so an early return
    // leaves the list untouched. On success the bit reading is still open: the caller reads what
    // follows the common part and then calls Bits_Stop.
    auto set = std::make_unique<Avc_Seq_Parameter_Set>();
    Take_U8(set->profile_idc);
    Bits_Start();
    Pass_Bits(8); // constraint_set0_flag to constraint_set5_flag, reserved_zero_2bits
    Take_Bits_U8(8, set->level_idc);
    Take_ExpGolomb_Unsigned(seq_parameter_set_id);
    if (Has_Chroma_Format(set->profile_idc)) {
        Take_Ue_Saturated(*this, set->chroma_format_idc);
        // Only 4:4:4 (value 3) carries this flag; reading it for another format would shift each
        // later field by one bit.
        if (set->chroma_format_idc == 3)
            Take_Bit(set->separate_colour_plane_flag);
        Take_Ue_Saturated(*this, set->bit_depth_luma_minus8);
        Take_Ue_Saturated(*this, set->bit_depth_chroma_minus8);
        Pass_Bit(); // qpprime_y_zero_transform_bypass_flag
        bool seq_scaling_matrix_present_flag = false;
        Take_Bit(seq_scaling_matrix_present_flag);
        if (seq_scaling_matrix_present_flag) {
            // Six 4x4 lists are followed by 8x8 lists: two normally, six for 4:4:4, where the
            // chroma planes have their own. That makes 8 or 12.
            const std::uint32_t lists = set->chroma_format_idc != 3 ? 8 : 12;
            for (std::uint32_t i = 0; i < lists; ++i) {
                bool seq_scaling_list_present_flag = false;
                Take_Bit(seq_scaling_list_present_flag);
                // An absent list has no bits beyond its flag. The first six lists have 16 entries,
                // the later ones 64.
                if (seq_scaling_list_present_flag)
                    Skip_Scaling_List(i < 6 ? 16 : 64);
            }
        }
    }
    Take_Ue_Saturated(*this, set->log2_max_frame_num_minus4);
    Take_Ue_Saturated(*this, set->pic_order_cnt_type);
    if (set->pic_order_cnt_type == 0) {
        Take_Ue_Saturated(*this, set->log2_max_pic_order_cnt_lsb_minus4);
    } else if (set->pic_order_cnt_type == 1) {
        Take_Bit(set->delta_pic_order_always_zero_flag);
        // These offsets are signed in the standard, but a signed and an unsigned Exp-Golomb code
        // have the same length, so passing them as unsigned ends at the same bit.
        Pass_ExpGolomb_Unsigned(); // offset_for_non_ref_pic
        Pass_ExpGolomb_Unsigned(); // offset_for_top_to_bottom_field
        std::uint32_t num_ref_frames_in_pic_order_cnt_cycle = 0;
        Take_ExpGolomb_Unsigned(num_ref_frames_in_pic_order_cnt_cycle);
        // 255 is the standard's limit. The check also bounds the loop below, which a damaged count
        // could otherwise run billions of times.
        if (num_ref_frames_in_pic_order_cnt_cycle > 255) {
            Distrust_Current_Element();
            return false;
        }
        for (std::uint32_t i = 0; i < num_ref_frames_in_pic_order_cnt_cycle; ++i)
            Pass_ExpGolomb_Unsigned(); // offset_for_ref_frame
    }
    Take_Ue_Saturated(*this, set->max_num_ref_frames);
    Pass_Bit(); // gaps_in_frame_num_value_allowed_flag
    // Sizes are kept as coded, in macroblocks less one: 119 stands for 120 macroblocks, or 1920
    // luma samples. Uses that need the size must add the one in 64 bits, since a damaged set can
    // hold very large values.
    Take_ExpGolomb_Unsigned(set->pic_width_in_mbs_minus1);
    Take_ExpGolomb_Unsigned(set->pic_height_in_map_units_minus1);
    Take_Bit(set->frame_mbs_only_flag);
    // Present only when field coding is possible; for frame-only streams the flag keeps its
    // default.
    if (!set->frame_mbs_only_flag)
        Take_Bit(set->mb_adaptive_frame_field_flag);
    Pass_Bit(); // direct_8x8_inference_flag
    bool frame_cropping_flag = false;
    Take_Bit(frame_cropping_flag);
    if (frame_cropping_flag) {
        // Offsets are kept in the standard's crop units, not in luma samples: in a 4:2:0
        // frame-only stream a bottom offset of 4 removes 8 lines, 1088 to 1080. They are not
        // checked against the picture size here.
        Take_ExpGolomb_Unsigned(set->frame_crop_left_offset);
        Take_ExpGolomb_Unsigned(set->frame_crop_right_offset);
        Take_ExpGolomb_Unsigned(set->frame_crop_top_offset);
        Take_ExpGolomb_Unsigned(set->frame_crop_bottom_offset);
    }
    bool vui_parameters_present_flag = false;
    Take_Bit(vui_parameters_present_flag);
    if (vui_parameters_present_flag)
        set->Vui = Read_Vui_Parameters();

    // This also covers the VUI: when its reader finds the element unsound it returns null, and the
    // whole sequence set is given up here rather than stored without its VUI.
    if (!Current_Element_Is_Sound())
        return false;
    // The id limit keeps the list at 32 entries or fewer. The limit of 12 keeps the shifts below
    // at 1 << 16 at most, and a field saturated to 255 fails it too. The order count field is
    // tested only for type 0, the one type that carries it.
    if (seq_parameter_set_id >= 32 || set->log2_max_frame_num_minus4 > 12
        || (set->pic_order_cnt_type == 0 && set->log2_max_pic_order_cnt_lsb_minus4 > 12)) {
        Distrust_Current_Element();
        return false;
    }

    set->Valid = true;
    // Ids may come in any order: a first set with id 3 makes a list of four whose entries 0 to 2
    // are null, so users of the list must test the pointer.
    if (list.size() <= seq_parameter_set_id)
        list.resize(seq_parameter_set_id + 1);
    // Replacing an entry destroys the older set, so a pointer taken from the list must not be held
    // across this call. Picture parameter sets store the id instead and so follow the new set.
    list[seq_parameter_set_id] = std::move(set);
    // The duplicate writer tests this mark before it copies a parameter set into its configuration
    // record.
    Parameter_Set_Stored = true;
    Avc_Seq_Parameter_Set& stored = *list[seq_parameter_set_id];

    // The span is the range of order counts the picture slots must cover. For type 0 a coded 2
    // gives 1 << 6 = 64. For type 2 the count runs at twice the frame number, so a coded 0 gives
    // MaxFrameNum 16 and a span of 32.
    std::uint32_t span = 0;
    if (stored.pic_order_cnt_type == 0) {
        stored.MaxPicOrderCntLsb = 1u << (stored.log2_max_pic_order_cnt_lsb_minus4 + 4);
        span = stored.MaxPicOrderCntLsb;
    } else if (stored.pic_order_cnt_type == 2) {
        stored.MaxFrameNum = 1u << (stored.log2_max_frame_num_minus4 + 4);
        span = 2 * stored.MaxFrameNum;
    } else {
        // Picture order type 1 is not modelled: the set is kept for the description only.
        Distrust_Current_Element();
        // The caller stops on false, so such a set does not make later NAL unit types wanted,
        // although it is already in the list.
        return false;
    }
    Size_Picture_Slots(span);
    return true;
}

// The slots are shared by the sequence sets of both lists, so they only grow: a later set with a
// smaller span must not take room from an earlier one. A span of 64 gives 256 slots; the largest,
// 131072, gives 524288.
void File_Avc::Size_Picture_Slots(std::uint32_t span)
{
    if (span <= Slot_Span)
        return;
    Picture_Slots.resize(std::size_t(span) * 4);
    Slot_Span = span;
}

void File_Avc::Skip_Scaling_List(std::uint32_t entries)
{
    // scaling_list() of H.264 7.3.2.1.1.1: the deltas are read until a next scale of 0.
    std::int64_t last_scale = 8;
    // Both scales start at 8, as the standard sets them. The values are followed only because they
    // decide how many codes are present; no matrix is kept.
    std::int64_t next_scale = 8;
    for (std::uint32_t j = 0; j < entries; ++j) {
        // Once the next scale is 0 the remaining entries have no code in the stream, so the loop
        // runs on without reading.
        if (next_scale != 0) {
            std::int32_t delta_scale = 0;
            Take_ExpGolomb_Signed(delta_scale);
            // The remainder of a negative number is negative in C++, hence the second step: 8 with
            // a delta of -10 gives -2, then 254. The 64-bit sum cannot overflow, whatever 32-bit
            // delta was read.
            next_scale = ((last_scale + delta_scale) % 256 + 256) % 256;
        }
        if (next_scale != 0)
            last_scale = next_scale;
    }
}

// Fields stay at their defaults when their presence flag is off, so users should test the flag
// kept beside them. A null result means that the element became unsound while it was read.
std::unique_ptr<Avc_Vui_Parameters> File_Avc::Read_Vui_Parameters()
{
    auto vui = std::make_unique<Avc_Vui_Parameters>();
    Take_Bit(vui->aspect_ratio_info_present_flag);
    if (vui->aspect_ratio_info_present_flag) {
        Take_Bits_U8(8, vui->aspect_ratio_idc);
        if (vui->aspect_ratio_idc == 255) { // Extended_SAR
            Take_Bits_U16(16, vui->sar_width);
            Take_Bits_U16(16, vui->sar_height);
        }
    }
    bool overscan_info_present_flag = false;
    Take_Bit(overscan_info_present_flag);
    if (overscan_info_present_flag)
        Pass_Bit(); // overscan_appropriate_flag
    Take_Bit(vui->video_signal_type_present_flag);
    if (vui->video_signal_type_present_flag) {
        Take_Bits_U8(3, vui->video_format);
        Pass_Bit(); // video_full_range_flag
        Take_Bit(vui->colour_description_present_flag);
        if (vui->colour_description_present_flag) {
            Take_Bits_U8(8, vui->colour_primaries);
            Take_Bits_U8(8, vui->transfer_characteristics);
            Take_Bits_U8(8, vui->matrix_coefficients);
        }
    }
    bool chroma_loc_info_present_flag = false;
    Take_Bit(chroma_loc_info_present_flag);
    if (chroma_loc_info_present_flag) {
        Pass_ExpGolomb_Unsigned(); // chroma_sample_loc_type_top_field
        Pass_ExpGolomb_Unsigned(); // chroma_sample_loc_type_bottom_field
    }
    Take_Bit(vui->timing_info_present_flag);
    if (vui->timing_info_present_flag) {
        // Both values are kept as read and zero is not ruled out here, so code that divides by
        // either must test it first.
        Take_Bits_U32(32, vui->num_units_in_tick);
        Take_Bits_U32(32, vui->time_scale);
        Take_Bit(vui->fixed_frame_rate_flag);
    }
    bool nal_hrd_parameters_present_flag = false;
    Take_Bit(nal_hrd_parameters_present_flag);
    if (nal_hrd_parameters_present_flag)
        vui->Nal_Hrd = Read_Hrd_Parameters();
    bool vcl_hrd_parameters_present_flag = false;
    Take_Bit(vcl_hrd_parameters_present_flag);
    if (vcl_hrd_parameters_present_flag)
        vui->Vcl_Hrd = Read_Hrd_Parameters();
    // The test uses the two flags and not the pointers: Read_Hrd_Parameters may return null for a
    // structure that was present and fully read, and the bit follows even then.
    if (nal_hrd_parameters_present_flag || vcl_hrd_parameters_present_flag)
        Pass_Bit(); // low_delay_hrd_flag
    Take_Bit(vui->pic_struct_present_flag);
    bool bitstream_restriction_flag = false;
    Take_Bit(bitstream_restriction_flag);
    if (bitstream_restriction_flag) {
        Pass_Bit(); // motion_vectors_over_pic_boundaries_flag
        // max_bytes_per_pic_denom, max_bits_per_mb_denom, log2_max_mv_length_horizontal,
        // log2_max_mv_length_vertical, max_num_reorder_frames, max_dec_frame_buffering.
        for (int i = 0; i < 6; ++i)
            Pass_ExpGolomb_Unsigned();
    }
    if (!Current_Element_Is_Sound())
        return nullptr;
    return vui;
}

std::unique_ptr<Avc_Hrd_Parameters> File_Avc::Read_Hrd_Parameters()
{
    std::uint32_t cpb_cnt_minus1 = 0;
    std::uint8_t bit_rate_scale = 0;
    std::uint8_t cpb_size_scale = 0;
    Take_ExpGolomb_Unsigned(cpb_cnt_minus1);
    Take_Bits_U8(4, bit_rate_scale);
    Take_Bits_U8(4, cpb_size_scale);
    // The standard allows 32 schedules. Setting the count to 0 keeps the resize below small after
    // a damaged value; the result is null anyway, as the element is now distrusted.
    if (cpb_cnt_minus1 > 31) {
        Distrust_Current_Element();
        cpb_cnt_minus1 = 0;
    }
    auto hrd = std::make_unique<Avc_Hrd_Parameters>();
    hrd->Schedules.resize(cpb_cnt_minus1 + 1);
    for (Avc_Hrd_Schedule& schedule : hrd->Schedules) {
        std::uint32_t bit_rate_value_minus1 = 0;
        std::uint32_t cpb_size_value_minus1 = 0;
        Take_ExpGolomb_Unsigned(bit_rate_value_minus1);
        Take_ExpGolomb_Unsigned(cpb_size_value_minus1);
        Take_Bit(schedule.cbr_flag);
        // H.264 E.2.2: BitRate = (value + 1) * 2^(6 + bit_rate_scale), CpbSize =
        // (value + 1) * 2^(4 + cpb_size_scale); at most 2^53, exact in a double.
        schedule.Bit_Rate = std::uint32_t(
            std::uint64_t((double(bit_rate_value_minus1) + 1) * std::ldexp(1.0, 6 + bit_rate_scale)));
        schedule.Cpb_Size = std::uint32_t(
            std::uint64_t((double(cpb_size_value_minus1) + 1) * std::ldexp(1.0, 4 + cpb_size_scale)));
    }
    // The first three are bit widths less one, so 23 means a 24-bit delay field;
    // time_offset_length is the width itself, and 0 means the field is absent.
    Take_Bits_U8(5, hrd->initial_cpb_removal_delay_length_minus1);
    Take_Bits_U8(5, hrd->cpb_removal_delay_length_minus1);
    Take_Bits_U8(5, hrd->dpb_output_delay_length_minus1);
    Take_Bits_U8(5, hrd->time_offset_length);
    // A single schedule of 64 bit/s is what an encoder writes when it has no real one.
    if (!Current_Element_Is_Sound() || (hrd->Schedules.size() == 1 && hrd->Schedules[0].Bit_Rate == 64))
        return nullptr;
    return hrd;
}

// NAL unit types are opened in steps: a sequence set opens the picture sets, and a picture set
// opens the slices. The Duplicated mark travels the same way, from the type given here to those it
// opens. Marks are only set here, not cleared.
void File_Avc::Want_After_Seq_Parameter_Set(std::uint8_t nal_unit_type)
{
    for (std::uint8_t type : {Avc_Nal::Pps, Avc_Nal::End_Of_Sequence, Avc_Nal::End_Of_Stream}) {
        Nal_Type_Flags[type].Wanted = true;
        if (Nal_Type_Flags[nal_unit_type].Duplicated)
            Nal_Type_Flags[type].Duplicated = true;
    }
}

void File_Avc::Read_Seq_Parameter_Set()
{
    std::uint32_t seq_parameter_set_id = 0;
    if (!Read_Seq_Parameter_Set_Data(Seq_Parameter_Sets, seq_parameter_set_id))
        return;
    // rbsp_trailing_bits: a one, then zeros up to the byte boundary.
    Expect_Bit_One();
    // The reading began on a byte boundary, so the low three bits of the count left are the bits
    // up to the next one: with 13 left, five zeros are expected.
    while (Bits->Bits_Left & 7)
        Expect_Bit_Zero();
    Bits_Stop();

    // Bytes some encoders leave after the trailing bits are passed over.
    std::uint8_t last_byte = 0;
    // Must come before the loop below, which distrusts the element at a nonzero byte. The value is
    // looked at first and passed only on a match, so another byte is still judged by that loop.
    if (Element_Length - Element_Cursor == 1) {
        Look_U8(last_byte);
        if (last_byte == 0x98)
            Pass_Bytes(1);
    }
    std::uint32_t last_word = 0;
    // The same for a tail of exactly four bytes; a tail of another length is left to the loop.
    if (Element_Length - Element_Cursor == 4) {
        Look_U32_BE(last_word);
        if (last_word == 0xE30633C0)
            Pass_Bytes(4);
    }
    // Zero bytes after the trailing bits are accepted in any number.
    while (Element_Cursor < Element_Length) {
        std::uint8_t byte = 0;
        Take_U8(byte);
        if (byte != 0) {
            Distrust_Current_Element();
            return;
        }
    }
    if (Current_Element_Is_Sound())
        Want_After_Seq_Parameter_Set(Avc_Nal::Sps);
}

void File_Avc::Read_Subset_Seq_Parameter_Set()
{
    std::uint32_t seq_parameter_set_id = 0;
    // Subset sets have a list of their own, so one with id 0 does not replace the ordinary
    // sequence set with id 0.
    if (!Read_Seq_Parameter_Set_Data(Subset_Seq_Parameter_Sets, seq_parameter_set_id))
        return;
    // The entry is not null here: a true result means that the set was just stored under this id.
    switch (Subset_Seq_Parameter_Sets[seq_parameter_set_id]->profile_idc) {
    case 83:
    case 86:
        Skip_Svc_Extension();
        break;
    case 118:
    case 128:
        Expect_Bit_One(); // bit_equal_to_one
        Read_Mvc_Extension(seq_parameter_set_id);
        break;
    default:
        break;
    }
    // The trailing bits are not checked as in Read_Seq_Parameter_Set, because extension data may
    // still be unread at this point.
    Bits_Stop();
    if (Current_Element_Is_Sound())
        Want_After_Seq_Parameter_Set(Avc_Nal::Subset_Sps);
}

void File_Avc::Skip_Svc_Extension()
{
    // seq_parameter_set_svc_extension (G.7.3.2.1.4) describes the enhancement layers;
    // the description uses the base layer's values, so it is not read.
}

void File_Avc::Read_Mvc_Extension(std::uint32_t seq_parameter_set_id)
{
    std::uint16_t num_views_minus1 = 0;
    Take_Ue_Saturated(*this, num_views_minus1);
    // The set was stored before its extension was read, so it has to be taken out again. The list
    // keeps its size and the entry becomes null.
    if (!Current_Element_Is_Sound()) {
        Subset_Seq_Parameter_Sets[seq_parameter_set_id].reset();
        return;
    }
    Subset_Seq_Parameter_Sets[seq_parameter_set_id]->num_views_minus1 = num_views_minus1;
}

const Avc_Seq_Parameter_Set* File_Avc::Active_Seq_Parameter_Set(std::uint32_t seq_parameter_set_id) const
{
    // The ordinary list is searched first, so a subset set is found only when no valid ordinary
    // set has the same id. The pointer lasts until that entry is replaced.
    for (const Seq_Parameter_Set_List* list : {&Seq_Parameter_Sets, &Subset_Seq_Parameter_Sets})
        if (seq_parameter_set_id < list->size() && (*list)[seq_parameter_set_id]
            && (*list)[seq_parameter_set_id]->Valid)
            return (*list)[seq_parameter_set_id].get();
    return nullptr;
}

// ---- Picture parameter sets ----------------------------------------------------------------

void File_Avc::Read_Pic_Parameter_Set()
{
    // The two ids come first because the rest depends on the sequence set: its size bounds the
    // slice group map, and its chroma format decides the number of scaling lists. The set is
    // stored only after the unit has been read to its last byte.
    std::uint32_t pic_parameter_set_id = 0;
    std::uint32_t seq_parameter_set_id = 0;
    Bits_Start();
    Take_ExpGolomb_Unsigned(pic_parameter_set_id);
    Take_ExpGolomb_Unsigned(seq_parameter_set_id);
    const Avc_Seq_Parameter_Set* sequence = Active_Seq_Parameter_Set(seq_parameter_set_id);
    if (!sequence) {
        // Not decodable yet: the same set is read again once its sequence set came.
        Bits_Stop();
        Pass_Rest_Of_Element();
        return;
    }

    auto set = std::make_unique<Avc_Pic_Parameter_Set>();
    set->seq_parameter_set_id = std::uint8_t(std::min<std::uint32_t>(seq_parameter_set_id, 255));
    bool flag = false;
    Take_Bit(flag);
    set->entropy_coding_mode_flag = flag;
    Take_Bit(flag);
    set->bottom_field_pic_order_in_frame_present_flag = flag;
    std::uint32_t num_slice_groups_minus1 = 0;
    Take_ExpGolomb_Unsigned(num_slice_groups_minus1);
    // The standard allows at most 8 slice groups; the limit also bounds the loops over the groups.
    if (num_slice_groups_minus1 > 7) {
        Distrust_Current_Element();
        return;
    }
    if (num_slice_groups_minus1 > 0) {
        std::uint32_t slice_group_map_type = 0;
        Take_ExpGolomb_Unsigned(slice_group_map_type);
        // Type 0 has a run length for each group, so its loop includes the last one. Type 2 has
        // rectangles for all but the last group, which takes what is left of the picture. Type 1
        // has no parameters and falls to the default.
        switch (slice_group_map_type) {
        case 0:
            for (std::uint32_t group = 0; group <= num_slice_groups_minus1; ++group)
                Pass_ExpGolomb_Unsigned(); // run_length_minus1
            break;
        case 2:
            for (std::uint32_t group = 0; group < num_slice_groups_minus1; ++group) {
                Pass_ExpGolomb_Unsigned(); // top_left
                Pass_ExpGolomb_Unsigned(); // bottom_right
            }
            break;
        case 3:
        case 4:
        case 5:
            Pass_Bit();                // slice_group_change_direction_flag
            Pass_ExpGolomb_Unsigned(); // slice_group_change_rate_minus1
            break;
        case 6: {
            std::uint32_t pic_size_in_map_units_minus1 = 0;
            Take_ExpGolomb_Unsigned(pic_size_in_map_units_minus1);
            const std::uint64_t map_units = Saturated_Product(std::uint64_t(sequence->pic_width_in_mbs_minus1) + 1,
                                                              std::uint64_t(sequence->pic_height_in_map_units_minus1) + 1);
            if (pic_size_in_map_units_minus1 > map_units) {
                Distrust_Current_Element();
                return;
            }
            // slice_group_id: Ceil(Log2(num_slice_groups_minus1 + 1)) bits each. The ids
            // are counted by the picture size but must lie in the element: their bits are
            // passed at once, or the element is distrusted when it holds fewer.
            const std::uint64_t id_bits = num_slice_groups_minus1 < 2 ? 1 : num_slice_groups_minus1 < 4 ? 2 : 3;
            // Three groups (a coded 2) need 2 bits per id, so 100 map units take 200 bits. The
            // product is made in 64 bits, as 2^32 ids of 3 bits would overflow 32.
            const std::uint64_t bits = (std::uint64_t(pic_size_in_map_units_minus1) + 1) * id_bits;
            if (bits > Bits->Bits_Left) {
                Distrust_Current_Element();
                return;
            }
            Pass_Bits_Long(std::uint32_t(bits));
            break;
        }
        default:
            break;
        }
    }
    Take_Ue_Saturated(*this, set->num_ref_idx_l0_default_active_minus1);
    Take_Ue_Saturated(*this, set->num_ref_idx_l1_default_active_minus1);
    Take_Bit(flag);
    set->weighted_pred_flag = flag;
    Take_Bits_U8(2, set->weighted_bipred_idc);
    Pass_ExpGolomb_Unsigned(); // pic_init_qp_minus26 (se, the same length)
    Pass_ExpGolomb_Unsigned(); // pic_init_qs_minus26
    Pass_ExpGolomb_Unsigned(); // chroma_qp_index_offset
    Pass_Bit();                // deblocking_filter_control_present_flag
    Pass_Bit();                // constrained_intra_pred_flag
    Take_Bit(flag);
    set->redundant_pic_cnt_present_flag = flag;

    // more_rbsp_data(): the optional tail lies before the last bit set in the unit,
    // which is the stop bit.
    const std::uint8_t* bytes = Buffer + Parse_Offset;
    // Zero bytes at the end are skipped to find the last byte with a bit set. If there is none, no
    // tail is read and the stop bit check below finds no one.
    std::uint64_t last = Element_Length;
    while (last > 0 && bytes[last - 1] == 0)
        --last;
    if (last > 0) {
        // Bit positions count from the element's start, highest bit of a byte first. With last = 5
        // and a byte of 0x80, ctz is 7 and the stop bit is 4 * 8 + 0 = 32; with 0x01 it would be
        // 39.
        const std::uint64_t stop_bit = (last - 1) * 8 + 7 - std::uint64_t(__builtin_ctz(bytes[last - 1]));
        const std::uint64_t bit_position = Element_Cursor * 8 + (Bits->Bits_At_Start - Bits->Bits_Left);
        // At equality the next bit is the stop bit itself, and reading it as
        // transform_8x8_mode_flag would invent a tail.
        if (bit_position < stop_bit) {
            bool transform_8x8_mode_flag = false;
            Take_Bit(transform_8x8_mode_flag);
            bool pic_scaling_matrix_present_flag = false;
            Take_Bit(pic_scaling_matrix_present_flag);
            if (pic_scaling_matrix_present_flag) {
                // Six 4x4 lists are always counted; 8x8 lists follow only with the 8x8 transform.
                // The total is 6, 8, or 12 for 4:4:4.
                const std::uint32_t lists =
                    6 + (transform_8x8_mode_flag ? (sequence->chroma_format_idc == 3 ? 6 : 2) : 0);
                for (std::uint32_t i = 0; i < lists; ++i) {
                    bool pic_scaling_list_present_flag = false;
                    Take_Bit(pic_scaling_list_present_flag);
                    if (pic_scaling_list_present_flag)
                        Skip_Scaling_List(i < 6 ? 16 : 64);
                }
            }
            Pass_ExpGolomb_Unsigned(); // second_chroma_qp_index_offset
        }
    }
    Expect_Bit_One(); // rbsp_stop_one_bit
    Bits_Stop();
    while (Element_Cursor < Element_Length) {
        std::uint8_t byte = 0;
        Take_U8(byte);
        if (byte != 0) {
            Distrust_Current_Element();
            break;
        }
    }

    if (Element_Cursor != Element_Length || !Current_Element_Is_Sound() || pic_parameter_set_id >= 256
        || seq_parameter_set_id > 31) {
        Distrust_Current_Element();
        return;
    }
    set->Valid = true;
    // As with sequence sets, ids not yet seen become null entries; the id check above keeps the
    // list at 256 or fewer.
    if (Pic_Parameter_Sets.size() <= pic_parameter_set_id)
        Pic_Parameter_Sets.resize(pic_parameter_set_id + 1);
    Pic_Parameter_Sets[pic_parameter_set_id] = std::move(set);
    Parameter_Set_Stored = true;

    // Slices can be read from now on.
    const bool duplicated = Nal_Type_Flags[Avc_Nal::Pps].Duplicated;
    // Slices become wanted only after both kinds of set: a picture set is stored only once its
    // sequence set is known, and this test asks for the ordinary list. With subset sets alone,
    // just the slice extension type is opened below.
    if (!Seq_Parameter_Sets.empty())
        for (std::uint8_t type = Avc_Nal::Slice; type <= Avc_Nal::Sei; ++type) {
            Nal_Type_Flags[type].Wanted = true;
            if (duplicated)
                Nal_Type_Flags[type].Duplicated = true;
        }
    if (!Subset_Seq_Parameter_Sets.empty()) {
        Nal_Type_Flags[Avc_Nal::Slice_Extension].Wanted = true;
        if (duplicated)
            Nal_Type_Flags[Avc_Nal::Slice_Extension].Duplicated = true;
    }
    if (!Is_Recognised())
        Confirm_Format();
}

// ---- Access unit delimiter and filler data ---------------------------------------------------

void File_Avc::Read_Access_Unit_Delimiter()
{
    std::uint8_t primary_pic_type = 0;
    Bits_Start();
    Take_Bits_U8(3, primary_pic_type);
    Pass_Bit(); // rbsp_stop_one_bit
    Bits_Stop();
}

void File_Avc::Read_Filler_Data()
{
    std::uint8_t byte = 0;
    while (Element_Cursor < Element_Length) {
        // The byte is looked at before it is passed, so the first one that is not 0xFF stays
        // unread and its highest bit can be checked as the stop bit.
        Look_U8(byte);
        if (byte != 0xFF)
            break;
        Pass_Bytes(1);
    }
    Bits_Start();
    Expect_Bit_One(); // rbsp_stop_one_bit
    Bits_Stop();
}

} // namespace QuorvintaLib
