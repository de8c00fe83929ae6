// File_Tar: names tar archives (POSIX.1 ustar and the older format): the first header
// block is recognised by its checksum, which has no signature before it.
#pragma once

#include "parsers/image_archive/File__Probe.h"

namespace QuorvintaLib {

class File_Tar : public File__Probe {
protected:
    void Read_Probe() override;
};

} // namespace QuorvintaLib
