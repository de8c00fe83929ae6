// File_DtvccTransport: the cc_data of ATSC A/53 user data (DTVCC transport: CEA-708 with
// its CEA-608 compatibility bytes), from MPEG-2 video and AVC SEI user data, and the
// closed-caption user data of DVD-Video. Each feed is one payload; cc_type 0 and 1 pairs
// go to two CEA-608 decoders (field 1, field 2), cc_type 2 and 3 pairs to one CEA-708
// decoder.
#pragma once

#include <cstdint>

#include "parsers/text/Caption_Carrier.h"

namespace QuorvintaLib {

class File_DtvccTransport : public Caption_Carrier {
public:
    File_DtvccTransport();

    // 1: cc_data of ATSC A/53 user data; 2: DVD-Video user data; 0 not given.
    std::uint32_t Format = 0;
    // Display aspect ratio of the video the captions belong to; 0 when not given.
    double Aspect_Ratio = 0;

    void On_Raw_Buffer() override;

protected:
    std::unique_ptr<File__Analyze> Make_Decoder(std::size_t slot) override;
    const char16_t* Muxing_Mode() const override;
};

} // namespace QuorvintaLib
