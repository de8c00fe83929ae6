// File_Amv: the probe of AMV files. The format is read as a RIFF form ("AMV "), so this
// probe refuses every input at once; files named .amv go to the RIFF parser.
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Amv : public File__Analyze {
public:
    File_Amv();

    void On_Raw_Buffer() override;
};

} // namespace QuorvintaLib
