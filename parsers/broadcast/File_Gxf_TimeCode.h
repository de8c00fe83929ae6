// File_Gxf_TimeCode: the payloads of a GXF time-code track (media types 7, 8 and 24,
// SMPTE 360M): 504 time codes of 8 bytes each, then a bit per entry telling whether it
// holds one. The parser finds the first valid time code, in milliseconds, which its
// container reads for delays, time stamps and seeking.
#pragma once

#include <cstdint>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Gxf_TimeCode : public File__Analyze {
public:
    File_Gxf_TimeCode();

    void On_Raw_Buffer() override;
    void On_Populate_Streams() override;

    // Set by the container from its map packet.
    std::uint32_t Frame_Rate_Code = 0xFFFFFFFF;
    std::uint32_t Fields_Per_Frame = 0xFFFFFFFF; // not used here
    // The first valid time code found, in milliseconds; -1 while none was.
    std::int64_t First_Time_Code = -1;

    static constexpr std::uint64_t Payload_Size = 4096;
};

} // namespace QuorvintaLib
