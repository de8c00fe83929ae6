// File_Scte20: the caption user data of ANSI/SCTE 20 in MPEG-2 video: bit-reversed
// CEA-608 pairs, each tagged with its field, handed to the CEA-608 decoder of that field.
// Each feed is one payload, with the members of its picture set before it.
#pragma once

#include <cstdint>

#include "parsers/text/Caption_Carrier.h"

namespace QuorvintaLib {

class File_Scte20 : public Caption_Carrier {
public:
    File_Scte20();

    // Of the picture the payload belongs to (ISO/IEC 13818-2 picture coding extension):
    // 1 top field, 2 bottom field, 3 frame; 255 not given.
    std::uint8_t Picture_Structure = 255;
    // Set for a progressive picture (progressive_sequence or progressive_frame).
    std::uint8_t Progressive = 0;
    std::uint8_t Top_Field_First = 0;

    void On_Raw_Buffer() override;

protected:
    std::unique_ptr<File__Analyze> Make_Decoder(std::size_t slot) override;
    const char16_t* Muxing_Mode() const override;
};

} // namespace QuorvintaLib
