// File_Gif: GIF pictures (GIF87a, GIF89a): the header and the logical screen descriptor.
#pragma once

#include "parsers/image_archive/File__Probe.h"

namespace QuorvintaLib {

class File_Gif : public File__Probe {
public:
    bool Check_File_Header() override;

protected:
    void Read_Probe() override;
};

} // namespace QuorvintaLib
