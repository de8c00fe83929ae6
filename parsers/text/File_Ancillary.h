// File_Ancillary: the SMPTE 291M ancillary-data parser that a container (GXF, MXF) owns
// and the MPEG video parsers of that container share. This is its stand-in until the
// ancillary-data parser is built: it is recognised at once, describes no stream, passes
// over what it is fed, and carries the members its users set and read.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Ancillary : public File__Analyze {
public:
    File_Ancillary();

    // Set by the video parser before it has the ancillary packets processed: the picture
    // aspect value and the frame rate of the video (0: unknown).
    double Aspect_Ratio = 0;
    double Frame_Rate = 0;
    // Active format data found in the ancillary packets, each buffer waiting for the
    // video parser, which hands it to its own active-format parser and drops it.
    std::deque<std::vector<std::uint8_t>> Pending_Afd;
};

} // namespace QuorvintaLib
