// File_Vp8: a VP8 video track (RFC 6386) that a container hands over one frame per
// block. The format is recognised on the first frame; each frame's tag is passed over
// and counted, and the parsing ends after a budget of frames. Sizes and rates come from
// the container: the description holds the format only.
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Vp8 : public File__Analyze {
public:
    // Frame_Budget (the framework's member): 32 frames at a parse speed of 0.3 or more,
    // else 4.
    File_Vp8();

    void On_Raw_Buffer() override;
    void On_Format_Confirmed() override;
    void On_Populate_Streams() override;
};

} // namespace QuorvintaLib
