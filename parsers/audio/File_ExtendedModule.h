// File_ExtendedModule: Extended Modules ("Extended Module: "): names, version, tempo and the sampler counts.
// Only the header is read, in On_Raw_Buffer (Audio_File_Header.h).
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_ExtendedModule : public File__Analyze {
public:
    File_ExtendedModule();

    void On_Raw_Buffer() override;
    bool Check_File_Header() override;
};

} // namespace QuorvintaLib
