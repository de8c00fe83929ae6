// File_Module: Amiga-style modules (Protracker and its relatives), recognised by the tag at offset 1080.
// Only the header is read, in On_Raw_Buffer (Audio_File_Header.h).
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Module : public File__Analyze {
public:
    File_Module();

    void On_Raw_Buffer() override;
    bool Check_File_Header() override;
};

} // namespace QuorvintaLib
