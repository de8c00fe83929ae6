// File_OtherText: plain-text subtitle and caption files, recognised by the shape of
// their first lines: SubRip, SubStation Alpha, Advanced SubStation Alpha, Adobe Encore
// DVD, AQTitle, Captions 32, Captions Inc, Cheeta and CPC Captioning. The format is named
// and the parse ends; no subtitle is read.
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_OtherText : public File__Analyze {
public:
    void On_Raw_Buffer() override;
};

} // namespace QuorvintaLib
