// File_AfdBarData: the active format description and bar data parser (SMPTE 2016-1,
// ATSC A/53), fed the AFD or bar-data bytes that a video parser found. This is its
// stand-in until the caption and ancillary-data parsers are built: it is recognised at
// once, describes no stream, keeps what it is fed (see Block_Keeper), and carries the
// members its creators set.
#pragma once

#include <cstdint>

#include "parsers/text/Block_Keeper.h"

namespace QuorvintaLib {

class File_AfdBarData : public Block_Keeper {
public:
    File_AfdBarData();

    // Where the bytes come from: 1 "DTG1" user data, 2 A/53 bar data, 3 ancillary data.
    std::uint32_t Carrier = 0;
    // The coded frame aspect of the video: 0 4:3, 1 16:9, 255 unknown.
    std::uint8_t Coded_Aspect = 255;

protected:
    std::string Member_Text() const override;
};

} // namespace QuorvintaLib
