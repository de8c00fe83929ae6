// File_Theora: a Theora video stream in Ogg, described from its identification header
// (Theora specification, section 6.2). The Ogg parser feeds one packet per block: the
// first sound packet gives the description, the next one ends the parsing.
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Theora : public File__Analyze {
public:
    File_Theora();

    void Read_Element_Header() override;
    void Read_Element_Body() override;

    void Read_Identification_Header();
};

} // namespace QuorvintaLib
