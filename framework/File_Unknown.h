// File_Unknown: the null parser. It recognises any input at once, keeps only the
// General stream (with what the framework knows of the input: its name, size and
// dates) and skips all data. It stands in when no other parser recognises an input,
// and for streams whose format a container cannot identify.
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Unknown : public File__Analyze {
public:
    File_Unknown() = default;

protected:
    void On_Input_Start() override;
    void On_Raw_Buffer() override;
};

} // namespace QuorvintaLib
