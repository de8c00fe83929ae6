// File__Xiph_Header: what the Opus, CELT and Speex header parsers share: each packet
// handed over is one element, the first is the identification header and every later
// one the comment header.
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File__Xiph_Header : public File__Analyze {
public:
    // Set once the first packet was read, whatever it held.
    bool Identification_Done = false;

    void Read_Element_Header() override;
    void Read_Element_Body() override;

    virtual void Read_Identification_Header() = 0;
    virtual void Read_Comment_Header() = 0;
};

} // namespace QuorvintaLib
