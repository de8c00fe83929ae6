// File_Other: names files of rarely met formats from a magic number at or near their
// start (RISC OS files, Amiga music modules, console images, some archives, audio,
// video, text and image formats), so that they get at least a format instead of
// nothing. It reads one buffer, decides, and stops.
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Other : public File__Analyze {
public:
    File_Other() = default;

protected:
    void On_Raw_Buffer() override;
};

} // namespace QuorvintaLib
