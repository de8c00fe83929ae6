// File_Ace: names ACE archives ("**ACE**" after the 7 bytes of the main header's CRC, size, type and flags).
#pragma once

#include "parsers/image_archive/File__Probe.h"

namespace QuorvintaLib {

class File_Ace : public File__Probe {
public:
    bool Check_File_Header() override;

protected:
    void Read_Probe() override;
};

} // namespace QuorvintaLib
