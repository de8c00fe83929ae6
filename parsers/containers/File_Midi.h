// File_Midi: the probe of MIDI files. Standard MIDI files are read by the RIFF parser
// (their chunks have the RIFF layout with big-endian sizes), so this probe refuses every
// input at once; files named .mid go to the RIFF parser.
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Midi : public File__Analyze {
public:
    File_Midi();

    void On_Raw_Buffer() override;
};

} // namespace QuorvintaLib
