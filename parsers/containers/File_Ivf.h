// File_Ivf: IVF files, the simple frame container of VP8 and VP9 test streams: a 32-byte
// header (codec, picture size, rate, frame count), then each frame behind a 12-byte frame
// header. Only the header is read.
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Ivf : public File__Analyze {
public:
    File_Ivf();

    bool Check_File_Header() override;
    void Read_File_Header() override;
};

} // namespace QuorvintaLib
