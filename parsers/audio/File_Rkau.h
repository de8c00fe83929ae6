// File_Rkau: RK Audio files ("RKA" and the encoder version): source size,
// sampling rate, channels, bit depth and whether the file is lossy.
#pragma once

#include "parsers/audio/File__Lossless_Header.h"

namespace QuorvintaLib {

class File_Rkau : public File__Lossless_Header {
public:
    File_Rkau();

    void Read_File_Header() override;
    void On_Conclude() override;
};

} // namespace QuorvintaLib
