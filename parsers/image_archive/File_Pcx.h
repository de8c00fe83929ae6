// File_Pcx: PC Paintbrush pictures: the 128-byte header's version, window, depth and
// resolution. The run-length coded pixels are not read.
#pragma once

#include <cstdint>

#include "parsers/image_archive/File__Probe.h"

namespace QuorvintaLib {

class File_Pcx : public File__Probe {
public:
    bool Check_File_Header() override;

    // The name of a header version; empty for an unknown one.
    static const char16_t* Version_Name(std::uint8_t version);

protected:
    void Read_Probe() override;
};

} // namespace QuorvintaLib
