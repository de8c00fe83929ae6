// File_Tta: True Audio files ("TTA1"): channels, bit depth, sampling rate and
// samples of the header.
#pragma once

#include "parsers/audio/File__Lossless_Header.h"

namespace QuorvintaLib {

class File_Tta : public File__Lossless_Header {
public:
    File_Tta();

    void Read_File_Header() override;
    void On_Conclude() override;
};

} // namespace QuorvintaLib
