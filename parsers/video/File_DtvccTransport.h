// File_DtvccTransport: the parser of the cc_data of ATSC A/53 user data (DTVCC transport,
// CEA-708 with its CEA-608 compatibility bytes) that the AVC and MPEG video parsers hand
// their captions to, in display order, and of DVD-Video caption user data.
//
// This is the video parsers' stand-in until the caption parsers have their own: it has
// the members a video parser sets, is recognised at once, creates no stream, and keeps
// what it is fed (each block with the frame times it came with), so that the hand-over
// can be followed. The caption decoder takes its place under the same name.
#pragma once

#include <cstdint>

#include "parsers/text/Block_Keeper.h"

namespace QuorvintaLib {

class File_DtvccTransport : public Block_Keeper {
public:
    File_DtvccTransport();

    // 1: cc_data of ATSC A/53 user data; 2: DVD-Video user data; 0 not given.
    std::uint32_t Format = 0;
    // Display aspect ratio of the video the captions belong to; 0 when not given.
    double Aspect_Ratio = 0;

protected:
    std::string Member_Text() const override;
};

} // namespace QuorvintaLib
