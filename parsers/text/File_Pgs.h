// File_Pgs: presentation graphics streams (Blu-ray subtitles) of transport streams.
// The stream is named at its first buffer; nothing of its content is read.
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Pgs : public File__Analyze {
public:
    void On_Raw_Buffer() override;
    void On_Populate_Streams() override;
};

} // namespace QuorvintaLib
