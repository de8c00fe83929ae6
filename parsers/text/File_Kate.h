// File_Kate: the identification header of Kate overlay text streams in Ogg: the
// stream's language and category. Each packet is one element; packets are read as the
// identification header until one is whole.
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

// The readable text of a Kate category ("SUB" gives "Subtitles"); any other category,
// compared whole and case-sensitively, is given back unchanged.
WideText Kate_CategoryNames(const WideText& category);

class File_Kate : public File__Analyze {
public:
    void Read_Element_Body() override { Read_Identification_Header(); }

    void Read_Identification_Header();
};

} // namespace QuorvintaLib
