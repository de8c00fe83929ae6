// File_AfdBarData: the active format description and bar data that video streams carry
// beside the pictures, one payload per feed, in the form its creator names: ATSC A/53
// afd_data() or bar_data() of MPEG-2 and AVC user data, or the user data words of the
// SMPTE ST 2016-3 ancillary packet. The AFD code of the first complete payload is
// described in a Video stream of its own, which the video parser takes over.
#pragma once

#include <cstdint>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_AfdBarData : public File__Analyze {
public:
    File_AfdBarData();

    // 1 A/53 afd_data, 2 A/53 bar_data, 3 SMPTE ST 2016-3; 0 not given (nothing is parsed).
    std::uint32_t Format = 0;
    // The display aspect ratio of the picture as the creator knows it: 0 4:3, 1 16:9,
    // 255 not given.
    std::uint8_t Coded_Aspect = 255;

    static constexpr std::uint16_t No_Bar = 0xFFFF;
    static constexpr std::uint8_t No_Code = 0xFF;
    struct Values {
        std::uint16_t Top_Bar_End = No_Bar;      // line number at the end of the top bar
        std::uint16_t Bottom_Bar_Start = No_Bar; // line number at the start of the bottom bar
        std::uint16_t Left_Bar_End = No_Bar;     // pixel number at the end of the left bar
        std::uint16_t Right_Bar_Start = No_Bar;  // pixel number at the start of the right bar
        std::uint8_t Afd_Code = No_Code;
        std::uint8_t Aspect_Ratio = No_Code;     // the ST 2016-3 aspect-ratio bit
    };
    Values Reading;  // the payload being read
    Values Complete; // the last payload read whole

    void On_Raw_Buffer() override;
    void On_Populate_Streams() override;

private:
    void Read_Afd_Data();
    void Read_Bar_Data();
};

} // namespace QuorvintaLib
