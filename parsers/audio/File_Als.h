// File_Als: MPEG-4 Audio Lossless Coding files (ISO/IEC 14496-3), the big-endian header behind
// "ALS" and a zero byte: sampling rate, samples, channels and resolution.
#pragma once

#include "parsers/audio/File__Lossless_Header.h"

namespace QuorvintaLib {

class File_Als : public File__Lossless_Header {
public:
    File_Als();

    void Read_File_Header() override;
    void On_Conclude() override;
};

} // namespace QuorvintaLib
