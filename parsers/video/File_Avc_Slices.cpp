// File_Avc: slice headers (ITU-T H.264 7.3.3, and the multiview slices of Annex H), read
// as far as dec_ref_pic_marking. A picture record goes to the receiver for every slice;
// a sound slice is then counted (File_Avc_Picture_Order.cpp). Slice data is not read.
#include "parsers/video/Avc_Nal_Unit_Types.h"
#include "parsers/video/File_Avc.h"
#include "parsers/video/Picture_Event_Sender.h"
#include "util/BitCursor.h"

namespace QuorvintaLib {

namespace {

// H.264 7.4.3: at most 32 references are active in a list (num_ref_idx_lX_active_minus1
// up to 31, for field pictures).
constexpr std::uint32_t Max_Active_Reference_Minus1 = 31;

// The record's picture type by slice_type 0 to 9: P, B, I, SP, SI, twice.
constexpr std::uint8_t Picture_Types[10] = {
    Picture_Type_P, Picture_Type_B, Picture_Type_I, Picture_Type_P, Picture_Type_I,
    Picture_Type_P, Picture_Type_B, Picture_Type_I, Picture_Type_P, Picture_Type_I,
};

} // namespace

// An IDR slice takes the common header path and then has to have used up its element to the last
// byte. The header's early exits for an out-of-range slice type or an absent set also pass the
// rest, so they are held to the same test.
void File_Avc::Read_Idr_Slice()
{
    Read_Slice_Header();
    if (Element_Cursor != Element_Length)
        Distrust_Current_Element();
}

void File_Avc::Read_Slice_Header()
{
    // Scrambled payload gives no readable header bits, so this returns before the bit reader is
    // opened and before a picture record is sent.
    if (Payload_Scrambled) {
        Enough_Seen();
        return;
    }

    Avc_Slice_Header slice;
    slice.nal_unit_type = std::uint8_t(Element_Id);
    Bits_Start();
    Take_ExpGolomb_Unsigned(slice.first_mb_in_slice);
    Take_ExpGolomb_Unsigned(slice.slice_type);
    Send_Picture_Event(*this, Current_Element_Is_Sound() ? slice.first_mb_in_slice : All_Ones,
                       slice.slice_type < 10 ? Picture_Types[slice.slice_type] : Picture_Type_Other);
    if (!Current_Element_Is_Sound())
        return;
    if (slice.slice_type >= 10) {
        Bits_Stop();
        Pass_Rest_Of_Element();
        return;
    }

    std::uint32_t pic_parameter_set_id = 0;
    Take_ExpGolomb_Unsigned(pic_parameter_set_id);
    // The id comes straight from the stream, so the order of tests matters: first the table bound,
    // then the pointer, then Valid. The raw pointer only borrows from Pic_Parameter_Sets.
    const Avc_Pic_Parameter_Set* picture_set =
        pic_parameter_set_id < Pic_Parameter_Sets.size() && Pic_Parameter_Sets[pic_parameter_set_id]
                && Pic_Parameter_Sets[pic_parameter_set_id]->Valid
            ? Pic_Parameter_Sets[pic_parameter_set_id].get()
            : nullptr;
    // A missing picture set becomes a null set here, so the single test on set below also
    // guarantees that picture_set is not null for the rest of the method.
    const Avc_Seq_Parameter_Set* set = picture_set ? Active_Seq_Parameter_Set(picture_set->seq_parameter_set_id) : nullptr;
    if (!Current_Element_Is_Sound())
        return;
    if (!set) {
        // Not decodable (a set not received yet, or not since a jump): nothing counted.
        Bits_Stop();
        Pass_Rest_Of_Element();
        return;
    }

    // The width comes from the sequence set: log2_max_frame_num_minus4 of 0 means 4 bits, 5 means
    // 9 bits. A wrong set would therefore shift every later field.
    Take_Bits_U32(std::uint8_t(set->log2_max_frame_num_minus4 + 4), slice.frame_num);
    if (!set->frame_mbs_only_flag) {
        Take_Bit(slice.field_pic_flag);
        if (slice.field_pic_flag)
            Take_Bit(slice.bottom_field_flag);
    }
    // Several values from here on are unused, yet each must be consumed exactly when the syntax
    // has it, or the marking operations at the end are read from the wrong bits.
    if (slice.nal_unit_type == Avc_Nal::Idr_Slice)
        Pass_ExpGolomb_Unsigned(); // idr_pic_id
    // The second order delta exists only for frames, never for a single field, so field_pic_flag
    // has to be read before this is worked out.
    const bool bottom_field_order = picture_set->bottom_field_pic_order_in_frame_present_flag && !slice.field_pic_flag;
    // Type 2, and type 1 with delta_pic_order_always_zero_flag set, carry no order fields in the
    // slice, so neither branch runs for them.
    if (set->pic_order_cnt_type == 0) {
        Take_Bits_U32(std::uint8_t(set->log2_max_pic_order_cnt_lsb_minus4 + 4), slice.pic_order_cnt_lsb);
        if (bottom_field_order)
            Pass_ExpGolomb_Unsigned(); // delta_pic_order_cnt_bottom (se, the same length)
    } else if (set->pic_order_cnt_type == 1 && !set->delta_pic_order_always_zero_flag) {
        Pass_ExpGolomb_Unsigned(); // delta_pic_order_cnt[0]
        if (bottom_field_order)
            Pass_ExpGolomb_Unsigned(); // delta_pic_order_cnt[1]
    }
    if (picture_set->redundant_pic_cnt_present_flag)
        Pass_ExpGolomb_Unsigned(); // redundant_pic_cnt
    if (slice.Is_Bidirectional())
        Pass_Bit(); // direct_spatial_mv_pred_flag

    // The picture set's defaults hold unless the slice overrides them. A P slice replaces only the
    // list 0 count, a B slice both. An overriding value of 0 means one active reference.
    std::uint32_t num_ref_idx_l0_active_minus1 = picture_set->num_ref_idx_l0_default_active_minus1;
    std::uint32_t num_ref_idx_l1_active_minus1 = picture_set->num_ref_idx_l1_default_active_minus1;
    const std::uint32_t kind = slice.slice_type % 5; // P, B, I, SP, SI
    if (kind == 0 || kind == 1 || kind == 3) {
        bool num_ref_idx_active_override_flag = false;
        Take_Bit(num_ref_idx_active_override_flag);
        if (num_ref_idx_active_override_flag) {
            Take_ExpGolomb_Unsigned(num_ref_idx_l0_active_minus1);
            if (kind == 1)
                Take_ExpGolomb_Unsigned(num_ref_idx_l1_active_minus1);
        }
    }
    // The counts drive the loops of the weight table: a count no stream may have would
    // make a few bytes cost seconds.
    if (num_ref_idx_l0_active_minus1 > Max_Active_Reference_Minus1
        || num_ref_idx_l1_active_minus1 > Max_Active_Reference_Minus1) {
        // Both counts are tested whatever the slice kind, so inherited defaults are covered too:
        // 31 passes, 32 is refused. The limit also keeps the later "+ 1" from wrapping to zero.
        Distrust_Current_Element();
        return;
    }

    Skip_Ref_Pic_List_Modification(slice.slice_type, slice.nal_unit_type == Avc_Nal::Slice_Extension);
    // An explicit weight table is present for P and SP under weighted_pred_flag, and for B only
    // when weighted_bipred_idc is 1; with 2 the weights are implicit and nothing is coded.
    // Separately coded colour planes are handled as monochrome, hence chroma type 0.
    if ((picture_set->weighted_pred_flag && (kind == 0 || kind == 3))
        || (picture_set->weighted_bipred_idc == 1 && kind == 1))
        Skip_Pred_Weight_Table(set->separate_colour_plane_flag ? 0 : set->chroma_format_idc,
                               num_ref_idx_l0_active_minus1, num_ref_idx_l1_active_minus1, kind == 1);
    // A picture with Nal_Ref_Idc 0 is not used for reference and has no marking syntax. One
    // operation 5 anywhere in the list is enough to set the flag, and later operations do not
    // clear it.
    if (Nal_Ref_Idc != 0)
        for (const std::uint32_t operation : Read_Dec_Ref_Pic_Marking(slice.nal_unit_type == Avc_Nal::Idr_Slice))
            slice.Memory_Management_5 = slice.Memory_Management_5 || operation == 5;

    Bits_Stop();
    Pass_Rest_Of_Element();
    if (Element_Cursor != Element_Length) {
        Distrust_Current_Element();
        return;
    }
    // Any skipper above may have distrusted the element without stopping this method, so soundness
    // is tested once more before the slice can affect the counts.
    if (!Current_Element_Is_Sound())
        return;
    Count_Slice(slice, *set, *picture_set);
}

void File_Avc::Skip_Ref_Pic_List_Modification(std::uint32_t slice_type, bool multiview)
{
    // ref_pic_list_modification (7.3.3.1) or ref_pic_list_mvc_modification (H.7.3.3.1.1).
    const std::uint32_t kind = slice_type % 5;
    if (kind == 2 || kind == 4)
        return;
    // B slices carry a flag and a command list for each of two reference lists, P and SP slices
    // for one. A clear flag means that list has no commands.
    for (int list = 0; list < (kind == 1 ? 2 : 1); ++list) {
        bool ref_pic_list_modification_flag = false;
        Take_Bit(ref_pic_list_modification_flag);
        if (!ref_pic_list_modification_flag)
            continue;
        // The value 3 ends the list. The two loop conditions end it when that terminator is
        // missing or a read has failed.
        while (Bits->Bits_Left > 0 && Current_Element_Is_Sound()) {
            std::uint32_t modification_of_pic_nums_idc = 0;
            Take_ExpGolomb_Unsigned(modification_of_pic_nums_idc);
            if (modification_of_pic_nums_idc == 3)
                break;
            // Commands 0 to 2 are valid in both syntaxes, 4 and 5 only in multiview slices. Each
            // has one operand, so a 4 in an ordinary slice is distrusted rather than skipped with
            // a guessed length.
            if (modification_of_pic_nums_idc <= 2 || (multiview && modification_of_pic_nums_idc <= 5)) {
                // abs_diff_pic_num_minus1, long_term_pic_num or abs_diff_view_idx_minus1.
                Pass_ExpGolomb_Unsigned();
            } else {
                Distrust_Current_Element();
                return;
            }
        }
    }
}

// The caller must have limited both counts to 31, which bounds the work at 32 entries per list.
// Nothing is stored; the table is walked only to reach the marking syntax behind it.
void File_Avc::Skip_Pred_Weight_Table(std::uint32_t chroma_array_type, std::uint32_t num_ref_idx_l0_active_minus1,
                                      std::uint32_t num_ref_idx_l1_active_minus1, bool bidirectional)
{
    // pred_weight_table (7.3.3.2): weights and offsets, each an se(v).
    Pass_ExpGolomb_Unsigned(); // luma_log2_weight_denom
    if (chroma_array_type != 0)
        Pass_ExpGolomb_Unsigned(); // chroma_log2_weight_denom
    for (int list = 0; list < (bidirectional ? 2 : 1); ++list) {
        const std::uint32_t references = (list == 0 ? num_ref_idx_l0_active_minus1 : num_ref_idx_l1_active_minus1) + 1;
        for (std::uint32_t i = 0; i < references && Bits->Bits_Left > 0 && Current_Element_Is_Sound(); ++i) {
            bool flag = false;
            Take_Bit(flag); // luma_weight_lX_flag
            if (flag) {
                // Signed and unsigned Exp-Golomb codes have the same length, so the unsigned skip
                // also passes signed weights and offsets.
                Pass_ExpGolomb_Unsigned(); // luma_weight_lX
                Pass_ExpGolomb_Unsigned(); // luma_offset_lX
            }
            if (chroma_array_type == 0)
                continue;
            Take_Bit(flag); // chroma_weight_lX_flag
            if (flag)
                for (int value = 0; value < 4; ++value)
                    Pass_ExpGolomb_Unsigned(); // chroma_weight_lX and chroma_offset_lX of Cb, Cr
        }
    }
}

// Returns the operation codes in stream order without the closing 0. The result is empty for an
// IDR picture, which has two flags instead, and when the adaptive flag is clear.
std::vector<std::uint32_t> File_Avc::Read_Dec_Ref_Pic_Marking(bool idr)
{
    // dec_ref_pic_marking (7.3.3.3).
    std::vector<std::uint32_t> operations;
    if (idr) {
        Pass_Bit(); // no_output_of_prior_pics_flag
        Pass_Bit(); // long_term_reference_flag
        return operations;
    }
    bool adaptive_ref_pic_marking_mode_flag = false;
    Take_Bit(adaptive_ref_pic_marking_mode_flag);
    if (!adaptive_ref_pic_marking_mode_flag)
        return operations;
    while (Bits->Bits_Left > 0 && Current_Element_Is_Sound()) {
        std::uint32_t memory_management_control_operation = 0;
        Take_ExpGolomb_Unsigned(memory_management_control_operation);
        // Soundness is tested before the push, so a value from a failed read does not enter the
        // list.
        if (memory_management_control_operation == 0 || !Current_Element_Is_Sound())
            break;
        operations.push_back(memory_management_control_operation);
        // The operand count depends on the operation: 3 is followed by two codes, 1, 2, 4 and 6 by
        // one, and 5 by none. Skipping the wrong number would make an operand look like the next
        // operation.
        switch (memory_management_control_operation) {
        case 1: // difference_of_pic_nums_minus1
        case 2: // long_term_pic_num
        case 4: // max_long_term_frame_idx_plus1
        case 6: // long_term_frame_idx
            Pass_ExpGolomb_Unsigned();
            break;
        case 3: // difference_of_pic_nums_minus1, long_term_frame_idx
            Pass_ExpGolomb_Unsigned();
            Pass_ExpGolomb_Unsigned();
            break;
        default:
            break;
        }
    }
    return operations;
}

} // namespace QuorvintaLib
