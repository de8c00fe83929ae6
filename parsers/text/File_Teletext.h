// File_Teletext: teletext streams (ETSI EN 300 472) of transport streams. The stream
// is recognised at its first buffer and described as one Text stream; nothing of its
// content is read.
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Teletext : public File__Analyze {
public:
    File_Teletext();

    void On_Raw_Buffer() override;
    void On_Populate_Streams() override;
};

} // namespace QuorvintaLib
