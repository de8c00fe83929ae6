// File_ScreamTracker3: Scream Tracker 3 modules ("SCRM" at offset 44): song name, tracker version and tempo.
// Only the header is read, in On_Raw_Buffer (Audio_File_Header.h).
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_ScreamTracker3 : public File__Analyze {
public:
    File_ScreamTracker3();

    void On_Raw_Buffer() override;
    bool Check_File_Header() override;
};

} // namespace QuorvintaLib
