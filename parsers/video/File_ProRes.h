// File_ProRes: an Apple ProRes video track (SMPTE RDD 36), described from the header of
// its first frame. The container (MP4 or QuickTime) feeds one frame per block; the
// parser is done once one frame header has been read soundly.
#pragma once

#include <cstdint>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_ProRes : public File__Analyze {
public:
    File_ProRes();

    // Each block is a frame without its first 8 bytes (frame size and "icpf"), as
    // Matroska stores them: the header is read from the block start.
    bool Frame_Head_Stripped = false;

    void On_Raw_Buffer() override;
    void On_Populate_Streams() override;
};

// The encoder of a creator code ("apl0": "Apple"); a code the table does not list is
// given as its four characters.
WideText ProResVendor_Name(std::uint32_t creator_code);

} // namespace QuorvintaLib
