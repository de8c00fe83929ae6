// File_Iso9660: names ISO 9660 (ECMA-119) images: the primary volume descriptor at sector 16 (byte 32768).
#pragma once

#include "parsers/image_archive/File__Probe.h"

namespace QuorvintaLib {

class File_Iso9660 : public File__Probe {
public:
    bool Check_File_Header() override;

protected:
    void Read_Probe() override;
};

} // namespace QuorvintaLib
