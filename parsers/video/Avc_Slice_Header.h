// What File_Avc keeps of one slice header (ITU-T H.264 7.3.3) while it counts the
// slice: the values that place its picture in display order and count it.
#pragma once

#include <cstdint>

namespace QuorvintaLib {

struct Avc_Slice_Header {
    std::uint32_t first_mb_in_slice = 0;
    std::uint32_t slice_type = 0;
    std::uint32_t frame_num = 0;
    std::uint32_t pic_order_cnt_lsb = 0;
    std::uint8_t nal_unit_type = 0;
    bool field_pic_flag = false;
    bool bottom_field_flag = false;
    // dec_ref_pic_marking held memory_management_control_operation 5 (all references
    // dropped, the picture order restarts).
    bool Memory_Management_5 = false;

    bool Is_Intra() const { return slice_type == 2 || slice_type == 7; }
    bool Is_Bidirectional() const { return slice_type % 5 == 1; }
};

} // namespace QuorvintaLib
