// File_ImpulseTracker: Impulse Tracker modules ("IMPM"): song name, tracker versions, tempo and stereo flag from the file header.
// Only the header is read, in On_Raw_Buffer (Audio_File_Header.h).
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_ImpulseTracker : public File__Analyze {
public:
    File_ImpulseTracker();

    void On_Raw_Buffer() override;
    bool Check_File_Header() override;
};

} // namespace QuorvintaLib
