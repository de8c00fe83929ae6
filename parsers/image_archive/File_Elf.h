// File_Elf: names ELF objects with their type and machine (the ELF identification and header start).
#pragma once

#include "parsers/image_archive/File__Probe.h"

namespace QuorvintaLib {

class File_Elf : public File__Probe {
public:
    bool Check_File_Header() override;

protected:
    void Read_Probe() override;
};

} // namespace QuorvintaLib
