// File_Umf: the UMF data of GXF UMF packets (SMPTE 360M annex: unified material format,
// little-endian). Only one value is derived from it: the length of a group of pictures
// in frames, from the MPEG media descriptions, which GXF uses to mark random-access
// points and to build its seek table. Each fed buffer is walked whole.
#pragma once

#include <cstdint>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Umf : public File__Analyze {
public:
    bool Check_File_Header() override;
    void On_Raw_Buffer() override;

    // Frames per group of pictures; all ones while unknown (set so by the creator).
    std::uint64_t Gop_Length = 0xFFFFFFFFFFFFFFFFull;

private:
    void Walk_Media_Description();
};

} // namespace QuorvintaLib
