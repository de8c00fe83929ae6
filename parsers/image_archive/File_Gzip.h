// File_Gzip: names gzip files (RFC 1952: identification 1F 8B, then the rest of the 10-byte header).
#pragma once

#include "parsers/image_archive/File__Probe.h"

namespace QuorvintaLib {

class File_Gzip : public File__Probe {
public:
    bool Check_File_Header() override;

protected:
    void Read_Probe() override;
};

} // namespace QuorvintaLib
