// Mpeg4_Jpeg_Standin: what the MPEG-4 parser gives a JPEG 2000 codestream to until the
// image parsers exist. Like the JPEG parser it is set to describe its picture as an
// Image (the default) or a Video stream; it reads nothing of the codestream and reports
// one stream of that kind with its format.
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class Mpeg4_Jpeg_Standin : public File__Analyze {
public:
    Mpeg4_Jpeg_Standin();

    StreamCategory Stream_Kind = Stream_Image;

    void On_Input_Start() override;
    void On_Raw_Buffer() override;
};

} // namespace QuorvintaLib
