// File_Lagarith: the Lagarith lossless video codec ("LAGS" in AVI), described from the
// frame type byte of its first frame, which gives the colour format. The container
// feeds one frame per block; one frame is read.
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Lagarith : public File__Analyze {
public:
    File_Lagarith();

    void On_Raw_Buffer() override;
    void On_Populate_Streams() override;
};

} // namespace QuorvintaLib
