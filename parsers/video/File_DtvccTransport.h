// File_DtvccTransport: the parser of the cc_data of ATSC A/53 user data (DTVCC transport,
// CEA-708 with its CEA-608 compatibility bytes) that the AVC parser hands its captions
// to, in display order.
//
// This is the AVC parser's stand-in until the caption parsers have their own: it has the
// members a video parser sets, is recognised at once, creates no stream, and keeps what
// it is fed (each block with the frame times it came with), so that the hand-over can be
// followed. The caption decoder takes its place under the same name.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_DtvccTransport : public File__Analyze {
public:
    File_DtvccTransport();

    // 1: cc_data of ATSC A/53 user data; 2: DVD-Video user data; 0 not given.
    std::uint32_t Format = 0;
    // Display aspect ratio of the video the captions belong to; 0 when not given.
    double Aspect_Ratio = 0;

    struct Fed_Block {
        std::vector<std::uint8_t> Bytes;
        QuorvintaLib::Frame_Info Times;
    };
    std::vector<Fed_Block> Fed;
    static constexpr std::size_t Fed_Limit = 65536;

    void On_Raw_Buffer() override;
};

} // namespace QuorvintaLib
