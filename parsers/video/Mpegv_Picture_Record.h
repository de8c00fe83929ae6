// One coded picture of an MPEG-1/2 video stream, as the parser keeps it between the
// picture header and the description: its coding, its field order and the caption data
// that arrived with it. Records are indexed by the sequence's base index plus the
// picture's temporal_reference, so that they stand in display order.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace QuorvintaLib {

struct Mpegv_Picture_Record {
    // The A/53 cc_data of this picture (replaced when a new one comes); none when null.
    std::unique_ptr<std::vector<std::uint8_t>> Atsc_Chunk;
    // The SCTE 20 caption blocks of this picture, in arrival order (16 at most), and
    // whether each was handed to the SCTE 20 parser; a block handed over keeps no bytes.
    std::vector<std::vector<std::uint8_t>> Scte20_Chunks;
    std::vector<bool> Scte20_Delivered;
    std::uint8_t Picture_Coding_Type = 255; // 255: unknown
    std::uint8_t Picture_Structure = 255;   // 255: unknown
    bool Header_Seen = false;               // a picture header with this temporal_reference was read
    // The next four come from the picture coding extension of a frame picture.
    bool Field_Info_Set = false;
    bool Progressive_Frame = false;
    bool Top_Field_First = false;
    bool Repeat_First_Field = false;
};

} // namespace QuorvintaLib
