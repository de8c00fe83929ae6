// File_7z: names 7z archives (signature "7z" BC AF 27 1C) in the General stream.
#pragma once

#include "parsers/image_archive/File__Probe.h"

namespace QuorvintaLib {

class File_7z : public File__Probe {
public:
    bool Check_File_Header() override;

protected:
    void Read_Probe() override;
};

} // namespace QuorvintaLib
