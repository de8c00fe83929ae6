// File_Mz: names DOS and PE executables ("MZ"; Microsoft PE/COFF: the PE header's machine, time stamp and characteristics).
#pragma once

#include "parsers/image_archive/File__Probe.h"

namespace QuorvintaLib {

class File_Mz : public File__Probe {
public:
    bool Check_File_Header() override;

protected:
    void Read_Probe() override;
};

} // namespace QuorvintaLib
