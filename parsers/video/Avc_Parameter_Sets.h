// The parameter-set records of an H.264/AVC stream as File_Avc keeps them: sequence
// parameter sets (ITU-T H.264 7.3.2.1.1, also the base of the subset sets of Annex G
// and H) with their video usability information (Annex E) and hypothetical reference
// decoder parameters, and picture parameter sets (7.3.2.2). Members are named after
// the syntax elements they hold; values not transmitted keep the defaults the standard
// infers for them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace QuorvintaLib {

// One SchedSelIdx of an HRD.
struct Avc_Hrd_Schedule {
    std::uint32_t Bit_Rate = 0; // bit/s
    std::uint32_t Cpb_Size = 0; // bits
    bool cbr_flag = false;
    // Of the last buffering period SEI message.
    std::uint32_t initial_cpb_removal_delay = 0;
    std::uint32_t initial_cpb_removal_delay_offset = 0;
};

struct Avc_Hrd_Parameters {
    std::vector<Avc_Hrd_Schedule> Schedules;
    std::uint8_t initial_cpb_removal_delay_length_minus1 = 0;
    std::uint8_t cpb_removal_delay_length_minus1 = 0;
    std::uint8_t dpb_output_delay_length_minus1 = 0;
    std::uint8_t time_offset_length = 0;
};

struct Avc_Vui_Parameters {
    std::unique_ptr<Avc_Hrd_Parameters> Nal_Hrd;
    std::unique_ptr<Avc_Hrd_Parameters> Vcl_Hrd;
    std::uint32_t num_units_in_tick = 0xFFFFFFFF;
    std::uint32_t time_scale = 0xFFFFFFFF;
    std::uint16_t sar_width = 0xFFFF;
    std::uint16_t sar_height = 0xFFFF;
    std::uint8_t aspect_ratio_idc = 0;
    std::uint8_t video_format = 5; // unspecified
    std::uint8_t colour_primaries = 2;
    std::uint8_t transfer_characteristics = 2;
    std::uint8_t matrix_coefficients = 2;
    bool aspect_ratio_info_present_flag = false;
    bool video_signal_type_present_flag = false;
    bool colour_description_present_flag = false;
    bool timing_info_present_flag = false;
    bool fixed_frame_rate_flag = false;
    bool pic_struct_present_flag = false;
};

struct Avc_Seq_Parameter_Set {
    std::unique_ptr<Avc_Vui_Parameters> Vui;
    std::uint32_t pic_width_in_mbs_minus1 = 0;
    std::uint32_t pic_height_in_map_units_minus1 = 0;
    std::uint32_t frame_crop_left_offset = 0;
    std::uint32_t frame_crop_right_offset = 0;
    std::uint32_t frame_crop_top_offset = 0;
    std::uint32_t frame_crop_bottom_offset = 0;
    std::uint32_t MaxPicOrderCntLsb = 0; // pic_order_cnt_type 0
    std::uint32_t MaxFrameNum = 0;       // pic_order_cnt_type 2
    std::uint16_t num_views_minus1 = 0;  // subset sets of the multiview profiles
    // Values above 255 of the 8-bit members below are kept as 255 (none is valid).
    std::uint8_t chroma_format_idc = 1;
    std::uint8_t profile_idc = 0;
    std::uint8_t level_idc = 0;
    std::uint8_t bit_depth_luma_minus8 = 0;
    std::uint8_t bit_depth_chroma_minus8 = 0;
    std::uint8_t log2_max_frame_num_minus4 = 0;
    std::uint8_t pic_order_cnt_type = 0;
    std::uint8_t log2_max_pic_order_cnt_lsb_minus4 = 0;
    std::uint8_t max_num_ref_frames = 0;
    bool separate_colour_plane_flag = false;
    bool delta_pic_order_always_zero_flag = false;
    bool frame_mbs_only_flag = false;
    bool mb_adaptive_frame_field_flag = false;
    bool Valid = false; // cleared after a jump until the set is received again
};

struct Avc_Pic_Parameter_Set {
    std::uint8_t seq_parameter_set_id = 0;
    std::uint8_t num_ref_idx_l0_default_active_minus1 = 0;
    std::uint8_t num_ref_idx_l1_default_active_minus1 = 0;
    std::uint8_t weighted_bipred_idc = 0;
    std::uint8_t entropy_coding_mode_flag = 0;
    std::uint8_t bottom_field_pic_order_in_frame_present_flag = 0;
    std::uint8_t weighted_pred_flag = 0;
    std::uint8_t redundant_pic_cnt_present_flag = 0;
    bool Valid = false;
};

} // namespace QuorvintaLib
