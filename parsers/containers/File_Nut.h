// File_Nut: NUT files, recognised by their signature alone.
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Nut : public File__Analyze {
public:
    File_Nut();

    void Read_File_Header() override;
};

} // namespace QuorvintaLib
