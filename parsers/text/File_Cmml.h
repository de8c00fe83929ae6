// File_Cmml: CMML (Continuous Media Markup Language) streams in Ogg: the identification
// header, then the XML head for the title. The first packet holding a clip ends the
// analysis.
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Cmml : public File__Analyze {
public:
    void Read_Element_Header() override;
    void Read_Element_Body() override;

    void Read_Identification_Header();
    void Read_Head();
};

} // namespace QuorvintaLib
