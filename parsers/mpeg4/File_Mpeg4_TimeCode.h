// File_Mpeg4_TimeCode: the samples of a QuickTime time-code track, each a big-endian
// frame number (a "tmcd" sample entry describes their rate). It keeps the first frame
// number and reports it as the delay of the time code in milliseconds.
#pragma once

#include <cstdint>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Mpeg4_TimeCode : public File__Analyze {
public:
    static constexpr std::uint64_t Unset = 0xFFFFFFFF;

    File_Mpeg4_TimeCode();

    void On_Raw_Buffer() override;
    void On_Populate_Streams() override;

    double FrameRate = 0;      // frames per second, set by the creator
    bool NegativeTimes = false; // frame numbers are signed, set by the creator
    // The first frame number read. A first number of 0xFFFFFFFF without negative times
    // reads as unset, and a later one is taken.
    std::uint64_t FirstFrame = Unset;
};

} // namespace QuorvintaLib
