// File_Fraps: the Fraps video codec ("FPS1" in AVI), described from the header of its
// first frame: the version byte gives the colour format. The container feeds one frame
// per block; one frame is read.
#pragma once

#include <cstdint>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Fraps : public File__Analyze {
public:
    File_Fraps();

    void On_Raw_Buffer() override;
    void On_Populate_Streams() override;

    // The frame after its header, by version: 0, 1, and 2 or 4.
    void Read_Version0_Frame();
    void Read_Version1_Frame();
    void Read_Version2_Frame();

private:
    std::uint8_t Version = 0;
};

} // namespace QuorvintaLib
