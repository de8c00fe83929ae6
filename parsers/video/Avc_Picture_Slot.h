// One place of File_Avc's picture-order model: a picture, found by its picture order
// count, with the caption data it carried until the captions are handed on in display
// order.
#pragma once

#include <cstdint>
#include <memory>

namespace QuorvintaLib {

// The cc_data bytes of one picture (ATSC A/53 user data).
struct Avc_Caption_Block {
    std::uint32_t Size = 0;
    std::unique_ptr<std::uint8_t[]> Bytes;
};

struct Avc_Picture_Slot {
    std::unique_ptr<Avc_Caption_Block> Captions;
    std::uint32_t frame_num = 0;
    std::uint8_t slice_type = 255; // of the picture's first slice; 255 until set
    bool Top = false;              // a frame or a top field
    bool Field = false;            // field_pic_flag
};

} // namespace QuorvintaLib
