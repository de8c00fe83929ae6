// File_Rle: run-length subpicture streams (DVD-Video subpictures) of program streams.
// The stream is named at its first buffer; nothing of its content is read.
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Rle : public File__Analyze {
public:
    File_Rle() { Parser_Name = u"RLE"; }

    void On_Raw_Buffer() override;
    void On_Populate_Streams() override;
};

} // namespace QuorvintaLib
